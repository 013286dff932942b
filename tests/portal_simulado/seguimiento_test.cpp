// What the watch-list checks meet on the portal: a scenario that moves from
// one state to the next between two runs, the paging a check walks (the
// padding-pagination arrow, numbers that show the same page again, an arrow
// that goes back) and a search that fails for one cause.
#include <gtest/gtest.h>

#include "portal_simulado/escenario.h"
#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::ErrorEscenario;
using portal_simulado::Escenario;
using pruebas::Respuesta;

bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// Keeps the scenario's own order of causes and results, so comparing with a literal vector also
// catches a change in the order, which is part of what stage 1 brings.
std::vector<std::string> expedientes_de_resultados(const Escenario& e, const std::string& jurisdiccion) {
  std::vector<std::string> claves;
  for (const auto& c : e.causas) {
    if (c.jurisdiccion != jurisdiccion) continue;
    for (const auto& r : c.resultados) claves.push_back(r.expediente);
  }
  return claves;
}

TEST(Etapas, CadaEtapaSeApoyaEnLaAnterior) {
  const Escenario inicial = portal_simulado::cargar_escenario("seguimiento");
  // Two layers over the starting state make three stages, 0 to 2; a freshly loaded scenario stands
  // at 0.
  ASSERT_EQ(inicial.etapas.capas.size(), 2u);
  EXPECT_EQ(inicial.etapas.actual, 0);
  EXPECT_EQ(inicial.expediente("principal").actuaciones.size(), 8u);
  EXPECT_EQ(expedientes_de_resultados(inicial, "CIV"), (std::vector<std::string>{"civil_a", "civil_b", "civil_c"}));

  // The result is a separate scenario: inicial stays as it was and is used again at the end of the
  // test.
  const Escenario uno = portal_simulado::escenario_en_etapa(inicial, 1);
  EXPECT_EQ(uno.etapas.actual, 1);
  EXPECT_EQ(uno.nombre, "seguimiento");
  const auto& nuevas = uno.expediente("principal").actuaciones;
  ASSERT_EQ(nuevas.size(), 15u);
  EXPECT_EQ(nuevas[0].detalle, "Registro de audio de la audiencia de debate");
  EXPECT_FALSE(nuevas[0].ver);
  EXPECT_EQ(uno.documento("4811020").tipo, "audio/mpeg");
  // Stage 1 turns the order of the CIV results around, from a, b, c to c, b, a, with the same
  // three files.
  EXPECT_EQ(expedientes_de_resultados(uno, "CIV"), (std::vector<std::string>{"civil_c", "civil_b", "civil_a"}));
  EXPECT_EQ(uno.causas[1].resultados[1].situacion, "EN DESPACHO");
  EXPECT_EQ(uno.causas[1].resultados[1].ultima_actuacion, "12/03/2025");

  // Starts from stage 1 instead of the initial scenario, so it also shows that a scenario already
  // moved can be moved again.
  const Escenario dos = portal_simulado::escenario_en_etapa(uno, 2);
  EXPECT_EQ(dos.expediente("principal").actuaciones[0].firmante, "DR. JULIO PAZ");
  EXPECT_EQ(dos.expediente("civil_b").actuaciones.size(), 4u);
  EXPECT_EQ(expedientes_de_resultados(dos, "CIV"), (std::vector<std::string>{"civil_c", "civil_b", "civil_a"}))
      << "lo que cambió la etapa 1 sigue en la 2";
  EXPECT_TRUE(dos.documentos.count("4811020")) << "y sus documentos también";

  // Going back from 2 to 0 gives the first 8 entries again and not the 15 of stage 1, so a
  // scenario in a later stage still carries its starting point.
  EXPECT_EQ(portal_simulado::escenario_en_etapa(dos, 0).expediente("principal").actuaciones.size(), 8u);
  EXPECT_THROW(portal_simulado::escenario_en_etapa(inicial, 3), ErrorEscenario);
  EXPECT_THROW(portal_simulado::escenario_en_etapa(inicial, -1), ErrorEscenario);
}

TEST(Etapas, UnErrorEnUnaEtapaSeNombraAlCargar) {
  struct Caso {
    const char* etiqueta;
    const char* json;
    const char* menciona;
  };
  // Stages are counted from 1 in the messages: in the first case the empty {} is a valid stage 1
  // and the unknown option belongs to stage 2. All of these fail on loading, before anyone asks
  // for the stage.
  const Caso casos[] = {
      {"opción desconocida", R"({"basado_en": "demo", "etapas": [{}, {"paginacion": {"flecha": "rara"}}]})",
       "En la etapa 2 de"},
      {"documento inexistente",
       R"({"basado_en": "demo", "etapas": [{"expedientes": {"principal": {"actuaciones": [{"documento": "x9"}]}}}]})",
       "En la etapa 1 de"},
      {"una base dentro de una etapa", R"({"basado_en": "demo", "etapas": [{"basado_en": "demo"}]})",
       "la etapa 1 no puede tener 'basado_en' ni 'etapas'"},
      {"no es una lista", R"({"basado_en": "demo", "etapas": {"causas": []}})", "'etapas' debe ser una lista"},
  };
  for (const Caso& c : casos) {
    try {
      portal_simulado::escenario_desde_json(comun::desde_texto_json(c.json));
      ADD_FAILURE() << c.etiqueta << ": no falló";
    } catch (const ErrorEscenario& e) {
      EXPECT_TRUE(contiene(e.what(), c.menciona)) << c.etiqueta << ": " << e.what();
    }
  }
}

TEST(Etapas, ElPortalPasaDeEtapaSinCerrarLaSesion) {
  pruebas::PortalConSesion s("seguimiento");
  // A lambda and not a stored page: each call asks again with the same cookies, so it shows the
  // stage the portal is in at that moment.
  const auto primera = [&] { return s.v.get("/scw/expediente.seam?id=principal").cuerpo; };
  EXPECT_FALSE(contiene(primera(), "<td>14/03/2025</td>"));
  s.portal.pasar_a_etapa(1);
  EXPECT_EQ(s.portal.etapa(), 1);
  const std::string html = primera();
  EXPECT_TRUE(contiene(html, "<td>14/03/2025</td>")) << html;
  EXPECT_TRUE(contiene(html, "Página 1 de 3"));
  // The document that comes with stage 1 can be downloaded too, not only listed.
  EXPECT_EQ(s.v.get(s.portal.url_descarga("4811020")).status, 200);
  s.portal.pasar_a_etapa(2);
  EXPECT_TRUE(contiene(primera(), "Firmado por: DR. JULIO PAZ"));
  s.portal.pasar_a_etapa(0);
  EXPECT_FALSE(contiene(primera(), "<td>14/03/2025</td>"));
  EXPECT_THROW(s.portal.pasar_a_etapa(3), ErrorEscenario);
  // A move that throws leaves the portal in the stage it was in.
  EXPECT_EQ(s.portal.etapa(), 0);
}

// Signed in to the paging scenario, with a shortcut to the raw HTML. Here n is the page asked for
// in the address; the tests look at the markup to see where its links lead.
struct Recorrido : pruebas::PortalConSesion {
  Recorrido() : PortalConSesion("seguimiento_paginas") {}
  std::string pagina(const std::string& clave, int n) {
    return v.get("/scw/expediente.seam?id=" + clave + "&pagina=" + std::to_string(n)).cuerpo;
  }
};

TEST(PaginacionDelChequeo, FlechaPaddingPaginationSinTexto) {
  Recorrido r;
  const std::string uno = r.pagina("flecha", 1);
  // The link has no text and its href is "#", so a check can know it only by its class, and the
  // address of the next page is found only in onclick.
  EXPECT_TRUE(contiene(uno, "<li><a href=\"#\" class=\"padding-pagination padding-pagination-siguiente\" "
                            "onclick=\"location.href='expediente.seam?id=flecha&pagina=2'; return false;\"></a></li>"))
      << uno;
  EXPECT_FALSE(contiene(uno, "class=\"numero\""));
  EXPECT_FALSE(contiene(uno, "padding-pagination-anterior"));
  // On the last page, the third, this arrow stays in place but is marked disabled.
  EXPECT_TRUE(contiene(r.pagina("flecha", 3), "padding-pagination-siguiente disabled\" aria-disabled=\"true\""));
}

TEST(PaginacionDelChequeo, NumerosQueMuestranLaMismaPagina) {
  Recorrido r;
  const std::string uno = r.pagina("redibuja", 1);
  // The numbers 2 and 3 both lead to pagina=1, so following them shows the first page again. The
  // ampersand is escaped in href but plain in onclick, hence the two spellings in the expected
  // texts.
  EXPECT_TRUE(contiene(uno, "<a href=\"expediente.seam?id=redibuja&amp;pagina=1\" class=\"numero\">2</a>")) << uno;
  EXPECT_TRUE(contiene(uno, "<a href=\"expediente.seam?id=redibuja&amp;pagina=1\" class=\"numero\">3</a>"));
  EXPECT_TRUE(contiene(uno, "onclick=\"location.href='expediente.seam?id=redibuja&pagina=2'; return false;\"></a>"))
      << "la flecha sí avanza";
}

TEST(PaginacionDelChequeo, FlechaQueVuelveALaPaginaAnterior) {
  Recorrido r;
  EXPECT_FALSE(contiene(r.pagina("vuelve", 1), "padding-pagination-anterior")) << "en la primera no hay flecha atrás";
  const std::string dos = r.pagina("vuelve", 2);
  const auto atras = dos.find("padding-pagination-anterior");
  const auto adelante = dos.find("padding-pagination-siguiente");
  ASSERT_NE(atras, std::string::npos) << dos;
  // Positions in the HTML give the order of the arrows: a check that took the first one on page 2
  // would go back to page 1.
  EXPECT_LT(atras, adelante) << "la flecha atrás va primero";
  EXPECT_TRUE(contiene(dos, "padding-pagination-anterior\" onclick=\"location.href='expediente.seam?id=vuelve&pagina=1'"));
  // Here the forward arrow is gone on the last page, while "flecha" keeps a disabled one: two
  // different signs of the end for a check to recognise.
  EXPECT_FALSE(contiene(r.pagina("vuelve", 3), "padding-pagination-siguiente")) << "en la última no hay flecha adelante";
}

TEST(Consulta, UnaBusquedaQueFallaParaUnaCausa) {
  pruebas::PortalConSesion s("seguimiento_errores");
  // Only the number changes between searches, so a different answer can come only from the cause
  // looked for.
  const auto buscar = [&](const char* numero) {
    // "10" is CCC among the default jurisdictions.
    return s.v.post("/scw/home.seam", {{"jurisdiccion", "10"}, {"numero", numero}, {"anio", "2025"}, {"verTodos", "1"}});
  };
  const Respuesta fallida = buscar("30002");
  EXPECT_EQ(fallida.status, 500);
  EXPECT_TRUE(contiene(fallida.cuerpo, "No se pudo completar la consulta. Intente nuevamente más tarde."));
  EXPECT_FALSE(contiene(fallida.cuerpo, "<tr class=\"fila-resultado\">"));
  // Comes after the failed search and on the same session, to show that the error belongs to one
  // cause and does not spoil later searches. The result pads the number to six digits: 30001 is
  // shown as 030001.
  const Respuesta buena = buscar("30001");
  EXPECT_EQ(buena.status, 200);
  EXPECT_TRUE(contiene(buena.cuerpo, "CCC 030001/2025</td>")) << buena.cuerpo;
}

}  // namespace
