// Login, the case-query tab, the search on both kinds of screen, opening the
// right case file and reading its proceedings, on real Chromium.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "soporte/guion.h"
#include "soporte/procesos_linux.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace {

using comun::Registro;
using V = std::vector<std::string>;

// Who chooses among several results: the typed console answers, or the desktop mode with or
// without a chooser callback installed.
enum class Modo { consola, escritorio_sin_selector, escritorio_con_selector };

// One row of the table: the simulated portal's scenario, the inputs, and what must come out. The
// defaults describe a console run with the right password and no answers, so a row names just what
// differs.
struct CasoApertura {
  const char* nombre;      // test name
  const char* escenario;
  const char* contrasena = "demo";
  V respuestas = {};        // console answers (the choice among several results)
  Modo modo = Modo::consola;
  bool resolver = true;     // through the direct-entry test, else straight to the results
  V lineas = {};            // must be printed, in this order
  // Compared as a prefix of the exception's text. "*" accepts whatever error comes, and an empty
  // string means that the opening must succeed.
  const char* error = "";   // the task's failure, when it fails
  // Required in each row without an error, because the test dereferences it there. It counts from
  // 1, like the printed list.
  std::optional<int> opcion = std::nullopt;
  // True when the search lands on the case file itself; the result then carries no row index.
  bool directo = false;
  const char* primera_firma = "";  // start of the first proceeding's signature
};

// The last entry stops before the port, which is not fixed here.
const V kLogin = {"Abriendo sistema...", "Login OK", "Esperando pantalla principal...",
                  "Intentando abrir Consultas...", "Nueva pestaña detectada", "URL nueva pestaña: http://127.0.0.1:"};
const V kLista = {"Pantalla de lista de expedientes detectada: abriendo Personalizar Resultados...",
                  "Checkbox 'Ver todos los expedientes' activado."};
const V kFormulario = {"Esperando formulario de búsqueda...", "Intentando seleccionar jurisdicción...",
                       "Jurisdicción seleccionada: CCC", "Intentando completar número y año...",
                       "Número cargado: 16351", "Año cargado: 2025", "Haciendo click en Consultar...",
                       "Click en Consultar realizado"};
const V kUnico = {"Buscando resultados...", "Resultados encontrados:", "1) CCC 016351/2025",
                  "Solo hay un expediente encontrado. Lo abro automáticamente.", "Abrir expediente seleccionado (fila ",
                  "Expediente abierto correctamente"};
// A signature starts with date and title separated by "|"; only this beginning is compared.
const char* const kFirmaPrincipal = "2025-03-05|AUTOS A SENTENCIA|";

// Makes GoogleTest show a failing parameter by its name.
void PrintTo(const CasoApertura& c, std::ostream* os) { *os << c.nombre; }

// Joins blocks of expected lines in the given order, which matters because the output is checked
// for that same order.
V unir(std::initializer_list<V> partes) {
  V todo;
  for (const V& p : partes) todo.insert(todo.end(), p.begin(), p.end());
  return todo;
}

const CasoApertura kCasos[] = {
    {.nombre = "ListaConEnlace", .escenario = "demo", .lineas = unir({kLogin, kLista, kFormulario, kUnico}),
     .opcion = 1, .primera_firma = kFirmaPrincipal},
    {.nombre = "FormularioDirecto", .escenario = "consulta_formulario",
     .lineas = unir({kLogin, {"No detecté pantalla de lista/personalización. URL actual: http://127.0.0.1:"},
                     kFormulario, kUnico}),
     .opcion = 1, .primera_firma = kFirmaPrincipal},
    {.nombre = "ListaYaDesplegada", .escenario = "lista_desplegada",
     .lineas = {"Pantalla de lista de expedientes detectada", "El formulario personalizado ya está visible.",
                "Checkbox 'Ver todos los expedientes' ya estaba activado.", "Click en Consultar realizado"},
     .opcion = 1},
    {.nombre = "ListaConRolDeEnlace", .escenario = "lista_enlace_rol", .lineas = kLista, .opcion = 1},
    {.nombre = "ListaConBoton", .escenario = "lista_button", .lineas = kLista, .opcion = 1},
    {.nombre = "ListaConCollapse", .escenario = "lista_collapse", .lineas = kLista, .opcion = 1},
    {.nombre = "ListaConBtnFilter", .escenario = "lista_btn_filter", .lineas = kLista, .opcion = 1},
    {.nombre = "ListaQueNoDespliega", .escenario = "lista_sin_despliegue",
     .error = "No pude abrir 'Personalizar Resultados'. Último error: "},
    {.nombre = "LoginSoloPlaceholder", .escenario = "login_placeholder", .lineas = kLogin, .opcion = 1},
    {.nombre = "LoginSinEtiquetas", .escenario = "login_sin_etiquetas", .lineas = kLogin, .opcion = 1},
    {.nombre = "LoginSubmitSinTexto", .escenario = "login_submit_sin_texto", .lineas = kLogin, .opcion = 1},
    {.nombre = "LoginEtiquetasSinAcento", .escenario = "login_etiquetas_sin_acento", .lineas = kLogin, .opcion = 1},
    {.nombre = "LoginEnlaceIngresar", .escenario = "login_enlace_ingresar", .lineas = kLogin, .opcion = 1},
    // A notice the sign-on page always shows is no answer to the login.
    {.nombre = "LoginConAvisoPrevio", .escenario = "login_aviso_previo", .lineas = kLogin, .opcion = 1},
    // The portal answers the login after 12 s, later than any browser wait at
    // the tests' pace scale (10 s at the least): the answer is waited for.
    {.nombre = "LoginLento", .escenario = "login_lento", .lineas = kLogin, .opcion = 1},
    {.nombre = "ConsultasConWindowOpen", .escenario = "inicio_window_open", .lineas = kLogin, .opcion = 1},
    // The case file arrives well after the reader's fixed pause: the opening waits for it.
    {.nombre = "ExpedienteLento", .escenario = "expediente_lento", .lineas = unir({kLogin, kLista, kFormulario, kUnico}),
     .opcion = 1, .primera_firma = kFirmaPrincipal},
    // The case file is asked for well after the click on its result: the opening waits for it.
    {.nombre = "AperturaLenta", .escenario = "apertura_lenta", .lineas = unir({kLogin, kLista, kFormulario, kUnico}),
     .opcion = 1, .primera_firma = kFirmaPrincipal},
    // The results arrive well after the pause that follows "Consultar": they are waited for.
    {.nombre = "ResultadosLentos", .escenario = "resultados_lentos", .lineas = unir({kLogin, kLista, kFormulario, kUnico}),
     .opcion = 1, .primera_firma = kFirmaPrincipal},
    {.nombre = "VariosResultadosEnConsola", .escenario = "resultados_varios", .respuestas = {" 2 "},
     .lineas = {"Resultados encontrados:", "1) CCC 016351/2025", "2) CCC 016351/2025/1",
                "Abrir expediente seleccionado (fila ", "Expediente abierto correctamente"},
     .opcion = 2, .primera_firma = "2025-03-06|SE RECHAZA LA EXCARCELACIÓN|"},
    {.nombre = "OpcionNoNumerica", .escenario = "resultados_varios", .respuestas = {"x"}, .error = "Opción inválida"},
    {.nombre = "OpcionCero", .escenario = "resultados_varios", .respuestas = {"0"}, .error = "Opción inválida"},
    {.nombre = "OpcionFueraDeRango", .escenario = "resultados_varios", .respuestas = {"3"}, .error = "Opción inválida"},
    {.nombre = "EscritorioSinSelector", .escenario = "resultados_varios", .modo = Modo::escritorio_sin_selector,
     .error = "Selección de expediente cancelada."},
    {.nombre = "EscritorioConSelector", .escenario = "resultados_varios", .modo = Modo::escritorio_con_selector,
     .opcion = 2},
    {.nombre = "SinResultados", .escenario = "resultados_ninguno", .error = "No encontré resultados para esa causa"},
    {.nombre = "TablasAnidadas", .escenario = "resultados_tabla_anidada", .lineas = kUnico, .opcion = 1,
     .primera_firma = kFirmaPrincipal},
    // The console path: without the direct-entry test, which a results row
    // carrying a "Descargar" link would pass.
    {.nombre = "OjoJuntoADescargar", .escenario = "resultados_aperturas", .respuestas = {"1"}, .resolver = false,
     .opcion = 1},
    {.nombre = "IngresoDirecto", .escenario = "ingreso_directo",
     .lineas = {"Click en Consultar realizado",
                "Se detectó ingreso directo al expediente. No hace falta elegir resultado."},
     .opcion = 1, .directo = true, .primera_firma = kFirmaPrincipal},
    {.nombre = "SelectDeUnaSolaOpcionSeSaltea", .escenario = "consulta_select_unica_opcion", .opcion = 1},
    // Three empty inputs in a row: the number goes into the first, the year
    // into the second, and the portal finds nothing.
    {.nombre = "CamposVaciosPrevios", .escenario = "consulta_campo_vacio_previo",
     .lineas = {"Número cargado: 16351", "Año cargado: 2025"}, .error = "No encontré resultados para esa causa"},
    {.nombre = "TodosLosCamposConTexto", .escenario = "consulta_todos_con_texto", .opcion = 1},
    {.nombre = "JurisdiccionCCNoEligeCCC", .escenario = "consulta_jurisdiccion_cc", .opcion = 1},
};

class Apertura : public ::testing::TestWithParam<CasoApertura> {};

// Runs the whole path from sign-on to reading the proceedings, and checks the printed lines, the
// chosen result and the proceedings. All the checks wait until the browser is closed and the
// globals are restored, so an early return from a check leaves neither behind.
TEST_P(Apertura, AbreElExpedienteCorrecto) {
  const CasoApertura& c = GetParam();
  e2e::usar_escenario(c.escenario);
  pruebas::Guion guion(c.respuestas);
  // Both globals outlive a test, so they are set for each case here and put back after the run.
  tramelio::_tramelio_gui = c.modo != Modo::consola;
  tramelio::_tramelio_selector_resultados = nullptr;
  Registro opciones_vistas;
  if (c.modo == Modo::escritorio_con_selector) {
    // The callback writes into a local of this test by reference, so it must be uninstalled before
    // the test returns.
    tramelio::_tramelio_selector_resultados = [&](const Registro& resultados) {
      opciones_vistas = resultados;
      // The answer is a position counted from 1: 2 picks the second entry, which is
      // `opciones_vistas[1]` below.
      return std::optional<int>(2);
    };
  }

  // Declared outside the try block so that whatever was obtained before an exception can still be
  // checked.
  std::optional<tramelio::ResultadoSeleccionado> resultado;
  std::vector<tramelio::Actuacion> actuaciones;
  std::string error;
  // Opened outside the try block: a browser that fails to start must not pass for the error a row
  // expects.
  tramelio::SesionPortal sesion = tramelio::abrir_portal();
  try {
    tramelio::ingresar_al_portal(sesion, {"demo", c.contrasena});
    navegador::Pagina consulta = tramelio::abrir_consultas_en_nueva_pestana(sesion.pagina);
    const tramelio::Causa causa{"CCC", "16351", "2025"};
    tramelio::completar_busqueda_unificada(consulta, causa);
    // Both calls open a result; the first one also looks for a search that led directly to the
    // case file.
    resultado = c.resolver ? tramelio::resolver_resultado_o_expediente_directo(consulta, causa)
                           : tramelio::abrir_resultado(consulta, causa);
    actuaciones = tramelio::obtener_actuaciones_visibles(consulta);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Reached with or without an exception, so failing cases close their browser too.
  sesion.navegador->cerrar();
  tramelio::_tramelio_gui = false;
  tramelio::_tramelio_selector_resultados = nullptr;

  // Checked before the split between success and failure. The wrong-password row relies on it:
  // "Login OK" is printed there as well, and the error comes in a later step.
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), c.lineas)) << guion.salida();
  if (*c.error) {
    // Still empty only if the exception came before or during the opening; a failure while reading
    // the proceedings would leave a result here and fail the case.
    EXPECT_FALSE(resultado) << guion.salida();
    if (std::string(c.error) != "*") {
      EXPECT_TRUE(comun::empieza_con(error, c.error)) << error;
    }
    return;
  }
  ASSERT_TRUE(resultado) << error << "\n" << guion.salida();
  EXPECT_EQ(resultado->opcion_elegida, *c.opcion);
  // A missing row index and direct entry must go together, in both directions.
  EXPECT_EQ(!resultado->fila_index.has_value(), c.directo);
  if (c.directo) {
    // No results row exists to take the text from, so a fixed caption stands after the case
    // number.
    EXPECT_EQ(resultado->texto_resultado, "CCC 016351/2025 | EXPEDIENTE ÚNICO DIRECTO");
  } else {
    EXPECT_TRUE(comun::contiene(resultado->texto_resultado, "016351/2025"));
  }
  if (c.modo == Modo::escritorio_con_selector) {
    // The chooser is handed the entries as records: `fila_index` and `texto`, in page order.
    ASSERT_EQ(opciones_vistas.size(), 2u);
    for (const Registro& opcion : opciones_vistas) {
      // `rfind(prefix, 0) == 0` tests for a prefix, so `fila_index` has to be the first key of the
      // record.
      EXPECT_EQ(comun::a_texto_json_linea(opcion).rfind("{\"fila_index\": ", 0), 0u) << opcion.dump();
      EXPECT_TRUE(comun::contiene(comun::texto_de(opcion, "texto"), "016351/2025")) << opcion.dump();
    }
    // -1 makes a missing row index fail the comparison instead of throwing.
    EXPECT_EQ(comun::entero_de(opciones_vistas[1], "fila_index"), resultado->fila_index.value_or(-1));
    EXPECT_EQ(comun::texto_de(opciones_vistas[1], "texto"), resultado->texto_resultado);
  }
  // Fatal, because `front()` below needs at least one proceeding.
  ASSERT_FALSE(actuaciones.empty()) << guion.salida();
  for (const auto& a : actuaciones) {
    EXPECT_TRUE(comun::contiene(a.href_descargar, "viewer.seam")) << a.texto_fila;
    // The link must already be absolute, with host and scheme, not the relative form a page may
    // hold.
    EXPECT_TRUE(comun::empieza_con(a.href_descargar, "http://127.0.0.1:")) << a.texto_fila;
  }
  if (*c.primera_firma) {
    EXPECT_TRUE(comun::empieza_con(actuaciones.front().firma, c.primera_firma)) << actuaciones.front().firma;
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Portal, Apertura, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoApertura>& i) { return std::string(i.param.nombre); });

struct CasoRechazo {
  const char* escenario;
  const char* mensaje;  // the login's failure, whole
  int plazo_red_ms = 0;  // a network deadline of its own; 0 = the usual one
};

void PrintTo(const CasoRechazo& c, std::ostream* os) { *os << c.escenario; }

const char* const kIncorrectos =
    "El portal no aceptó el ingreso: Usuario o contraseña incorrectos. Revisá el usuario y la contraseña de Lex.";

const CasoRechazo kRechazos[] = {
    {"demo", kIncorrectos},                     // in a role=alert box
    {"login_rechazo_aria_live", kIncorrectos},  // in a live region, no role, no class that names it
    {"login_rechazo_clase", kIncorrectos},      // the line, not the box that also holds its title
    {"login_aviso_previo", kIncorrectos},       // not the notice that was there before the login
    // The form again and no word: only the network deadline ends the wait.
    {"login_rechazo_mudo",
     "El portal no respondió al ingreso en 3 segundos (seguía en la página de ingreso): no sé si aceptó el "
     "usuario y la contraseña. Probá de nuevo en un rato.",
     3000},
};

class IngresoRechazado : public ::testing::TestWithParam<CasoRechazo> {};

// A wrong password ends the login with the sign-on page's own message, and
// nothing that follows a login is printed first.
TEST_P(IngresoRechazado, FallaConElMensajeDelPortalYSinLoginOk) {
  e2e::usar_escenario(GetParam().escenario);
  std::optional<tramelio::PlazoDeRed> plazo;
  if (GetParam().plazo_red_ms > 0) plazo.emplace(GetParam().plazo_red_ms);
  pruebas::Guion guion({});
  tramelio::SesionPortal sesion = tramelio::abrir_portal();
  std::string error;
  try {
    tramelio::ingresar_al_portal(sesion, {"demo", "otra"});
  } catch (const std::exception& e) {
    error = e.what();
  }
  sesion.navegador->cerrar();
  EXPECT_EQ(error, GetParam().mensaje);
  EXPECT_EQ(guion.lineas(), V{"Abriendo sistema..."});
}

INSTANTIATE_TEST_SUITE_P(Portal, IngresoRechazado, ::testing::ValuesIn(kRechazos),
                         [](const ::testing::TestParamInfo<CasoRechazo>& i) { return std::string(i.param.escenario); });

// The lawyer's Lex login travels in our environment (LEX_USUARIO and
// LEX_PASSWORD, set by hand or loaded from .env); any process of the user can
// read another's environment, so no process of the browser may inherit it.
TEST(Navegador, NingunProcesoDeChromeHeredaLasVariablesDeLex) {
  e2e::usar_escenario("demo");
  for (const char* variable : {"LEX_USUARIO", "LEX_PASSWORD", "LEX_OTRA_COSA"}) {
    // Set before the browser starts, because a process receives its environment at launch. The
    // third name shows that the whole LEX_ prefix is held back, not just the two known variables.
    comun::definir_variable_entorno(variable, "secreto-de-lex");
  }
  // The control variable: it must reach the browser, which proves that the environment is passed
  // on and filtered, not simply emptied.
  comun::definir_variable_entorno("QUELVO_MARCA_DE_PRUEBA", "heredada");
  pruebas::Guion guion({});
  tramelio::SesionPortal sesion = tramelio::abrir_portal();
  // Collected while the browser runs, since the processes and their /proc entries disappear when
  // it closes.
  const std::set<int> arbol = pruebas::arbol_de_procesos(sesion.navegador->pid());
  // Removed from this process before any check, so later tests do not inherit them; the processes
  // already running keep what they received.
  for (const char* variable : {"LEX_USUARIO", "LEX_PASSWORD", "LEX_OTRA_COSA", "QUELVO_MARCA_DE_PRUEBA"}) {
    ::unsetenv(variable);
  }
  // Guards against an empty pass: with no processes found, the loop below would check nothing.
  EXPECT_GE(arbol.size(), 3u) << "Chrome, sus ayudantes y la página";
  // Chrome's helpers write their titles over the area /proc shows; the
  // browser's own is intact, and the rest of our environment reaches it.
  const std::vector<std::string> del_navegador = pruebas::entorno_de_proceso(sesion.navegador->pid());
  EXPECT_NE(std::find(del_navegador.begin(), del_navegador.end(), "QUELVO_MARCA_DE_PRUEBA=heredada"),
            del_navegador.end());
  for (const int pid : arbol) {
    for (const std::string& entrada : pruebas::entorno_de_proceso(pid)) {
      EXPECT_FALSE(comun::empieza_con(entrada, "LEX_")) << "el proceso " << pid << " heredó " << entrada;
    }
  }
  // Closed last because the loop above still reads the environment of live processes.
  sesion.navegador->cerrar();
}

}  // namespace
