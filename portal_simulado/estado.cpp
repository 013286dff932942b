/*
 * Keeps the scenario and the request log behind two separate mutexes, so appending to the log does
 * not wait for a scenario reader. The functions that play a loss or a delay lock the scenario
 * exclusively, because checking a limit and counting the play must be one step. They return the
 * delay instead of sleeping, and callers pass it to `dormir` once the lock is released.
 */
#include "portal_simulado/estado.h"

#include <thread>

#include "portal_simulado/html.h"

namespace portal_simulado::detalle {
namespace {

// Long pauses are slept in slices of this length so that a stop is not held up.
constexpr std::chrono::milliseconds kTajada{20};

}  // namespace

Escenario Estado::copia_escenario() const {
  std::shared_lock bloqueo(mutex_escenario_);
  return escenario_;
}

// The counters restart under the same lock as the change, so the new scenario plays from its
// beginning. `cambio` runs with that lock held and must not call a method here that locks the
// scenario again.
void Estado::modificar(const std::function<void(Escenario&)>& cambio) {
  std::unique_lock bloqueo(mutex_escenario_);
  cambio(escenario_);
  perdidas_jugadas_ = 0;
  lentas_jugadas_.clear();
  respuestas_demoradas_ = 0;
}

std::string Estado::url_login() const {
  return base_ + kRutaLogin + "?client_id=" + kCliente + "&redirect_uri=" + codificar_url(base_ + kRutaCallback) +
         "&response_type=code&scope=openid&state=" + kEstadoOidc + "&code_challenge=" + kDesafioPkce +
         "&code_challenge_method=S256";
}

std::optional<PerdidaSesion> Estado::tomar_perdida(const std::string& expediente, int pagina) {
  std::unique_lock bloqueo(mutex_escenario_);
  const PerdidaSesion& p = escenario_.perdida_sesion;
  // Page 0 or below turns the loss off, and `veces` 0 means no limit. With `pagina` 3 and `veces`
  // 1, the first request for page 3 gets the loss and the second gets nothing.
  if (p.pagina <= 0 || p.pagina != pagina) return std::nullopt;
  if (!p.expediente.empty() && p.expediente != expediente) return std::nullopt;
  if (p.veces > 0 && perdidas_jugadas_ >= p.veces) return std::nullopt;
  ++perdidas_jugadas_;
  return p;
}

std::chrono::milliseconds Estado::tomar_demora(RespuestaDe de, const std::string& clave, int pagina) {
  std::unique_lock bloqueo(mutex_escenario_);
  const std::vector<RespuestaLenta>& lentas = escenario_.respuestas_lentas;
  // `modificar` empties the counters, so they are sized to the list again before being indexed.
  lentas_jugadas_.resize(lentas.size(), 0);
  std::chrono::milliseconds demora{0};
  for (std::size_t i = 0; i < lentas.size(); ++i) {
    const RespuestaLenta& r = lentas[i];
    if (r.de != de || (r.pagina > 0 && r.pagina != pagina) || (!r.clave.empty() && r.clave != clave)) continue;
    if (r.veces > 0 && lentas_jugadas_[i] >= r.veces) continue;
    ++lentas_jugadas_[i];
    // Matching entries add up: 200 ms and 300 ms give 500 ms.
    demora += std::chrono::milliseconds(r.ms);
  }
  return demora;
}

std::chrono::milliseconds Estado::tomar_demora_aleatoria() {
  std::unique_lock bloqueo(mutex_escenario_);
  if (!escenario_.demoras_aleatorias.activas) return std::chrono::milliseconds{0};
  return std::chrono::milliseconds(demora_aleatoria(escenario_.demoras_aleatorias, respuestas_demoradas_++));
}

void Estado::anotar(Solicitud solicitud) {
  {
    std::lock_guard bloqueo(mutex_registro_);
    registro_.push_back(std::move(solicitud));
  }
  aviso_registro_.notify_all();
}

std::vector<Solicitud> Estado::solicitudes() const {
  std::lock_guard bloqueo(mutex_registro_);
  return registro_;
}

void Estado::limpiar_solicitudes() {
  std::lock_guard bloqueo(mutex_registro_);
  registro_.clear();
}

bool Estado::esperar_solicitudes(const std::function<bool(const std::vector<Solicitud>&)>& condicion,
                                 std::chrono::milliseconds tiempo) {
  std::unique_lock bloqueo(mutex_registro_);
  // `condicion` runs with the log locked, so it must not call `solicitudes`.
  return aviso_registro_.wait_for(bloqueo, tiempo, [&] { return condicion(registro_); });
}

bool Estado::dormir(std::chrono::milliseconds tiempo) const {
  const auto fin = std::chrono::steady_clock::now() + tiempo;
  while (!deteniendo_) {
    const auto ahora = std::chrono::steady_clock::now();
    if (ahora >= fin) return true;
    // The last slice is only what remains: 50 ms sleeps as 20, 20 and 10.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kTajada, fin - ahora));
  }
  return false;
}

}  // namespace portal_simulado::detalle
