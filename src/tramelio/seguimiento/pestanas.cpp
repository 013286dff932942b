// A watch-list check on several tabs of one login at once.
//
// Each tab has a thread of its own that takes the next cause of the list,
// checks it with its lines held, and hands back what the cause left: its
// detail, its share of the counters, its lines. The check's thread takes
// those in the list's order, so that the report, its counts and the printed
// lines are those of a check done one cause at a time.
//
// Tabs of one login share the portal's conversation: one may be shown the
// case file another asked for. The first time a tab reads another cause's
// case file, no tab takes a new cause any more; that cause, and every one no
// tab took, is checked on the check's thread, one at a time, each once no tab
// is on a cause: a case file another tab opened meanwhile would turn the
// conversation away from it. A tab whose cause has yet to ask its question
// then hands the cause back rather than wait for its turn, which would come
// only after that.
//
// A stop lets each tab end the cause it is on, as one tab ends its own: a
// cause a tab finished has its entry stored, so it is reported, in the
// list's order, whether or not its turn had come.
//
// Threads: the check's thread (the task's) starts the tab threads and joins
// them before it returns, whatever happens; everything shared between them is
// guarded by Pestanas::m_.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comun/detencion.h"
#include "comun/salida.h"
#include "tramelio/progreso.h"
#include "tramelio/seguimiento/revision_causa.h"

namespace tramelio {
namespace {

using navegador::Pagina;

void sumar(ResumenSeguimiento& total, const ResumenSeguimiento& parte) {
  total.causas_revisadas += parte.causas_revisadas;
  total.causas_con_novedades += parte.causas_con_novedades;
  total.causas_sin_novedades += parte.causas_sin_novedades;
  total.causas_con_error += parte.causas_con_error;
  total.novedades_totales_detectadas += parte.novedades_totales_detectadas;
  total.archivos_descargados += parte.archivos_descargados;
}

// What a tab left of one cause.
struct CausaEnPestana {
  enum class Estado {
    sin_tomar,        // no tab has it (yet)
    en_curso,         // a tab is on it
    revisada,         // done: detail, counts and lines are the cause's
    devuelta,         // the tab read another cause's case file, or handed it back: nothing of it counts
    cortada,          // a stop, the end of the input: the check ends here
  };
  Estado estado = Estado::sin_tomar;
  DetalleCausa detalle;
  ResumenSeguimiento cuentas;
  std::vector<std::string> lineas;
  std::exception_ptr corte;
};

// The check went on with one tab before this tab's cause could ask its
// question: the cause goes back to be checked on that one tab.
class CausaDevuelta : public CausaParaUnaPestana {
 public:
  CausaDevuelta() : CausaParaUnaPestana("La pestaña devolvió su causa para revisarla en una sola pestaña.") {}
};

constexpr const char* kObservacionUnaPestana =
    "Una pestaña mostró el expediente de otra causa: el portal guarda una sola consulta por sesión. El resto del "
    "chequeo siguió con una sola pestaña, y la causa afectada se revisó de nuevo.";

class Pestanas {
 public:
  Pestanas(Chequeo& ch, std::vector<EntradaSeguimiento>& causas, const Variante& variante)
      : ch_(ch), causas_(causas), variante_(variante), resultados_(causas.size()) {}

  ~Pestanas() {
    cerrar_tomas();
    hilos_.clear();  // joins
  }

  void abrir(int pestanas) {
    for (int i = 0; i < pestanas; ++i) {
      hilos_.emplace_back([this, i] { trabajar(i == 0 ? std::optional<Pagina>(ch_.consulta) : std::nullopt); });
    }
  }

  // The cause i as checking them one by one leaves it (its lines printed).
  // Throws what ended the check there.
  DetalleCausa tomar_en_orden(std::size_t i, Reporte& reporte) {
    std::unique_lock<std::mutex> bloqueo(m_);
    impresas_ = i;
    cv_.notify_all();
    cv_.wait(bloqueo, [&] { return listo_para_el_chequeo(i); });
    // A stop let no tab take it.
    if (resultados_[i].estado == CausaEnPestana::Estado::sin_tomar && cortado_) throw comun::TareaDetenida();
    CausaEnPestana r = std::move(resultados_[i]);
    bloqueo.unlock();
    comun::escribir_retenidas(r.lineas);
    if (r.estado == CausaEnPestana::Estado::cortada) std::rethrow_exception(r.corte);
    if (r.estado == CausaEnPestana::Estado::revisada) {
      sumar(ch_.resumen, r.cuentas);
      return std::move(r.detalle);
    }
    if (r.estado == CausaEnPestana::Estado::devuelta) avisar_una_pestana(reporte);
    return revisar_aqui(i);
  }

  // After a stop, from cause `desde` on: no tab takes another cause, each
  // ends the one it is on; then every cause's held lines are printed whole,
  // in the list's order, and each one a tab finished is reported and marked
  // in `revisadas`.
  void recoger_tras_la_detencion(std::size_t desde, Reporte& reporte, std::vector<bool>& revisadas) {
    std::vector<CausaEnPestana> quedan;
    {
      std::unique_lock<std::mutex> bloqueo(m_);
      cortado_ = true;
      cv_.notify_all();
      cv_.wait(bloqueo, [&] { return !alguna_en_curso(); });
      quedan.assign(std::make_move_iterator(resultados_.begin() + static_cast<std::ptrdiff_t>(desde)),
                    std::make_move_iterator(resultados_.end()));
    }
    for (std::size_t j = 0; j < quedan.size(); ++j) {
      CausaEnPestana& r = quedan[j];
      comun::escribir_retenidas(r.lineas);
      if (r.estado != CausaEnPestana::Estado::revisada) continue;
      sumar(ch_.resumen, r.cuentas);
      reporte.detalles.push_back(a_registro(std::move(r.detalle)));
      revisadas[desde + j] = true;
    }
  }

 private:
  bool listo_para_el_chequeo(std::size_t i) const {
    const CausaEnPestana::Estado e = resultados_[i].estado;
    if (e == CausaEnPestana::Estado::sin_tomar) return tomas_cerradas();
    return e != CausaEnPestana::Estado::en_curso;
  }
  bool tomas_cerradas() const { return una_pestana_ || cortado_; }
  bool alguna_en_curso() const {
    return std::any_of(resultados_.begin(), resultados_.end(),
                       [](const CausaEnPestana& r) { return r.estado == CausaEnPestana::Estado::en_curso; });
  }

  void cerrar_tomas() {
    const std::lock_guard<std::mutex> bloqueo(m_);
    cortado_ = true;
    cv_.notify_all();
  }

  void avisar_una_pestana(Reporte& reporte) {
    if (avisado_) return;
    avisado_ = true;
    comun::imprimir(kObservacionUnaPestana);
    reporte.observaciones.emplace_back(kObservacionUnaPestana);
  }

  // On the check's thread, once every cause before it is printed and no tab
  // is on a cause: on a tab a tab thread left free, with the lines going out
  // as they come.
  DetalleCausa revisar_aqui(std::size_t i) {
    std::optional<Pagina> pestana;
    {
      std::unique_lock<std::mutex> bloqueo(m_);
      cv_.wait(bloqueo, [&] { return !libres_.empty() && !alguna_en_curso(); });
      pestana = libres_.back();
    }
    ResumenSeguimiento cuentas;
    Chequeo ch{*pestana, ch_.base, cuentas, true, false};
    DetalleCausa detalle = revisar_causa_numerada(ch, causas_, i, variante_);
    sumar(ch_.resumen, cuentas);
    anotar_terminada(i);
    return detalle;
  }

  std::optional<std::size_t> tomar() {
    const std::lock_guard<std::mutex> bloqueo(m_);
    if (comun::detencion_pedida()) {
      cortado_ = true;
      cv_.notify_all();
    }
    if (tomas_cerradas() || siguiente_ >= causas_.size()) return std::nullopt;
    resultados_[siguiente_].estado = CausaEnPestana::Estado::en_curso;
    return siguiente_++;
  }

  // A question from a tab waits until every cause before its own is
  // printed; its lines then go out as they come, and the question after them.
  // Once the check goes on with one tab, the check's thread may be waiting
  // for this tab to end before it checks an earlier cause again.
  void esperar_turno(std::size_t i, comun::LineasRetenidas& retenidas) {
    {
      std::unique_lock<std::mutex> bloqueo(m_);
      cv_.wait(bloqueo, [&] { return impresas_ == i || cortado_ || una_pestana_; });
      if (impresas_ != i && cortado_) throw comun::TareaDetenida();
      if (impresas_ != i) throw CausaDevuelta();
    }
    retenidas.soltar();
  }

  void revisar_en_pestana(Pagina& pestana, std::size_t i) {
    CausaEnPestana r;
    Chequeo ch{pestana, ch_.base, r.cuentas, true, true};
    {
      comun::LineasRetenidas retenidas([this, i](comun::LineasRetenidas& propias) { esperar_turno(i, propias); });
      try {
        r.detalle = revisar_causa_numerada(ch, causas_, i, variante_);
        r.estado = CausaEnPestana::Estado::revisada;
      } catch (const CausaParaUnaPestana&) {
        r.estado = CausaEnPestana::Estado::devuelta;
      } catch (...) {
        r.estado = CausaEnPestana::Estado::cortada;
        r.corte = std::current_exception();
      }
      if (r.estado != CausaEnPestana::Estado::devuelta) r.lineas = retenidas.tomar();
    }
    const std::lock_guard<std::mutex> bloqueo(m_);
    if (r.estado == CausaEnPestana::Estado::devuelta) una_pestana_ = true;
    if (r.estado == CausaEnPestana::Estado::cortada) cortado_ = true;
    if (r.estado == CausaEnPestana::Estado::revisada) anotar_terminada_con_bloqueo(i);
    resultados_[i] = std::move(r);
    cv_.notify_all();
  }

  // A tab thread: its tab (the check's own for the first, for the others a
  // new one of the login's context, in a window of its own so that it is in
  // front there), then causes until none is left to take.
  void trabajar(std::optional<Pagina> pestana) {
    try {
      if (!pestana) pestana = ch_.consulta.contexto().nueva_pagina(true);
      while (const std::optional<std::size_t> i = tomar()) revisar_en_pestana(*pestana, *i);
    } catch (const std::exception&) {
      // A tab that could not be opened takes no cause; the others take them all.
    }
    if (!pestana) return;
    const std::lock_guard<std::mutex> bloqueo(m_);
    libres_.push_back(*pestana);
    cv_.notify_all();
  }

  void anotar_terminada(std::size_t i) {
    const std::lock_guard<std::mutex> bloqueo(m_);
    anotar_terminada_con_bloqueo(i);
  }

  // The desktop's bar counts the causes done, in whatever order they end;
  // its line names the first one still to end.
  void anotar_terminada_con_bloqueo(std::size_t i) {
    ++terminadas_;
    std::size_t primera = impresas_;
    while (primera < causas_.size() && (primera == i || resultados_[primera].estado == CausaEnPestana::Estado::revisada)) {
      ++primera;
    }
    if (primera >= causas_.size()) return;
    progreso::emitir(progreso::CausaEnCurso{.indice = static_cast<int>(terminadas_ + 1),
                                            .total = static_cast<int>(causas_.size()),
                                            .causa = causas_[primera].causa.texto_con_referencia(),
                                            .terminadas = static_cast<int>(terminadas_)});
  }

  Chequeo& ch_;
  std::vector<EntradaSeguimiento>& causas_;
  const Variante& variante_;

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<CausaEnPestana> resultados_;
  std::size_t siguiente_ = 0;  // the next cause a tab takes
  std::size_t impresas_ = 0;   // the causes before it are printed
  std::size_t terminadas_ = 0;
  bool una_pestana_ = false;  // a tab could not end its cause: one tab from then on
  bool cortado_ = false;      // the check ends: no tab takes more
  bool avisado_ = false;      // the check's thread only
  std::vector<Pagina> libres_;  // tabs whose thread has ended
  std::vector<std::jthread> hilos_;  // last: joined before the rest goes
};

}  // namespace

void revisar_en_pestanas(Chequeo& ch, std::vector<EntradaSeguimiento>& causas, const Variante& variante,
                         Reporte& reporte, std::vector<bool>& revisadas, int pestanas) {
  progreso::emitir(progreso::CausaEnCurso{.indice = 1,
                                          .total = static_cast<int>(causas.size()),
                                          .causa = causas.front().causa.texto_con_referencia(),
                                          .terminadas = 0});
  Pestanas tabs(ch, causas, variante);
  tabs.abrir(pestanas);
  std::size_t i = 0;
  try {
    for (; i < causas.size(); ++i) {
      comun::detener_si_se_pidio();
      reporte.detalles.push_back(a_registro(tabs.tomar_en_orden(i, reporte)));
      revisadas[i] = true;
    }
  } catch (const comun::TareaDetenida&) {
    tabs.recoger_tras_la_detencion(i, reporte, revisadas);
    throw;
  }
}

}  // namespace tramelio
