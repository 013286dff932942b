// The notifications module over HTTP: its pages of data, the notices that
// arrive when one is opened, the notices' PDF behind the session cookie and
// the viewers' addresses, and the mistakes a fixture can make in its section.
#include <gtest/gtest.h>

#include "comun/json.h"
#include "portal_simulado/documentos.h"
#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::Escenario;
using pruebas::Respuesta;
using pruebas::Visitante;

// Status and content type are checked with EXPECT, so a bad answer is recorded and the body is
// still parsed. Callers read "pagina", "paginas", "total" and "filas" from the JSON that comes
// back.
comun::Registro lista(Visitante& v, int pagina) {
  const Respuesta r = v.get("/notificaciones/api/lista?pagina=" + std::to_string(pagina));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.cabecera("Content-Type"), "application/json");
  return comun::desde_texto_json(r.cuerpo);
}

// Keeps the order of "filas", so comparing the result with a literal vector checks the order of
// the rows as well as which ones came.
std::vector<std::string> ids(const comun::Registro& datos) {
  std::vector<std::string> lista_ids;
  for (const auto& f : datos["filas"]) lista_ids.push_back(f["id"].get<std::string>());
  return lista_ids;
}

// Builds the expected PDF from the scenario itself, not over HTTP, so a test can compare it with
// the body the portal serves. The id must belong to a notice of that scenario, since the result of
// buscar is dereferenced directly.
std::string contenido_de(const portal_simulado::Portal& portal, const std::string& id) {
  return portal_simulado::contenido_documento(portal.escenario().notificaciones.buscar(id)->documento);
}

TEST(Notificaciones, LaListaSeSirvePorPaginasNuevaPrimero) {
  pruebas::PortalConSesion s("demo");
  const comun::Registro primera = lista(s.v, 1);
  EXPECT_EQ(primera["pagina"], 1);
  // Twelve notices at five to a page make pages of 5, 5 and 2 rows, which is why page 3 below
  // holds just two ids.
  EXPECT_EQ(primera["paginas"], 3);
  EXPECT_EQ(primera["total"], 12);
  ASSERT_EQ(primera["filas"].size(), 5u);
  const comun::Registro& f = primera["filas"][0];
  EXPECT_EQ(f["id"], "20250105000151");
  EXPECT_EQ(f["fecha"], "10:45");
  EXPECT_EQ(f["expediente"], "CCC 016351/2025 - IMPUTADO: PEREZ, JUAN CARLOS s/ ROBO");
  EXPECT_EQ(f["visor"], "blob_pagina");
  EXPECT_EQ(f["celdas"], 7);
  EXPECT_EQ(ids(lista(s.v, 3)), (std::vector<std::string>{"20241209000091", "20241205000085"}));
  // A number outside the range is brought to the nearest end: with three pages, 9 gives page 3 and
  // 0 gives page 1.
  EXPECT_EQ(lista(s.v, 9)["pagina"], 3) << "una página de más muestra la última";
  EXPECT_EQ(lista(s.v, 0)["pagina"], 1);
}

TEST(Notificaciones, SinSesionNadaDelModuloResponde) {
  pruebas::PortalConSesion s("demo");
  // Same portal, but without the cookies that s.v got by signing in: the open session of one
  // visitor must not let another one in.
  Visitante extrano(s.portal);
  EXPECT_EQ(extrano.get("/notificaciones/api/lista?pagina=1").status, 401);
  EXPECT_EQ(extrano.post("/notificaciones/api/leida", {{"id", "20250105000151"}}).status, 401);
  EXPECT_EQ(extrano.get("/notificaciones/api/cedula?id=20250105000151").status, 401);
  // The page and PDF addresses send the visitor to the login, where the api ones above answer 401.
  // Following is turned off so that the Location of this first answer can be read.
  for (const char* ruta :
       {"/notificaciones", "/notificaciones/visor?id=20250105000151", "/notificaciones/cedula.pdf?id=20250105000151",
        "/notificaciones/documento?id=20250105000151"}) {
    SCOPED_TRACE(ruta);
    // The header is compared with the percent-decoded form of the login address, so a %3A in the
    // query of url_login() has to match a ':' here.
    EXPECT_EQ(extrano.get(ruta, false).cabecera("Location"), pruebas::decodificado(s.portal.url_login()));
  }
  // The refused POST to leida must not count as an opening.
  EXPECT_EQ(s.portal.escenario().notificaciones.aperturas, 0);
}

TEST(Notificaciones, LaPaginaDelModuloLlegaSinFilasConSuFiltroYSuEncabezado) {
  pruebas::PortalConSesion s("demo");
  const Respuesta r = s.v.get("/notificaciones");
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.cuerpo.find("Hasta: 05/01/2025"), std::string::npos);
  EXPECT_NE(r.cuerpo.find("<thead><tr><th></th><th>Cédula</th>"), std::string::npos);
  EXPECT_EQ(r.cuerpo.find("20250105000151"), std::string::npos) << "las filas las dibuja el script";
  // The demo asks for no periodic redraw, so the script carries no timer. The 100 ms case below
  // shows that the same text does appear when it is asked for, which gives this negative check its
  // worth.
  EXPECT_EQ(r.cuerpo.find("setInterval(dibujar"), std::string::npos);
  // The running portal takes the edit at once and the session stays open. An empty hasta drops the
  // whole "Hasta:" text, not just its date, and redibujo_ms goes into the script as the interval.
  s.portal.modificar_escenario([](Escenario& e) {
    e.notificaciones.encabezado = false;
    e.notificaciones.hasta.clear();
    e.notificaciones.redibujo_ms = 100;
  });
  const Respuesta otra = s.v.get("/notificaciones");
  EXPECT_EQ(otra.cuerpo.find("<thead>"), std::string::npos);
  EXPECT_EQ(otra.cuerpo.find("Hasta:"), std::string::npos);
  EXPECT_NE(otra.cuerpo.find("setInterval(dibujar, 100);"), std::string::npos);
}

TEST(Notificaciones, ElInicioAbreElModuloEnOtraPestanaOEnLaMisma) {
  pruebas::PortalConSesion nueva("demo");
  EXPECT_NE(nueva.v.get("/inicio").cuerpo.find("<a class=\"modulo\" href=\"/notificaciones\" target=\"_blank\">"),
            std::string::npos);
  pruebas::PortalConSesion misma("notificaciones_misma_pestana");
  const std::string inicio = misma.v.get("/inicio").cuerpo;
  EXPECT_NE(inicio.find("<a class=\"modulo\" href=\"/notificaciones\">Notificaciones</a>"), std::string::npos);
  // The count is case-sensitive, so the lowercase /notificaciones of the href is left out and only
  // the visible text of the link counts.
  EXPECT_EQ(pruebas::veces(inicio, "Notificaciones"), 1);
}

// Opening a notice is the POST to leida. The test reads page 1 before and after it, then opens the
// same notice again to tell a repeated opening from a repeated arrival.
TEST(Notificaciones, AbrirCedulasTraeLasLlegadasArribaDeTodo) {
  pruebas::PortalConSesion s("notificaciones_llegadas");
  EXPECT_EQ(ids(lista(s.v, 1))[0], "20250105000151");
  EXPECT_EQ(s.v.post("/notificaciones/api/leida", {{"id", "20250105000151"}}).status, 204);
  const auto despues = ids(lista(s.v, 1));
  // The two arrivals take the first places and the page keeps its five rows, so the last two rows
  // it had before move on to page 2.
  EXPECT_EQ(despues, (std::vector<std::string>{"20250106000171", "20250106000170", "20250105000151", "20250104000148",
                                               "20250103000140"}));
  EXPECT_EQ(lista(s.v, 1)["total"], 14);
  s.v.post("/notificaciones/api/leida", {{"id", "20250105000151"}});
  EXPECT_EQ(lista(s.v, 1)["total"], 14) << "una llegada llega una sola vez";
  // Openings are counted per request, not per notice: the same id sent twice gives 2, though the
  // second one brought nothing new.
  EXPECT_EQ(s.portal.escenario().notificaciones.aperturas, 2);
}

TEST(Notificaciones, LaCedulaSeSirveComoPdfEnCadaDireccion) {
  struct Caso {
    const char* ruta;
    const char* disposicion;
    bool descarga;
  };
  // The same notice through three addresses, one of them with and without descargar=1. Only that
  // flag turns "inline" into "attachment" and marks the logged request as a download; the bytes
  // are the same in all four cases.
  const Caso casos[] = {
      {"/notificaciones/api/cedula?id=20250104000148", "inline; filename=\"cedula_20250104000148.pdf\"", false},
      {"/notificaciones/cedula.pdf?id=20250104000148", "inline; filename=\"cedula_20250104000148.pdf\"", false},
      {"/notificaciones/cedula.pdf?id=20250104000148&descargar=1", "attachment; filename=\"cedula_20250104000148.pdf\"",
       true},
      {"/notificaciones/documento?id=20250104000148", "inline; filename=\"cedula_20250104000148.pdf\"", false},
  };
  pruebas::PortalConSesion s("demo");
  const std::string pdf = contenido_de(s.portal, "20250104000148");
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". It is
  // an ASSERT because the comparisons below all rest on this content.
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ruta);
    // Emptying the log before each request makes pedidos[0] the one just sent; otherwise the
    // entries of earlier cases would still be there and the size would not be 1.
    s.portal.limpiar_solicitudes();
    const Respuesta r = s.v.get(c.ruta);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.cabecera("Content-Type"), "application/pdf");
    EXPECT_EQ(r.cabecera("Content-Disposition"), c.disposicion);
    EXPECT_EQ(r.cuerpo, pdf);
    const auto pedidos = s.portal.solicitudes();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].documento, "cedula-20250104000148");
    EXPECT_EQ(pedidos[0].descarga, c.descarga);
  }
  EXPECT_NE(contenido_de(s.portal, "20250103000140"), pdf) << "cada cédula tiene su propio PDF";
  // Eleven digits are within the 10 to 20 that an id may have, so the 404 is for a well-formed id
  // that no notice carries.
  EXPECT_EQ(s.v.get("/notificaciones/cedula.pdf?id=99999999999").status, 404);
}

TEST(Notificaciones, UnaCedulaQueNoSePuedeDarRespondeUnaPagina) {
  pruebas::PortalConSesion s("notificaciones_visores");
  // The status is 200 even though no PDF comes, so a caller has to look at the content type to
  // tell this answer from a real notice.
  const Respuesta html = s.v.get("/notificaciones/api/cedula?id=20250102000207");
  EXPECT_EQ(html.status, 200);
  EXPECT_EQ(html.cabecera("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(html.cuerpo.find("La cédula no está disponible"), std::string::npos);
  // The status set on a document becomes the HTTP status of its answer. The edit goes by position,
  // so the first notice of this scenario has to be the one requested on the next line.
  s.portal.modificar_escenario([](Escenario& e) { e.notificaciones.cedulas[0].documento.status = 500; });
  EXPECT_EQ(s.v.get("/notificaciones/api/cedula?id=20250105000201").status, 500);
}

TEST(Notificaciones, LosVisoresHtmlMuestranSuBotonDondeCorresponde) {
  pruebas::PortalConSesion s("notificaciones_visores");
  const Respuesta visor = s.v.get("/notificaciones/visor?id=20250104000203");
  EXPECT_EQ(visor.status, 200);
  EXPECT_NE(visor.cuerpo.find("<h2>Cédula de notificación</h2>"), std::string::npos);
  EXPECT_NE(visor.cuerpo.find("aria-label=\"Descargar cédula\""), std::string::npos);
  EXPECT_NE(visor.cuerpo.find("/notificaciones/cedula.pdf?id=20250104000203&descargar=1"), std::string::npos);
  // As Chrome's own viewer: a page navigation gets the frame, anything else the PDF.
  httplib::Client cliente(s.portal.url_base());
  // Visitante sends no header of its own but Cookie, so a plain client is needed to pose as a
  // browser navigation. The session cookie is copied from the signed-in visitor; at() throws if
  // signing in left none.
  const httplib::Headers navegacion = {{"Cookie", "JSESSIONID=" + s.v.cookies.at("JSESSIONID")},
                                       {"Accept", "text/html,application/xhtml+xml"},
                                       {"Sec-Fetch-Mode", "navigate"}};
  const auto marco = cliente.Get("/notificaciones/documento?id=20250103000205", navegacion);
  ASSERT_TRUE(marco);
  EXPECT_EQ(marco->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(marco->body.find("<iframe id=\"visor\" srcdoc=\""), std::string::npos);
  EXPECT_EQ(marco->body.find("<cr-icon-button id=\"download\""), std::string::npos)
      << "el control vive dentro del marco, no en la página";
  // Same address and same session, but without the navigation headers: the answer is now the PDF
  // itself and not the page with the frame.
  EXPECT_EQ(s.v.get("/notificaciones/documento?id=20250103000205").cuerpo, contenido_de(s.portal, "20250103000205"));
}

// Reads the scenario without starting a portal, since what is checked is the list that "generar"
// builds on loading.
TEST(Notificaciones, GenerarLlenaUnaBandejaLarga) {
  const Escenario e = portal_simulado::cargar_escenario("notificaciones_extensa");
  const auto& c = e.notificaciones.cedulas;
  ASSERT_EQ(c.size(), 500u);
  EXPECT_EQ(c[0].id, "25000000001000");
  // Ids go down by one from the newest: 25000000001000 less 499 is 25000000000501.
  EXPECT_EQ(c[499].id, "25000000000501");
  EXPECT_EQ(c[0].fecha, "19/12/2025");
  EXPECT_EQ(c[4].fecha, "19/12/2025");
  EXPECT_EQ(c[5].fecha, "18/12/2025") << "cinco por día";
  // Index 499 at five a day is 499 / 5 = 99 days before 19/12/2025, which is 11 September. The
  // month is written without a leading zero.
  EXPECT_EQ(c[499].fecha, "11/9/2025");
  EXPECT_EQ(e.notificaciones.filas_por_pagina, 25);
}

// Each fixture is the demo plus one mistake, so the error can come only from what the case adds.
// The test looks for a fragment of the message, enough to show that it names the offending value
// or key.
TEST(Notificaciones, LosErroresDeLaSeccionSeNombran) {
  struct Caso {
    const char* json;
    const char* en_el_mensaje;
  };
  // The first three ids miss the rule by length (9 and 21 digits) and by a letter. The fourth
  // writes one id as a number and as a string, which must still clash, and the fifth repeats in an
  // arrival an id already in the demo's list.
  const Caso casos[] = {
      {R"({"basado_en": "demo", "notificaciones": {"cedulas": [{"id": "123456789"}]}})",
       "10 a 20 dígitos ('123456789')"},
      {R"({"basado_en": "demo", "notificaciones": {"cedulas": [{"id": "123456789012345678901"}]}})", "10 a 20 dígitos"},
      {R"({"basado_en": "demo", "notificaciones": {"cedulas": [{"id": "12345a7890"}]}})", "10 a 20 dígitos"},
      {R"({"basado_en": "demo", "notificaciones": {"cedulas": [{"id": 1234567890}, {"id": "1234567890"}]}})",
       "la cédula 1234567890 está dos veces"},
      {R"({"basado_en": "demo", "notificaciones": {"llegadas": [{"cedulas": [{"id": "20250105000151"}]}]}})",
       "la cédula 20250105000151 está dos veces"},
      {R"({"basado_en": "demo", "notificaciones": {"cedulas": [{"id": "1234567890", "celdas": 4}]}})",
       "7, 5 o 3 celdas"},
      {R"({"basado_en": "demo", "notificaciones": {"visor": "ventana"}})", "valor desconocido 'ventana'"},
      {R"({"basado_en": "demo", "notificaciones": {"filas_por_pagina": 0}})", "filas_por_pagina"},
      {R"({"basado_en": "demo", "notificaciones": {"cedulas": [{"id": "1234567890", "tipo": "x"}]}})",
       "notificaciones.cedulas[0]', clave desconocida 'tipo'"},
      {R"({"basado_en": "demo", "notificaciones": {"generar": {"cantidad": 2, "fecha_inicial": "31/02/2025"}}})",
       "no es una fecha del calendario"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.json);
    try {
      portal_simulado::escenario_desde_json(comun::desde_texto_json(c.json));
      // Reached only if loading did not throw. It records the failure and the loop goes on, so one
      // accepted fixture does not hide the results of the others.
      ADD_FAILURE() << "se esperaba un error";
    } catch (const portal_simulado::ErrorEscenario& e) {
      EXPECT_NE(std::string(e.what()).find(c.en_el_mensaje), std::string::npos) << e.what();
    }
  }
}

}  // namespace
