// What Chrome's events change in the state behind the handles. Runs on the
// connection's reader thread, with NavegadorImpl::m held.

#include "comun/texto.h"
#include "navegador/internos.h"

namespace navegador::detalle {
namespace {

// How many early "sent" reports a page keeps for requests yet to start.
constexpr std::size_t kEnviadosAntesDeEmpezar = 256;

// The favicon is fetched by the browser at its leisure and says nothing about
// the page being ready.
bool es_favicon(const std::string& url) {
  const std::string sin_consulta = url.substr(0, url.find_first_of("?#"));
  return comun::termina_con(sin_consulta, "/favicon.ico");
}

std::string texto_de(const Json& objeto, const char* clave) {
  const auto it = objeto.find(clave);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Takes a request out of the ones in flight; answers the next one.
std::map<std::string, PaginaImpl::Pedido>::iterator quitar_pedido(PaginaImpl& pagina,
                                                                  std::map<std::string, PaginaImpl::Pedido>::iterator it) {
  const auto ahora = RelojMonotono::now();
  if (it->second.orden > pagina.marca_red) pagina.cambio_tras_marca = ahora;
  pagina.ultimo_cambio_red = ahora;
  return pagina.en_vuelo.erase(it);
}

// A new document has committed in the main frame.
void nuevo_documento(PaginaImpl& pagina, const std::string& loader) {
  if (loader.empty() || loader == pagina.documento) return;
  pagina.documento = loader;
  ++pagina.documentos;
  pagina.hitos.clear();
  pagina.documento_vacio = pagina.navegaciones.erase(loader) == 0;
  if (!pagina.documento_vacio) pagina.espera_primer_documento = false;
  const auto pedido = pagina.en_vuelo.find(pagina.pedido_documento);
  if (pedido == pagina.en_vuelo.end() || pedido->second.loader == loader) pagina.pedido_documento.clear();
  // Requests of the document that went away no longer count (a navigation
  // already on its way to the next document still does).
  for (auto it = pagina.en_vuelo.begin(); it != pagina.en_vuelo.end();) {
    const bool sigue = it->second.loader == loader || it->first == pagina.pedido_documento;
    it = sigue ? std::next(it) : quitar_pedido(pagina, it);
  }
  pagina.ultimo_cambio_red = RelojMonotono::now();
}

void pedido_empezado(PaginaImpl& pagina, const Json& p) {
  const std::string url = p.contains("request") ? texto_de(p["request"], "url") : std::string();
  if (es_favicon(url)) return;
  const std::string id = texto_de(p, "requestId");
  const std::string loader = texto_de(p, "loaderId");
  const std::string tipo = texto_de(p, "type");
  const bool documento = tipo == "Document";
  const bool de_pagina = documento || tipo == "XHR" || tipo == "Fetch";
  if (de_pagina) pagina.ultimo_pedido_de_pagina = RelojMonotono::now();
  // A redirect begins again under the same id: it is the same request.
  const auto ya = pagina.en_vuelo.find(id);
  const std::uint64_t orden = ya != pagina.en_vuelo.end() ? ya->second.orden : ++pagina.pedidos_empezados;
  const bool enviado = pagina.enviados_antes_de_empezar.erase(id) > 0;
  pagina.en_vuelo[id] = {loader, url, texto_de(p, "frameId"), documento, de_pagina, orden, enviado};
  if (orden > pagina.marca_red) pagina.cambio_tras_marca = RelojMonotono::now();
  if (documento && texto_de(p, "frameId") == pagina.target_id && loader != pagina.documento) {
    pagina.pedido_documento = id;
    pagina.navegaciones.insert(loader);
  }
  pagina.ultimo_cambio_red = RelojMonotono::now();
}

// Chrome does not always report the end of a document's own request (not
// when the document commits in another renderer): a frame that has parsed
// its document, or stopped loading, has received it whole.
void documentos_recibidos(PaginaImpl& pagina, const std::string& marco, const std::string& loader) {
  for (auto it = pagina.en_vuelo.begin(); it != pagina.en_vuelo.end();) {
    const auto& pedido = it->second;
    const bool recibido = pedido.documento && pedido.marco == marco && (loader.empty() || pedido.loader == loader) &&
                          it->first != pagina.pedido_documento;
    it = recibido ? quitar_pedido(pagina, it) : std::next(it);
  }
}

void pedido_terminado(PaginaImpl& pagina, const Json& p) {
  const std::string id = texto_de(p, "requestId");
  const auto it = pagina.en_vuelo.find(id);
  if (it == pagina.en_vuelo.end()) return;
  quitar_pedido(pagina, it);
  // A document request that ends without a commit (a 204, a download) leaves
  // the page where it was.
  if (id == pagina.pedido_documento) {
    pagina.pedido_documento.clear();
    pagina.espera_primer_documento = false;
  }
}

// The helpers' world of a new document in the main frame takes the place of
// the one before (a world made on demand, or a document's own, whichever came
// last: both see the document showing).
void contexto_creado(PaginaImpl& pagina, const Json& contexto) {
  const auto datos = contexto.find("auxData");
  const bool del_marco_principal = datos != contexto.end() && datos->is_object() &&
                                   texto_de(*datos, "frameId") == pagina.target_id;
  if (!del_marco_principal || texto_de(contexto, "name") != kNombreMundo) return;
  pagina.mundo = {contexto.value("id", 0), texto_de(contexto, "uniqueId")};
}

}  // namespace

void NavegadorImpl::al_evento(const Json& evento) {
  static const Json kVacio = Json::object();
  const std::string metodo = texto_de(evento, "method");
  const auto params = evento.find("params");
  const Json& p = params != evento.end() && params->is_object() ? *params : kVacio;
  std::lock_guard<std::mutex> bloqueo(m);
  if (const std::string sesion = texto_de(evento, "sessionId"); !sesion.empty()) {
    if (const auto it = paginas.find(sesion); it != paginas.end()) al_evento_pagina(*it->second, metodo, p);
  } else if (metodo == "Target.attachedToTarget") {
    al_adjuntar(p);
  } else if (metodo == "Target.detachedFromTarget") {
    const std::string ida = texto_de(p, "sessionId");
    if (const auto it = paginas.find(ida); it != paginas.end()) {
      it->second->cerrada = true;
      paginas.erase(it);
    }
    conexion->abandonar_sesion(ida, "La página se cerró");
  } else if (metodo == "Browser.downloadWillBegin") {
    al_comenzar_descarga(p);
  } else if (metodo == "Browser.downloadProgress") {
    al_progreso_descarga(p);
  } else {
    return;
  }
  cv.notify_all();
}

void NavegadorImpl::al_adjuntar(const Json& p) {
  const std::string sesion = texto_de(p, "sessionId");
  const Json& info = p.contains("targetInfo") ? p["targetInfo"] : p;
  if (texto_de(info, "type") != "page") {
    enviar({"Runtime.runIfWaitingForDebugger", Json::object(), sesion});
    return;
  }
  auto pagina = std::make_shared<PaginaImpl>();
  pagina->nav = shared_from_this();
  pagina->target_id = texto_de(info, "targetId");
  pagina->sesion = sesion;
  pagina->contexto_id = texto_de(info, "browserContextId");
  pagina->orden = ++secuencia;
  pagina->marcos.insert(pagina->target_id);
  pagina->ultimo_cambio_red = RelojMonotono::now();
  pagina->espera_primer_documento = !texto_de(info, "openerId").empty();
  paginas[sesion] = pagina;
  // The page, and the page that opened it, stay frozen until the resume: send
  // the set-up and the resume without waiting for any answer (this thread is
  // the one that reads them).
  enviar({"Page.enable", Json::object(), sesion});
  enviar({"Page.setLifecycleEventsEnabled", {{"enabled", true}}, sesion});
  // The network events tell when a page is idle; the bodies Chrome would
  // keep for Network.getResponseBody are never asked for, so none are kept.
  enviar({"Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}, {"maxPostDataSize", 0}}, sesion});
  // The contexts of its documents (the helpers' world among them) are reported.
  enviar({"Runtime.enable", Json::object(), sesion});
  // Every new document gets the helpers' world, with the script in it.
  enviar({"Page.addScriptToEvaluateOnNewDocument", {{"source", script_pagina()}, {"worldName", kNombreMundo}}, sesion});
  enviar({"Runtime.runIfWaitingForDebugger", Json::object(), sesion});
}

void NavegadorImpl::al_evento_pagina(PaginaImpl& pagina, const std::string& metodo, const Json& p) {
  if (metodo == "Page.lifecycleEvent") {
    const std::string loader = texto_de(p, "loaderId");
    const std::string nombre = texto_de(p, "name");
    const std::string marco = texto_de(p, "frameId");
    if (marco == pagina.target_id) {
      // A new document announces itself with "init" or, when it commits in a
      // new renderer, with "commit"; Page.frameNavigated may not come at all,
      // and now and then neither does "init": the first event of a navigation
      // we saw start is then the sign of its document.
      const bool de_navegacion_nueva = loader != pagina.documento && pagina.navegaciones.count(loader) != 0;
      if (nombre == "init" || nombre == "commit" || de_navegacion_nueva) nuevo_documento(pagina, loader);
      if (loader == pagina.documento) pagina.hitos.insert(nombre);
    }
    // Once the document it belongs to is known.
    if (nombre == "DOMContentLoaded") documentos_recibidos(pagina, marco, loader);
  } else if (metodo == "Page.frameNavigated") {
    const Json& marco = p.contains("frame") ? p["frame"] : p;
    if (!marco.contains("parentId")) nuevo_documento(pagina, texto_de(marco, "loaderId"));
  } else if (metodo == "Page.frameStartedNavigating") {
    const std::string tipo = texto_de(p, "navigationType");
    if (texto_de(p, "frameId") == pagina.target_id && tipo != "sameDocument") {
      pagina.navegaciones.insert(texto_de(p, "loaderId"));
    }
  } else if (metodo == "Page.frameStoppedLoading") {
    documentos_recibidos(pagina, texto_de(p, "frameId"), "");
  } else if (metodo == "Page.frameAttached") {
    pagina.marcos.insert(texto_de(p, "frameId"));
  } else if (metodo == "Page.frameDetached") {
    pagina.marcos.erase(texto_de(p, "frameId"));
  } else if (metodo == "Network.requestWillBeSent") {
    pedido_empezado(pagina, p);
  } else if (metodo == "Network.requestWillBeSentExtraInfo") {
    // The network sends the request only now when it had to wait for a
    // connection: the site sees it from here.
    const std::string id = texto_de(p, "requestId");
    const auto pedido = pagina.en_vuelo.find(id);
    if (pedido == pagina.en_vuelo.end()) {
      // Its start is still to come; the favicon's never does, hence the bound.
      if (pagina.enviados_antes_de_empezar.size() >= kEnviadosAntesDeEmpezar) pagina.enviados_antes_de_empezar.clear();
      pagina.enviados_antes_de_empezar.insert(id);
    } else {
      pedido->second.enviado = true;
      if (pedido->second.de_pagina) pagina.ultimo_pedido_de_pagina = RelojMonotono::now();
    }
  } else if (metodo == "Network.loadingFinished" || metodo == "Network.loadingFailed") {
    pedido_terminado(pagina, p);
  } else if (metodo == "Page.javascriptDialogOpening") {
    // A dialog blocks every command to the page. Nobody is there to answer
    // it: an alert is acknowledged, leaving the page is allowed, and a
    // question (confirm, prompt) is answered no.
    const std::string tipo = texto_de(p, "type");
    enviar({"Page.handleJavaScriptDialog", {{"accept", tipo == "alert" || tipo == "beforeunload"}}, pagina.sesion});
  } else if (metodo == "Runtime.executionContextCreated") {
    contexto_creado(pagina, p.contains("context") ? p["context"] : p);
  } else if (metodo == "Runtime.executionContextDestroyed") {
    const std::string unico = texto_de(p, "executionContextUniqueId");
    const bool el_propio = p.value("executionContextId", 0) == pagina.mundo.id ||
                           (!pagina.mundo.unico.empty() && unico == pagina.mundo.unico);
    if (el_propio) pagina.mundo = {};
  } else if (metodo == "Runtime.executionContextsCleared") {
    pagina.mundo = {};
  } else if (metodo == "Inspector.targetCrashed") {
    pagina.caida = true;
  } else {
    return;
  }
  cv.notify_all();
}

std::shared_ptr<PaginaImpl> NavegadorImpl::pagina_de_marco(const std::string& marco) const {
  for (const auto& [sesion, pagina] : paginas) {
    if (pagina->marcos.count(marco) != 0) return pagina;
  }
  return nullptr;
}

void NavegadorImpl::al_comenzar_descarga(const Json& p) {
  auto descarga = std::make_shared<DescargaImpl>();
  descarga->nav = shared_from_this();
  descarga->guid = texto_de(p, "guid");
  descarga->url = texto_de(p, "url");
  descarga->nombre_sugerido = texto_de(p, "suggestedFilename");
  descarga->orden = ++secuencia;
  if (const auto pagina = pagina_de_marco(texto_de(p, "frameId"))) descarga->contexto_id = pagina->contexto_id;
  if (const auto c = contextos.find(descarga->contexto_id); c != contextos.end()) {
    descarga->carpeta = c->second->carpeta_descargas;
  }
  descargas[descarga->guid] = descarga;
}

void NavegadorImpl::al_progreso_descarga(const Json& p) {
  const auto it = descargas.find(texto_de(p, "guid"));
  if (it == descargas.end()) return;
  const std::string estado = texto_de(p, "state");
  if (estado == "completed") it->second->estado = DescargaImpl::Estado::completa;
  if (estado == "canceled") it->second->estado = DescargaImpl::Estado::cancelada;
}

}  // namespace navegador::detalle
