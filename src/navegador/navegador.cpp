#include "navegador/navegador.h"

#include <algorithm>
#include <filesystem>

#include "comun/archivos.h"
#include "comun/texto.h"
#include "navegador/cdp/lanzamiento.h"
#include "navegador/internos.h"

namespace navegador {
namespace detalle {
namespace {

// Browser.close answers at once; the process takes about 150 ms to exit.
constexpr Milisegundos kTiempoCierre{5000};
constexpr Milisegundos kEsperaSalida{5000};
// Lines of Chrome's standard error shown when it does not start.
constexpr std::size_t kLineasCola = 20;

std::string ultimas_lineas(const std::string& texto) {
  const auto lineas = comun::separar_lineas(texto);
  const std::size_t desde = lineas.size() > kLineasCola ? lineas.size() - kLineasCola : 0;
  return comun::unir(std::vector<std::string>(lineas.begin() + static_cast<std::ptrdiff_t>(desde), lineas.end()), "\n");
}

// Every new page, popups included, is attached paused, so that its events are
// seen from its very first request; the filter leaves out the browser's own
// UI targets, which would otherwise also wait for a resume.
const Json kAutoAdjuntar = {{"autoAttach", true},
                            {"waitForDebuggerOnStart", true},
                            {"flatten", true},
                            {"filter", Json::array({{{"type", "page"}, {"exclude", false}}})}};

}  // namespace

Plazo::Plazo(Milisegundos tiempo) : total_(tiempo), limite_(RelojMonotono::now() + tiempo) {}

bool Plazo::vencido() const { return RelojMonotono::now() >= limite_; }

Milisegundos Plazo::resta(Milisegundos piso) const {
  const auto quedan = std::chrono::duration_cast<Milisegundos>(limite_ - RelojMonotono::now());
  return std::max(quedan, piso);
}

NavegadorImpl::~NavegadorImpl() { cerrar(); }

Json NavegadorImpl::llamar(const Comando& comando, Milisegundos tiempo) { return conexion->llamar(comando, tiempo); }

void NavegadorImpl::enviar(const Comando& comando) { conexion->enviar(comando); }

void NavegadorImpl::comprobar_conectado() const {
  if (desconectado) throw NavegadorCerrado("Chrome se cerró o se cortó la conexión con él");
}

void NavegadorImpl::al_desconectar() {
  std::lock_guard<std::mutex> bloqueo(m);
  desconectado = true;
  for (auto& [sesion, pagina] : paginas) pagina->cerrada = true;
  cv.notify_all();
}

void NavegadorImpl::cerrar() {
  {
    std::lock_guard<std::mutex> bloqueo(m);
    if (cerrado) return;
    cerrado = true;
  }
  if (conexion && conexion->abierta()) {
    try {
      conexion->llamar({"Browser.close"}, kTiempoCierre);
    } catch (const Error&) {
      // Killed below.
    }
  }
  if (proceso && !proceso->esperar_salida(kEsperaSalida)) proceso->matar();
  if (conexion) conexion->cerrar();
  {
    // The tables hold the handles' state, which holds this object: let go of
    // them so that nothing keeps the other alive.
    std::lock_guard<std::mutex> bloqueo(m);
    desconectado = true;
    for (auto& [sesion, pagina] : paginas) pagina->cerrada = true;
    paginas.clear();
    contextos.clear();
    descargas.clear();
    cv.notify_all();
  }
  if (!perfil.empty()) cdp::borrar_perfil(perfil);
  al_interrumpir.reset();
  proceso.reset();
}

void NavegadorImpl::terminar_por_interrupcion() {
  if (proceso) proceso->matar_sin_esperar();
  if (!perfil.empty()) cdp::borrar_perfil(perfil);
}

}  // namespace detalle

std::unique_ptr<Navegador> Navegador::lanzar(const OpcionesLanzamiento& opciones) {
  const auto inicio = detalle::RelojMonotono::now();
  const std::string ejecutable = cdp::encontrar_chrome(opciones);
  cdp::PerfilTemporal perfil(opciones.prefijo_perfil);
  std::unique_ptr<cdp::Traza> traza;
  if (!opciones.traza.empty()) traza = std::make_unique<cdp::Traza>(opciones.traza, inicio, opciones.al_fallar_traza);
  cdp::ChromeIniciado iniciado;
  try {
    iniciado = cdp::iniciar_chrome(ejecutable,
                                   cdp::argumentos_chrome(opciones, perfil.ruta(), cdp::es_superusuario()),
                                   cdp::entorno_chrome(opciones, perfil.ruta()));
  } catch (const ErrorLanzamiento& e) {
    throw ErrorLanzamiento(e.what() + cdp::pista_ajuste_chrome(opciones, " Indicá la ruta del navegador con"));
  }

  auto impl = std::make_shared<detalle::NavegadorImpl>();
  impl->pid = iniciado.proceso->pid();
  impl->proceso = std::move(iniciado.proceso);
  impl->perfil = perfil.soltar();
  detalle::NavegadorImpl* crudo = impl.get();
  impl->al_interrumpir =
      std::make_unique<comun::LimpiezaAlInterrumpir>([crudo] { crudo->terminar_por_interrupcion(); });
  impl->conexion = std::make_unique<detalle::Conexion>(
      std::make_unique<cdp::TransporteMarcos>(std::move(iniciado.canal)),
      [crudo](const Json& evento) { crudo->al_evento(evento); }, [crudo] { crudo->al_desconectar(); },
      std::move(traza));
  try {
    // Both at once: Chrome reads the second while it is still starting up.
    impl->conexion->llamar_varios({{"Browser.getVersion"}, {"Target.setAutoAttach", detalle::kAutoAdjuntar}},
                                  opciones.tiempo_arranque);
  } catch (const Error& e) {
    // Its standard error says why; it is complete once the process is gone.
    impl->proceso->matar();
    const std::string cola = detalle::ultimas_lineas(impl->proceso->cola_errores());
    impl->cerrar();
    const std::string mensaje = "Chrome (" + ejecutable + ") no arrancó: " + e.what() +
                                (cola.empty() ? std::string(".") : ". Lo último que escribió:\n" + cola);
    throw ErrorLanzamiento(mensaje +
                           cdp::pista_ajuste_chrome(opciones, "\nSi el problema sigue, indicá otro navegador con"));
  }
  return std::unique_ptr<Navegador>(new Navegador(std::move(impl)));
}

Navegador::Navegador(std::shared_ptr<detalle::NavegadorImpl> impl) : impl_(std::move(impl)) {}

Navegador::~Navegador() { cerrar(); }

void Navegador::cerrar() { impl_->cerrar(); }

bool Navegador::conectado() const {
  std::lock_guard<std::mutex> bloqueo(impl_->m);
  return !impl_->cerrado && !impl_->desconectado;
}

int Navegador::pid() const { return impl_->pid; }

Json Navegador::version() { return impl_->llamar({"Browser.getVersion"}, kTiempoAccion); }

Contexto Navegador::nuevo_contexto(bool acepta_descargas) {
  auto& nav = *impl_;
  // Disposed by Chrome itself if our connection ends before we do it.
  const Json r = nav.llamar({"Target.createBrowserContext", {{"disposeOnDetach", true}}}, kTiempoAccion);
  auto contexto = std::make_shared<detalle::ContextoImpl>();
  contexto->nav = impl_;
  contexto->id = r.at("browserContextId").get<std::string>();
  contexto->acepta_descargas = acepta_descargas;
  // Whether Chrome reports downloads is one switch for the whole browser, set
  // by the last call of any context: every call keeps it on.
  Json comportamiento = {{"browserContextId", contexto->id}, {"eventsEnabled", true}};
  if (acepta_descargas) {
    int numero;
    {
      std::lock_guard<std::mutex> bloqueo(nav.m);
      numero = ++nav.contextos_creados;
    }
    contexto->carpeta_descargas = comun::unir_ruta(comun::unir_ruta(nav.perfil, "descargas"), std::to_string(numero));
    comun::crear_carpetas(contexto->carpeta_descargas);
    // Saved under the download's id; guardar_como gives it its final name.
    comportamiento.update(
        {{"behavior", "allowAndName"},
         {"downloadPath", comun::texto_de_ruta(std::filesystem::absolute(comun::ruta(contexto->carpeta_descargas)))}});
  } else {
    comportamiento["behavior"] = "deny";
  }
  nav.llamar({"Browser.setDownloadBehavior", comportamiento}, kTiempoAccion);
  {
    std::lock_guard<std::mutex> bloqueo(nav.m);
    nav.comprobar_conectado();
    nav.contextos[contexto->id] = contexto;
  }
  return Contexto(contexto);
}

}  // namespace navegador
