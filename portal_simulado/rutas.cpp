/*
 * Runs each request to the portal through one shared sequence around its page handler. The wrapper
 * applies a random delay, finds the session from the cookie, calls the handler, turns exceptions
 * into an error page, optionally rewrites HTML and finally logs the result. Handlers answer
 * through Peticion, whose fields also carry what the log entry needs. Handlers keep a reference to
 * the shared Estado, so it must outlive the server's use of them.
 */
#include "portal_simulado/rutas.h"

#include <set>

#include "comun/errores.h"
#include "comun/texto.h"
#include "portal_simulado/html.h"

namespace portal_simulado::detalle {
namespace {

// Only the first '=' splits a pair: "a=1; b=2=3" gives a -> "1" and b -> "2=3". Pieces without '='
// are dropped, and a repeated name keeps its last value.
std::map<std::string, std::string> leer_cookies(const httplib::Request& req) {
  std::map<std::string, std::string> cookies;
  for (std::size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
    const std::string linea = req.get_header_value("Cookie", i);
    std::size_t inicio = 0;
    while (inicio < linea.size()) {
      std::size_t fin = linea.find(';', inicio);
      if (fin == std::string::npos) fin = linea.size();
      const std::string par = comun::recortar(linea.substr(inicio, fin - inicio));
      const auto igual = par.find('=');
      if (igual != std::string::npos) cookies[par.substr(0, igual)] = par.substr(igual + 1);
      inicio = fin + 1;
    }
  }
  return cookies;
}

// What a lawyer's click or navigation asks the portal for: its pages, the
// search, the redrawn proceedings and a page of the notices list. A redirect
// is not counted: the request it leads to is.
bool es_pedido_de_pagina(const httplib::Request& req, int status) {
  static const std::set<std::string> rutas = {"/inicio", "/scw/home.seam", "/scw/expediente.seam", "/notificaciones",
                                              "/notificaciones/api/lista"};
  // Only 302 is excluded, so a 404 or 500 on one of these paths still counts.
  return status != 302 && rutas.count(req.path) > 0;
}

// Must run after the handler, which sets the status and the document fields. The password never
// enters the log. Here con_sesion is also true for solo_documentos, whereas Peticion::con_sesion()
// requires completo.
Solicitud describir(const Peticion& p, std::map<std::string, std::string> cookies) {
  Solicitud s;
  s.metodo = p.req.method;
  s.ruta = p.req.path;
  for (const auto& [nombre, valor] : p.req.params) {
    if (nombre != "password") s.parametros[nombre] = valor;
  }
  s.cookies = std::move(cookies);
  s.con_sesion = p.alcance != AlcanceSesion::ninguno;
  s.status = p.res.status;
  s.documento = p.documento;
  s.descarga = p.descarga;
  s.de_pagina = es_pedido_de_pagina(p.req, p.res.status);
  return s;
}

// The message is escaped because it can carry exception text.
std::string pagina_error(int status, const std::string& mensaje) {
  return pagina_html("Error " + std::to_string(status),
                     "<div class=\"contenido\"><div class=\"caja\"><h3>Error " + std::to_string(status) + "</h3><p>" +
                         escapar(mensaje) + "</p></div></div>");
}

}  // namespace

// An absent parameter and an empty one look the same to the handler.
std::string Peticion::parametro(const char* nombre) const { return req.has_param(nombre) ? req.get_param_value(nombre) : ""; }

std::string Peticion::usuario() const { return estado.sesiones().usuario(clave_sesion); }

void Peticion::html(const std::string& pagina, int status) {
  res.status = status;
  res.set_content(pagina, "text/html; charset=utf-8");
}

void Peticion::redirigir(const std::string& destino) { res.set_redirect(destino, 302); }

void Peticion::al_login() {
  const bool propio = estado.con_escenario([](const Escenario& e) { return e.login.reingreso_propio; });
  redirigir(propio ? estado.base() + kRutaReingreso : estado.url_login());
}

httplib::Server::Handler Rutas::envolver(Manejador manejador) {
  // The handler outlives this registration helper: it holds the state, never `this`.
  return [&estado = estado_, manejador = std::move(manejador)](const httplib::Request& req, httplib::Response& res) {
    // Taken before the delay, so the log shows arrival time rather than when handling began.
    const auto recibida = std::chrono::steady_clock::now();
    const auto demora = estado.tomar_demora_aleatoria();
    // An interrupted wait ends here: no handler runs and nothing is logged.
    if (!estado.dormir(demora)) return;
    auto cookies = leer_cookies(req);
    Peticion p(req, res, estado);
    if (const auto it = cookies.find(kCookieSesion); it != cookies.end()) {
      p.clave_sesion = it->second;
      p.alcance = estado.sesiones().alcance(it->second);
    }
    try {
      // A throwing handler does not skip the steps below, so its 500 page is logged too.
      manejador(p);
    } catch (...) {
      p.html(pagina_error(500, "Error interno del portal simulado: " + comun::describir_error_actual()), 500);
    }
    const bool redefinidos = estado.con_escenario([](const Escenario& e) { return e.globales_redefinidos; });
    // A prefix test, so "text/html; charset=utf-8" matches; a redirect without a content type does
    // not.
    if (redefinidos && res.get_header_value("Content-Type").rfind("text/html", 0) == 0) {
      res.body = con_globales_redefinidos(res.body);
    }
    // The cookies can be moved because p holds its own copy of the session key.
    Solicitud solicitud = describir(p, std::move(cookies));
    solicitud.recibida = recibida;
    solicitud.demora_aleatoria_ms = static_cast<int>(demora.count());
    estado.anotar(std::move(solicitud));
  };
}

void Rutas::get(const std::string& patron, Manejador manejador) { servidor_.Get(patron, envolver(std::move(manejador))); }

void Rutas::post(const std::string& patron, Manejador manejador) {
  servidor_.Post(patron, envolver(std::move(manejador)));
}

// The user name is escaped here, but cuerpo is inserted as it is, so callers must escape their own
// data.
std::string marco_consultas(const std::string& usuario, const std::string& cuerpo) {
  return "<div class=\"barra\"><span>PODER JUDICIAL DE LA NACIÓN &middot; Sistema de Consulta Web</span><span>" +
         escapar(comun::a_mayusculas(usuario)) +
         " <a href=\"/scw/home.seam\">Inicio</a> <a href=\"/salir\">Salir</a></span></div>\n<div class=\"contenido\">\n" +
         cuerpo + "\n</div>";
}

// Order matters: httplib takes the first matching pattern, so the ".*" routes must stay last or
// they would hide those registered after them.
void registrar_rutas(httplib::Server& servidor, Estado& estado) {
  Rutas rutas(servidor, estado);
  registrar_acceso(rutas);
  registrar_consulta(rutas);
  registrar_expediente(rutas);
  registrar_visor(rutas);
  registrar_notificaciones(rutas);
  // Anything else: the portal's own "page not found".
  rutas.get(".*", [](Peticion& p) { p.html(pagina_error(404, "La página solicitada no existe."), 404); });
  rutas.post(".*", [](Peticion& p) { p.html(pagina_error(404, "La página solicitada no existe."), 404); });
}

}  // namespace portal_simulado::detalle
