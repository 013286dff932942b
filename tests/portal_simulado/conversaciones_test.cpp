// Case files named by a conversation id in the page's addresses: one
// conversation per opening, or one per session shared by all the login's
// tabs, so that a tab can be shown another case file than the one it opened.
#include <gtest/gtest.h>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::ModoConversacion;
using pruebas::Respuesta;

bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// Each test picks the conversation mode here, and the base class supplies the portal and the
// visitor v that the helpers below use.
struct Sesion : pruebas::PortalConSesion {
  explicit Sesion(ModoConversacion modo) : PortalConSesion("seguimiento_paginas") {
    // The mode is changed on the running portal before the test opens a case file, so the
    // conversations it then gets are made under that mode.
    portal.modificar_escenario([&](portal_simulado::Escenario& e) { e.conversaciones = modo; });
  }
  Respuesta abrir(const std::string& clave) { return v.get("/scw/expediente.seam?id=" + clave); }
  // Asks by conversation alone, with no case file id in the address, so the case file shown is the
  // one the portal ties to that conversation.
  Respuesta pagina(const std::string& conversacion, int n) {
    return v.get("/scw/expediente.seam?cid=" + conversacion + "&pagina=" + std::to_string(n));
  }
};

// The conversation id the page's links carry ("7" of "expediente.seam?cid=7&amp;pagina=2").
std::string conversacion_de(const std::string& html) {
  const auto i = html.find("expediente.seam?cid=");
  if (i == std::string::npos) return "";
  const auto desde = i + std::string("expediente.seam?cid=").size();
  // The id ends at the '&' of "&amp;", so "expediente.seam?cid=7&amp;pagina=2" gives "7". With no
  // '&' after it, the count is so large that substr takes the rest of the text.
  return html.substr(desde, html.find('&', desde) - desde);
}

TEST(Conversaciones, CadaAperturaTieneLaSuya) {
  Sesion s(ModoConversacion::por_apertura);
  const std::string numeros = s.abrir("numeros").cuerpo;
  const std::string flecha = s.abrir("flecha").cuerpo;
  const std::string cid_numeros = conversacion_de(numeros);
  // An empty id would make the later requests meaningless, so the test stops here and prints the
  // page.
  ASSERT_FALSE(cid_numeros.empty()) << numeros;
  EXPECT_NE(cid_numeros, conversacion_de(flecha));
  EXPECT_FALSE(contiene(numeros, "expediente.seam?id=")) << "las direcciones nombran la conversación, no el expediente";
  const Respuesta segunda = s.pagina(cid_numeros, 2);
  EXPECT_TRUE(contiene(segunda.cuerpo, "Expediente CCC 040001/2025"));
  EXPECT_TRUE(contiene(segunda.cuerpo, "Página 2 de 3"));
  EXPECT_EQ(conversacion_de(segunda.cuerpo), cid_numeros);
  const Respuesta redibujo = s.v.post("/scw/expediente.seam", {{"AJAXREQUEST", "_viewRoot"}, {"cid", cid_numeros}, {"pagina", "3"}});
  EXPECT_TRUE(contiene(redibujo.cuerpo, "Página 3 de 3")) << "el redibujado en el lugar también va por conversación";
  // 999 is not an id this test got from the portal. It must answer 404 with the page that says the
  // conversation ended.
  const Respuesta ajena = s.pagina("999", 1);
  EXPECT_EQ(ajena.status, 404);
  EXPECT_TRUE(contiene(ajena.cuerpo, "La conversación terminó")) << ajena.cuerpo;
}

// Two tabs of one login: the second opening takes over the session's only
// conversation, and the first tab's next page is the other case file's.
TEST(Conversaciones, LasPestanasDeUnLoginLaComparten) {
  struct Caso {
    ModoConversacion modo;
    const char* pagina_2_de_la_primera;
  };
  const Caso casos[] = {
      {ModoConversacion::una_por_sesion, "Expediente CCC 040002/2025"},
      {ModoConversacion::por_apertura, "Expediente CCC 040001/2025"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pagina_2_de_la_primera);
    Sesion s(c.modo);
    const std::string primera = conversacion_de(s.abrir("numeros").cuerpo);
    // The second tab copies the cookies instead of signing on, so the portal sees one login with
    // two visitors.
    pruebas::Visitante otra_pestana(s.portal);
    otra_pestana.cookies = s.v.cookies;
    const std::string segunda = conversacion_de(otra_pestana.get("/scw/expediente.seam?id=flecha").cuerpo);
    // One line covers both modes: the two ids must be equal with una_por_sesion and different with
    // por_apertura.
    EXPECT_EQ(primera == segunda, c.modo == ModoConversacion::una_por_sesion);
    // The page is asked with the first tab's id after the second tab opened "flecha". With one
    // shared conversation it shows 040002, and with one per opening it still shows 040001.
    EXPECT_TRUE(contiene(s.pagina(primera, 2).cuerpo, c.pagina_2_de_la_primera));
  }
}

TEST(Conversaciones, OtroLoginNoVeLaConversacion) {
  Sesion s(ModoConversacion::una_por_sesion);
  const std::string cid = conversacion_de(s.abrir("numeros").cuerpo);
  pruebas::Visitante otro(s.portal);
  // This visitor signs on by itself rather than copying cookies, so it has its own session. The id
  // that is valid for s must answer 404 here.
  otro.ingresar("demo", "demo");
  EXPECT_EQ(otro.get("/scw/expediente.seam?cid=" + cid + "&pagina=2").status, 404);
}

TEST(Conversaciones, SinConversacionesLasDireccionesNombranElExpediente) {
  // The base class is used directly so that the scenario's own conversation setting stays as
  // loaded.
  pruebas::PortalConSesion s("seguimiento_paginas");
  const std::string html = s.v.get("/scw/expediente.seam?id=numeros").cuerpo;
  EXPECT_TRUE(contiene(html, "href=\"expediente.seam?id=numeros&amp;pagina=2\"")) << html;
  EXPECT_TRUE(conversacion_de(html).empty());
  EXPECT_EQ(s.v.get("/scw/expediente.seam?cid=1&pagina=2").status, 404) << "sin id no hay expediente";
}

}  // namespace
