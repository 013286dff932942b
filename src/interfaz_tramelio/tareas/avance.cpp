/*
 * Folds the engine's progress events into a small state and words it as a progress line, a bar and
 * a closing sentence. Each event replaces the last one of its kind, and a task's start clears
 * everything. The texts are built anew at each call from whatever has arrived, so a figure no
 * event has given is left out.
 */
#include "interfaz_tramelio/tareas/avance.h"

#include <vector>

#include "comun/texto.h"

namespace interfaz_tramelio {
namespace {

namespace p = tramelio::progreso;

std::string de(std::string_view que, int numero, const std::optional<int>& total) {
  std::string texto = std::string(que) + " " + std::to_string(numero);
  if (total) texto += " de " + std::to_string(*total);
  return texto;
}

// Saved, still in the pool, failed: the documents of the task so far.
void agregar_documentos(std::vector<std::string>& partes, const p::DocumentoTerminado& d) {
  partes.push_back(cantidad(d.guardados, "documento guardado", "documentos guardados"));
  // Pending is what remains of the queued documents: 16 queued, 12 saved and 1 failed leave 3.
  // Zero or less is not shown.
  const int pendientes = d.encolados - d.guardados - d.fallidos;
  if (pendientes > 0) partes.push_back(cantidad(pendientes, "pendiente", "pendientes"));
  if (d.fallidos > 0) partes.push_back(cantidad(d.fallidos, "con error", "con error"));
}

// The main counts are given even at zero ("0 cédulas nuevas"); errors and earlier pages' documents
// appear only above zero. Tasks without counts return an empty list, which cierre() turns into no
// text.
std::vector<std::string> cuentas_finales(const p::TareaTerminada& fin) {
  std::vector<std::string> partes;
  switch (fin.tipo) {
    case p::TipoTarea::descarga_expediente:
      partes.push_back(cantidad(fin.guardados, "documento guardado", "documentos guardados"));
      if (fin.de_antes > 0) {
        partes.push_back(cantidad(fin.de_antes, "documento de páginas anteriores", "documentos de páginas anteriores"));
      }
      if (fin.fallidos > 0) partes.push_back(cantidad(fin.fallidos, "con error", "con error"));
      break;
    case p::TipoTarea::chequeo_causas:
      partes.push_back(cantidad(fin.con_novedades, "causa con novedades", "causas con novedades"));
      partes.push_back(cantidad(fin.guardados, "archivo descargado", "archivos descargados"));
      if (fin.con_error > 0) partes.push_back(cantidad(fin.con_error, "causa con error", "causas con error"));
      break;
    case p::TipoTarea::chequeo_cedulas:
      partes.push_back(cantidad(fin.guardados, "cédula nueva", "cédulas nuevas"));
      if (fin.fallidos > 0) partes.push_back(cantidad(fin.fallidos, "cédula con error", "cédulas con error"));
      break;
    case p::TipoTarea::alta_manual:
    case p::TipoTarea::revision_carpeta:
      break;
  }
  return partes;
}

}  // namespace

std::string cantidad(int n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

void AvanceTarea::aplicar(const p::Evento& evento) {
  // Overload resolution picks the handler by event type. Every alternative needs its own overload:
  // without one, the event would convert back to Evento and call this function again without end.
  std::visit([this](const auto& e) { aplicar(e); }, evento);
}

void AvanceTarea::aplicar(const p::TareaIniciada& e) {
  *this = AvanceTarea();
  retomada_desde_ = e.retomada_desde;
}

// A cause's pages are its own.
void AvanceTarea::aplicar(const p::CausaEnCurso& e) {
  causa_ = e;
  pagina_.reset();
}

std::string AvanceTarea::linea() const {
  std::vector<std::string> partes;
  if (causa_) partes.push_back(de("Causa", causa_->indice, causa_->total) + " · " + causa_->causa);
  if (pagina_) {
    partes.push_back(de("Página", pagina_->numero, pagina_->total));
  } else if (retomada_desde_) {
    // Stands in only until a page event arrives.
    partes.push_back("Retomada desde la página " + std::to_string(*retomada_desde_));
  }
  if (cedula_) partes.push_back(de("Cédula", cedula_->indice, cedula_->total));
  if (documentos_) agregar_documentos(partes, *documentos_);
  return comun::unir(partes, " · ");
}

// Only a total the engine knows makes the bar a measure: the causes of a
// check, the notices to save, the pages of a case file.
Barra AvanceTarea::barra() const {
  // The order matters: a check's causes outrank the pages read within each. The value is the
  // causes finished, not the current index.
  if (causa_) return {causa_->total, causa_->terminadas};
  // The current notice is not done yet: at 4 of 7 the bar stands at 3.
  if (cedula_ && cedula_->total) return {*cedula_->total, cedula_->indice - 1};
  if (pagina_ && pagina_->total) return {*pagina_->total, pagina_->numero};
  return {};
}

bool AvanceTarea::detenida() const { return fin_ && fin_->fin == p::FinTarea::detenida; }

std::string AvanceTarea::cierre() const {
  if (!fin_) return {};
  const std::string cuentas = comun::unir(cuentas_finales(*fin_), " · ");
  if (cuentas.empty()) return {};
  switch (fin_->fin) {
    case p::FinTarea::detenida:
      return "Se detuvo a pedido: " + cuentas;
    case p::FinTarea::incompleta:
      return "Quedó incompleta: " + cuentas;
    case p::FinTarea::completa:
    // Both give the bare counts, with no words about how the task ended.
    case p::FinTarea::fallida:
      break;
  }
  return cuentas;
}

}  // namespace interfaz_tramelio
