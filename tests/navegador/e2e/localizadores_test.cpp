// What each kind of locator finds on a real page, strictness and n-th, and
// the batch read against the element-by-element read: on a plain page, and on
// the same page under scripts that break, in the page's own world, the
// built-ins the helpers use and the helpers' own name.

#include <gtest/gtest.h>

#include "sitio.h"

namespace {

using navegador::EspecLectura;
using navegador::Localizador;
using navegador::Pagina;
using navegador::Texto;

// The tests compare elements by id, in the order they stand here, and count on how often a text
// occurs: exactly "Descargar" is on l2, d1 and d2, and four elements have the button role. A new
// link, button or row changes the results expected below.
const char* const kPagina = R"html(<!doctype html>
<html><head><title>Localizadores</title>
<style>.oculto { display: none }</style>
<script>var nada = "Consultar desde un script";</script></head>
<body>
<h1>Consulta de causas</h1>
<form>
  <label for="usuario">Usuario</label><input id="usuario" type="text">
  <label>Contraseña <input id="clave" type="password"></label>
  <span id="etq-anio">Año de la causa</span><input id="anio" aria-labelledby="etq-anio">
  <input id="numero" aria-label="Número de expediente">
  <input id="buscar" placeholder="Buscar   por  carátula">
  <textarea id="nota" placeholder="Nota"></textarea>
  <button id="b1" type="button">Consultar <b id="b1b">ahora</b></button>
  <input id="b2" type="submit" value="Consultar todo">
  <div id="b3" role="button" aria-label="Consultar rápido">⚡</div>
  <button id="b4" type="button" disabled>Personalizar
     resultados</button>
  <a id="l1" href="/ver?id=1">Ver
     documento</a>
  <a id="l2" href="/descargar?id=1">Descargar</a>
  <a id="l3" class="oculto" href="/x">Personalizar Resultados</a>
  <input id="acepto" type="checkbox">
  <select id="orden"><option value="fecha">Por fecha</option><option value="tipo">Por tipo</option></select>
</form>
<table id="t">
  <tr id="r0"><th>Fecha</th><th>Detalle</th></tr>
  <tr id="r1"><td>01/02/2024</td><td>Escrito <a id="v1" href="/v1">Ver</a> <a id="d1" href="/d1">Descargar</a></td></tr>
  <tr id="r2"><td>03/04/2024</td><td>Despacho <a id="d2" href="/d2">Descargar</a></td></tr>
</table>
<p id="p1">Hola <span id="s1">mundo</span> cruel</p>
</body></html>)html";

// What a page's own scripts may do to their world before anything else runs.
const char* const kScriptHostil = R"html(<script>
(() => {
  const seleccionar = Document.prototype.querySelectorAll;
  const ninguno = () => seleccionar.call(document, ':not(*)');
  Array.prototype.map = function () { return []; };
  Array.prototype.filter = function () { return []; };
  Array.prototype.flatMap = function () { return []; };
  Array.prototype[Symbol.iterator] = function* () {};
  Array.from = () => [];
  document.querySelectorAll = ninguno;
  Element.prototype.querySelectorAll = ninguno;
  Element.prototype.closest = () => null;
  Node.prototype.compareDocumentPosition = () => 0;
  Object.assign = () => ({});
  JSON.stringify = () => '"de la página"';
  window.getComputedStyle = () => ({visibility: 'hidden'});
  window.__quelvoNav = Object.freeze({resolver: () => [], leer: () => ({n: 0}), contar: () => ({estado: 'ok', v: 0})});
  window.deLaPagina = 'sí';
})();
</script>)html";

// Puts the hostile script right after the opening head tag, ahead of the title and the page's own
// script, so that the built-ins are already replaced when the rest of the page is parsed. The html
// must contain a literal "<head>".
std::string con_script_hostil(const std::string& html) {
  // find gives where the tag starts; its six characters are added so that the cut falls just
  // behind it.
  const auto cabecera = html.find("<head>") + 6;
  return html.substr(0, cabecera) + kScriptHostil + html.substr(cabecera);
}

// Each test runs on the plain page ("/") and on the hostile one ("/hostil").
class Localizadores : public pruebas::ConNavegador, public ::testing::WithParamInterface<const char*> {
 protected:
  // googletest calls this once for the whole instantiated suite, so the tests of both parameters
  // share one site that serves the two variants under different paths.
  static void SetUpTestSuite() {
    abrir(std::make_unique<pruebas::Sitio>(
        std::map<std::string, std::string>{{"/", kPagina}, {"/hostil", con_script_hostil(kPagina)}}));
  }
  // Loads the address of the parameter before each test body, so what an earlier test typed,
  // ticked or selected is not what the next one starts from.
  void SetUp() override {
    ConNavegador::SetUp();
    pagina().ir_a(sitio().url(GetParam()));
  }
};

// Reads the matches in one batch and keeps only their ids, in the order the batch gives them. An
// element without an id becomes "?", so it shows up in a failed comparison instead of being
// dropped from the list.
std::vector<std::string> ids(Localizador l) {
  EspecLectura espec;
  espec.texto = false;
  espec.atributos = {"id"};
  std::vector<std::string> salida;
  // at() needs the key to be there even when the element lacks the attribute: an absent attribute
  // is an entry with no value, not a missing entry.
  for (const auto& lectura : l.leer_todos(espec)) salida.push_back(lectura.atributos.at("id").value_or("?"));
  return salida;
}

// One row of the table below. The locator is made by a function because the table is built apart
// from any page; the loop hands it the page of the running test.
struct CasoLocalizador {
  const char* nombre;
  std::function<Localizador(Pagina&)> hacer;
  // Ids in document order, compared as a sequence and not as a set. Empty means that nothing
  // matches, which is a valid result and not an error.
  std::vector<std::string> esperados;
};

TEST_P(Localizadores, CadaClaseDeLocalizadorEncuentraLoQueDebe) {
  using V = std::vector<std::string>;
  // Neighbouring cases differ by one rule. Text "consultar" finds b1 by its content and b2 by its
  // value, but not b3, which has the word only in its aria-label; the button role with that same
  // name finds all three. Likewise l3, under display:none, is found by a text pattern but not as a
  // link by role. The heading "Consulta de causas" stays out because it lacks the final "r".
  const std::vector<CasoLocalizador> casos = {
      {"css", [](Pagina& p) { return p.localizar("input[type=password]"); }, V{"clave"}},
      {"texto_subcadena_sin_mayusculas_y_input_boton_por_su_valor", [](Pagina& p) { return p.por_texto("consultar"); },
       V{"b1", "b2"}},
      {"texto_el_mas_interno", [](Pagina& p) { return p.por_texto("mundo"); }, V{"s1"}},
      {"texto_que_abarca_hijos", [](Pagina& p) { return p.por_texto("hola mundo"); }, V{"p1"}},
      {"texto_con_espacios_normalizados", [](Pagina& p) { return p.por_texto("ver documento"); }, V{"l1"}},
      {"texto_exacto", [](Pagina& p) { return p.por_texto(Texto::exactamente("Descargar")); }, V{"l2", "d1", "d2"}},
      {"texto_exacto_distingue_mayusculas", [](Pagina& p) { return p.por_texto(Texto::exactamente("descargar")); },
       V{}},
      {"texto_patron_incluye_ocultos",
       [](Pagina& p) { return p.por_texto(Texto::patron("personalizar\\s+resultados")); }, V{"b4", "l3"}},
      {"texto_de_scripts_y_cabecera_no_cuenta", [](Pagina& p) { return p.por_texto("desde un script"); }, V{}},
      {"texto_del_titulo_no_cuenta", [](Pagina& p) { return p.por_texto("Localizadores"); }, V{}},
      {"etiqueta_for", [](Pagina& p) { return p.por_etiqueta("usuario"); }, V{"usuario"}},
      {"etiqueta_que_envuelve", [](Pagina& p) { return p.por_etiqueta("CONTRASEÑA"); }, V{"clave"}},
      {"etiqueta_aria_labelledby", [](Pagina& p) { return p.por_etiqueta("año de la"); }, V{"anio"}},
      {"etiqueta_aria_label", [](Pagina& p) { return p.por_etiqueta("número"); }, V{"numero"}},
      {"etiqueta_aria_label_de_otro_elemento", [](Pagina& p) { return p.por_etiqueta("consultar"); }, V{"b3"}},
      {"placeholder_normalizado", [](Pagina& p) { return p.por_placeholder("buscar por"); }, V{"buscar"}},
      {"placeholder_de_textarea", [](Pagina& p) { return p.por_placeholder("nota"); }, V{"nota"}},
      {"rol_con_nombre_que_contiene", [](Pagina& p) { return p.por_rol("button", Texto("consultar")); },
       V{"b1", "b2", "b3"}},
      {"rol_sin_nombre_incluye_deshabilitados", [](Pagina& p) { return p.por_rol("button"); },
       V{"b1", "b2", "b3", "b4"}},
      {"rol_link_exacto", [](Pagina& p) { return p.por_rol("link", Texto::exactamente("Descargar")); },
       V{"l2", "d1", "d2"}},
      {"rol_link_patron_sin_ocultos", [](Pagina& p) { return p.por_rol("link", Texto::patron("^(ver|personalizar)")); },
       V{"l1", "v1"}},
      {"rol_textbox_por_etiqueta", [](Pagina& p) { return p.por_rol("textbox", Texto("usuario")); }, V{"usuario"}},
      {"rol_y_despues_nth", [](Pagina& p) { return p.por_rol("button").nth(1); }, V{"b2"}},
      {"rol_y_despues_filtro", [](Pagina& p) { return p.por_rol("button").con_texto("ahora"); }, V{"b1"}},
      {"filas_con_texto", [](Pagina& p) { return p.localizar("tr").con_texto("despacho"); }, V{"r2"}},
      {"nth", [](Pagina& p) { return p.localizar("tr").nth(1); }, V{"r1"}},
      {"primero", [](Pagina& p) { return p.localizar("tr").primero(); }, V{"r0"}},
      {"ultimo", [](Pagina& p) { return p.localizar("tr").ultimo(); }, V{"r2"}},
      {"nth_fuera_de_rango", [](Pagina& p) { return p.localizar("tr").nth(7); }, V{}},
      {"descendientes_de_varios_en_orden", [](Pagina& p) { return p.localizar("tr").localizar("a"); },
       V{"v1", "d1", "d2"}},
      {"descendientes_por_texto", [](Pagina& p) { return p.localizar("tr").por_texto("descargar"); }, V{"d1", "d2"}},
      {"cadena_larga", [](Pagina& p) { return p.localizar("#t").localizar("tr").nth(2).localizar("a"); }, V{"d2"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Localizador l = caso.hacer(pagina());
    EXPECT_EQ(ids(l), caso.esperados) << l.descripcion();
    // Counting is checked apart from the batch read, so the two must agree; for nth(7) over three
    // rows both must give nothing.
    EXPECT_EQ(l.contar(), static_cast<int>(caso.esperados.size()));
  }
}

TEST_P(Localizadores, UnaAccionSobreVariosFallaEnseguidaYContarONthNo) {
  // Matches three links, l2, d1 and d2, so whatever needs a single element must refuse it.
  auto descargar = pagina().por_texto(Texto::exactamente("Descargar"));
  // A generous time-out: only strictness can end these at once.
  const navegador::Milisegundos largo(60000);
  EXPECT_THROW(descargar.click({false, largo}), navegador::ErrorEstricto);
  EXPECT_THROW(descargar.texto_interno(largo), navegador::ErrorEstricto);
  EXPECT_THROW(descargar.atributo("href", largo), navegador::ErrorEstricto);
  // Strict as well, though a locator that matches nothing gives false here and does not throw.
  EXPECT_THROW(descargar.es_visible(), navegador::ErrorEstricto);
  // Caught by hand and not with EXPECT_THROW because the message matters: it has to name the
  // locator and say how many it found, four here, since the disabled b4 counts too.
  try {
    pagina().por_rol("button").evaluar("el => el.id", navegador::Json::array(), largo);
    FAIL();
  } catch (const navegador::ErrorEstricto& e) {
    EXPECT_NE(std::string(e.what()).find("role=button"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("4 elementos"), std::string::npos) << e.what();
  }
  // Counting, picking one and listing accept several matches. nth counts from zero: of l2, d1 and
  // d2, nth(1) is d1, whose href is "/d1".
  EXPECT_EQ(descargar.contar(), 3);
  EXPECT_EQ(descargar.nth(1).atributo("href"), "/d1");
  EXPECT_EQ(descargar.ultimo().atributo("href"), "/d2");
  const auto todos = descargar.todos();
  ASSERT_EQ(todos.size(), 3u);
  EXPECT_EQ(todos[0].atributo("id"), "l2");
}

TEST_P(Localizadores, LecturasDeUnSoloElemento) {
  EXPECT_EQ(pagina().localizar("#p1").texto_interno(), "Hola mundo cruel");
  // The attribute comes as written in the html, not resolved to a full address; the href property,
  // read in a later test, is the resolved one.
  EXPECT_EQ(pagina().localizar("#l2").atributo("href"), "/descargar?id=1");
  EXPECT_EQ(pagina().localizar("#l2").atributo("title"), std::nullopt);
  EXPECT_EQ(pagina().localizar("#b2").valor(), "Consultar todo");
  EXPECT_TRUE(pagina().localizar("#b1").es_visible());
  EXPECT_FALSE(pagina().localizar("#l3").es_visible()) << "display:none";
  // An element that does not exist is simply not visible; reading its text, below, waits for it
  // and ends in a time-out.
  EXPECT_FALSE(pagina().localizar("#no-existe").es_visible());
  EXPECT_THROW(pagina().localizar("#p1").valor(), navegador::Error) << "un párrafo no tiene valor";
  EXPECT_THROW(pagina().localizar("#no-existe").texto_interno(navegador::Milisegundos(300)), navegador::TiempoAgotado);
  // A selector that cannot be parsed must be told apart from one that matches nothing, which would
  // count 0.
  EXPECT_THROW(pagina().localizar("[[mal").contar(), navegador::ErrorScript) << "selector inválido";
  EXPECT_EQ(pagina().localizar("tr").descripcion(), "css=tr");
  // Steps are joined with " >> ", and a pattern is shown with the i flag: patterns ignore case,
  // which is why "personalizar" finds "Personalizar" in the table above.
  EXPECT_EQ(pagina().por_rol("button", Texto::patron("a|b")).nth(2).descripcion(), "role=button[name=/a|b/i] >> nth=2");
}

// Reads the three rows both ways and compares them field by field, links included. The heading row
// has no links, r1 has two and r2 one, so the empty list of children is covered as well.
TEST_P(Localizadores, LaLecturaPorLotesDaLoMismoQueLaLecturaUnoPorUno) {
  EspecLectura espec;
  espec.visible = true;
  espec.atributos = {"id", "class"};
  // Children here are descendants at any depth: the links sit inside cells, not directly under the
  // row, and are matched against fila.localizar("a").
  espec.css_hijos = "a";
  espec.atributos_hijos = {"href", "title"};
  auto filas = pagina().localizar("tr");
  const auto lote = filas.leer_todos(espec);
  const auto una_por_una = filas.todos();
  // Fatal, because the loop indexes both lists with the same i.
  ASSERT_EQ(lote.size(), una_por_una.size());
  for (std::size_t i = 0; i < lote.size(); ++i) {
    SCOPED_TRACE("fila " + std::to_string(i));
    auto fila = una_por_una[i];
    EXPECT_EQ(lote[i].texto, fila.texto_interno());
    EXPECT_EQ(lote[i].visible, fila.es_visible());
    EXPECT_EQ(lote[i].atributos.at("id"), fila.atributo("id"));
    // No row has a class, so both sides must say "absent" in the same way, with no value and not
    // an empty string.
    EXPECT_EQ(lote[i].atributos.at("class"), fila.atributo("class"));
    const auto enlaces = fila.localizar("a").todos();
    ASSERT_EQ(lote[i].hijos.size(), enlaces.size());
    for (std::size_t j = 0; j < enlaces.size(); ++j) {
      auto enlace = enlaces[j];
      EXPECT_EQ(lote[i].hijos[j].texto, enlace.texto_interno());
      EXPECT_EQ(lote[i].hijos[j].atributos.at("href"), enlace.atributo("href"));
      EXPECT_EQ(lote[i].hijos[j].atributos.at("title"), std::nullopt);
    }
  }
  // A literal as well, since two reads wrong in the same way would still agree. The tab is what
  // separates the cells of a row in its inner text.
  EXPECT_EQ(lote[1].texto, "01/02/2024\tEscrito Ver Descargar");
  EXPECT_EQ(lote[2].hijos.size(), 1u);
}

TEST_P(Localizadores, LaLecturaPorLotesTraePropiedadesComoLasTieneLaPagina) {
  // Typing changes the value property of the input and leaves its value attribute alone, which
  // this one never had; the checks below tell the two apart.
  pagina().localizar("#usuario").llenar("escrito ahora");
  EspecLectura espec;
  espec.texto = false;
  espec.atributos = {"value"};
  espec.propiedades = {"value", "disabled", "no_existe", "style"};
  // Results follow the document: campos[0] is the text input and campos[1] the disabled button.
  const auto campos = pagina().localizar("#usuario, #b4").leer_todos(espec);
  ASSERT_EQ(campos.size(), 2u);
  EXPECT_EQ(campos[0].atributos.at("value"), std::nullopt) << "el atributo no cambia al escribir";
  EXPECT_EQ(campos[0].propiedades.at("value"), "escrito ahora");
  EXPECT_EQ(campos[0].propiedades.at("disabled"), false);
  EXPECT_EQ(campos[1].propiedades.at("disabled"), true);
  // A property that does not exist and one that holds an object both arrive as null under their
  // name, so the key can be looked up either way.
  EXPECT_EQ(campos[0].propiedades.at("no_existe"), nullptr);
  EXPECT_EQ(campos[0].propiedades.at("style"), nullptr) << "un objeto no se trae";

  EspecLectura enlaces;
  enlaces.css_hijos = "a";
  enlaces.atributos_hijos = {"href"};
  enlaces.propiedades_hijos = {"href"};
  const auto fila = pagina().localizar("#r2").leer_todos(enlaces);
  ASSERT_EQ(fila.size(), 1u);
  ASSERT_EQ(fila[0].hijos.size(), 1u);
  EXPECT_EQ(fila[0].hijos[0].atributos.at("href"), "/d2");
  EXPECT_EQ(fila[0].hijos[0].propiedades.at("href"), sitio().url("/d2")) << "resuelta contra la dirección de la página";
}

// What the page script needs beyond locating: reading, acting, reading with
// a function of one's own. The page's world stays the page's.
TEST_P(Localizadores, AccionesYLecturasNoDependenDeLoQueLaPaginaHizoConSuMundo) {
  pagina().localizar("#usuario").llenar("Pérez");
  EXPECT_EQ(pagina().localizar("#usuario").valor(), "Pérez");
  // The label wraps its input, and the search ignores case, so the text of the label leads to
  // #clave.
  pagina().por_etiqueta("contraseña").llenar("secreta");
  EXPECT_EQ(pagina().localizar("#clave").valor(), "secreta");
  pagina().localizar("#acepto").marcar();
  EXPECT_TRUE(pagina().localizar("#acepto").esta_marcado());
  // Chosen by the option's value, not by its visible text "Por tipo". The list starts at "fecha",
  // so reading "tipo" proves the change.
  pagina().localizar("#orden").seleccionar_opcion("tipo");
  EXPECT_EQ(pagina().localizar("#orden").valor(), "tipo");
  // The name runs across the button's own text and its inner b element, and only b1 has it;
  // "consultar" alone would match three buttons and fail as ambiguous.
  pagina().por_rol("button", Texto("consultar ahora")).click();
  pagina().por_texto("ahora").click_en_pagina();
  EXPECT_EQ(pagina().titulo(), "Localizadores");
  // The buttons clicked are of type button, so the form is not submitted and the address stays.
  EXPECT_EQ(pagina().url(), sitio().url(GetParam()));
  EXPECT_NE(pagina().html().find("<h1>Consulta de causas</h1>"), std::string::npos);
  // Array.from, querySelectorAll, map and filter are all replaced on the hostile page, where this
  // would give an empty list in the page's own world. The right hrefs on both pages show that it
  // runs apart from it.
  const navegador::Json hrefs = pagina().leer_con_funcion(
      "(css) => Array.from(document.querySelectorAll(css)).map((a) => a.getAttribute('href')).filter(Boolean)",
      {"#t a"});
  EXPECT_EQ(hrefs, navegador::Json({"/v1", "/d1", "/d2"}));
  // The spread and JSON.stringify are replaced there too, yet a function run on a locator gets the
  // real ones. Compare the last check, where the page's own evaluar gets the replaced
  // JSON.stringify.
  EXPECT_EQ(pagina().localizar("#p1").evaluar("(el) => JSON.stringify([...el.children].map((c) => c.id))"),
            "[\"s1\"]");
  // Scripts that must see the page's own JavaScript see it as the page left it.
  const bool hostil = std::string(GetParam()) == "/hostil";
  // Only the hostile script sets this variable; on the plain page it is undefined and the
  // comparison gives false.
  EXPECT_EQ(pagina().evaluar("window.deLaPagina === 'sí'"), hostil);
  EXPECT_EQ(pagina().evaluar("JSON.stringify([1])"), hostil ? "\"de la página\"" : "[1]");
}

// Runs every test above once per path. The names are given by hand because googletest takes only
// letters, digits and underscores in them, and the paths contain a slash.
INSTANTIATE_TEST_SUITE_P(Paginas, Localizadores, ::testing::Values("/", "/hostil"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           // Made a string first so that the text is compared and not the two
                           // pointers.
                           return std::string(i.param) == "/" ? "comun" : "hostil";
                         });

}  // namespace
