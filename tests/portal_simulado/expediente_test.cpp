// Proceedings pages, their pagination in every form and the session lost in
// the middle of a walk, over HTTP.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::Portal;
using pruebas::Respuesta;
using pruebas::Visitante;

bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// Adds a shortcut for the case file "principal", the one most tests here walk through; the
// inherited constructor takes the scenario's name.
struct Sesion : pruebas::PortalConSesion {
  using PortalConSesion::PortalConSesion;
  Respuesta pagina(int n) { return v.get("/scw/expediente.seam?id=principal&pagina=" + std::to_string(n)); }
};

// The pagination bars of a page, top and bottom, as HTML.
std::vector<std::string> barras(const std::string& html) {
  std::vector<std::string> encontradas;
  // The search text leaves the class attribute open, so a bar with further classes after
  // "paginacion" is found too. Starting again at i + 1 keeps the loop from finding the same bar
  // twice.
  for (auto i = html.find("<div class=\"paginacion"); i != std::string::npos; i = html.find("<div class=\"paginacion", i + 1)) {
    // The bar is cut at the first closing div, which holds as long as a bar has no div inside it.
    encontradas.push_back(html.substr(i, html.find("</div>", i) - i));
  }
  return encontradas;
}

TEST(Expediente, FilasDeActuacionesConSusEnlaces) {
  Sesion s("demo");
  const std::string html = s.pagina(1).cuerpo;
  EXPECT_TRUE(contiene(html,
                       "<tr class=\"fila-actuacion\"><td class=\"acciones\"><a href=\"viewer.seam?id=4810231&amp;"
                       "tipoDoc=actuacion\" target=\"_blank\">Ver</a> <a href=\"viewer.seam?id=4810231&amp;tipoDoc="
                       "actuacion&amp;download=true\">Descargar</a></td><td>05/03/2025</td><td>SECRETARIA N. 23</td>"
                       "<td>DESPACHO<br>Detalle:<br>Autos a sentencia<br>Firmado por: DRA. MARIANA ROSSI</td></tr>"));
  // The audio row has no "Ver".
  EXPECT_TRUE(contiene(html, "<td class=\"acciones\"><a href=\"viewer.seam?id=4809950&amp;tipoDoc=actuacion&amp;"
                             "download=true\">Descargar</a></td><td>28/02/2025</td>"));
  // The demo shows 6 rows per page, so a full first page has exactly 6.
  EXPECT_EQ(pruebas::veces(html, "<tr class=\"fila-actuacion\">"), 6);
  EXPECT_TRUE(contiene(html, "<p class=\"pie-tabla\">Página 1 de 3</p>"));
  // Each page starts with another document: the page signature changes.
  EXPECT_TRUE(contiene(s.pagina(2).cuerpo, "<td>18/02/2025</td>"));
  // The '&' after the number keeps a longer id that starts with the same digits from matching.
  EXPECT_FALSE(contiene(s.pagina(2).cuerpo, "id=4810231&"));
  // The address stays as asked: the portal does not redirect page 9 to page 3, it only draws the
  // last page's content.
  EXPECT_EQ(s.pagina(9).url, s.portal.url_base() + "/scw/expediente.seam?id=principal&pagina=9");
  EXPECT_TRUE(contiene(s.pagina(9).cuerpo, "Página 3 de 3")) << "una página de más muestra la última";
  EXPECT_EQ(s.v.get("/scw/expediente.seam?id=otro").status, 404);
}

TEST(Expediente, FormasDeFila) {
  Sesion s("actuaciones_variadas");
  const std::string html = s.pagina(1).cuerpo;
  // Each fragment is a row shape that a reader of the table must cope with: no links at all, "Ver"
  // without "Descargar", a title with and without its accent, no "Detalle:" line, a date without
  // leading zeros, and a detail left empty.
  const char* esperadas[] = {
      "<td class=\"acciones\"></td><td>04/03/2025</td><td>SECRETARIA N. 23</td><td>NOTA<br>Detalle:<br>Se recibió",
      "<td class=\"acciones\"><a href=\"viewer.seam?id=6000003&amp;tipoDoc=actuacion\" target=\"_blank\">Ver</a> </td>",
      "<td>CEDULA ELECTRONICA<br>Detalle:",
      "<td>CÉDULA<br>Detalle:",
      "<td>ESCRITO<br>Se agrega escrito</td>",
      "<td>1/2/2024</td>",
      "<td>CONSTANCIA<br>Detalle:<br></td>",
      "Firmado por: DR. PABLO IBARRA",
  };
  for (const char* e : esperadas) EXPECT_TRUE(contiene(html, e)) << e;
  // Two rows point to the same document, so a document id does not identify a row.
  EXPECT_EQ(pruebas::veces(html, "href=\"viewer.seam?id=6000001&amp;tipoDoc=actuacion&amp;download=true\""), 2)
      << "el mismo Descargar en dos filas";
  EXPECT_TRUE(barras(html).empty()) << "una sola página no tiene barra";
}

TEST(Expediente, UnDescargarQueApuntaAOtroHost) {
  Sesion s("documentos_otro_host");
  const std::string html = s.pagina(1).cuerpo;
  // This link is an absolute address on another host, not a viewer.seam link of the portal, and it
  // must reach the page unchanged.
  EXPECT_TRUE(contiene(html, "<a href=\"http://127.0.0.2:9/espia/enlazado.pdf\">Descargar</a>")) << html;
  EXPECT_TRUE(contiene(html, "<a href=\"viewer.seam?id=6400003&amp;tipoDoc=actuacion\" target=\"_blank\">Ver</a>"));
}

TEST(Expediente, ExpedienteSinActuaciones) {
  Sesion s("expediente_vacio");
  const std::string html = s.pagina(1).cuerpo;
  // An empty case file still answers with a page, which carries this text in place of rows.
  EXPECT_TRUE(contiene(html, "No hay actuaciones para mostrar."));
  EXPECT_FALSE(contiene(html, "Descargar"));
}

TEST(Expediente, FormasDePaginacion) {
  // One page of one scenario, with the number of bars expected on it and the fragments that each
  // bar must and must not contain.
  struct Caso {
    const char* escenario;
    int pagina;
    std::size_t barras;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
  };
  // The fragments tell links from the current page, which is not a link. The "paginacion_ventana"
  // cases show a window of three numbers that moves with the page: 1 to 3 on page 1, 4 to 6 on
  // page 5, and 6 to 8 on page 8. In the "paginacion_js" case the target is only in the script
  // call, so "pagina=2" must not appear in the bar.
  const Caso casos[] = {
      {"demo", 1, 1,
       {"<a href=\"#\" class=\"flecha flecha-atras disabled\" aria-disabled=\"true\" onclick=\"return false;\">Anterior</a>",
        "<span class=\"actual\" aria-current=\"page\">1</span>",
        "<a href=\"expediente.seam?id=principal&amp;pagina=2\" class=\"numero\">2</a>",
        "<a href=\"expediente.seam?id=principal&amp;pagina=2\" class=\"flecha flecha-adelante\">Siguiente</a>"},
       {}},
      {"demo", 3, 1,
       {"<a href=\"#\" class=\"flecha flecha-adelante disabled\" aria-disabled=\"true\" onclick=\"return false;\">Siguiente</a>"},
       {"pagina=4"}},
      {"paginacion_numeros", 2, 1, {">1</a>", ">3</a>"}, {"Siguiente", "Anterior"}},
      {"paginacion_flechas", 2, 1, {">Anterior</a>", ">Siguiente</a>"}, {"class=\"numero\"", "class=\"actual\""}},
      {"paginacion_siguiente_arriba_abajo", 1, 2, {">Siguiente</a>"}, {}},
      {"paginacion_flecha_vacia", 1, 1,
       {"<a href=\"#\" class=\"pagination-arrow pagination-arrow-derecha\" onclick=\"location.href='expediente.seam?id="
        "principal&pagina=2'; return false;\"></a>"},
       {"izquierda", "Siguiente", "next"}},
      {"paginacion_next_aria", 1, 1,
       {"<button type=\"button\" class=\"btn-paginacion\" aria-label=\"Next page\" onclick=\"location.href='expediente."
        "seam?id=principal&pagina=2'; return false;\"><span class=\"icono\"></span></button>"},
       {"Siguiente"}},
      {"paginacion_mayor", 1, 1, {"class=\"flecha flecha-adelante\">&gt;</a>"}, {}},
      {"paginacion_angulo", 1, 1, {"class=\"flecha flecha-adelante\">›</a>"}, {}},
      {"paginacion_doble", 1, 1, {"class=\"flecha flecha-adelante\">»</a>"}, {}},
      {"paginacion_numero_inerte", 1, 1,
       {"<a href=\"#\" class=\"numero\" onclick=\"return false;\">2</a>",
        "<a href=\"expediente.seam?id=principal&amp;pagina=2\" class=\"flecha flecha-adelante\">Siguiente</a>"},
       {}},
      {"paginacion_ultima_oculta", 3, 1, {">2</a>"}, {"Siguiente"}},
      // The bar's dead ends show the page itself again, marked as nothing else.
      {"paginacion_ultima_recarga", 3, 1,
       {"<a href=\"expediente.seam?id=principal&amp;pagina=3\" class=\"flecha flecha-adelante\">Siguiente</a>"},
       {"pagina=4", "disabled"}},
      {"paginacion_ultima_recarga", 1, 1,
       {"<a href=\"expediente.seam?id=principal&amp;pagina=1\" class=\"flecha flecha-atras\">Anterior</a>"},
       {"disabled"}},
      {"paginacion_ultima_recarga_js", 3, 1,
       {"<a href=\"#\" class=\"flecha flecha-adelante\" onclick=\"return irAPaginaActuaciones(3);\">Siguiente</a>"},
       {"irAPaginaActuaciones(4)", "disabled"}},
      {"paginacion_ventana", 1, 1, {">2</a>", ">3</a>"}, {">4</a>", ">8</a>"}},
      {"paginacion_ventana", 5, 1, {">4</a>", ">6</a>"}, {">3</a>", ">7</a>"}},
      {"paginacion_ventana", 8, 1, {">6</a>", ">7</a>"}, {">5</a>"}},
      {"paginacion_js", 1, 1,
       {"<a href=\"#\" class=\"numero\" onclick=\"return irAPaginaActuaciones(2);\">2</a>",
        "<a href=\"#\" class=\"flecha flecha-adelante\" onclick=\"return irAPaginaActuaciones(2);\">Siguiente</a>"},
       {"pagina=2"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.escenario) + " página " + std::to_string(c.pagina));
    Sesion s(c.escenario);
    // Only the bars are searched, so words such as "Siguiente" elsewhere on the page cannot affect
    // the result.
    const auto encontradas = barras(s.pagina(c.pagina).cuerpo);
    // Without this stop, a page with no bar would pass, since the loop below would have nothing to
    // check.
    ASSERT_EQ(encontradas.size(), c.barras);
    for (const std::string& barra : encontradas) {
      for (const std::string& t : c.presentes) EXPECT_TRUE(contiene(barra, t)) << t << "\n" << barra;
      for (const std::string& t : c.ausentes) EXPECT_FALSE(contiene(barra, t)) << t << "\n" << barra;
    }
  }
}

// With the script mechanism, the page carries what the redraw needs (the container, the case
// file's id and the function), and a POST then returns only the container's new content.
TEST(Expediente, RedibujadoEnElLugar) {
  Sesion s("paginacion_js");
  const std::string pagina = s.pagina(1).cuerpo;
  EXPECT_TRUE(contiene(pagina, "<div id=\"contenedorActuaciones\">"));
  EXPECT_TRUE(contiene(pagina, "var EXPEDIENTE = 'principal';"));
  EXPECT_TRUE(contiene(pagina, "function irAPaginaActuaciones(pagina)"));
  const Respuesta parte = s.v.post("/scw/expediente.seam", {{"AJAXREQUEST", "_viewRoot"}, {"id", "principal"}, {"pagina", "2"}});
  EXPECT_EQ(parte.status, 200);
  // rfind with position 0 only matches at the very start, so this says that the answer does not
  // begin with a bar. The next check uses the same search and expects 0, meaning that it does
  // begin with the table.
  EXPECT_EQ(parte.cuerpo.rfind("<div class=\"paginacion", 0), std::string::npos) << "la barra va abajo";
  EXPECT_EQ(parte.cuerpo.rfind("<table class=\"tabla\" id=\"tablaActuaciones\">", 0), 0u) << "sólo el contenedor";
  EXPECT_TRUE(contiene(parte.cuerpo, "<td>18/02/2025</td>"));
  EXPECT_TRUE(contiene(parte.cuerpo, "Página 2 de 3"));
  // The answer is put inside a page that is already loaded, so it must not bring a whole document
  // with it.
  EXPECT_FALSE(contiene(parte.cuerpo, "<html"));
}

TEST(Expediente, RedibujadoSinSesionPideVolverAlIngreso) {
  Sesion s("paginacion_js");
  // The sessions end on the portal's side while the visitor keeps its cookies, as when a session
  // expires between two clicks.
  s.portal.cerrar_sesiones();
  const Respuesta parte = s.v.post("/scw/expediente.seam", {{"id", "principal"}, {"pagina", "2"}});
  // The redraw is told to go to the sign-on through these two headers, which the page's script
  // must act on.
  EXPECT_EQ(parte.cabecera("Ajax-Response"), "redirect");
  EXPECT_EQ(parte.cabecera("Location"), pruebas::decodificado(s.portal.url_login()));
}

TEST(Expediente, SesionPerdidaEnLaPaginaN) {
  // One way of losing the session on page 2, with the address where the visitor ends and a text
  // that page must show.
  struct Caso {
    const char* escenario;
    const char* destino;  // where the browser ends (relative to the base), or empty for the sign-on
    const char* h1;
  };
  const Caso casos[] = {
      {"sesion_perdida_pagina_2", "", "Iniciá sesión"},
      {"sesion_perdida_consulta_publica", "/scw/sesionExpirada.seam?forma=consulta_publica_titulo",
       "<h1>Consulta pública de causas</h1>"},
      {"sesion_perdida_consulta_publica_direccion", "/scw/consultaPublica.seam", "<h1>Consulta pública de causas</h1>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escenario);
    Sesion s(c.escenario);
    // Page 1 is asked first to show that the session works until page 2 is requested.
    EXPECT_TRUE(contiene(s.pagina(1).cuerpo, "Página 1 de 3"));
    const Respuesta r = s.pagina(2);
    // An empty destino stands for the sign-on address; otherwise it is a path added to the
    // portal's base.
    EXPECT_EQ(r.url, std::string(c.destino).empty() ? pruebas::decodificado(s.portal.url_login()) : s.portal.url_base() + c.destino);
    EXPECT_TRUE(contiene(r.cuerpo, c.h1));
    // The session is over for the pages and for the documents.
    EXPECT_EQ(s.pagina(1).url, pruebas::decodificado(s.portal.url_login()));
    // The false keeps the visitor from following the redirect, so that the Location header of the
    // document's own answer can be read.
    EXPECT_EQ(s.v.get(s.portal.url_descarga("4810231"), false).cabecera("Location"), pruebas::decodificado(s.portal.url_login()));
    // It happens once: after signing on again, page 2 shows.
    s.v.ingresar("demo", "demo");
    EXPECT_TRUE(contiene(s.pagina(2).cuerpo, "Página 2 de 3"));
  }
}

// Here page 2 is served whole and the loss comes afterwards, through a call in the page's script.
TEST(Expediente, SesionPerdidaMientrasSeMuestraLaPagina) {
  Sesion s("sesion_perdida_durante_pagina");
  const Respuesta r = s.pagina(2);
  EXPECT_TRUE(contiene(r.cuerpo, "Página 2 de 3")) << "la página se muestra";
  EXPECT_TRUE(contiene(r.cuerpo, "programarPerdida('/scw/sesionExpirada.seam?forma=redireccion_login', 3500);"));
  // This must be checked before the next request, which is the one that ends the session.
  EXPECT_EQ(s.portal.sesiones_activas(), 1) << "la sesión termina cuando el script de la página lo indica";
  // The visitor works over plain HTTP and runs no scripts, so the test asks for the address that
  // the page's script would open. The active sessions then go from 1 to 0.
  EXPECT_EQ(s.v.get("/scw/sesionExpirada.seam?forma=redireccion_login").url, pruebas::decodificado(s.portal.url_login()));
  EXPECT_EQ(s.portal.sesiones_activas(), 0);
}

TEST(Expediente, SesionPerdidaEnElRedibujado) {
  Sesion s("sesion_perdida_js");
  const Respuesta parte = s.v.post("/scw/expediente.seam", {{"id", "principal"}, {"pagina", "2"}});
  EXPECT_EQ(parte.cabecera("Ajax-Response"), "redirect");
  // The redraw is sent to the page that announces the loss, not straight to the sign-on as when
  // the session was already closed.
  EXPECT_EQ(parte.cabecera("Location"), "/scw/sesionExpirada.seam?forma=redireccion_login");
}

// Page 2 ends the session for the pages, and page 1 confirms it, but documents are still served
// with the same cookies.
TEST(Expediente, DocumentosQueSiguenTrasPerderLaSesion) {
  Sesion s("sesion_perdida_documentos_siguen");
  EXPECT_EQ(s.pagina(2).url, pruebas::decodificado(s.portal.url_login()));
  EXPECT_EQ(s.pagina(1).url, pruebas::decodificado(s.portal.url_login()));
  // Redirects are not followed, so the 200 belongs to the document itself and cannot come from a
  // sign-on page reached through a redirect.
  const Respuesta d = s.v.get(s.portal.url_descarga("4810231"), false);
  EXPECT_EQ(d.status, 200);
  EXPECT_EQ(d.cabecera("Content-Type"), "application/pdf");
}

TEST(Expediente, CambiosDelEscenarioEnMarcha) {
  Sesion s("demo");
  // The changes are made after the visitor signed on, and they must show in its next requests
  // without a new login.
  s.portal.modificar_escenario([](portal_simulado::Escenario& e) {
    e.perdida_sesion.pagina = 3;
    e.expedientes.at("principal").paginacion.flecha = portal_simulado::Flecha::doble;
  });
  // Page 2 goes first because asking for page 3 ends the session, and the new arrow could no
  // longer be seen.
  EXPECT_TRUE(contiene(s.pagina(2).cuerpo, "flecha-adelante\">»</a>"));
  EXPECT_EQ(s.pagina(3).url, pruebas::decodificado(s.portal.url_login()));
}

// The chosen answer is slow as many times as the scenario says, the others
// answer at once; the same holds for a document and a page of notices.
TEST(Expediente, UnaRespuestaElegidaLlegaTarde) {
  Sesion s("demo");
  s.portal.modificar_escenario([](portal_simulado::Escenario& e) {
    // The page entry allows two slow answers. The document entry leaves veces out and so stays
    // slow for as long as it is asked.
    e.respuestas_lentas = {{.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = 2, .ms = 700, .veces = 2},
                           {.de = portal_simulado::RespuestaDe::documento, .clave = "4810231", .ms = 700}};
  });
  // Says whether a request took at least the 700 ms set above. The steady clock keeps a change of
  // the system time from altering the measure. The checks that expect false need the whole request
  // to finish in less than that.
  const auto tarda = [](const std::function<void()>& pedido) {
    const auto inicio = std::chrono::steady_clock::now();
    pedido();
    return std::chrono::steady_clock::now() - inicio >= std::chrono::milliseconds(700);
  };
  // The order matters, as each match uses up one of the two slow answers: page 1 matches no entry,
  // the GET of page 2 takes the first, the POST of page 2 the second, and the next GET finds none
  // left.
  EXPECT_FALSE(tarda([&] { s.pagina(1); }));
  EXPECT_TRUE(tarda([&] { s.pagina(2); }));
  EXPECT_TRUE(tarda([&] { s.v.post("/scw/expediente.seam", {{"id", "principal"}, {"pagina", "2"}}); }))
      << "el redibujado de la misma página también";
  EXPECT_FALSE(tarda([&] { s.pagina(2); })) << "ya llegó tarde las dos veces pedidas";
  EXPECT_TRUE(tarda([&] { s.v.get(s.portal.url_descarga("4810231")); }));
  EXPECT_TRUE(tarda([&] { s.v.get(s.portal.url_descarga("4810231")); })) << "sin límite de veces";
}

}  // namespace
