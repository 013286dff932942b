// Waiting for the portal's answer to a click: by what the page asked of the
// network since the click, never by a pause that ran out alone.
#include <chrono>
#include <thread>

#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

// Nothing on its way for this long is taken as the end of the answer: long
// enough for the page's own script to draw what arrived, as the browser
// layer's network idle is.
constexpr navegador::Milisegundos kQuietud{500};

bool se_cumple(const std::function<bool()>& cumplida) {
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

RespuestaPortal esperar_respuesta_del_portal(navegador::Pagina& page, const std::function<bool()>& cumplida,
                                             int intervalo_ms, int pausa_ms, int plazo_ms) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(plazo_ms);
  for (int esperado = 0;;) {
    comun::esperar_ms(intervalo_ms);
    esperado += intervalo_ms;
    if (se_cumple(cumplida)) return RespuestaPortal::cumplida;
    if (esperado < pausa_ms) continue;
    if (respondida(page)) return RespuestaPortal::sin_cambio;
    if (std::chrono::steady_clock::now() >= limite) return RespuestaPortal::sin_respuesta;
    // A paced wait of zero (a scale of 0) must not spin.
    if (comun::ms_escalados(intervalo_ms) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tramelio
