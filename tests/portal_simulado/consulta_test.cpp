// The case query's screens and the search, over HTTP.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::Portal;
using pruebas::Respuesta;
using pruebas::Visitante;

// A fragment that spans several tags also fixes their order and the spacing between them, since
// the search is for the exact bytes.
bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The value of the option whose text starts with the code and " -".
std::string valor_de(const std::string& html, const std::string& codigo) {
  // The ">" before the code makes it match from its first letter: ">CC - " does not occur in ">CCC
  // - ", so CC is never taken for CCC. The page must offer the code, because the next step
  // searches backwards from this position.
  const auto fin = html.find(">" + codigo + " - ");
  const auto inicio = html.rfind("<option value=\"", fin);
  // 15 is the length of <option value=" and so the offset of the value's first character; the
  // value runs up to the next quote. For <option value="7"> it returns 7.
  return html.substr(inicio + 15, html.find('"', inicio + 15) - inicio - 15);
}

struct Sesion : pruebas::PortalConSesion {
  using PortalConSesion::PortalConSesion;
  // The form is fetched before each search because the option values are read from the page and
  // not assumed. With ver_todos false the field is left out altogether, as a browser does with an
  // unticked checkbox. The post follows redirects, so the answer may be a page other than the
  // query's.
  Respuesta buscar(const std::string& codigo, const std::string& numero, const std::string& anio, bool ver_todos = true) {
    const std::string html = v.get("/scw/home.seam").cuerpo;
    httplib::Params f{{"jurisdiccion", valor_de(html, codigo)}, {"numero", numero}, {"anio", anio}};
    if (ver_todos) f.emplace("verTodos", "1");
    return v.post("/scw/home.seam", f);
  }
};

TEST(Consulta, PantallasSegunElEscenario) {
  struct Caso {
    const char* escenario;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
  };
  // Several cases are the same control written in different ways: "Personalizar Resultados" is a
  // span, a link or a button according to the scenario. Others differ in state: " checked>" must
  // be absent in "demo" and present in lista_desplegada, where the panel is also open from the
  // start.
  const Caso casos[] = {
      {"consulta_formulario",
       {"<label for=\"formPublica:numero\">Número</label>", "<label for=\"formPublica:anio\">Año</label>",
        ">Consultar</button>", ">CCC - CAMARA NACIONAL DE APELACIONES EN LO CRIMINAL Y CORRECCIONAL</option>"},
       {"Número/Año", "Personalizar", "type=\"checkbox\""}},
      {"lista_enlace_rol",
       {"<span role=\"link\" tabindex=\"0\" class=\"enlace\" data-accion=\"personalizar\">Personalizar Resultados</span>"},
       {}},
      {"lista_a", {"<a class=\"enlace\" data-accion=\"personalizar\">Personalizar Resultados</a>"}, {"onclick=\"return"}},
      {"lista_button",
       {"<button type=\"button\" class=\"btn\" data-accion=\"personalizar\">Personalizar Resultados</button>"}, {}},
      {"lista_collapse",
       {"<div data-toggle=\"collapse\" data-target=\"#panelPersonalizar\" class=\"enlace\" data-accion=\"personalizar\">"},
       {}},
      {"lista_btn_filter", {"<div class=\"btn-filter\" data-accion=\"personalizar\">"}, {}},
      {"demo",
       {"id=\"panelPersonalizar\" class=\"collapse\" style=\"display:none\"", ">Número/Año</label>",
        "name=\"verTodos\" value=\"1\" onchange=\"cambiarAlcance(this)\"> Ver todos los expedientes</label>",
        "<td>CIV 078003/2022</td>"},
       {" checked>"}},
      {"lista_desplegada", {"style=\"display:block\"", "onchange=\"cambiarAlcance(this)\" checked>"}, {}},
      {"lista_sin_despliegue", {"<a class=\"enlace\">Personalizar Resultados</a>"}, {"data-accion=\"personalizar\">"}},
      {"consulta_select_unica_opcion", {"<select name=\"tipoBusqueda\"><option value=\"1\">Por número de expediente</option></select>"}, {}},
      {"consulta_todos_con_texto", {"name=\"extra0\" value=\"PEREZ\"", "name=\"numero\" maxlength=\"8\" value=\"0\"", "name=\"anio\" maxlength=\"4\" value=\"2024\""}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escenario);
    Sesion s(c.escenario);
    const std::string html = s.v.get("/scw/home.seam").cuerpo;
    for (const std::string& t : c.presentes) EXPECT_TRUE(contiene(html, t)) << t;
    for (const std::string& t : c.ausentes) EXPECT_FALSE(contiene(html, t)) << t;
    // Whatever the variant, the page has exactly one button with this text, so looking it up by
    // its caption is never ambiguous.
    EXPECT_EQ(pruebas::veces(html, ">Consultar</button>"), 1);
    EXPECT_FALSE(contiene(html, "Consulta pública"));
  }
}

TEST(Consulta, ElSelectPrevioYLosCamposExtraVanAntesDeLosDeLaBusqueda) {
  Sesion s("consulta_select_unica_opcion");
  const std::string html = s.v.get("/scw/home.seam").cuerpo;
  // The first select on the page is not the jurisdiction, and in the next scenario an empty text
  // field comes before the number. Picking fields by their position alone would fill in the wrong
  // ones.
  EXPECT_LT(html.find("name=\"tipoBusqueda\""), html.find("name=\"jurisdiccion\""));
  Sesion t("consulta_campo_vacio_previo");
  const std::string otro = t.v.get("/scw/home.seam").cuerpo;
  EXPECT_LT(otro.find("name=\"extra0\" value=\"\""), otro.find("name=\"numero\""));
}

TEST(Consulta, LaBusquedaMuestraLaFilaConElNumeroRellenado) {
  Sesion s("demo");
  // The search sends 16351 and the row shows 016351, padded to six digits. The whole row is
  // compared, from the number to the relative link that opens the case file.
  const Respuesta r = s.buscar("CCC", "16351", "2025");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(contiene(r.cuerpo, "<tr class=\"fila-resultado\"><td>CCC 016351/2025</td><td>JUZGADO NACIONAL EN LO CRIMINAL "
                                 "Y CORRECCIONAL NRO. 12</td><td>PEREZ, JUAN CARLOS s/ ROBO</td><td>EN TRAMITE</td>"
                                 "<td>05/03/2025</td><td class=\"acciones\"><a href=\"expediente.seam?id=principal\" "
                                 "class=\"fa fa-eye\" title=\"Visualizar\"></a></td></tr>"))
      << r.cuerpo;
  EXPECT_FALSE(contiene(r.cuerpo, "CIV 078003/2022")) << "los resultados reemplazan la lista";
  EXPECT_TRUE(contiene(r.cuerpo, "style=\"display:block\"")) << "tras buscar, el formulario queda desplegado";
  // The number typed with its leading zero finds the same case file, so both spellings are
  // equivalent in the search.
  EXPECT_TRUE(contiene(s.buscar("CCC", "016351", "2025").cuerpo, "CCC 016351/2025</td>")) << "ceros a la izquierda";
}

TEST(Consulta, BusquedasSinResultado) {
  struct Caso {
    const char* escenario;
    const char* codigo;
    const char* numero;
    const char* anio;
    bool ver_todos;
    const char* aviso;
  };
  // The first four cases each change one thing in the search that does succeed, CCC 16351/2025:
  // the number, the jurisdiction, the year, or a blank number, which gets a notice of its own. The
  // last two keep the good search and get nothing because of the scenario.
  const Caso casos[] = {
      {"demo", "CCC", "16352", "2025", true, "No se encontraron expedientes para la búsqueda realizada."},
      {"demo", "CFP", "16351", "2025", true, "No se encontraron expedientes"},
      {"demo", "CCC", "16351", "2024", true, "No se encontraron expedientes"},
      {"demo", "CCC", "", "2025", true, "Debe ingresar número y año del expediente."},
      {"resultados_ninguno", "CCC", "16351", "2025", true, "No se encontraron expedientes"},
      {"lista_requiere_ver_todos", "CCC", "16351", "2025", false, "No se encontraron expedientes"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.escenario) + " " + c.codigo + " " + c.numero + "/" + c.anio);
    Sesion s(c.escenario);
    const Respuesta r = s.buscar(c.codigo, c.numero, c.anio, c.ver_todos);
    EXPECT_TRUE(contiene(r.cuerpo, c.aviso));
    EXPECT_FALSE(contiene(r.cuerpo, "fila-resultado"));
  }
  // The control for the last case: the same scenario and the same search, now with verTodos, do
  // find the row, so the missing field was the reason for the empty result.
  Sesion s("lista_requiere_ver_todos");
  EXPECT_TRUE(contiene(s.buscar("CCC", "16351", "2025", true).cuerpo, "CCC 016351/2025</td>"));
}

TEST(Consulta, SinJurisdiccionElegidaHayAviso) {
  Sesion s("demo");
  // The form is posted directly because buscar always takes its jurisdiction from one of the
  // page's options and could not send an empty one.
  const Respuesta r = s.v.post("/scw/home.seam", {{"jurisdiccion", ""}, {"numero", "16351"}, {"anio", "2025"}});
  EXPECT_TRUE(contiene(r.cuerpo, "Debe seleccionar una jurisdicción."));
}

TEST(Consulta, ElCodigoCcNoEsElCcc) {
  Sesion s("consulta_jurisdiccion_cc");
  const std::string html = s.v.get("/scw/home.seam").cuerpo;
  EXPECT_LT(html.find(">CCC - "), html.find(">CC - ")) << "CCC va antes: una comparación por prefijo elegiría mal";
  // Both codes have a case file with number 16351 and year 2025, so only the jurisdiction sent
  // decides between them. The parties' names tell which one came back.
  EXPECT_TRUE(contiene(s.buscar("CC", "16351", "2025").cuerpo, "SUCESION DE FERNANDEZ"));
  EXPECT_TRUE(contiene(s.buscar("CCC", "16351", "2025").cuerpo, "PEREZ, JUAN CARLOS"));
}

TEST(Consulta, VariosResultadosYLaFilaSinCerosQueNoCoincide) {
  Sesion s("resultados_varios");
  const std::string html = s.buscar("CCC", "16351", "2025").cuerpo;
  // One search gives three rows: the plain number, one ending in "/1" and one without padding. The
  // cell tags in the checks below keep one number from matching as part of another.
  EXPECT_EQ(pruebas::veces(html, "<tr class=\"fila-resultado\">"), 3);
  EXPECT_TRUE(contiene(html, "<td>CCC 016351/2025/1</td>"));
  EXPECT_TRUE(contiene(html, "<td>CCC 16351/2025</td>"));
  EXPECT_TRUE(contiene(html, "Se encontraron 3 expedientes."));
}

TEST(Consulta, TablaAnidadaDePartesDentroDeLaFila) {
  Sesion s("resultados_tabla_anidada");
  const std::string html = s.buscar("CCC", "16351", "2025").cuerpo;
  // The inner table sits inside the third cell, before that cell closes. Its two rows add four
  // cells, so counting every tr or td under the result row would give wrong rows and shift the
  // columns after it.
  EXPECT_TRUE(contiene(html, "<td>PEREZ, JUAN CARLOS s/ ROBO<table class=\"partes\"><tr><td>IMPUTADO:</td><td>PEREZ, "
                             "JUAN CARLOS</td></tr><tr><td>DAMNIFICADO:</td><td>RUIZ, LAURA</td></tr></table></td>"));
}

TEST(Consulta, FormasDeAbrirElExpedienteDesdeLaFila) {
  struct Caso {
    const char* numero;
    const char* controles;
  };
  // In the first row the download link comes before the one that opens the case file, so the first
  // link is not the right one. The icon link of 100003 has no text or title to go by, and 100004
  // has an empty cell, with nothing to open.
  const Caso casos[] = {
      {"16351",
       "<a href=\"descargarCaratula.seam?id=principal\">Descargar</a> <a href=\"expediente.seam?id=principal\" "
       "class=\"fa fa-eye\" title=\"Visualizar\"></a>"},
      {"100001", "<a href=\"expediente.seam?id=principal\">Ver</a>"},
      {"100002", "<button type=\"button\" class=\"btn\" onclick=\"location.href='expediente.seam?id=principal';\">Abrir "
                 "expediente</button>"},
      {"100003", "<a href=\"expediente.seam?id=principal\" class=\"btn-icono\"><span class=\"icono\"></span></a>"},
      {"100004", "<td class=\"acciones\"></td>"},
  };
  Sesion s("resultados_aperturas");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_TRUE(contiene(s.buscar("CCC", c.numero, "2025").cuerpo, c.controles));
  }
  // The link in the row is relative to /scw/, hence this path. It answers with a PDF, not with the
  // case file's page.
  const Respuesta caratula = s.v.get("/scw/descargarCaratula.seam?id=principal");
  EXPECT_EQ(caratula.status, 200);
  EXPECT_EQ(caratula.cabecera("Content-Type"), "application/pdf");
}

TEST(Consulta, IngresoDirectoVaAlExpediente) {
  Sesion s("ingreso_directo");
  const Respuesta r = s.buscar("CCC", "16351", "2025");
  // The search leads straight to the case file, with no row in between; buscar follows the
  // redirect, so r.url is the final address.
  EXPECT_EQ(r.url, s.portal.url_base() + "/scw/expediente.seam?id=principal");
  EXPECT_TRUE(contiene(r.cuerpo, "<h2>Expediente CCC 016351/2025</h2>"));
  EXPECT_TRUE(contiene(r.cuerpo, ">Descargar</a>"));
}

// A slow search is slow for the case file it finds, as many times as asked.
TEST(Consulta, LaBusquedaDeUnExpedienteElegidoLlegaTarde) {
  Sesion s("demo");
  s.portal.modificar_escenario([](portal_simulado::Escenario& e) {
    // The delay is tied to a search that finds "principal" and lasts for one answer only, through
    // veces = 1.
    e.respuestas_lentas = {{.de = portal_simulado::RespuestaDe::busqueda, .clave = "principal", .ms = 700, .veces = 1}};
  });
  // The time covers the whole of buscar, including the fetch of the form, and is measured with a
  // steady clock, which changes to the system time do not affect. The searches that are not slow
  // must finish in under 700 ms.
  const auto tarda = [&](const std::string& numero) {
    const auto inicio = std::chrono::steady_clock::now();
    s.buscar("CCC", numero, "2025");
    return std::chrono::steady_clock::now() - inicio >= std::chrono::milliseconds(700);
  };
  // The order of the three searches matters. This one finds nothing, so it must neither be slow
  // nor use up the single delay; the next one spends it, and the last finds none left.
  EXPECT_FALSE(tarda("99999")) << "una búsqueda que no encuentra ese expediente";
  EXPECT_TRUE(tarda("16351"));
  EXPECT_FALSE(tarda("16351")) << "ya llegó tarde la vez pedida";
}

}  // namespace
