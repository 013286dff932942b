// What the portal's handlers share: the scenario (changeable while serving),
// the sessions, the count of session losses already played, the request log
// and the stop flag that cuts long answers short.
//
// Threads: the server's threads read the scenario under a shared lock and
// never hold it while a body streams; a change takes the lock exclusively.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "portal_simulado/conversaciones.h"
#include "portal_simulado/escenario.h"
#include "portal_simulado/portal.h"
#include "portal_simulado/sesiones.h"

namespace portal_simulado::detalle {

// Fixed parts of the sign-on address: the portal's public client and the
// values a real authorisation request carries.
inline constexpr const char* kRutaLogin = "/auth/realms/pjn/protocol/openid-connect/auth";
inline constexpr const char* kRutaAutenticar = "/auth/realms/pjn/login-actions/authenticate";
inline constexpr const char* kRutaCallback = "/auth/callback";
// The portal's own sign-on page, where a scenario may send a visitor without a session.
inline constexpr const char* kRutaReingreso = "/login";
inline constexpr const char* kCliente = "pjn-portal";
inline constexpr const char* kEstadoOidc = "8f1c2a7d4e9b0c3f6a5d2e1b7c9f0a4d";              // 32 hex digits
inline constexpr const char* kDesafioPkce = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";  // 43 base64url
inline constexpr const char* kCookieSesion = "JSESSIONID";

class Estado {
 public:
  explicit Estado(Escenario escenario) : escenario_(std::move(escenario)) {}

  template <class F>
  auto con_escenario(F&& f) const {
    std::shared_lock bloqueo(mutex_escenario_);
    return f(escenario_);
  }
  Escenario copia_escenario() const;
  void modificar(const std::function<void(Escenario&)>& cambio);
  // A change the portal itself makes while it serves (the session-loss count stays).
  template <class F>
  auto cambiar_escenario(F&& f) {
    std::unique_lock bloqueo(mutex_escenario_);
    return f(escenario_);
  }

  void fijar_base(std::string base) { base_ = std::move(base); }
  const std::string& base() const { return base_; }
  // Where the answers whose headers trickle are served (goteo_cabeceras.h).
  void fijar_base_goteo(std::string base) { base_goteo_ = std::move(base); }
  std::string url_goteo_cabeceras(int ms) const { return base_goteo_ + "/goteo?ms=" + std::to_string(ms); }
  std::string url_login() const;

  Sesiones& sesiones() { return sesiones_; }
  Conversaciones& conversaciones() { return conversaciones_; }

  // The scenario's session loss when it is due at this page; counts it as played.
  std::optional<PerdidaSesion> tomar_perdida(const std::string& expediente, int pagina);

  // The extra delay the scenario's slow answers give this answer now; counts
  // each one that applies as played.
  std::chrono::milliseconds tomar_demora(RespuestaDe de, const std::string& clave, int pagina);

  // The delay the scenario's random delays give the answer received now
  // (each answer takes the next number of the sequence).
  std::chrono::milliseconds tomar_demora_aleatoria();

  void anotar(Solicitud solicitud);
  std::vector<Solicitud> solicitudes() const;
  void limpiar_solicitudes();
  bool esperar_solicitudes(const std::function<bool(const std::vector<Solicitud>&)>& condicion,
                           std::chrono::milliseconds tiempo);

  // A pause that ends early when the portal stops; false when it did.
  bool dormir(std::chrono::milliseconds tiempo) const;
  void detener() { deteniendo_ = true; }
  bool deteniendo() const { return deteniendo_; }

 private:
  mutable std::shared_mutex mutex_escenario_;
  Escenario escenario_;
  int perdidas_jugadas_ = 0;  // under mutex_escenario_ (exclusive)
  std::vector<int> lentas_jugadas_;  // per slow answer, likewise
  std::uint64_t respuestas_demoradas_ = 0;  // answers that drew a random delay, likewise
  std::string base_;
  std::string base_goteo_;
  Sesiones sesiones_;
  Conversaciones conversaciones_;
  mutable std::mutex mutex_registro_;
  std::condition_variable aviso_registro_;
  std::vector<Solicitud> registro_;
  std::atomic<bool> deteniendo_{false};
};

}  // namespace portal_simulado::detalle
