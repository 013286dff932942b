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

// These names travel in the `forma` parameter of the expiry address and `sesion_expirada` compares
// against them, so writer and reader share this one function.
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

// Building this address ends nothing. The session is lost when the browser visits it and
// `sesion_expirada` runs.
std::string direccion_perdida(FormaPerdida forma) { return std::string(kRutaExpirada) + "?forma=" + nombre_forma(forma); }

// ---- The table ----------------------------------------------------------------------

std::string enlaces_actuacion(const Actuacion& a) {
  // Without a document the actions cell stays empty, whatever `ver` and `descargar` say.
  if (a.documento.empty()) return "";
  const std::string id = codificar_url(a.documento);
  std::string html;
  if (a.ver) html += "<a href=\"viewer.seam?id=" + id + "&amp;tipoDoc=actuacion\" target=\"_blank\">Ver</a> ";
  // An address given by the scenario replaces the usual one, so a row can point its download
  // somewhere else.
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

// Used for both the whole page and the partial redraw, so the two draw the same table. `pagina`
// must be at least 1, which `leer_pedido` ensures by clamping.
std::string contenido_tabla(const Expediente& exp, int pagina, const std::string& referencia) {
  const Paginacion& p = exp.paginacion;
  const int total = exp.paginas();
  std::string html;
  // Each bar is left out only for the opposite position, so a value that is neither `arriba` nor
  // `abajo` draws both.
  if (p.posicion != Posicion::abajo) html += barra_paginacion(p, referencia, pagina, total, "superior");
  html += "<table class=\"tabla\" id=\"tablaActuaciones\">\n<thead><tr><th></th><th>Fecha</th><th>Oficina</th>"
          "<th>Descripción</th></tr></thead>\n<tbody>\n";
  // With 15 rows per page, page 3 starts at index 30 and ends before 45, or at the end of the list
  // if that comes first.
  const auto desde = static_cast<std::size_t>((pagina - 1) * p.filas_por_pagina);
  const auto hasta = std::min(exp.actuaciones.size(), desde + static_cast<std::size_t>(p.filas_por_pagina));
  std::string filas;
  for (std::size_t i = desde; i < hasta; ++i) filas += fila_actuacion(exp.actuaciones[i]);
  if (exp.actuaciones.empty()) filas += "<tr><td colspan=\"4\">No hay actuaciones para mostrar.</td></tr>\n";
  // An empty case file is excluded, so its "no hay actuaciones" row goes straight into the table
  // and is not held back for the script.
  const bool por_script = p.filas_por_script() && !exp.actuaciones.empty();
  html += por_script ? "" : filas;
  html += "</tbody>\n</table>\n";
  // Rows kept in a template are inert: no selector of the document reaches them until the script draws them.
  if (por_script) {
    // The script reads these two attributes: the wait before the first row, and the pause between
    // rows. An interval of 0 draws all the rows in one go.
    html += "<template class=\"filas-pendientes\" data-despues=\"" + std::to_string(p.filas_despues_ms) +
            "\" data-intervalo=\"" + std::to_string(p.filas_de_a_una_ms) + "\">\n" + filas + "</template>\n";
  }
  html += "<p class=\"pie-tabla\">Página " + std::to_string(pagina) + " de " + std::to_string(total) + "</p>\n";
  if (p.posicion != Posicion::arriba) html += barra_paginacion(p, referencia, pagina, total, "inferior");
  return html;
}

std::string encabezado(const Expediente& exp) {
  const auto dato = [](const char* nombre, const std::string& valor) {
    return "<tr><th>" + std::string(nombre) + "</th><td>" + escapar(valor) + "</td></tr>\n";
  };
  // A case file without a title is headed by its key.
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
  datos.append(CAMPO_EXPEDIENTE, EXPEDIENTE);
  datos.append('pagina', String(pagina));
  fetch('expediente.seam', { method: 'POST', body: datos, credentials: 'same-origin' }).then(function (r) {
    if (r.headers.get('Ajax-Response') === 'redirect') {
      location.href = r.headers.get('Location');
      return;
    }
    var perdida = r.headers.get('X-Perdida-Sesion');
    var demora = Number(r.headers.get('X-Perdida-Demora') || '0');
    return r.text().then(function (html) {
      var contenedor = document.getElementById('contenedorActuaciones');
      var cuerpo = contenedor.getElementsByTagName('tbody')[0];
      var previas = cuerpo ? cuerpo.innerHTML : '';
      contenedor.innerHTML = html;
      dibujarFilasPendientes(previas);
      if (perdida) programarPerdida(perdida, demora);
    });
  });
  return false;
}
// Rows the server sent inert: drawn later, one at a time when asked. A newer
// page or redraw makes the timers of the one before stop.
var dibujoDeFilas = 0;
function dibujarFilasPendientes(previas) {
  var contenedor = document.getElementById('contenedorActuaciones');
  var plantilla = contenedor.getElementsByTagName('template')[0];
  var turno = ++dibujoDeFilas;
  if (!plantilla) return;
  var cuerpo = contenedor.getElementsByTagName('tbody')[0];
  var despues = Number(plantilla.getAttribute('data-despues'));
  var intervalo = Number(plantilla.getAttribute('data-intervalo'));
  var filas = [];
  for (var f = plantilla.content.firstElementChild; f; f = f.nextElementSibling) filas.push(f);
  plantilla.parentNode.removeChild(plantilla);
  if (despues > 0) cuerpo.innerHTML = previas;
  function siguiente(i) {
    if (turno !== dibujoDeFilas || i >= filas.length) return;
    cuerpo.appendChild(document.importNode(filas[i], true));
    if (intervalo > 0) setTimeout(function () { siguiente(i + 1); }, intervalo);
    else siguiente(i + 1);
  }
  setTimeout(function () {
    if (turno !== dibujoDeFilas) return;
    cuerpo.innerHTML = '';
    siguiente(0);
  }, despues > 0 ? despues : intervalo);
}
)js";

// `referencia` as the page's addresses carry it ("id=KEY", "cid=N").
std::string script_pagina(const std::string& referencia, const std::optional<PerdidaSesion>& perdida) {
  // Splits the reference at its first equals sign: "cid=7" becomes the field name `cid` and the
  // value `7`. The script posts them back under that same name, so a redraw stays in the
  // conversation the page was opened with.
  const auto igual = referencia.find('=');
  std::string script = "var CAMPO_EXPEDIENTE = '" + referencia.substr(0, igual) + "';\nvar EXPEDIENTE = '" +
                       referencia.substr(igual + 1) + "';\n" + kScriptExpediente +
                       "dibujarFilasPendientes('');\n";
  // Only a loss with a positive delay gets this far, since `pagina_completa` redirects at once for
  // the others. The timer starts when the page's script runs.
  if (perdida) {
    script += "programarPerdida('" + direccion_perdida(perdida->forma) + "', " + std::to_string(perdida->demora_ms) + ");\n";
  }
  return script;
}

// ---- Handlers ---------------------------------------------------------------------

struct Pedido {
  // A copy taken from the scenario, so a change made while this request sleeps or draws does not
  // alter the answer.
  Expediente expediente;
  int pagina = 1;
  // Set only when the loss is due on this request. By then it has already been counted as played.
  std::optional<PerdidaSesion> perdida;
  std::string referencia;  // how this page's addresses name the case file
};

// `std::stoi` stops at the first character that is not a digit, so "12abc" gives 12. Text without
// a leading number, or a number too large for an int, throws and gives 0. Negative numbers pass
// through, so callers must handle them: the page is clamped, and a conversation id counts only
// above 0.
int numero_o_cero(const std::string& texto) {
  try {
    return std::stoi(texto);
  } catch (...) {
    return 0;
  }
}

void no_existe(Peticion& p, const char* que) {
  p.html(pagina_html("Expediente inexistente",
                     marco_consultas(p.usuario(), std::string("<div class=\"caja\"><h3>") + que + "</h3></div>")),
         404);
}

// The case file and page asked for, clamped to the pages it has; nothing
// (and a 404 answered) when there is no such case file. With conversations,
// a request by key opens one and a request by conversation id reads the
// case file that conversation shows now.
std::optional<Pedido> leer_pedido(Peticion& p) {
  // The mode is read first because it decides whether `cid` means anything. With `ninguna` the
  // parameter is ignored and the case file comes from `id`.
  const ModoConversacion modo = p.estado.con_escenario([](const Escenario& e) { return e.conversaciones; });
  std::string clave = p.parametro("id");
  int conversacion = modo == ModoConversacion::ninguna ? 0 : numero_o_cero(p.parametro("cid"));
  if (conversacion > 0) {
    // The lookup goes by session key as well as by number. When it finds nothing the request ends
    // in a 404, and `id` is not tried instead.
    const auto abierta = p.estado.conversaciones().expediente(p.clave_sesion, conversacion);
    if (!abierta) {
      no_existe(p, "La conversación terminó: vuelva a abrir el expediente desde la consulta.");
      return std::nullopt;
    }
    clave = *abierta;
  }
  // The case file is copied out under the shared lock, which is released before the sleep further
  // down. Holding it there would block every scenario change for the length of the delay.
  auto exp = p.estado.con_escenario([&](const Escenario& e) -> std::optional<Expediente> {
    const auto it = e.expedientes.find(clave);
    if (it == e.expedientes.end()) return std::nullopt;
    return it->second;
  });
  if (!exp) {
    no_existe(p, "El expediente solicitado no existe.");
    return std::nullopt;
  }
  // Opened only once the case file is known to exist, so a request for an unknown key leaves no
  // conversation behind.
  if (modo != ModoConversacion::ninguna && conversacion == 0) {
    conversacion = p.estado.conversaciones().abrir(p.clave_sesion, clave, modo);
  }
  // From here on the page names itself by conversation when it has one: conversation 4 gives
  // "cid=4" in the paginator's addresses and in the script.
  Pedido pedido{*exp, 1, std::nullopt,
                conversacion > 0 ? "cid=" + std::to_string(conversacion) : "id=" + codificar_url(clave)};
  // Absent or not a number: the first page.
  pedido.pagina = std::clamp(numero_o_cero(p.parametro("pagina")), 1, pedido.expediente.paginas());
  // Checked after clamping, so asking for page 99 of a case file with 5 pages plays a loss set for
  // page 5.
  pedido.perdida = p.estado.tomar_perdida(clave, pedido.pagina);
  // The case file's own delay and the scenario's slow answers are added into one pause. The result
  // of `dormir` is not used: when the portal stops, the pause is cut short and the answer still
  // goes out.
  p.estado.dormir(std::chrono::milliseconds(pedido.expediente.paginacion.demora_ms) +
                 p.estado.tomar_demora(RespuestaDe::pagina_expediente, clave, pedido.pagina));
  return pedido;
}

// The session is checked before `leer_pedido`, so a visitor without one neither uses up a loss or
// a delay nor opens a conversation.
void pagina_completa(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  auto pedido = leer_pedido(p);
  if (!pedido) return;
  // A loss without delay replaces the page with a redirect. One with a delay lets the page load,
  // and its script leaves for the same address later.
  if (pedido->perdida && pedido->perdida->demora_ms <= 0) return p.redirigir(direccion_perdida(pedido->perdida->forma));
  const Expediente& exp = pedido->expediente;
  const std::string cuerpo = encabezado(exp) + "<div id=\"contenedorActuaciones\">\n" +
                             contenido_tabla(exp, pedido->pagina, pedido->referencia) + "</div>\n";
  p.html(pagina_html("Expediente " + exp.titulo, marco_consultas(p.usuario(), cuerpo),
                     script_pagina(pedido->referencia, pedido->perdida)));
}

// A partial request of the in-place redraw: only the table's container.
void tabla_parcial(Peticion& p) {
  // `fetch` follows an ordinary redirect by itself and would put the sign-on page inside the
  // table's container. The target therefore travels in headers, and the script moves the whole
  // window when `Ajax-Response` says "redirect".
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
  // No new script comes with a partial answer, so a delayed loss is announced in headers. The
  // script already on the page sets the timer after drawing the new table.
  if (pedido->perdida) {
    p.res.set_header("X-Perdida-Sesion", direccion_perdida(pedido->perdida->forma));
    p.res.set_header("X-Perdida-Demora", std::to_string(pedido->perdida->demora_ms));
  }
  // Sent without the page skeleton, because the script assigns this text as the content of
  // `contenedorActuaciones`.
  p.html(contenido_tabla(pedido->expediente, pedido->pagina, pedido->referencia));
}

// Served at two addresses: its own, and the expiry address when the loss is recognisable by its
// title alone.
std::string pagina_consulta_publica() {
  return pagina_html("Consulta pública",
                     "<div class=\"barra\"><span>PODER JUDICIAL DE LA NACIÓN</span></div>\n<div class=\"contenido\">"
                     "<div class=\"caja\"><h1>Consulta pública de causas</h1>\n<p>La sesión no está activa. Para ver "
                     "los expedientes en los que interviene, identifíquese con su usuario Lex.</p></div></div>");
}

// The end of every kind of loss. The session is dropped first and `forma` only chooses what the
// visitor sees, so a visit here ends the session even if `forma` is absent.
void sesion_expirada(Peticion& p) {
  // The flag is copied out first, so the scenario lock is not held while the session store is
  // changed.
  const bool documentos_siguen = p.estado.con_escenario([](const Escenario& e) { return e.perdida_sesion.documentos_siguen; });
  p.estado.sesiones().perder(p.clave_sesion, documentos_siguen);
  const std::string forma = p.parametro("forma");
  if (forma == nombre_forma(FormaPerdida::consulta_publica_titulo)) return p.html(pagina_consulta_publica());
  if (forma == nombre_forma(FormaPerdida::consulta_publica_direccion)) return p.redirigir("/scw/consultaPublica.seam");
  // Covers `redireccion_login` and any text that is not one of the other two names.
  p.al_login();
}

}  // namespace

void registrar_expediente(Rutas& rutas) {
  // One address with two meanings: GET gives the whole page, and POST, which the page's script
  // uses, gives only the table. The dot is escaped because the path is a pattern.
  rutas.get("/scw/expediente\\.seam", pagina_completa);
  rutas.post("/scw/expediente\\.seam", tabla_parcial);
  rutas.get("/scw/sesionExpirada\\.seam", sesion_expirada);
  rutas.get("/scw/consultaPublica\\.seam", [](Peticion& p) { p.html(pagina_consulta_publica()); });
}

}  // namespace portal_simulado::detalle
