/*
 * Drives one browser tab over the Chrome DevTools Protocol: navigation, load waits, script
 * evaluation, PDF output and closing. The public methods hand their work to helpers in detalle,
 * which send commands through the page's session and turn protocol errors and script exceptions
 * into the library's own errors. Load and network waits send nothing: they read counters and flags
 * on the page object, guarded by the browser object's mutex, and sleep on its condition variable.
 * Scripts run either in the page's own world, once, or in a separate helpers' world, where a read
 * is repeated if a navigation interrupts it.
 */
#include <algorithm>
#include <thread>

#include "comun/cripto.h"
#include "navegador/internos.h"
#include "navegador/pasos.h"

namespace navegador {
namespace detalle {
namespace {

// "No request in flight for this long" is network idle.
constexpr Milisegundos kQuietudRed{500};
// How much of the requests still in flight a time-out message names.
constexpr int kPedidosEnMensaje = 3;
constexpr std::size_t kLargoUrlEnMensaje = 120;

bool contiene(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

const char* nombre_estado(Carga estado) {
  switch (estado) {
    case Carga::load:
      return "load";
    case Carga::domcontentloaded:
      return "domcontentloaded";
    case Carga::networkidle:
      return "networkidle";
  }
  return "";
}

std::string ms(Milisegundos t) { return std::to_string(t.count()) + " ms"; }

// Standard base64, as Chrome sends binary data.
std::string desde_base64(std::string texto) {
  // The decoder takes the URL alphabet, which differs from the standard one in just these two
  // characters, so "a+b/" becomes "a-b_". Any "=" padding is passed on as it is.
  std::replace(texto.begin(), texto.end(), '+', '-');
  std::replace(texto.begin(), texto.end(), '/', '_');
  return comun::desde_base64url(texto);
}

}  // namespace

// Sends a batch of one, so a single call gets the same session handling and error translation as a
// batch; front() is its only reply.
Json PaginaImpl::llamar(const std::string& metodo, Json parametros, Milisegundos tiempo) {
  return llamar_varios({Comando{metodo, std::move(parametros), sesion}}, tiempo).front();
}

// Overwrites the session of each command with this page's, so callers may leave it unset but
// cannot address another target from here.
std::vector<Json> PaginaImpl::llamar_varios(std::vector<Comando> comandos, Milisegundos tiempo) {
  comprobar_abierta();
  for (auto& c : comandos) c.sesion = sesion;
  try {
    return nav->conexion->llamar_varios(comandos, tiempo);
  } catch (const ErrorCdp& e) {
    // The tab can close between the check above and Chrome's answer. If the flags already show it,
    // the second check throws the more exact error, such as a crash; otherwise the generic one
    // below is used.
    if (contiene(e.mensaje_chrome(), "Session with given id not found")) {
      comprobar_abierta();
      throw Error("La página se cerró");
    }
    throw;
  }
}

// Unlike llamar, this neither checks that the page is open nor hands back a reply.
void PaginaImpl::enviar(const std::string& metodo, Json parametros) {
  nav->enviar({metodo, std::move(parametros), sesion});
}

// Locks nav->m, which is not recursive, so a caller already holding it would deadlock. A crash is
// tested before closure, so a page with both flags set reports the crash.
void PaginaImpl::comprobar_abierta() {
  std::lock_guard<std::mutex> bloqueo(nav->m);
  nav->comprobar_conectado();
  if (caida) throw PaginaCaida("La página dejó de funcionar: el proceso que la mostraba terminó");
  if (cerrada) throw Error("La página está cerrada");
}

// Picks the most telling text available: the description of a thrown Error, then the JSON of a
// thrown plain value (throw 5 gives "5"), then the protocol's general text.
std::string mensaje_excepcion(const Json& detalles) {
  const auto excepcion = detalles.find("exception");
  if (excepcion != detalles.end() && excepcion->contains("description")) {
    const std::string descripcion = (*excepcion)["description"].get<std::string>();
    // Drops the stack trace: "Error: x\n    at f" gives "Error: x". With no trace, find returns
    // npos and substr keeps the whole text.
    return descripcion.substr(0, descripcion.find("\n    at "));
  }
  if (excepcion != detalles.end() && excepcion->contains("value")) return (*excepcion)["value"].dump();
  return detalles.value("text", std::string("excepción sin detalle"));
}

// A script that throws still yields a successful protocol reply, so llamar does not raise it;
// evaluation replies have to pass through here before their result is used.
void comprobar_excepcion(const Json& respuesta) {
  if (const auto it = respuesta.find("exceptionDetails"); it != respuesta.end()) {
    throw ErrorScript("El script falló en la página: " + mensaje_excepcion(*it));
  }
}

// Matches by substring on Chrome's wording, so text around these phrases does not matter. A match
// makes leer_en_mundo_propio run its expression again, so adding a message here widens what is
// retried.
bool es_carrera_de_navegacion(const ErrorCdp& error) {
  static const char* const kMensajes[] = {
      "Execution context was destroyed",
      "Cannot find context with specified id",
      "Inspected target navigated or closed",
      "Cannot find default execution context",
      "Could not find node with given id",
      "No node with given id found",
      "Node with given id does not belong to the document",
      "Could not find object with given id",
      "uniqueContextId not found",
      "Argument should belong to the same JavaScript world as target object",
  };
  return std::any_of(std::begin(kMensajes), std::end(kMensajes),
                     [&](const char* m) { return contiene(error.mensaje_chrome(), m); });
}

Json llamar_funcion(PaginaImpl& pagina, const std::string& objeto, const std::string& funcion, Json argumentos,
                    bool por_valor, const std::string& grupo, Milisegundos tiempo) {
  Json parametros = {{"functionDeclaration", funcion},
                     {"objectId", objeto},
                     {"arguments", std::move(argumentos)},
                     {"returnByValue", por_valor},
                     {"awaitPromise", true}};
  // The parameter is left out when no group is given; a named group lets the returned handles be
  // released together.
  if (!grupo.empty()) parametros["objectGroup"] = grupo;
  const Json r = pagina.llamar("Runtime.callFunctionOn", std::move(parametros), tiempo);
  comprobar_excepcion(r);
  return r.at("result");
}

namespace {

// A remote object returned by value, as JSON.
Json valor_de_resultado(const Json& resultado) {
  if (resultado.contains("value")) return resultado["value"];
  // NaN, Infinity, -0 and big integers have no JSON form: their text.
  if (resultado.contains("unserializableValue")) return resultado["unserializableValue"];
  // A script result of undefined carries neither field and becomes null, the same as a real null.
  return nullptr;
}

// The value of an expression run in the page's own world (promises awaited),
// where the page's JavaScript is.
Json valor_en_la_pagina(PaginaImpl& pagina, const std::string& expresion, Milisegundos tiempo) {
  const Json r = pagina.llamar("Runtime.evaluate",
                               {{"expression", expresion}, {"returnByValue", true}, {"awaitPromise", true}}, tiempo);
  comprobar_excepcion(r);
  return valor_de_resultado(r.at("result"));
}

// The value of an expression that only reads the page, run in the helpers'
// world: the page's document, none of the page's JavaScript. When the page
// changes document under it, it runs again in the new one, within `tiempo`.
Json leer_en_mundo_propio(PaginaImpl& pagina, const std::string& expresion, Milisegundos tiempo) {
  // One deadline covers all the attempts: each gets only the time left, so retries cannot stretch
  // the call to a multiple of tiempo.
  const Plazo plazo(tiempo);
  for (;;) {
    try {
      return valor_de_resultado(evaluar_con_script(pagina, expresion, true, "", plazo.resta()));
    } catch (const ErrorCdp& e) {
      if (!es_carrera_de_navegacion(e) || plazo.vencido()) throw;
    }
    // The new document needs a moment before it can run anything.
    std::this_thread::sleep_for(Milisegundos(10));
  }
}

// Whether the document showing has reached `estado`; when the answer depends
// on time passing (network idle), `revisar` is when to look again.
bool estado_alcanzado(const PaginaImpl& p, Carga estado, Instante& revisar) {
  switch (estado) {
    case Carga::load:
      return p.hitos.count("load") != 0;
    case Carga::domcontentloaded:
      return p.hitos.count("DOMContentLoaded") != 0;
    case Carga::networkidle: {
      // With requests in flight revisar stays as it was: time alone cannot bring idleness, only a
      // change that wakes the waiter.
      if (!p.en_vuelo.empty()) return false;
      const Instante quieta = p.ultimo_cambio_red + kQuietudRed;
      if (RelojMonotono::now() >= quieta) return true;
      // If the last change was at 1000 ms and it is now 1200, the next look is at 1500, or at the
      // deadline if that comes sooner.
      revisar = std::min(revisar, quieta);
      return false;
    }
  }
  return false;
}

// What the page still waits for, for a time-out's message.
std::string pendientes(const PaginaImpl& p) {
  if (!p.pedido_documento.empty() || p.espera_primer_documento) return " (todavía no llegó el documento)";
  if (p.en_vuelo.empty()) return "";
  std::string lista;
  int n = 0;
  for (const auto& [id, pedido] : p.en_vuelo) {
    // The test comes before the increment, so three requests are listed and the loop stops on the
    // fourth.
    if (n++ == kPedidosEnMensaje) break;
    lista += (lista.empty() ? "" : ", ") + pedido.url.substr(0, kLargoUrlEnMensaje);
  }
  return " (pedidos en curso: " + lista + ")";
}

std::uint64_t documentos_de(PaginaImpl& p) {
  std::lock_guard<std::mutex> bloqueo(p.nav->m);
  return p.documentos;
}

}  // namespace

// The open check has to finish before the lock is taken, since it locks the same mutex.
void marcar_red(PaginaImpl& p) {
  p.comprobar_abierta();
  std::lock_guard<std::mutex> bloqueo(p.nav->m);
  p.marca_red = p.pedidos_empezados;
  p.cambio_tras_marca = RelojMonotono::now();
}

RedTrasMarca red_tras_marca(PaginaImpl& p) {
  p.comprobar_abierta();
  std::lock_guard<std::mutex> bloqueo(p.nav->m);
  RedTrasMarca r;
  // With a mark of 7 and 10 requests started by now, three are new. Below, those in flight with
  // order 7 or less are skipped, so older requests never count.
  r.empezados = p.pedidos_empezados - p.marca_red;
  for (const auto& [id, pedido] : p.en_vuelo) {
    if (pedido.orden <= p.marca_red) continue;
    ++r.en_vuelo;
    // In Chrome the main frame's id equals the target's id, so this counts documents for the page
    // itself and not those of its iframes.
    if (pedido.documento && pedido.marco == p.target_id) ++r.documentos_en_vuelo;
  }
  r.quieta = std::chrono::duration_cast<Milisegundos>(RelojMonotono::now() - p.cambio_tras_marca);
  return r;
}

// Waits until at least documentos_minimos documents have been counted and the current one has
// reached estado. The whole check runs under nav.m, and is repeated after each wake-up, so
// spurious ones do no harm.
void esperar_estado(PaginaImpl& p, Carga estado, const Plazo& plazo, std::uint64_t documentos_minimos) {
  auto& nav = *p.nav;
  std::unique_lock<std::mutex> bloqueo(nav.m);
  for (;;) {
    nav.comprobar_conectado();
    if (p.caida) throw PaginaCaida("La página dejó de funcionar: el proceso que la mostraba terminó");
    if (p.cerrada) throw Error("La página se cerró mientras esperaba que cargara");
    Instante revisar = plazo.limite();
    // While a new document is pending, the milestones still describe the old one, so they must not
    // satisfy the wait.
    const bool asentada = p.pedido_documento.empty() && !p.espera_primer_documento;
    if (asentada && p.documentos >= documentos_minimos && (p.documento_vacio || estado_alcanzado(p, estado, revisar))) {
      return;
    }
    // Tested after the state, so a page that got there just at the deadline still succeeds.
    if (RelojMonotono::now() >= plazo.limite()) {
      throw TiempoAgotado("Se agotó el tiempo (" + ms(plazo.total()) + ") esperando que la página llegue a '" +
                          nombre_estado(estado) + "'" + pendientes(p));
    }
    // Releases the mutex while asleep, which lets other threads update the page. revisar is never
    // later than the deadline.
    nav.cv.wait_until(bloqueo, revisar);
  }
}

}  // namespace detalle

Pagina::Pagina(std::shared_ptr<detalle::PaginaImpl> impl) : impl_(std::move(impl)) {}

void Pagina::ir_a(const std::string& url, Carga espera, Milisegundos tiempo) {
  const detalle::Plazo plazo(tiempo);
  // Read before navigating, because the new document may already be counted by the time Chrome
  // replies.
  const std::uint64_t antes = detalle::documentos_de(*impl_);
  const Json r = impl_->llamar("Page.navigate", {{"url", url}}, plazo.resta());
  if (r.value("isDownload", false)) return;  // the document stays; the download goes on
  if (const std::string error = r.value("errorText", ""); !error.empty()) {
    throw Error("No pude abrir " + url + ": " + error);
  }
  if (!r.contains("loaderId")) return;  // only the fragment changed
  // If 3 documents were counted before, this needs a 4th; otherwise the old page's finished load
  // would end the wait at once.
  detalle::esperar_estado(*impl_, espera, plazo, antes + 1);
}

// A minimum of 0 accepts the current document, so this returns at once if the state was already
// reached.
void Pagina::esperar_carga(Carga estado, Milisegundos tiempo) {
  detalle::esperar_estado(*impl_, estado, detalle::Plazo(tiempo), 0);
}

void Pagina::marcar_red() { detalle::marcar_red(*impl_); }

RedTrasMarca Pagina::red_tras_marca() { return detalle::red_tras_marca(*impl_); }

std::string Pagina::url() {
  return detalle::leer_en_mundo_propio(*impl_, "location.href", kTiempoAccion).get<std::string>();
}

std::string Pagina::titulo() {
  return detalle::leer_en_mundo_propio(*impl_, "document.title", kTiempoAccion).get<std::string>();
}

// outerHTML leaves out the doctype, so it is serialized separately and put in front when there is
// one.
std::string Pagina::html() {
  return detalle::leer_en_mundo_propio(*impl_,
                                       "(() => { const d = document.doctype;"
                                       " return (d ? new XMLSerializer().serializeToString(d) : '')"
                                       " + document.documentElement.outerHTML; })()",
                                       kTiempoAccion)
      .get<std::string>();
}

// Runs in the page's world without retrying, so an interrupted expression is not run twice and the
// error reaches the caller.
Json Pagina::evaluar(const std::string& expresion) {
  return detalle::valor_en_la_pagina(*impl_, expresion, kTiempoAccion);
}

namespace {

// An array is spread into separate arguments and anything else becomes a single one: [1,2] calls
// f(1,2), 5 calls f(5), and [] calls f(). To pass an array as one argument, wrap it: [[1,2]].
std::string llamada_de(const std::string& funcion, const Json& argumentos) {
  const Json lista = argumentos.is_array() ? argumentos : Json::array({argumentos});
  return "(" + funcion + ")(..." + lista.dump() + ")";
}

}  // namespace

Json Pagina::evaluar_funcion(const std::string& funcion, const Json& argumentos) {
  return detalle::valor_en_la_pagina(*impl_, llamada_de(funcion, argumentos), kTiempoAccion);
}

// The function can run more than once if the page navigates meanwhile, so it should only read.
Json Pagina::leer_con_funcion(const std::string& funcion, const Json& argumentos) {
  return detalle::leer_en_mundo_propio(*impl_, llamada_de(funcion, argumentos), kTiempoAccion);
}

std::string Pagina::imprimir_pdf() {
  const Json r = impl_->llamar("Page.printToPDF", {{"printBackground", true}}, kTiempoNavegacion);
  return detalle::desde_base64(r.at("data").get<std::string>());
}

Json Pagina::enviar_comando_cdp(const std::string& metodo, const Json& parametros, Milisegundos tiempo) {
  return impl_->llamar(metodo, parametros, tiempo);
}

void Pagina::cerrar() {
  if (cerrada()) return;
  auto& nav = *impl_->nav;
  try {
    // Sent through the browser object with no page session, naming the tab by its target id.
    nav.llamar({"Target.closeTarget", {{"targetId", impl_->target_id}}}, kTiempoAccion);
  } catch (const ErrorCdp&) {
    // Already gone.
  }
  std::unique_lock<std::mutex> bloqueo(nav.m);
  // Chrome's reply does not itself set cerrada, so this waits for the flag. The predicate reads
  // the field directly because cerrada() would lock the mutex already held here.
  if (!nav.esperar(bloqueo, detalle::RelojMonotono::now() + kTiempoAccion, [&] { return impl_->cerrada; })) {
    throw TiempoAgotado("La página no se cerró a tiempo");
  }
}

// A lost browser connection counts as closed, but a crashed page does not, so cerrar still asks
// Chrome to close that one.
bool Pagina::cerrada() {
  std::lock_guard<std::mutex> bloqueo(impl_->nav->m);
  return impl_->cerrada || impl_->nav->desconectado;
}

Contexto Pagina::contexto() {
  std::lock_guard<std::mutex> bloqueo(impl_->nav->m);
  impl_->nav->comprobar_conectado();
  const auto it = impl_->nav->contextos.find(impl_->contexto_id);
  if (it == impl_->nav->contextos.end()) throw Error("El contexto de esta página ya no existe");
  return Contexto(it->second);
}

}  // namespace navegador
