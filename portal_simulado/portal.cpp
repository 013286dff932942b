/*
 * Runs the HTTP server on the loopback address in a thread of its own, next to a second component,
 * goteo, that has its own base address. The scenario, the sessions and the recorded requests live
 * in one Estado, which the routes work on and to which most of the methods here simply forward.
 * iniciar has to come first for the addresses to carry the real port, and detener undoes it. The
 * rest builds addresses and derives figures from the recorded requests.
 */
#include "portal_simulado/portal.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "portal_simulado/estado.h"
#include "portal_simulado/goteo_cabeceras.h"
#include "portal_simulado/html.h"
#include "portal_simulado/rutas.h"

namespace portal_simulado {

namespace {

// Used both to bind and to build the base address, so the addresses given out match the one
// listened on.
constexpr const char* kAnfitrion = "127.0.0.1";
// Threads that answer: a browser keeps up to six connections per host, the
// engine's pool three more, and slow documents hold theirs for long.
constexpr std::size_t kHilos = 32;
// Idle kept-alive connections close after this many seconds, which is also
// the longest a stop waits for them.
constexpr time_t kEsperaConexionLibre = 1;
// A receiver that reads nothing for this long loses the connection.
constexpr time_t kEsperaEscritura = 60;
// How long `iniciar` waits for the listening thread to be accepting.
constexpr std::chrono::seconds kEsperaArranque{10};

}  // namespace

// Member order matters: goteo is constructed from estado, so estado must be declared before it,
// and is therefore destroyed after it.
struct Portal::Impl {
  explicit Impl(Escenario escenario) : estado(std::move(escenario)), goteo(estado) {}
  detalle::Estado estado;
  detalle::GoteoCabeceras goteo;
  httplib::Server servidor;
  std::thread hilo;
  int puerto = 0;
  bool iniciado = false;
};

Portal::Portal(Escenario escenario) : impl_(std::make_unique<Impl>(std::move(escenario))) {}

// Destroying a std::thread that is still joinable ends the process, so the listening thread has to
// be joined before Impl goes.
Portal::~Portal() { detener(); }

void Portal::iniciar(int puerto) {
  // The flag is not cleared by detener, so a Portal serves for a single run; a failed bind leaves
  // it unset.
  if (impl_->iniciado) throw std::runtime_error("El portal simulado ya fue iniciado");
  httplib::Server& s = impl_->servidor;
  // The server takes ownership of the pool returned here and deletes it when it stops listening.
  s.new_task_queue = [] { return new httplib::ThreadPool(kHilos); };
  s.set_keep_alive_timeout(kEsperaConexionLibre);
  // Small answers on kept-alive connections would otherwise wait for the
  // peer's delayed acknowledgement (tens of milliseconds each).
  s.set_tcp_nodelay(true);
  s.set_write_timeout(kEsperaEscritura, 0);
  detalle::registrar_rutas(s, impl_->estado);
  // Brings two conventions to one: bind_to_any_port returns the port or a negative value, while
  // bind_to_port returns only success or failure. Asking for 8080 gives 8080 or -1.
  const int elegido = puerto == 0 ? s.bind_to_any_port(kAnfitrion) : (s.bind_to_port(kAnfitrion, puerto) ? puerto : -1);
  if (elegido <= 0) {
    throw std::runtime_error("No pude escuchar en " + std::string(kAnfitrion) + ":" + std::to_string(puerto));
  }
  impl_->puerto = elegido;
  // The port is known only after binding, and both base addresses are set before the listening
  // thread starts, so the first request already finds them.
  impl_->estado.fijar_base("http://" + std::string(kAnfitrion) + ":" + std::to_string(elegido));
  impl_->goteo.iniciar();
  impl_->estado.fijar_base_goteo(impl_->goteo.base());
  // listen_after_bind blocks until the server is stopped, hence the separate thread.
  impl_->hilo = std::thread([this] { impl_->servidor.listen_after_bind(); });
  impl_->iniciado = true;
  // stop() before the accept loop has started would be lost, so wait for it.
  const auto limite = std::chrono::steady_clock::now() + kEsperaArranque;
  while (!s.is_running() && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Portal::detener() {
  // After the first stop the thread is no longer joinable, so a second call returns here, as does
  // one on a portal that was not started.
  if (!impl_->iniciado || !impl_->hilo.joinable()) return;
  // The state is told first because the join below returns only when the server's workers have
  // finished their requests. goteo is stopped last, once the main server no longer answers.
  impl_->estado.detener();
  impl_->servidor.stop();
  impl_->hilo.join();
  impl_->goteo.detener();
}

int Portal::puerto() const { return impl_->puerto; }

std::string Portal::url_base() const { return impl_->estado.base(); }

std::string Portal::url_login() const { return impl_->estado.url_login(); }

std::string Portal::url_consulta() const { return url_base() + "/scw/home.seam"; }

std::string Portal::url_expediente(const std::string& clave, int pagina) const {
  // The key goes through codificar_url so that characters such as "&" in it cannot split the
  // query; the page number is written without a range check.
  return url_base() + "/scw/expediente.seam?id=" + detalle::codificar_url(clave) + "&pagina=" + std::to_string(pagina);
}

std::string Portal::href_descarga(const std::string& documento) {
  return "viewer.seam?id=" + detalle::codificar_url(documento) + "&tipoDoc=actuacion&download=true";
}

std::string Portal::url_descarga(const std::string& documento) const {
  return url_base() + "/scw/" + href_descarga(documento);
}

Escenario Portal::escenario() const { return impl_->estado.copia_escenario(); }

void Portal::modificar_escenario(const std::function<void(Escenario&)>& cambio) { impl_->estado.modificar(cambio); }

void Portal::pasar_a_etapa(int etapa) {
  // Computed before the state is touched, so an exception for an unknown stage leaves the current
  // scenario as it was. The result then replaces the scenario whole.
  Escenario nuevo = escenario_en_etapa(escenario(), etapa);
  impl_->estado.modificar([&](Escenario& e) { e = std::move(nuevo); });
}

int Portal::etapa() const {
  // Reads the one field in place, where escenario() would copy the whole scenario.
  return impl_->estado.con_escenario([](const Escenario& e) { return e.etapas.actual; });
}

std::vector<Solicitud> Portal::solicitudes() const { return impl_->estado.solicitudes(); }

int Portal::descargas_de(const std::string& documento) const {
  int n = 0;
  // The comparison adds 1 or 0, so repeated downloads of one document each count.
  for (const Solicitud& s : impl_->estado.solicitudes()) n += s.descarga && s.documento == documento;
  return n;
}

void Portal::limpiar_solicitudes() { impl_->estado.limpiar_solicitudes(); }

bool Portal::esperar_solicitudes(const std::function<bool(const std::vector<Solicitud>&)>& condicion,
                                 std::chrono::milliseconds tiempo) {
  return impl_->estado.esperar_solicitudes(condicion, tiempo);
}

// Groups arrival times by session cookie, sorts each group and keeps the smallest gap between
// neighbours. Arrivals at 0, 900 and 1500 ms give gaps of 900 and 600, so the result is 600 ms.
std::optional<std::chrono::milliseconds> menor_separacion_entre_paginas(const std::vector<Solicitud>& solicitudes) {
  std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> por_sesion;
  for (const Solicitud& s : solicitudes) {
    const auto cookie = s.cookies.find(detalle::kCookieSesion);
    // Requests without a live session are left out even if they carry a cookie, and the end check
    // must come before the iterator is read.
    if (s.de_pagina && s.con_sesion && cookie != s.cookies.end()) por_sesion[cookie->second].push_back(s.recibida);
  }
  std::optional<std::chrono::milliseconds> menor;
  for (auto& [sesion, horas] : por_sesion) {
    // Requests are recorded when answered, which may differ from the order of arrival. Once
    // sorted, the closest pair is always adjacent and no gap is negative.
    std::sort(horas.begin(), horas.end());
    for (std::size_t i = 1; i < horas.size(); ++i) {
      // The cast truncates: a gap of 999.7 ms counts as 999.
      const auto separacion = std::chrono::duration_cast<std::chrono::milliseconds>(horas[i] - horas[i - 1]);
      // A session with a single request never gets here, so menor stays empty if no session has
      // two.
      if (!menor || separacion < *menor) menor = separacion;
    }
  }
  return menor;
}

void Portal::cerrar_sesiones() { impl_->estado.sesiones().cerrar_todas(); }

int Portal::sesiones_activas() const { return impl_->estado.sesiones().activas(); }

}  // namespace portal_simulado
