// The notifications module: a single-page application. Its page is a frame
// whose script asks the portal for a page of notices and only then draws the
// rows (a header row, the notices, a paginator in the portal's widget style);
// the next control fetches the next page and redraws the table in place, the
// address never changes. Opening a notice marks it read, shows its viewer
// and fetches the page's rows again, so notices that arrived meanwhile push
// the others down.
#include <algorithm>
#include <tuple>

#include "comun/json.h"
#include "comun/texto.h"
#include "portal_simulado/html.h"
#include "portal_simulado/rutas.h"

namespace portal_simulado::detalle {
namespace {

// The page's script spells these paths out again in `RUTAS` and in its `fetch` calls, so a change
// here must be made there too.
constexpr const char* kRutaModulo = "/notificaciones";
constexpr const char* kRutaLista = "/notificaciones/api/lista";
constexpr const char* kRutaLeida = "/notificaciones/api/leida";
constexpr const char* kRutaContenido = "/notificaciones/api/cedula";
constexpr const char* kRutaVisorHtml = "/notificaciones/visor";
// Used to build download addresses. The route itself is registered with a separate literal whose
// dot is escaped, and the two must agree.
constexpr const char* kRutaPdf = "/notificaciones/cedula.pdf";
constexpr const char* kRutaVisorChrome = "/notificaciones/documento";

// The script uses these names as keys into `RUTAS`, so an unmatched name would give it no address
// to open. "ninguno" has no entry there because the script then draws no button for the notice.
const char* nombre_visor(VisorCedula v) {
  switch (v) {
    case VisorCedula::blob:
      return "blob";
    case VisorCedula::blob_pagina:
      return "blob_pagina";
    case VisorCedula::html_descarga:
      return "html_descarga";
    case VisorCedula::pdf:
      return "pdf";
    case VisorCedula::visor_chrome:
      return "visor_chrome";
    case VisorCedula::ninguno:
      break;
  }
  return "ninguno";
}

// The script's `control` turns the name into how an inactive paginator button looks:
// "deshabilitado" sets both the class and the disabled attribute, "clase" only the class, and any
// other name only `aria-disabled`.
const char* nombre_fin(FinPaginador f) {
  switch (f) {
    case FinPaginador::aria:
      return "aria";
    case FinPaginador::clase:
      return "clase";
    case FinPaginador::deshabilitado:
      break;
  }
  return "deshabilitado";
}

// Rounds up: 21 notices at 10 per page give (21 + 9) / 10 = 3 pages. An empty list still counts as
// one page, which keeps the clamp in `pagina_json` valid. `filas_por_pagina` must be above 0, as
// it is the divisor.
int paginas_de(const Notificaciones& n) {
  const auto total = static_cast<int>(n.cedulas.size());
  return std::max(1, (total + n.filas_por_pagina - 1) / n.filas_por_pagina);
}

// ---- The list's data -----------------------------------------------------------

comun::Registro fila_json(const Cedula& c, const Notificaciones& n) {
  comun::Registro f;
  f["id"] = c.id;
  f["fecha"] = c.fecha;
  f["expediente"] = c.expediente;
  f["autor"] = c.autor;
  // Counts the cells of a row including the actions cell. The script draws 3 or 5 as asked and
  // treats any other number as the layout of seven.
  f["celdas"] = c.celdas;
  // A viewer set on the notice itself wins over the module's.
  f["visor"] = nombre_visor(c.visor.value_or(n.visor));
  f["enlace_expediente"] = c.enlace_expediente;
  return f;
}

comun::Registro pagina_json(const Notificaciones& n, int pedida) {
  const int paginas = paginas_de(n);
  // The answer carries the page actually served and not the one asked for: asking for 9 of 3
  // returns page 3, and the script takes its position from that.
  const int pagina = std::clamp(pedida, 1, paginas);
  comun::Registro d;
  d["pagina"] = pagina;
  d["paginas"] = paginas;
  d["total"] = n.cedulas.size();
  d["fin_paginador"] = nombre_fin(n.fin_paginador);
  // Tells the script whether to fetch the current page again after a notice is opened.
  d["recargar_al_abrir"] = n.recargar_al_abrir;
  d["filas"] = comun::Registro::array();
  // With 13 notices at 10 per page, page 2 starts at index 10 and ends at 13, so it has three
  // rows.
  const auto desde = static_cast<std::size_t>(pagina - 1) * static_cast<std::size_t>(n.filas_por_pagina);
  const auto hasta = std::min(n.cedulas.size(), desde + static_cast<std::size_t>(n.filas_por_pagina));
  for (std::size_t i = desde; i < hasta; ++i) d["filas"].push_back(fila_json(n.cedulas[i], n));
  return d;
}

void responder_json(Peticion& p, const comun::Registro& datos, int status = 200) {
  p.res.status = status;
  // The `replace` handler swaps invalid UTF-8 for the replacement character. The library's default
  // would throw on such text and the request would get no list.
  p.res.set_content(datos.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void lista(Peticion& p) {
  // The caller is a script, so a lost session is a 401 it can test for. On seeing it the script
  // sends the window to the root address.
  if (!p.con_sesion()) return responder_json(p, {{"error", "sesion"}}, 401);
  int pedida = 1;
  try {
    // Zero, negative and too large page numbers that fit an int are left to the clamp in
    // `pagina_json`. A number that does not fit throws and gives the first page.
    pedida = std::stoi(p.parametro("pagina"));
  } catch (...) {
    pedida = 1;  // absent or not a number: the first page
  }
  // The rows and the delay are taken under one lock, so they belong to the same state of the
  // scenario. Notices that arrive during the sleep below are not in this answer.
  const auto [datos, demora] = p.estado.con_escenario([&](const Escenario& e) {
    return std::make_pair(pagina_json(e.notificaciones, pedida), e.notificaciones.demora_ms);
  });
  // The page comes from the built answer, so a slow answer set for page 3 also applies when page 9
  // was asked for and page 3 is served. This kind of answer has no key, hence the empty text.
  const auto lenta = p.estado.tomar_demora(RespuestaDe::pagina_notificaciones, "", static_cast<int>(comun::entero_de(datos, "pagina")));
  // When the portal stops during the pause, the handler returns without writing the list.
  if (!p.estado.dormir(std::chrono::milliseconds(demora) + lenta)) return;
  responder_json(p, datos);
}

void leida(Peticion& p) {
  if (!p.con_sesion()) return responder_json(p, {{"error", "sesion"}}, 401);
  // Goes through `cambiar_escenario` and not `modificar`, which would reset the counts of losses
  // and delays already played each time a notice is opened.
  p.estado.cambiar_escenario([](Escenario& e) { e.notificaciones.abrir_una(); });
  // There is no body to send. The script waits for this answer before it shows the notice and
  // reloads the rows, so the reload already sees the change.
  p.res.status = 204;
}

// ---- The notice's PDF and its viewers ----------------------------------------------

std::optional<Cedula> cedula_pedida(Peticion& p) {
  // Returns the notice, or answers 404 itself and returns nothing, so callers only have to stop.
  // `buscar` gives a pointer into the scenario that holds only under the lock, which is why the
  // notice is copied before leaving the lambda.
  const std::string id = p.parametro("id");
  auto cedula = p.estado.con_escenario([&](const Escenario& e) -> std::optional<Cedula> {
    const Cedula* c = e.notificaciones.buscar(id);
    if (!c) return std::nullopt;
    return *c;
  });
  if (cedula) {
    // Noted on the request before anything is served, so it is set whichever answer the notice
    // then gives.
    p.documento = cedula->documento.id;
    return cedula;
  }
  p.html(pagina_html("Cédula inexistente",
                     "<div class=\"contenido\"><div class=\"caja\"><h3>La cédula solicitada no "
                     "existe.</h3></div></div>"),
         404);
  return std::nullopt;
}

// What a notice's address answers: its PDF, or the page the portal shows
// when it cannot give it.
void servir_cedula(Peticion& p, const Cedula& c, bool descarga) {
  // Set before the branch, so the request is marked as a download even when the unavailable page
  // is what comes back.
  p.descarga = descarga;
  if (!c.responde_html) return servir_documento(p, c.documento, descarga);
  p.html(pagina_html("Notificaciones electrónicas",
                     "<div class=\"contenido\"><div class=\"caja\"><h3>La cédula no está disponible en este momento."
                     "</h3><p>Intentá nuevamente más tarde.</p></div></div>"));
}

void contenido(Peticion& p) {
  // Fetched by the script for the two blob viewers, so it answers 401. The viewers below are
  // opened as windows of their own and send the visitor to sign on.
  if (!p.con_sesion()) return responder_json(p, {{"error", "sesion"}}, 401);
  if (auto c = cedula_pedida(p)) servir_cedula(p, *c, false);
}

void pdf(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  // Only the exact text "1" makes it a download, which is what `direccion_descarga` writes.
  // Without it the PDF is served for viewing.
  if (auto c = cedula_pedida(p)) servir_cedula(p, *c, p.parametro("descargar") == "1");
}

// Shared by the HTML viewer and the Chrome-like one, so both downloads end in `pdf`.
std::string direccion_descarga(const Cedula& c) {
  return std::string(kRutaPdf) + "?id=" + codificar_url(c.id) + "&descargar=1";
}

// Shows the notice's data but not the document. The PDF is requested only when the button is
// pressed.
void visor_html(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  const auto c = cedula_pedida(p);
  if (!c) return;
  const std::string cuerpo =
      "<div class=\"barra\"><span>NOTIFICACIONES ELECTRÓNICAS</span></div>\n<div class=\"contenido\"><div "
      "class=\"caja\">\n<h2>Cédula de notificación</h2>\n<p>N° " +
      escapar(c->id) + "</p>\n<p>" + escapar(c->expediente) + "</p>\n<p>" + escapar(c->autor) +
      "</p>\n<p><button type=\"button\" class=\"btn "
      "btn-primario\" id=\"botonDescarga\" title=\"Descargar cédula\" aria-label=\"Descargar "
      "cédula\">Descargar</button>"
      "</p>\n</div></div>";
  // The address lives in a click listener and not in a link, so nothing in the page's markup shows
  // where the download leads.
  p.html(pagina_html("Cédula de notificación", cuerpo,
                     "document.getElementById('botonDescarga').addEventListener('click', function () { "
                     "location.href = '" +
                         direccion_descarga(*c) + "'; });"));
}

// A page navigation, as browsers mark it; a plain GET (the context's own
// request) carries neither mark.
bool es_navegacion(const Peticion& p) {
  // Either mark is enough: a browser that does not send `Sec-Fetch-Mode` is still recognised by
  // accepting HTML.
  return p.req.get_header_value("Sec-Fetch-Mode") == "navigate" ||
         comun::contiene(p.req.get_header_value("Accept"), "text/html");
}

// Laid out like Chrome's own viewer: the page holds a frame, and the download
// control lives inside it, out of reach of the page's selectors.
void visor_chrome(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  const auto c = cedula_pedida(p);
  if (!c) return;
  // The same address gives two answers: a browser that navigates gets the viewer page, and a plain
  // request gets the notice's content directly.
  if (!es_navegacion(p)) return servir_cedula(p, *c, false);
  // The button sits inside the frame, so it changes the parent's location. Changing its own would
  // load the download into the frame.
  const std::string marco =
      "<viewer-toolbar><cr-icon-button id=\"download\" title=\"Descargar\" role=\"button\" "
      "onclick=\"parent.location.href='" +
      direccion_descarga(*c) + "'\">Descargar</cr-icon-button></viewer-toolbar><p>" + escapar(c->documento.titulo) +
      "</p>";
  // The frame's markup is escaped as a whole to fit in the `srcdoc` attribute. The title inside it
  // is therefore escaped twice, once as text of the frame and once as part of the attribute, and
  // the browser undoes one level at each step.
  p.html("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + escapar(c->documento.nombre) +
         "</title>\n<style>body { margin: 0; } iframe { border: 0; width: 100%; height: 100vh; }</style>\n</head>\n"
         "<body><iframe id=\"visor\" srcdoc=\"" +
         escapar(marco) + "\"></iframe></body>\n</html>\n");
}

// ---- The module's page -------------------------------------------------------------

// Draws what the portal sends, as the portal's own front end does: the rows
// only when a page's data has arrived, every action bound by a listener.
constexpr const char* kScriptModulo = R"js(
var MODULO = { pagina: 1, paginas: 1, filas: [], fin: 'deshabilitado', recargar: true, pedidos: 0 };
var RUTAS = { blob: '/notificaciones/api/cedula?id=', blob_pagina: '/notificaciones/api/cedula?id=',
              html_descarga: '/notificaciones/visor?id=', pdf: '/notificaciones/cedula.pdf?id=',
              visor_chrome: '/notificaciones/documento?id=' };
function escapar(t) { var s = document.createElement('span'); s.textContent = t; return s.innerHTML; }
// Only the latest request draws: an answer overtaken by a newer one (the
// page reloaded after an opening, then the next page asked for) is dropped.
function pedirPagina(pagina) {
  var numero = ++MODULO.pedidos;
  return fetch('/notificaciones/api/lista?pagina=' + pagina, { credentials: 'same-origin' }).then(function (r) {
    if (r.status === 401) { location.href = '/'; return; }
    return r.json().then(function (d) {
      if (numero !== MODULO.pedidos) return;
      MODULO.pagina = d.pagina; MODULO.paginas = d.paginas; MODULO.filas = d.filas;
      MODULO.fin = d.fin_paginador; MODULO.recargar = d.recargar_al_abrir;
      dibujar();
    });
  });
}
function acciones(f) {
  var html = '<td class="acciones">';
  if (f.enlace_expediente) {
    html += '<a href="/scw/expediente.seam?origen=notificaciones&amp;cedula=' + escapar(f.id) + '" target="_blank" ' +
            'class="p-button-link" title="Abrir expediente"><span class="pi pi-folder-open"></span></a> ';
  }
  if (f.visor !== 'ninguno') {
    html += '<button type="button" class="p-button p-button-icon-only ver-cedula" title="Ver cédula" ' +
            'aria-label="Ver cédula"><span class="pi pi-file-pdf"></span></button>';
  }
  return html + '</td>';
}
function celdas(f) {
  var td = function (t) { return '<td>' + escapar(t) + '</td>'; };
  if (f.celdas === 3) {
    return td(f.fecha) + td('N° ' + f.id + ' | ' + f.expediente + ' ' + f.autor);
  }
  if (f.celdas === 5) return td(f.fecha) + td('N° ' + f.id) + td(f.expediente) + td(f.autor);
  return '<td><span class="pi pi-envelope" title="No leída"></span></td>' + td('N° ' + f.id) + td(f.expediente) +
         td(f.autor) + td('CÉDULA ELECTRÓNICA') + td(f.fecha);
}
function control(clase, etiqueta, icono, destino, inactivo) {
  var marca = '';
  if (inactivo) {
    if (MODULO.fin === 'deshabilitado') marca = ' p-disabled" disabled="';
    else if (MODULO.fin === 'clase') marca = ' p-disabled';
    else marca = '" aria-disabled="true';
  }
  return '<button type="button" class="' + clase + ' p-paginator-element p-link' + marca + '" aria-label="' +
         etiqueta + '" data-ir="' + destino + '"><span class="p-paginator-icon pi ' + icono + '"></span></button>';
}
function paginador() {
  var p = MODULO.pagina, n = MODULO.paginas;
  var html = '<div class="p-paginator">' + control('p-paginator-first', 'First Page', 'pi-angle-double-left', 1, p === 1) +
             control('p-paginator-prev', 'Previous Page', 'pi-angle-left', p - 1, p === 1) + '<span class="p-paginator-pages">';
  for (var i = 1; i <= n; i++) {
    html += '<button type="button" class="p-paginator-page p-paginator-element p-link' + (i === p ? ' p-highlight' : '') +
            '" aria-label="' + i + '" data-ir="' + i + '">' + i + '</button>';
  }
  return html + '</span>' + control('p-paginator-next', 'Next Page', 'pi-angle-right', p + 1, p === n) +
         control('p-paginator-last', 'Last Page', 'pi-angle-double-right', n, p === n) + '</div>';
}
function dibujar() {
  var cuerpo = document.getElementById('cuerpoNotificaciones');
  var html = MODULO.filas.length ? '' : '<tr><td colspan="7">No hay notificaciones para mostrar.</td></tr>';
  MODULO.filas.forEach(function (f) { html += '<tr class="fila-cedula">' + celdas(f) + acciones(f) + '</tr>'; });
  cuerpo.innerHTML = html;
  cuerpo.querySelectorAll('tr.fila-cedula').forEach(function (tr, i) {
    var boton = tr.querySelector('button.ver-cedula');
    var f = MODULO.filas[i];
    if (boton) boton.addEventListener('click', function () { abrirCedula(f); });
  });
  var barra = document.getElementById('paginador');
  barra.innerHTML = MODULO.paginas > 1 ? paginador() : '';
  barra.querySelectorAll('button[data-ir]').forEach(function (b) {
    b.addEventListener('click', function () {
      var destino = Number(b.getAttribute('data-ir'));
      if (destino >= 1 && destino <= MODULO.paginas && destino !== MODULO.pagina) pedirPagina(destino);
    });
  });
}
function mostrarCedula(f) {
  var direccion = RUTAS[f.visor] + encodeURIComponent(f.id);
  if (f.visor !== 'blob' && f.visor !== 'blob_pagina') { window.open(direccion, '_blank'); return; }
  fetch(direccion, { credentials: 'same-origin' }).then(function (r) { return r.arrayBuffer(); }).then(function (datos) {
    var tipo = f.visor === 'blob' ? 'application/pdf' : 'text/plain';
    window.open(URL.createObjectURL(new Blob([datos], { type: tipo })), '_blank');
  });
}
function abrirCedula(f) {
  var datos = new URLSearchParams();
  datos.append('id', f.id);
  fetch('/notificaciones/api/leida', { method: 'POST', body: datos, credentials: 'same-origin' }).then(function () {
    mostrarCedula(f);
    if (MODULO.recargar) pedirPagina(MODULO.pagina);
  });
}
pedirPagina(1);
)js";

// The dates are only shown. `pagina_json` does not look at `hasta`, so changing it does not change
// which notices are listed.
std::string filtro(const std::string& hasta) {
  if (hasta.empty()) return "<div class=\"caja filtros\"><span>Todas las notificaciones</span></div>\n";
  return "<div class=\"caja filtros\"><span>Desde: 01/12/2023</span> &nbsp; <span>Hasta: " + escapar(hasta) +
         "</span></div>\n";
}

// The page leaves without any notice in it. Its script ends by asking for page 1, and `lista`
// supplies the rows.
void modulo(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  // Three values are copied out together, so the page is built without holding the lock.
  const auto [hasta, encabezado, redibujo] = p.estado.con_escenario([](const Escenario& e) {
    const Notificaciones& n = e.notificaciones;
    return std::make_tuple(n.hasta, n.encabezado, n.redibujo_ms);
  });
  std::string tabla = "<table class=\"tabla p-datatable\" id=\"tablaNotificaciones\">\n";
  // The header is optional. Its seven columns match the widest row layout, whatever `celdas` the
  // notices use.
  if (encabezado) {
    tabla +=
        "<thead><tr><th></th><th>Cédula</th><th>Expediente</th><th>Dependencia</th><th>Tipo</th><th>Fecha</th>"
        "<th>Acciones</th></tr></thead>\n";
  }
  // The script finds both elements by these ids: it replaces the loading row when the first data
  // arrives, and fills the paginator only when there is more than one page.
  tabla +=
      "<tbody id=\"cuerpoNotificaciones\"><tr><td colspan=\"7\">Cargando…</td></tr></tbody>\n</table>\n"
      "<div id=\"paginador\" class=\"paginacion\"></div>\n";
  const std::string cuerpo = "<div class=\"barra\"><span>Notificaciones electrónicas</span><span>" +
                             escapar(comun::a_mayusculas(p.usuario())) +
                             " <a href=\"/salir\">Salir</a></span></div>\n"
                             "<div class=\"contenido\">\n<h2>Bandeja de entrada</h2>\n" +
                             filtro(hasta) + tabla + "</div>";
  std::string script = kScriptModulo;
  // Redraws from the rows the script already holds, without asking the server. Each time the row
  // and button elements are replaced by new ones, so a reference to an old one goes stale. A value
  // of 0 or less leaves the table still between loads.
  if (redibujo > 0) script += "setInterval(dibujar, " + std::to_string(redibujo) + ");\n";
  p.html(pagina_html("Notificaciones electrónicas", cuerpo, script));
}

}  // namespace

// Viewing is all GET, and only marking a notice as read is a POST, because it changes the
// scenario.
void registrar_notificaciones(Rutas& rutas) {
  rutas.get(kRutaModulo, modulo);
  rutas.get(kRutaLista, lista);
  rutas.post(kRutaLeida, leida);
  rutas.get(kRutaContenido, contenido);
  rutas.get(kRutaVisorHtml, visor_html);
  rutas.get("/notificaciones/cedula\\.pdf", pdf);
  rutas.get(kRutaVisorChrome, visor_chrome);
}

}  // namespace portal_simulado::detalle
