// The helpers' own JavaScript world. The page script runs in an isolated
// world of each document (Chrome's worlds share the document, not the
// globals), so that what the portal's scripts do to their own world
// (redefining Array.prototype.map, document.querySelectorAll, JSON, or the
// helpers' name) never reaches the locators and the reads.
//
// Every new document gets the world, with the script in it, from the set-up
// of its page (eventos.cpp); Chrome reports the world's context, which is
// kept per page until Chrome reports it gone. A document that began before
// its page was set up (the first one of a popup) gets a world made on demand.

#include "navegador/internos.h"

namespace navegador::detalle {
namespace {

// Returned instead of running when a world does not have the page script yet.
const char* const kSinScript = "__quelvo_sin_script__";

// Chrome's words when a context is gone: callers take it as a document that
// changed under the call, and try again.
const char* const kContextoPerdido = "Execution context was destroyed.";

// Where a command runs. The unique id cannot name a context of another
// process by mistake, as a bare number could after a navigation that moved
// the page to a new renderer.
void en_el_mundo(Json& parametros, const Mundo& mundo) {
  if (!mundo.unico.empty()) {
    parametros["uniqueContextId"] = mundo.unico;
  } else {
    parametros["contextId"] = mundo.id;
  }
}

// A call in the world; when the world went away under it, it is forgotten
// (unless a new one took its place already) before the error goes on.
Json llamar_en_mundo(PaginaImpl& pagina, const Mundo& mundo, Json parametros, Milisegundos tiempo) {
  en_el_mundo(parametros, mundo);
  try {
    return pagina.llamar("Runtime.evaluate", std::move(parametros), tiempo);
  } catch (const ErrorCdp& e) {
    if (es_carrera_de_navegacion(e)) {
      std::lock_guard<std::mutex> bloqueo(pagina.nav->m);
      if (pagina.mundo.id == mundo.id) pagina.mundo = {};
    }
    throw;
  }
}

}  // namespace

const char* const kNombreMundo = "navegador-ayudantes";

Mundo mundo_propio(PaginaImpl& pagina, Milisegundos tiempo) {
  {
    std::lock_guard<std::mutex> bloqueo(pagina.nav->m);
    if (pagina.mundo.id != 0) return pagina.mundo;
  }
  pagina.llamar("Page.createIsolatedWorld", {{"frameId", pagina.target_id}, {"worldName", kNombreMundo}}, tiempo);
  std::lock_guard<std::mutex> bloqueo(pagina.nav->m);
  // Chrome reports a new context before it answers the call that made it, so
  // by now the one showing is known: this one, or a newer document's.
  if (pagina.mundo.id != 0) return pagina.mundo;
  // Already gone: a navigation came in between.
  throw ErrorCdp("Page.createIsolatedWorld", 0, kContextoPerdido);
}

Json evaluar_con_script(PaginaImpl& pagina, const std::string& expresion, bool por_valor, const std::string& grupo,
                        Milisegundos tiempo, Mundo* usado) {
  const std::string envuelta =
      std::string("(Q => Q === undefined ? \"") + kSinScript + "\" : (" + expresion + "))(globalThis.__quelvoNav)";
  Json parametros = {{"expression", envuelta}, {"returnByValue", por_valor}, {"awaitPromise", true}};
  if (!grupo.empty()) parametros["objectGroup"] = grupo;
  const Mundo mundo = mundo_propio(pagina, tiempo);
  if (usado) *usado = mundo;
  // A world made on demand is empty: it gets the script here, once.
  for (int intento = 0; intento < 2; ++intento) {
    const Json r = llamar_en_mundo(pagina, mundo, parametros, tiempo);
    comprobar_excepcion(r);
    const Json& resultado = r.at("result");
    if (resultado.value("type", "") != "string" || resultado.value("value", "") != kSinScript) return resultado;
    comprobar_excepcion(llamar_en_mundo(pagina, mundo, {{"expression", script_pagina()}}, tiempo));
  }
  throw Error("No pude preparar la página para leer sus elementos");
}

}  // namespace navegador::detalle
