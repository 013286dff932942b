// The checks and the manual add from the window, on a fake engine that asks
// its prompts as the engine does and writes the report a run would: the
// answers each action prepares, the summary it builds from the report of its
// own run (never an earlier run's; a message when there is none), and the
// pop-up it ends in.
#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "comun/salida.h"
#include "entorno_qt.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::AppTramelio;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::botones_de;
using pruebas_ventana::contiene;
using pruebas_ventana::esperar_que;
using pruebas_ventana::resumenes_abiertos;
using pruebas_ventana::textos_de;

// The tests put lambdas in the place of the engine's work (chequeo_causas, chequeo_cedulas,
// chequeo_una_causa, alta_manual), open the window, fill its fields and run one of its actions.
// The lambda asks its prompts, which the window answers from the fields, and what it returns
// decides what the pop-up shows. resumen() waits for the task and hands that pop-up back. The
// lambdas are set before abrir(), the fields after it. The three checks share one test body, fed
// by the rows of kChequeos.
constexpr const char* kContrasena = "Clave-Secreta-1";  // completar_campos()'s

class Chequeos : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  // One watched cause with its folder, selected in the view.
  void seleccionar_una_causa() {
    // The order matters: the list is saved, the view reloads it, and just then is there a row 0 to
    // select.
    tramelio::EntradaSeguimiento e;
    e.causa = {"CCC", "1", "2025", "Uno"};
    e.resultado_texto = "CCC 1/2025";
    e.carpeta_causa = pruebas_ventana::metadatos_de_ejemplo().carpeta_causa;
    tramelio::guardar_lista_seguimiento({e});
    ventana->actualizar_lista_seguimiento();
    pruebas_ventana::seleccionar_fila(*ventana, 0);
  }

  // The pop-up a task ended in: its labels and buttons.
  const QWidget* resumen() {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has one. With
    // no pop-up it gives nullptr, so callers check before they use it.
    EXPECT_TRUE(esperar_fin_de_tarea());
    EXPECT_TRUE(esperar_que([] { return !resumenes_abiertos().empty(); }));
    return resumenes_abiertos().empty() ? nullptr : resumenes_abiertos().back();
  }
};

// ---- The three checks ------------------------------------------------------------

struct CasoChequeo {
  // Also the test's name suffix, so it must be unique and hold just ASCII letters, digits and
  // underscores, as GoogleTest asks.
  const char* caso;
  // A pointer to the method lets one body run any of the checks, and also tells it when the row is
  // the single-cause one.
  bool (AppTramelio::*accion)();
  const char* tipo_reporte;  // nullptr: the engine writes no report
  // JSON text of the counters; not read when tipo_reporte is nullptr.
  const char* resumen_reporte;  // "{}": a report without counters
  const char* nombre_accion;
  const char* titulo;
  const char* intro;
  const char* boton_carpeta;  // nullptr: none
};

// GoogleTest finds this by the argument's type and prints the row's name instead of its bytes.
void PrintTo(const CasoChequeo& c, std::ostream* os) { *os << c.caso; }

class TresChequeos : public Chequeos, public ::testing::WithParamInterface<CasoChequeo> {};

TEST_P(TresChequeos, RespondenLosPromptsYTerminanEnElResumenDeSuReporte) {
  const CasoChequeo& c = GetParam();
  std::vector<tramelio::Credenciales> preguntadas;
  std::vector<tramelio::EntradaSeguimiento> entradas;
  // The three checks get this same lambda, so the row's action alone decides which one runs.
  // nullopt means the run wrote no report.
  const auto como_el_motor = [&]() -> interfaz_tramelio::ReporteDeLaCorrida {
    preguntadas.push_back(pruebas_ventana::preguntar_credenciales());
    if (c.tipo_reporte == nullptr) return std::nullopt;
    return pruebas_ventana::escribir_reporte(c.tipo_reporte, c.resumen_reporte);
  };
  chequeo_causas = como_el_motor;
  chequeo_cedulas = como_el_motor;
  // Keeps the entry it was given, to check later that the selected cause is the one that reached
  // the engine.
  chequeo_una_causa = [&](const tramelio::EntradaSeguimiento& e) {
    entradas.push_back(e);
    return como_el_motor();
  };
  abrir();
  completar_campos();
  seleccionar_una_causa();
  // The inner parentheses are needed: a call binds tighter than ->*.
  ASSERT_TRUE((ventana.get()->*c.accion)());
  const QWidget* popup = resumen();
  ASSERT_NE(popup, nullptr);
  const std::vector<std::string> textos = textos_de(popup);
  EXPECT_TRUE(contiene(textos, c.titulo)) << testing::PrintToString(textos);
  EXPECT_TRUE(contiene(textos, c.nombre_accion)) << testing::PrintToString(textos);
  EXPECT_TRUE(contiene(textos, c.intro)) << testing::PrintToString(textos);
  const std::vector<std::string> botones = botones_de(popup);
  // Both names are tried on each row, so the wrong folder button fails as much as a missing one.
  // The nullptr test comes first because a std::string cannot be built from nullptr.
  for (const char* carpeta : {"Abrir carpeta de causa", "Abrir carpeta de cédulas"}) {
    EXPECT_EQ(contiene(botones, carpeta), c.boton_carpeta != nullptr && std::string(c.boton_carpeta) == carpeta)
        << carpeta;
  }
  // The button depends on there being a report, not on its figures: the "{}" row has it too.
  EXPECT_EQ(contiene(botones, "Abrir informe detallado"), c.tipo_reporte != nullptr);

  // One login per run; a second request for credentials would add another entry.
  ASSERT_EQ(preguntadas.size(), 1u);
  EXPECT_EQ(preguntadas[0].usuario, "demo");
  EXPECT_EQ(preguntadas[0].contrasena, kContrasena);
  const std::string texto = consola();
  // The console echoes the user as given, but for the password just a fixed text.
  EXPECT_TRUE(pruebas_ventana::lineas_en_orden(
        texto, {"Usuario Lex:", "> demo", "Contraseña Lex:", "> [contraseña cargada desde interfaz]"}));
  EXPECT_EQ(texto.find(kContrasena), std::string::npos);
  // Just this action hands over an entry; in the other rows entradas stays empty.
  if (c.accion == &AppTramelio::accion_chequear_causa_seleccionada) {
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_EQ(entradas[0].causa.numero, "1");
    EXPECT_NE(texto.find("Se revisará solo la causa seleccionada: CCC 1/2025 | Uno\n"), std::string::npos);
  }
}

// For a run that did write a report, but one without counters.
const char* const kSinResumen = "Finalizó correctamente, pero no se pudo leer el resumen.";
// The check of the whole list takes a missing report to mean there was no active cause.
const char* const kSinCausas = "No hay causas activas en la lista de seguimiento: no se revisó ninguna.";
// The other two checks have no such reading, so the text says just that the report is missing.
const char* const kSinReporte = "El chequeo terminó sin escribir su reporte: no hay cifras que mostrar.";

// Each action has a row with a report and one without. In the first, 2 in
// novedades_totales_detectadas and 2 in archivos_descargados give "Se detectaron 2 novedad(es) y
// se descargaron 2 archivo(s)."; in the cédulas row, 1 new out of 5 reviewed gives "1 cédula(s)
// nueva(s)". Where there are no figures, the title falls back to the action's name.
const CasoChequeo kChequeos[] = {
    {"causas", &AppTramelio::accion_chequear_causas, "seguimiento_causas",
     R"({"causas_totales": 3, "causas_revisadas": 3, "causas_con_novedades": 1, "causas_sin_novedades": 2,
         "causas_con_error": 0, "novedades_totales_detectadas": 2, "archivos_descargados": 2})",
     "Chequear causas en seguimiento", "📥 Novedades descargadas",
     "Se detectaron 2 novedad(es) y se descargaron 2 archivo(s).", nullptr},
    {"causas_sin_reporte", &AppTramelio::accion_chequear_causas, nullptr, nullptr, "Chequear causas en seguimiento",
     "Chequear causas en seguimiento", kSinCausas, nullptr},
    {"causas_con_un_reporte_sin_cifras", &AppTramelio::accion_chequear_causas, "seguimiento_causas", "{}",
     "Chequear causas en seguimiento", "Chequear causas en seguimiento", kSinResumen, nullptr},
    {"causa_seleccionada", &AppTramelio::accion_chequear_causa_seleccionada, "seguimiento_causas",
     R"({"causas_totales": 1, "causas_revisadas": 1, "causas_con_error": 0})",
     "Chequear causa seleccionada: CCC 1/2025 | Uno", "✅ Sin novedades en la causa",
     "Se revisó la causa y no se detectaron novedades.", "Abrir carpeta de causa"},
    {"causa_seleccionada_sin_reporte", &AppTramelio::accion_chequear_causa_seleccionada, nullptr, nullptr,
     "Chequear causa seleccionada: CCC 1/2025 | Uno", "Chequear causa seleccionada", kSinReporte, nullptr},
    {"cedulas", &AppTramelio::accion_chequear_cedulas, "cedulas_notificaciones",
     R"({"paginas_recorridas": 2, "cedulas_revisadas": 5, "cedulas_nuevas_descargadas": 1, "errores": 0})",
     "Chequear cédulas", "📥 Cédulas nuevas descargadas",
     "Se descargaron 1 cédula(s) nueva(s). Conviene revisar su contenido.", "Abrir carpeta de cédulas"},
    {"cedulas_sin_reporte", &AppTramelio::accion_chequear_cedulas, nullptr, nullptr, "Chequear cédulas",
     "Chequear cédulas", kSinReporte, nullptr},
};

// Names each test after its row's caso instead of its index.
INSTANTIATE_TEST_SUITE_P(Casos, TresChequeos, ::testing::ValuesIn(kChequeos),
                         [](const auto& i) { return std::string(i.param.caso); });

// Yesterday's report is in the folder, and today's run has no active cause to
// check, so it writes none: the pop-up says nothing was checked, not
// yesterday's news as today's.
TEST_F(Chequeos, UnChequeoSinReportePropioNoMuestraElReporteDeAyer) {
  // These counters would give the "Novedades descargadas" title if they were read, as in the first
  // row of kChequeos, so its absence shows the old report was left alone.
  pruebas_ventana::escribir_reporte(
      tramelio::kReporteSeguimiento,
      R"({"causas_revisadas": 3, "novedades_totales_detectadas": 2, "archivos_descargados": 2})");
  abrir();
  completar_campos();
  ASSERT_TRUE(ventana->accion_chequear_causas());
  const QWidget* popup = resumen();
  ASSERT_NE(popup, nullptr);
  const std::vector<std::string> textos = textos_de(popup);
  EXPECT_FALSE(contiene(textos, "📥 Novedades descargadas")) << testing::PrintToString(textos);
  EXPECT_TRUE(contiene(textos, kSinCausas)) << testing::PrintToString(textos);
  EXPECT_FALSE(contiene(botones_de(popup), "Abrir informe detallado"));
}

TEST_F(Chequeos, CausaSeleccionadaSinCredencialesPideLasCredencialesAntesQueLaSeleccion) {
  abrir();
  // Made before the action, so that it is there for the box the action opens.
  RespondedorDeCajas cajas;
  // Both the credentials and the selection are missing here, so the single box shows which is
  // checked first.
  EXPECT_FALSE(ventana->accion_chequear_causa_seleccionada());
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Falta dato");
  EXPECT_EQ(cajas.vistas()[0].texto, "Completá el usuario Lex.");
  completar_campos();
  EXPECT_FALSE(ventana->accion_chequear_causa_seleccionada());
  // vistas() keeps the earlier box, so the new one is at index 1.
  ASSERT_EQ(cajas.vistas().size(), 2u);
  EXPECT_EQ(cajas.vistas()[1].titulo, "Sin selección");
  EXPECT_EQ(cajas.vistas()[1].texto, "Primero seleccioná una causa de la lista.");
  EXPECT_FALSE(ventana->en_ejecucion());
}

// ---- The manual add ------------------------------------------------------------------

TEST_F(Chequeos, AgregarRespondeCadaPromptDelAltaEnSuOrdenYDiceSiLaCausaYaEstaba) {
  // Each turn opens and closes its own window, with its own answers and its own engine lambda.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    std::vector<std::string> respuestas;
    // Captures ok and respuestas, locals of this turn, by reference; resumen() waits for the task
    // to end before they are read.
    alta_manual = [&] {
      const tramelio::Credenciales c = pruebas_ventana::preguntar_credenciales();
      respuestas.push_back(c.usuario);
      respuestas.push_back(c.contrasena);
      for (const char* p : {"Ingresá jurisdicción (ej. CCC, CFP, CIV, COM): ", "Ingresá número de causa: ",
                            "Ingresá año de la causa: ", "Referencia rápida para identificar la causa (opcional): "}) {
        respuestas.push_back(comun::pedir_linea(p));
      }
      return tramelio::AltaManual{.ok = ok};
    };
    abrir();
    completar_campos();
    // Blanks and lower case are put in on purpose: " ccc " has to reach the engine as "CCC", and "
    // Pérez " as "Pérez".
    ventana->campos().jurisdiccion->setText(" ccc ");
    ventana->campos().referencia->setText(" Pérez ");
    ASSERT_TRUE(ventana->accion_agregar_causa());
    const QWidget* popup = resumen();
    ASSERT_NE(popup, nullptr);
    // Six answers in the order of the prompts; the number and the year are the ones
    // completar_campos() left in the fields.
    EXPECT_EQ(respuestas, (std::vector<std::string>{"demo", kContrasena, "CCC", "16351", "2025", "Pérez"}));
    const std::vector<std::string> textos = textos_de(popup);
    EXPECT_TRUE(contiene(textos, "Agregar causa a seguimiento"));
    EXPECT_TRUE(contiene(textos, ok ? "La causa fue agregada correctamente a la lista de seguimiento."
                                    : "La causa ya está en la lista de seguimiento."))
        << testing::PrintToString(textos);
    cerrar();
  }
}

TEST_F(Chequeos, UnAltaQuePreguntaDeMasTerminaEnElErrorDelEjecutor) {
  alta_manual = [] {
    pruebas_ventana::preguntar_credenciales();
    // With the two credentials these use up the six prepared answers. "Dato: " is none of the real
    // prompts and still gets its answer, so answers go by order; the seventh question finds none
    // left.
    for (int i = 0; i < 4; ++i) comun::pedir_linea("Dato: ");
    comun::pedir_linea("Otra pregunta: ");
    return tramelio::AltaManual{.ok = true};
  };
  abrir();
  completar_campos();
  RespondedorDeCajas cajas;
  ASSERT_TRUE(ventana->accion_agregar_causa());
  ASSERT_TRUE(esperar_fin_de_tarea());
  // Waited for apart from the task's end, since the box may appear a little later.
  ASSERT_TRUE(esperar_que([&] { return cajas.vista("Proceso con error") != nullptr; }));
  EXPECT_EQ(cajas.vista("Proceso con error")->texto,
            "Agregar causa a seguimiento\n\nDetalle:\nLa interfaz no tenía preparada respuesta para este prompt: "
            "Otra pregunta: ");
  EXPECT_TRUE(resumenes_abiertos().empty());
}

}  // namespace
