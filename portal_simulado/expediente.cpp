// The case file: its proceedings page by page, the in-place redraw of the
// table, and the session that ends in the middle of a walk.
#include <algorithm>

#include "portal_simulado/html.h"
#include "portal_simulado/paginacion.h"
#include "portal_simulado/portal.h"
#include "portal_simulado/rutas.h"

namespace portal_simulado::detalle {
namespace {

constexpr const char* kRutaExpirada = "/scw/sesionExpirada.seam";

const char* nombre_forma(FormaPerdida forma) {
  switch (forma) {
    case FormaPerdida::consulta_publica_direccion:
      return "consulta_publica_direccion";
    case FormaPerdida::consulta_publica_titulo:
      return "consulta_publica_titulo";
    case FormaPerdida::redireccion_login:
      break;
  }
  return "redireccion_login";
}

std::string direccion_perdida(FormaPerdida forma) { return std::string(kRutaExpirada) + "?forma=" + nombre_forma(forma); }

// ---- The table ----------------------------------------------------------------------

std::string enlaces_actuacion(const Actuacion& a) {
  if (a.documento.empty()) return "";
  const std::string id = codificar_url(a.documento);
  std::string html;
  if (a.ver) html += "<a href=\"viewer.seam?id=" + id + "&amp;tipoDoc=actuacion\" target=\"_blank\">Ver</a> ";
  const std::string descarga = a.href_descargar.empty() ? Portal::href_descarga(a.documento) : a.href_descargar;
  if (a.descargar) html += "<a href=\"" + escapar(descarga) + "\">Descargar</a>";
  return html;
}

std::string fila_actuacion(const Actuacion& a) {
  std::string descripcion = escapar(a.tipo);
  if (a.con_detalle) descripcion += "<br>Detalle:";
  descripcion += "<br>" + escapar(a.detalle);
  if (!a.firmante.empty()) descripcion += "<br>Firmado por: " + escapar(a.firmante);
  return "<tr class=\"fila-actuacion\"><td class=\"acciones\">" + enlaces_actuacion(a) + "</td><td>" + escapar(a.fecha) +
         "</td><td>" + escapar(a.oficina) + "</td><td>" + descripcion + "</td></tr>\n";
}

std::string contenido_tabla(const Expediente& exp, int pagina) {
  const Paginacion& p = exp.paginacion;
  const int total = exp.paginas();
  std::string html;
  if (p.posicion != Posicion::abajo) html += barra_paginacion(p, exp.clave, pagina, total, "superior");
  html += "<table class=\"tabla\" id=\"tablaActuaciones\">\n<thead><tr><th></th><th>Fecha</th><th>Oficina</th>"
          "<th>Descripción</th></tr></thead>\n<tbody>\n";
  const auto desde = static_cast<std::size_t>((pagina - 1) * p.filas_por_pagina);
  const auto hasta = std::min(exp.actuaciones.size(), desde + static_cast<std::size_t>(p.filas_por_pagina));
  for (std::size_t i = desde; i < hasta; ++i) html += fila_actuacion(exp.actuaciones[i]);
  if (exp.actuaciones.empty()) html += "<tr><td colspan=\"4\">No hay actuaciones para mostrar.</td></tr>\n";
  html += "</tbody>\n</table>\n<p class=\"pie-tabla\">Página " + std::to_string(pagina) + " de " +
          std::to_string(total) + "</p>\n";
  if (p.posicion != Posicion::arriba) html += barra_paginacion(p, exp.clave, pagina, total, "inferior");
  return html;
}

std::string encabezado(const Expediente& exp) {
  const auto dato = [](const char* nombre, const std::string& valor) {
    return "<tr><th>" + std::string(nombre) + "</th><td>" + escapar(valor) + "</td></tr>\n";
  };
  return "<div class=\"caja encabezado-expediente\">\n<h2>Expediente " +
         escapar(exp.titulo.empty() ? exp.clave : exp.titulo) + "</h2>\n<table class=\"datos\">\n" +
         dato("Dependencia:", exp.dependencia) + dato("Situación actual:", exp.situacion) +
         dato("Carátula:", exp.caratula) + "</table>\n</div>\n" +
         "<ul class=\"solapas\"><li><strong>Actuaciones</strong></li>"
         "<li><a href=\"#\" onclick=\"return false;\">Intervinientes</a></li>"
         "<li><a href=\"#\" onclick=\"return false;\">Vinculados</a></li>"
         "<li><a href=\"#\" onclick=\"return false;\">Recursos</a></li></ul>\n";
}

// The redraw in place (the portal's own scripts answer partial requests) and
// the end of a session while the page shows.
constexpr const char* kScriptExpediente = R"js(
function programarPerdida(destino, ms) {
  setTimeout(function () { location.href = destino; }, ms);
}
function irAPaginaActuaciones(pagina) {
  var datos = new URLSearchParams();
  datos.append('AJAXREQUEST', '_viewRoot');
  datos.append('id', EXPEDIENTE);
  datos.append('pagina', String(pagina));
  fetch('expediente.seam', { method: 'POST', body: datos, credentials: 'same-origin' }).then(function (r) {
    if (r.headers.get('Ajax-Response') === 'redirect') {
      location.href = r.headers.get('Location');
      return;
    }
    var perdida = r.headers.get('X-Perdida-Sesion');
    var demora = Number(r.headers.get('X-Perdida-Demora') || '0');
    return r.text().then(function (html) {
      document.getElementById('contenedorActuaciones').innerHTML = html;
      if (perdida) programarPerdida(perdida, demora);
    });
  });
  return false;
}
)js";

std::string script_pagina(const std::string& clave, const std::optional<PerdidaSesion>& perdida) {
  std::string script = "var EXPEDIENTE = '" + codificar_url(clave) + "';\n" + kScriptExpediente;
  if (perdida) {
    script += "programarPerdida('" + direccion_perdida(perdida->forma) + "', " + std::to_string(perdida->demora_ms) + ");\n";
  }
  return script;
}

// ---- Handlers ---------------------------------------------------------------------

struct Pedido {
  Expediente expediente;
  int pagina = 1;
  std::optional<PerdidaSesion> perdida;
};

// The case file and page asked for, clamped to the pages it has; nothing
// (and a 404 answered) when there is no such case file.
std::optional<Pedido> leer_pedido(Peticion& p) {
  const std::string clave = p.parametro("id");
  auto exp = p.estado.con_escenario([&](const Escenario& e) -> std::optional<Expediente> {
    const auto it = e.expedientes.find(clave);
    if (it == e.expedientes.end()) return std::nullopt;
    return it->second;
  });
  if (!exp) {
    p.html(pagina_html("Expediente inexistente", marco_consultas(p.usuario(), "<div class=\"caja\"><h3>El expediente "
                                                                              "solicitado no existe.</h3></div>")),
           404);
    return std::nullopt;
  }
  Pedido pedido{*exp, 1, std::nullopt};
  try {
    pedido.pagina = std::stoi(p.parametro("pagina"));
  } catch (...) {
    pedido.pagina = 1;  // absent or not a number: the first page
  }
  pedido.pagina = std::clamp(pedido.pagina, 1, pedido.expediente.paginas());
  pedido.perdida = p.estado.tomar_perdida(clave, pedido.pagina);
  p.estado.dormir(std::chrono::milliseconds(pedido.expediente.paginacion.demora_ms) +
                 p.estado.tomar_demora(RespuestaDe::pagina_expediente, clave, pedido.pagina));
  return pedido;
}

void pagina_completa(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  auto pedido = leer_pedido(p);
  if (!pedido) return;
  if (pedido->perdida && pedido->perdida->demora_ms <= 0) return p.redirigir(direccion_perdida(pedido->perdida->forma));
  const Expediente& exp = pedido->expediente;
  const std::string cuerpo = encabezado(exp) + "<div id=\"contenedorActuaciones\">\n" +
                             contenido_tabla(exp, pedido->pagina) + "</div>\n";
  p.html(pagina_html("Expediente " + exp.titulo, marco_consultas(p.usuario(), cuerpo),
                     script_pagina(exp.clave, pedido->perdida)));
}

// A partial request of the in-place redraw: only the table's container.
void tabla_parcial(Peticion& p) {
  if (!p.con_sesion()) {
    p.res.set_header("Ajax-Response", "redirect");
    p.res.set_header("Location", p.estado.url_login());
    return p.html("");
  }
  auto pedido = leer_pedido(p);
  if (!pedido) return;
  if (pedido->perdida && pedido->perdida->demora_ms <= 0) {
    p.res.set_header("Ajax-Response", "redirect");
    p.res.set_header("Location", direccion_perdida(pedido->perdida->forma));
    return p.html("");
  }
  if (pedido->perdida) {
    p.res.set_header("X-Perdida-Sesion", direccion_perdida(pedido->perdida->forma));
    p.res.set_header("X-Perdida-Demora", std::to_string(pedido->perdida->demora_ms));
  }
  p.html(contenido_tabla(pedido->expediente, pedido->pagina));
}

std::string pagina_consulta_publica() {
  return pagina_html("Consulta pública",
                     "<div class=\"barra\"><span>PODER JUDICIAL DE LA NACIÓN</span></div>\n<div class=\"contenido\">"
                     "<div class=\"caja\"><h1>Consulta pública de causas</h1>\n<p>La sesión no está activa. Para ver "
                     "los expedientes en los que interviene, identifíquese con su usuario Lex.</p></div></div>");
}

void sesion_expirada(Peticion& p) {
  const bool documentos_siguen = p.estado.con_escenario([](const Escenario& e) { return e.perdida_sesion.documentos_siguen; });
  p.estado.sesiones().perder(p.clave_sesion, documentos_siguen);
  const std::string forma = p.parametro("forma");
  if (forma == nombre_forma(FormaPerdida::consulta_publica_titulo)) return p.html(pagina_consulta_publica());
  if (forma == nombre_forma(FormaPerdida::consulta_publica_direccion)) return p.redirigir("/scw/consultaPublica.seam");
  p.al_login();
}

}  // namespace

void registrar_expediente(Rutas& rutas) {
  rutas.get("/scw/expediente\\.seam", pagina_completa);
  rutas.post("/scw/expediente\\.seam", tabla_parcial);
  rutas.get("/scw/sesionExpirada\\.seam", sesion_expirada);
  rutas.get("/scw/consultaPublica\\.seam", [](Peticion& p) { p.html(pagina_consulta_publica()); });
}

}  // namespace portal_simulado::detalle
