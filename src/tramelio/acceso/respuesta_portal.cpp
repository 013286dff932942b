// Waiting for the portal's answer to a click: by what the page asked of the
// network since the click, never by a pause that ran out alone.
#include <atomic>
#include <chrono>
#include <thread>

#include "comun/ajustes.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

// Nothing on its way for this long is taken as the end of the answer: long
// enough for the page's own script to draw what arrived, as the browser
// layer's network idle is.
constexpr navegador::Milisegundos kQuietud{500};

// A PlazoDeRed's deadline; 0 while none is alive.
std::atomic<int> plazo_red{0};

// Chrome holds a read of the page for as long as its next document is on
// its way, so the condition is looked at only when none is: a portal slower
// than the deadline cannot hold the wait past it. A click's request shows
// a moment after the click: until one has begun, or the page has kept quiet
// for a while, a document may be on its way unseen.
bool se_puede_leer(navegador::Pagina& page) {
  const navegador::RedTrasMarca red = page.red_tras_marca();
  return red.documentos_en_vuelo == 0 && (red.empezados > 0 || red.quieta >= kQuietud);
}

bool se_cumple(navegador::Pagina& page, const std::function<bool()>& cumplida) {
  if (!se_puede_leer(page)) return false;
  try {
    return cumplida();
  } catch (const navegador::NavegadorCerrado&) {
    throw;
  } catch (const navegador::PaginaCaida&) {
    throw;
  } catch (const navegador::Error&) {
    return false;  // between two documents: look again
  }
}

bool respondida(navegador::Pagina& page) {
  const navegador::RedTrasMarca red = page.red_tras_marca();
  return red.en_vuelo == 0 && red.quieta >= kQuietud;
}

}  // namespace

int plazo_red_ms() {
  const int de_prueba = plazo_red.load();
  return de_prueba > 0 ? de_prueba : static_cast<int>(comun::ajustes().plazo_red_s * 1000);
}

PlazoDeRed::PlazoDeRed(int ms) : anterior_(plazo_red.exchange(ms)) {}

PlazoDeRed::~PlazoDeRed() { plazo_red.store(anterior_); }

std::string texto_plazo_red() {
  const int ms = plazo_red_ms();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

namespace {

// The least time between two looks of the agile mode: a signal that holds
// while `cumplida` does not yet must not make the wait spin.
constexpr std::chrono::milliseconds kVueltaMinima{50};

// Counts the wait, once it ends, if it went on past its pause.
class CuentaSiPasaLaPausa {
 public:
  ~CuentaSiPasaLaPausa() {
    if (paso_) anotar_espera_mas_larga_que_su_pausa();
  }
  void siguio_tras_la_pausa() { paso_ = true; }

 private:
  bool paso_ = false;
};

// The wait itself; `pausa` is real time, from the call.
RespuestaPortal esperar(navegador::Pagina& page, const std::function<bool()>& cumplida,
                        const navegador::Condicion& senal, int intervalo_ms, std::chrono::milliseconds pausa,
                        int plazo_ms) {
  const auto desde = std::chrono::steady_clock::now();
  const auto limite = desde + std::chrono::milliseconds(plazo_ms);
  const bool agil = modo_agil();
  CuentaSiPasaLaPausa cuenta;
  for (;;) {
    const auto vuelta = std::chrono::steady_clock::now();
    // Without a signal the agile mode has no pause to keep between looks:
    // `cumplida` is looked at as often as the least time allows.
    if (!agil || !senal.predicado.empty()) pausa_o_condicion(page, intervalo_ms, {.condicion = senal});
    // A look of the agile mode ends as soon as the page gives its signal (or
    // lets itself be read): one that ends past the pause saw the page after it.
    const bool visto_tras_la_pausa = std::chrono::steady_clock::now() - desde > pausa;
    if (agil) std::this_thread::sleep_until(vuelta + kVueltaMinima);
    // A paced wait of zero (a scale of 0) must not spin.
    if (!agil && comun::ms_escalados(intervalo_ms) <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (se_cumple(page, cumplida)) {
      if (agil && visto_tras_la_pausa) cuenta.siguio_tras_la_pausa();
      return RespuestaPortal::cumplida;
    }
    const auto ahora = std::chrono::steady_clock::now();
    if (ahora - desde < pausa) continue;
    if (respondida(page)) return RespuestaPortal::sin_cambio;
    // The pause ran out with the page still answering: it is waited for.
    cuenta.siguio_tras_la_pausa();
    if (ahora >= limite) return RespuestaPortal::sin_respuesta;
  }
}

}  // namespace

RespuestaPortal esperar_respuesta_del_portal(navegador::Pagina& page, const std::function<bool()>& cumplida,
                                             int intervalo_ms, int pausa_ms, int plazo_ms) {
  return esperar_respuesta_del_portal(page, cumplida, {}, intervalo_ms, pausa_ms, plazo_ms);
}

RespuestaPortal esperar_respuesta_del_portal(navegador::Pagina& page, const std::function<bool()>& cumplida,
                                             const navegador::Condicion& senal, int intervalo_ms, int pausa_ms,
                                             int plazo_ms) {
  return esperar(page, cumplida, senal, intervalo_ms, std::chrono::milliseconds(comun::ms_escalados(pausa_ms)),
                 plazo_ms);
}

RespuestaPortal esperar_respuesta_tras_tiempo_de_navegador(navegador::Pagina& page,
                                                           const std::function<bool()>& cumplida, int intervalo_ms,
                                                           int tiempo_ms, int plazo_ms) {
  return esperar(page, cumplida, {}, intervalo_ms,
                 std::chrono::milliseconds(comun::tiempo_limite_navegador_ms(tiempo_ms)), plazo_ms);
}

}  // namespace tramelio
