// Reading the proceedings table of an open case file, and the signatures that
// tell one proceeding, and one page, from another across visits.
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "comun/url.h"
#include "tramelio/descarga.h"
#include "tramelio/descarga/filas_actuaciones.h"

namespace tramelio {
namespace {

// The page signature, in one script call that stops at the first qualifying
// link: the pagination asks for this every 500 ms, and reading every link of
// the page each time would cost more the longer the paginator gets.
const char* const kFirmaPagina = R"js(() => {
  for (const a of document.querySelectorAll('a')) {
    const texto = a instanceof HTMLElement ? a.innerText : a.textContent;
    const href = a.getAttribute('href') || '';
    if (texto.includes('Descargar') && href.includes('viewer.seam') && href.includes('download=true')) return href;
  }
  return null;
})js";

// The page's HuellaTabla: what tabla_de_actuaciones_tras compares, with the
// loose test of a paginator control the pagination itself starts from.
const char* const kHuellaTabla = R"js(() => {
  const recortar = (s) => String(s ?? '').replace(/^[\s\u0085]+|[\s\u0085]+$/g, '');
  const texto = (el) => recortar(el instanceof HTMLElement ? el.innerText : el.textContent);
  const filas = document.querySelectorAll('tr');
  const descargas = [];
  for (const fila of filas) {
    for (const a of fila.querySelectorAll('a')) {
      if (texto(a) === 'Descargar' && a.getAttribute('href')) descargas.push(a.getAttribute('href'));
    }
  }
  const flechas = new Set(['>', '\u203a', '\u00bb', '\u00bb\u00bb', '\u23ed']);
  const paginador = [...document.querySelectorAll('a, button')].some((el) => {
    const t = texto(el);
    const descriptor = [t, el.getAttribute('href'), el.getAttribute('class'), el.getAttribute('title'),
      el.getAttribute('aria-label')].join(' ').toLowerCase();
    return /^[0-9]{1,9}$/.test(t) || flechas.has(t) || /siguiente|next|ltima|last/.test(descriptor);
  });
  return {filas: filas.length, descargas, paginador};
})js";

}  // namespace

const navegador::EspecLectura& lectura_filas_con_links() {
  static const navegador::EspecLectura espec{.css_hijos = "a", .atributos_hijos = {"href", "class"}};
  return espec;
}

// Runs through every link without stopping, so when several read exactly "Descargar" and carry an
// href, the last one wins. An empty result means the row offers no document, and
// obtener_actuaciones_visibles drops such rows.
std::string href_descarga_de_fila(const navegador::Lectura& fila, const std::string& base) {
  std::string href_descargar;
  for (const navegador::Lectura& link : fila.hijos) {
    const std::string href = link.atributo("href");
    if (comun::recortar(link.texto) == "Descargar" && !href.empty()) href_descargar = comun::resolver_url(base, href);
  }
  return href_descargar;
}

std::pair<std::string, std::string> extraer_datos_fila(const std::string& texto_fila) {
  // Digit counts are all that is checked, not the calendar: "5/3/2024" becomes "2024-03-05", while
  // a text with no match keeps "SIN_FECHA".
  static const comun::Expresion fecha_re(R"(\b(\d{1,2})/(\d{1,2})/(\d{4})\b)");
  std::string fecha = "SIN_FECHA";
  if (const auto m = fecha_re.buscar(texto_fila)) {
    const auto dos_digitos = [](const std::string& s) { return s.size() < 2 ? "0" + s : s; };
    fecha = m->grupo(3) + "-" + dos_digitos(m->grupo(2)) + "-" + dos_digitos(m->grupo(1));
  }

  // Blank lines are dropped before the label is looked for, so the value is found even when empty
  // lines separate it from "Detalle:".
  std::vector<std::string> lineas;
  for (const std::string& l : comun::separar_lineas(texto_fila)) {
    std::string limpia = comun::recortar(l);
    if (!limpia.empty()) lineas.push_back(std::move(limpia));
  }
  std::string detalle = lineas.empty() ? "SIN_DETALLE" : lineas.back();
  // The line after the first "Detalle:" replaces the fallback, which is the last non-empty line.
  // Stopping one short of the end keeps `lineas[i + 1]` in range, and with no lines the loop never
  // runs.
  for (std::size_t i = 0; i + 1 < lineas.size(); ++i) {
    if (lineas[i] == "Detalle:") {
      detalle = lineas[i + 1];
      break;
    }
  }
  return {fecha, detalle};
}

// A row reading "5/3/2024", "Detalle:", "Escrito" on three lines gives
// "2024-03-05|ESCRITO|5/3/2024 DETALLE: ESCRITO". The link takes no part, so a changed href leaves
// the signature as it was, and two rows with the same text share one.
std::string firma_actuacion(const std::string& texto_fila) {
  const auto [fecha, detalle] = extraer_datos_fila(texto_fila);
  return fecha + "|" + comun::a_mayusculas(comun::recortar(detalle)) + "|" +
         comun::a_mayusculas(comun::normalizar_espacios(texto_fila));
}

std::vector<Actuacion> obtener_actuaciones_visibles(navegador::Pagina& page) {
  return obtener_actuaciones_visibles(page, tabla_de_actuaciones());
}

std::vector<Actuacion> obtener_actuaciones_visibles(navegador::Pagina& page, const Guarda& guarda) {
  pausa_o_condicion(page, 2000, guarda);
  // Taken after the pause, so that relative links resolve against the address of the page whose
  // rows are read next.
  const std::string base = page.url();
  std::vector<Actuacion> actuaciones;
  const std::vector<navegador::Lectura> filas = page.localizar("tr").leer_todos(lectura_filas_con_links());
  for (std::size_t i = 0; i < filas.size(); ++i) {
    const std::string texto = comun::recortar(filas[i].texto);
    if (texto.empty()) continue;
    const std::string href_descargar = href_descarga_de_fila(filas[i], base);
    // Headers and proceedings without a document are left out here, yet `fila_index` still counts
    // every "tr" of the page: with a header at 0 and no link in row 2, the indexes returned are 1,
    // 3 and so on. It is therefore not a position in the returned list.
    if (href_descargar.empty()) continue;
    bool tiene_ver = false;
    for (const navegador::Lectura& link : filas[i].hijos) tiene_ver = tiene_ver || comun::recortar(link.texto) == "Ver";
    auto [fecha, detalle] = extraer_datos_fila(texto);
    actuaciones.push_back({.fila_index = static_cast<int>(i),
                           .texto_fila = texto,
                           .fecha = std::move(fecha),
                           .detalle = std::move(detalle),
                           .href_descargar = href_descargar,
                           .firma = firma_actuacion(texto),
                           .tiene_ver = tiene_ver});
  }
  return actuaciones;
}

std::optional<std::string> obtener_primer_href_descarga(navegador::Pagina& page) {
  const navegador::Json href = page.leer_con_funcion(kFirmaPagina);
  // The script answers null when no link qualifies. A string is the attribute as the page writes
  // it, unresolved, which is the form otra_firma_de_pagina compares against.
  if (!href.is_string()) return std::nullopt;
  return href.get<std::string>();
}

Guarda tabla_de_actuaciones() {
  return {.condicion = {.predicado = std::string("() => (") + kFirmaPagina + ")() !== null", .quietud = kQuietudPagina}};
}

HuellaTabla huella_de_la_tabla(navegador::Pagina& page) {
  const navegador::Json h = page.leer_con_funcion(kHuellaTabla);
  HuellaTabla huella;
  huella.filas = h.value("filas", 0);
  for (const navegador::Json& d : h.value("descargas", navegador::Json::array())) {
    if (d.is_string()) huella.descargas.push_back(d.get<std::string>());
  }
  huella.paginador = h.value("paginador", false);
  return huella;
}

Guarda tabla_de_actuaciones_tras(const HuellaTabla& anterior) {
  Guarda g = tabla_de_actuaciones();
  // These are matched by position with the parameters of `basta` below, so both must keep the same
  // order.
  g.condicion.argumentos = navegador::Json::array({anterior.filas, anterior.descargas, anterior.paginador});
  // After a page of 20 rows with a paginator, one with 20 rows, new links and its paginator drawn
  // passes at once; one with 7 rows does not. The length test matters because `some` is false on
  // an empty list: without it, rows whose links are not drawn yet would pass as new. A paginator
  // is demanded only when the previous page had one.
  g.condicion.basta = std::string("(filas, descargas, paginador) => { const h = (") + kHuellaTabla + R"js()();
    return h.filas === filas && h.descargas.length > 0 && !h.descargas.some((d) => descargas.includes(d)) &&
      (h.paginador || !paginador);
  })js";
  return g;
}

// The signature is tried first, and the rows are scanned when there is none. One single row must
// contain all three values, so a number and a year found in different rows do not count.
Guarda tabla_de_actuaciones_o_resultados(const Causa& causa) {
  // The rows as fila_coincide reads them: the jurisdiction in any case, the
  // number with its zeros and the year as they are.
  return {.condicion = {.predicado = std::string("(jurisdiccion, numero, anio) => (") + kFirmaPagina +
                                     R"js()() !== null || [...document.querySelectorAll('tr')].some((fila) => {
    const texto = fila.innerText || '';
    return texto.toUpperCase().includes(jurisdiccion) && texto.includes(numero) && texto.includes(anio);
  }))js",
                        .argumentos = navegador::Json::array({comun::a_mayusculas(causa.jurisdiccion),
                                                              numero_con_ceros(causa.numero), causa.anio}),
                        .quietud = kQuietudPagina}};
}

// With no earlier signature `antes` travels as null, and any signature then counts as another
// page. A page showing none never counts, so a table emptied halfway through a redraw is not taken
// for the next one. `antes` has to be the raw href from obtener_primer_href_descarga; a resolved
// address could differ from it on the same page.
navegador::Condicion otra_firma_de_pagina(const std::optional<std::string>& antes) {
  return {.predicado = std::string("(antes) => { const f = (") + kFirmaPagina + ")(); return f !== null && f !== antes; }",
          .argumentos = navegador::Json::array({antes ? navegador::Json(*antes) : navegador::Json(nullptr)})};
}

}  // namespace tramelio
