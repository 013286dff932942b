// The desktop's side of automation on a fixed clock and fixed files: the
// review in informative and real mode, busy and failing; the automatic start
// with and without credentials; the five summary texts; the automation
// window's fields and the settings it saves.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation_manager/automation_manager.h"
#include "comun/archivos.h"
#include "comun/json.h"

#include "automatizacion_prueba.h"

namespace {

namespace am = automation_manager;
using am::ChequeoAutomatico;
using am::EstadoVisible;
using comun::Registro;
using pruebas_automatizacion::a_las;
using pruebas_automatizacion::Automatizacion;

// Null is kept apart from "{}": an empty merge patch still writes the all-on settings and a state
// file, while null skips preparar and leaves both files absent, as SetUp made them.
const char* const kPrimerInicio = nullptr;  // no files: the defaults a first start writes
// Must stay above kRevisiones, which copies it: within one source file, globals are initialized in
// the order they are defined.
const std::string kAvisoInformativo =
    "Todavía no se ejecuta automáticamente. Para activar ejecución real, cambiar modo_informativo a false.";

// ---- The review ------------------------------------------------------------------

struct CasoRevision {
  // Becomes the suffix of the generated test name, so it has to be unique in the table and made of
  // letters, digits and underscores.
  const char* caso;
  const char* cambios;  // merge patch over the all-on settings, or kPrimerInicio
  // Null stands for a check that was never started. There is no matching field for causes:
  // preparar's default leaves that last start null in each case.
  const char* ultimo_cedulas;
  const char* ahora;
  bool ocupado;
  // Empty in the two cases where a check should start; there the status to show comes from
  // preparar_inicio_automatico instead.
  std::optional<EstadoVisible> estado;
  std::vector<std::string> log;
  // Holds one check at most, so when both are due the other has to wait for a later review.
  std::optional<ChequeoAutomatico> iniciar;
  // Filled only together with iniciar; the informative, waiting and error cases expect it empty.
  std::string motivo;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// CasoRevision. Without it, a failing case would be printed as raw bytes.
void PrintTo(const CasoRevision& c, std::ostream* os) { *os << c.caso; }

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in next to the one inherited through Automatizacion.
class Revision : public Automatizacion, public ::testing::WithParamInterface<CasoRevision> {};

// Each case writes its files, runs one review at a given local time and compares the whole result,
// so an unexpected log line or reason fails as well as a missing one.
TEST_P(Revision, EstadoLineasYChequeoQueArranca) {
  const CasoRevision& c = GetParam();
  if (c.cambios != kPrimerInicio) {
    // The null pointer is turned into JSON null by hand, because building a JSON string from a
    // null const char* is undefined behaviour.
    preparar(c.cambios, c.ultimo_cedulas ? Registro(c.ultimo_cedulas) : Registro(nullptr));
  }
  // On a first start SetUp has removed the state file, so this stays empty and the comparison
  // below is skipped. That case therefore leaves open whether a review may create the file.
  const std::string estado_antes = comun::existe(r_.STATE_PATH) ? comun::leer_archivo(r_.STATE_PATH) : "";
  const am::ResultadoRevision r = am::revisar_automatizacion(c.ocupado, a_las(c.ahora));
  EXPECT_EQ(r.estado, c.estado);
  EXPECT_EQ(r.lineas_log, c.log);
  EXPECT_EQ(r.iniciar, c.iniciar);
  EXPECT_EQ(r.motivo, c.motivo);
  // A review records nothing: only the start does.
  if (!estado_antes.empty()) {
    // Compares the raw text rather than parsed JSON, so even a rewrite with the same values but
    // another layout would fail.
    EXPECT_EQ(comun::leer_archivo(r_.STATE_PATH), estado_antes);
  }
}

// The reason expected when the last notices start is null and the time lies inside the window.
const std::string kNuncaCedulas = "Nunca se hizo un chequeo automático de cédulas.";
const std::string kCausasDiario = "Corresponde hacer el chequeo general diario de causas.";

// All cases fall on Monday 2026-03-02, a configured day. The all-on settings lack
// modo_informativo, and cases that leave it out expect informative results. With a pause of 30
// minutes and a start at 09:50, notices are next due at 10:20, so at 10:00 there are 20 minutes
// left and only causes can start. At 14:00 the notices window (07:30 to 13:30) is over, but the
// causes check, due from 08:00, is still pending; at 07:00 neither has begun.
const CasoRevision kRevisiones[] = {
    {"primer_inicio",
     kPrimerInicio,
     nullptr,
     "2026-03-02 10:00:00",
     false,
     EstadoVisible{"Automatización informativa activa", "Última revisión automática realizada correctamente.",
                   "Cédulas: La automatización general está desactivada. | Causas: La automatización general está "
                   "desactivada."},
     {},
     std::nullopt,
     ""},
    {"informativo_solo_cedulas",
     R"({"causas": {"activo": false}})",
     nullptr,
     "2026-03-02 10:00:00",
     false,
     EstadoVisible{"Automatización: hay chequeos pendientes", "Modo informativo: correspondería chequear cédulas.",
                   kAvisoInformativo},
     {"Automatización: hay chequeos pendientes en modo informativo."},
     std::nullopt,
     ""},
    {"informativo_explicito_ambos",
     R"({"modo_informativo": true})",
     nullptr,
     "2026-03-02 10:00:00",
     false,
     EstadoVisible{"Automatización: hay chequeos pendientes",
                   "Modo informativo: correspondería chequear cédulas y correspondería chequear causas.",
                   kAvisoInformativo},
     {"Automatización: hay chequeos pendientes en modo informativo."},
     std::nullopt,
     ""},
    {"informativo_solo_causas_fuera_de_horario",
     "{}",
     nullptr,
     "2026-03-02 14:00:00",
     false,
     EstadoVisible{"Automatización: hay chequeos pendientes", "Modo informativo: correspondería chequear causas.",
                   kAvisoInformativo},
     {"Automatización: hay chequeos pendientes en modo informativo."},
     std::nullopt,
     ""},
    {"informativo_nada_pendiente",
     "{}",
     nullptr,
     "2026-03-02 07:00:00",
     false,
     EstadoVisible{"Automatización informativa activa", "Última revisión automática realizada correctamente.",
                   "Cédulas: Estamos fuera del horario configurado para cédulas. | Causas: Todavía no llegó la hora "
                   "configurada para causas: 08:00."},
     {},
     std::nullopt,
     ""},
    // Notices first, even with the causes check due as well.
    {"real_ambos_arranca_cedulas",
     R"({"modo_informativo": false})",
     nullptr,
     "2026-03-02 10:00:00",
     false,
     std::nullopt,
     {},
     ChequeoAutomatico::cedulas,
     kNuncaCedulas},
    {"real_solo_causas",
     R"({"modo_informativo": false})",
     "2026-03-02T09:50:00",
     "2026-03-02 10:00:00",
     false,
     std::nullopt,
     {},
     ChequeoAutomatico::causas,
     kCausasDiario},
    {"real_nada_pendiente",
     R"({"modo_informativo": false, "causas": {"activo": false}})",
     "2026-03-02T09:50:00",
     "2026-03-02 10:00:00",
     false,
     EstadoVisible{"Automatización activa", "No corresponde ejecutar chequeos automáticos en este momento.",
                   "Cédulas: Todavía no corresponde chequear cédulas. Faltan aproximadamente 20 minutos. | Causas: El "
                   "chequeo automático de causas está desactivado."},
     {},
     std::nullopt,
     ""},
    {"real_ocupado",
     R"({"modo_informativo": false})",
     nullptr,
     "2026-03-02 10:00:00",
     true,
     EstadoVisible{"Automatización en espera", "Hay otra tarea en ejecución. No se inicia un chequeo automático.", ""},
     {},
     std::nullopt,
     ""},
    {"informativo_ocupado",
     "{}",
     nullptr,
     "2026-03-02 10:00:00",
     true,
     EstadoVisible{"Automatización en espera", "Hay otra tarea en ejecución. No se inicia un chequeo automático.", ""},
     {},
     std::nullopt,
     ""},
    // The rules are asked before the busy test: their failure shows first.
    {"cada_minutos_roto_aunque_ocupado",
     R"({"modo_informativo": false, "cedulas": {"cada_minutos": "media hora"}})",
     nullptr,
     "2026-03-02 10:00:00",
     true,
     EstadoVisible{"Error en automatización", "El valor de 'cada_minutos' no es un número entero: media hora", ""},
     {"Error revisando automatización: El valor de 'cada_minutos' no es un número entero: media hora"},
     std::nullopt,
     ""},
    {"seccion_que_no_es_objeto",
     R"({"causas": 7})",
     nullptr,
     "2026-03-02 10:00:00",
     false,
     EstadoVisible{"Error en automatización",
                   "La sección 'causas' de la configuración de automatización no es un objeto JSON.", ""},
     {"Error revisando automatización: La sección 'causas' de la configuración de automatización no es un objeto "
      "JSON."},
     std::nullopt,
     ""},
};
// The lambda names each test after its case instead of its index, so a single case can be picked
// with a filter and keeps its name when the table is reordered.
INSTANTIATE_TEST_SUITE_P(Casos, Revision, ::testing::ValuesIn(kRevisiones),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- The automatic start -----------------------------------------------------------

struct CasoInicio {
  const char* caso;
  // Selects the wording of the texts and also which key of the state file must receive the start
  // time.
  ChequeoAutomatico chequeo;
  bool ocupado;
  // Passed on as typed, without trimming, so the cases can show what the start does with
  // surrounding blanks.
  std::string usuario;
  std::string contrasena;
  // Empty in the busy cases, which expect a log line but no new status; missing credentials expect
  // both.
  std::optional<EstadoVisible> estado;
  std::vector<std::string> log;
  // Also decides what the state file must hold afterwards: the start time if true, null if false.
  bool iniciar;
};

// Same purpose as the overload for CasoRevision: a failure shows the case name.
void PrintTo(const CasoInicio& c, std::ostream* os) { *os << c.caso; }

class Inicio : public Automatizacion, public ::testing::WithParamInterface<CasoInicio> {};

// Checks the returned result and the saved state together, because a start that is allowed must be
// recorded at once and a refused one must leave no trace.
TEST_P(Inicio, SoloConCredencialesYSinOtraTareaRegistraYArranca) {
  const CasoInicio& c = GetParam();
  // Leaves both last starts null, so any time found in the state afterwards was written by the
  // call under test.
  preparar(R"({"modo_informativo": false})");
  // The reason is handed through unchanged as the status detail. That is why the causes case,
  // given this same text, also expects a detail that speaks of cédulas.
  const char* motivo = "Ya pasaron 31 minutos desde el último chequeo de cédulas.";
  const am::InicioAutomatico r = am::preparar_inicio_automatico(c.chequeo, c.ocupado, c.usuario, c.contrasena, motivo,
                                                                a_las("2026-03-02 10:00:07"));
  EXPECT_EQ(r.estado, c.estado);
  EXPECT_EQ(r.lineas_log, c.log);
  EXPECT_EQ(r.iniciar, c.iniciar);
  // Read back from disk, so the start must really have been saved and not just returned.
  const Registro state = am::load_state();
  const char* clave = c.chequeo == ChequeoAutomatico::cedulas ? "ultimo_chequeo_cedulas" : "ultimo_chequeo_causas";
  // The recorded time is the instant passed in, kept to the second in ISO form: 10:00:07 becomes
  // "2026-03-02T10:00:07".
  EXPECT_EQ(state[clave], c.iniciar ? Registro("2026-03-02T10:00:07") : Registro(nullptr));
  // Not recorded: the next review finds the check due again and tries again.
  if (!c.iniciar) {
    // One minute later both last starts are still null, so a review has a check to start.
    // has_value() accepts either kind; after a refused causes start, the review offers cédulas,
    // which goes first.
    EXPECT_TRUE(am::revisar_automatizacion(false, a_las("2026-03-02 10:01:07")).iniciar.has_value());
  }
}

// Shared by the cases in which a notices start lacks a user or a password; defined before
// kInicios, which copies it.
const EstadoVisible kPausaCedulas{"Automatización pausada",
                                  "No se ejecuta chequeo automático de cédulas porque faltan credenciales Lex.", ""};
const std::vector<std::string> kLogPausaCedulas{
    "Automatización: faltan credenciales para chequear cédulas automáticamente."};

// A user of " demo " still starts, so blanks around a value are harmless and only a value made
// wholly of blanks counts as missing. The blanks include a no-break space, an em space and an
// ideographic space, so a trim limited to ASCII would let that password through. The busy cases
// carry full credentials, so the refusal can only come from the running task.
const CasoInicio kInicios[] = {
    {"cedulas",
     ChequeoAutomatico::cedulas,
     false,
     "demo",
     "Clave-1",
     EstadoVisible{"Chequeo automático de cédulas", "Quelvo iniciará el chequeo automático de cédulas.",
                   "Ya pasaron 31 minutos desde el último chequeo de cédulas."},
     {"Automatización: iniciando chequeo automático de cédulas."},
     true},
    {"causas",
     ChequeoAutomatico::causas,
     false,
     " demo ",
     "Clave-1",
     EstadoVisible{"Chequeo automático de causas", "Quelvo iniciará el chequeo automático general de causas.",
                   "Ya pasaron 31 minutos desde el último chequeo de cédulas."},
     {"Automatización: iniciando chequeo automático general de causas."},
     true},
    {"cedulas_ocupado",
     ChequeoAutomatico::cedulas,
     true,
     "demo",
     "Clave-1",
     std::nullopt,
     {"Automatización: no se chequean cédulas porque ya hay una tarea en ejecución."},
     false},
    {"causas_ocupado",
     ChequeoAutomatico::causas,
     true,
     "demo",
     "Clave-1",
     std::nullopt,
     {"Automatización: no se chequean causas porque ya hay una tarea en ejecución."},
     false},
    {"sin_usuario", ChequeoAutomatico::cedulas, false, "", "Clave-1", kPausaCedulas, kLogPausaCedulas, false},
    {"sin_contrasena", ChequeoAutomatico::cedulas, false, "demo", "", kPausaCedulas, kLogPausaCedulas, false},
    // Shown in the window as asterisks, but empty once trimmed.
    {"contrasena_de_blancos", ChequeoAutomatico::cedulas, false, "demo", "   ", kPausaCedulas, kLogPausaCedulas, false},
    {"contrasena_tab_y_salto", ChequeoAutomatico::cedulas, false, "demo", "\t\r\n", kPausaCedulas, kLogPausaCedulas,
     false},
    {"contrasena_espacios_unicode", ChequeoAutomatico::cedulas, false, "demo", "\u00a0\u2003\u3000", kPausaCedulas,
     kLogPausaCedulas, false},
    {"usuario_de_blancos_causas",
     ChequeoAutomatico::causas,
     false,
     " \u00a0 ",
     "Clave-1",
     EstadoVisible{"Automatización pausada",
                   "No se ejecuta chequeo automático de causas porque faltan credenciales Lex.", ""},
     {"Automatización: faltan credenciales para chequear causas automáticamente."},
     false},
};
// Case names follow the same rule as in the review table: unique, with letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Casos, Inicio, ::testing::ValuesIn(kInicios),
                         [](const auto& i) { return std::string(i.param.caso); });

// The error text goes in unchanged after the colon; only the name of the check varies.
TEST(InicioAutomaticoFallido, LaLineaNombraElChequeoYElError) {
  EXPECT_EQ(am::linea_error_inicio(ChequeoAutomatico::cedulas, "x"),
            "Error ejecutando chequeo automático de cédulas: x");
  EXPECT_EQ(am::linea_error_inicio(ChequeoAutomatico::causas, "y"), "Error ejecutando chequeo automático de causas: y");
}

// ---- The summary texts --------------------------------------------------------------

struct CasoPanel {
  const char* caso;
  const char* cambios;
  // A JSON value rather than a C string, so that a case can store null, an empty string or a time.
  Registro ultimo_cedulas;
  Registro ultimo_causas;
  am::TextosPanel textos;
};

void PrintTo(const CasoPanel& c, std::ostream* os) { *os << c.caso; }

class Panel : public Automatizacion, public ::testing::WithParamInterface<CasoPanel> {};

// The function takes no arguments and reads the saved settings and state, so preparar has to write
// both files first.
TEST_P(Panel, CincoTextos) {
  const CasoPanel& c = GetParam();
  if (c.cambios != kPrimerInicio) preparar(c.cambios, c.ultimo_cedulas, c.ultimo_causas);
  EXPECT_EQ(am::textos_panel_automatizacion(), c.textos);
}

// A null in a merge patch deletes the key, so "secciones_sin_valores" tests absent values: they
// read as 30 minutes, 07:30 to 13:30 and 08:00. An empty last start reads as "sin registro", just
// like null. Stored times lose their seconds and the T: "2026-03-02T09:41:27" shows as "2026-03-02
// 09:41". In the error case the message takes the place of the mode and the remaining texts stay
// at their defaults.
const CasoPanel kPaneles[] = {
    {"primer_inicio",
     kPrimerInicio,
     nullptr,
     nullptr,
     {"Automatización: desactivada", "Modo: informativo", "Cédulas: desactivadas", "Causas: desactivadas",
      "Últ. cédulas: sin registro\nÚlt. causas: sin registro"}},
    {"todo_activo_real",
     R"({"modo_informativo": false, "cedulas": {"cada_minutos": 45, "hora_fin": "12:00"}})",
     "2026-03-02T09:41:27",
     "",
     {"Automatización: activa", "Modo: real", "Cédulas: cada 45 min, 07:30 a 12:00", "Causas: una vez por día, 08:00",
      "Últ. cédulas: 2026-03-02 09:41\nÚlt. causas: sin registro", false, true}},
    {"secciones_sin_valores",
     R"({"cedulas": {"cada_minutos": null, "hora_inicio": null, "hora_fin": null}, "causas": {"hora_diaria": null}})",
     nullptr,
     "2026-03-01T23:50:00",
     {"Automatización: activa", "Modo: informativo", "Cédulas: cada 30 min, 07:30 a 13:30",
      "Causas: una vez por día, 08:00", "Últ. cédulas: sin registro\nÚlt. causas: 2026-03-01 23:50", false, true}},
    {"ajustes_de_otra_forma",
     R"({"cedulas": 5})",
     nullptr,
     nullptr,
     {.estado = "Automatización: error",
      .modo = "La sección 'cedulas' de la configuración de automatización no es un objeto JSON.",
      .error = true}},
};
INSTANTIATE_TEST_SUITE_P(Casos, Panel, ::testing::ValuesIn(kPaneles),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- The automation window's fields and what it saves -----------------------------------

TEST(FormularioAutomatizacion, AbreConLosValoresGuardadosOSusValoresPorDefecto) {
  // The form is built from the two values passed in, so this test needs neither files nor the
  // fixture.
  am::FormularioAutomatizacion f = am::formulario_automatizacion(am::DEFAULT_CONFIG(), am::DEFAULT_STATE());
  EXPECT_FALSE(f.automatizacion_activa);
  EXPECT_TRUE(f.modo_informativo);
  // The minutes are text, not a number, because the field holds whatever the user types until it
  // is saved.
  EXPECT_EQ(f.cada_minutos, "30");
  EXPECT_EQ(f.hora_inicio, "07:30");
  EXPECT_EQ(f.hora_fin, "13:30");
  EXPECT_EQ(f.dias_cedulas, "lunes, martes, miercoles, jueves, viernes");
  EXPECT_EQ(f.hora_diaria, "08:00");
  EXPECT_EQ(f.ultimo_cedulas, "sin registro");
  // A file that lacks everything reads as the defaults; the stored start shows as stored.
  f = am::formulario_automatizacion(Registro::object(), {{"ultimo_chequeo_causas", "2026-03-02T08:00:03"}});
  EXPECT_EQ(f.cada_minutos, "30");
  EXPECT_EQ(f.dias_causas, "lunes, martes, miercoles, jueves, viernes");
  // The window shows the stored text as it is, unlike the summary panel, which cuts it to the
  // minute.
  EXPECT_EQ(f.ultimo_causas, "2026-03-02T08:00:03");
  // A section of the wrong type is raised as an error instead of being replaced by defaults, so
  // opening the window can't hide a broken file.
  EXPECT_THROW(am::formulario_automatizacion({{"causas", "no"}}, Registro::object()), am::ErrorAutomatizacion);
  // A pause the rules take as absent opens as the default they use, so that saving mends it.
  for (const Registro& cada : {Registro(18446744073709551615ULL), Registro(-5), Registro("5000")}) {
    // The three values fail in different ways: 18446744073709551615 is above the signed 64-bit
    // range, -5 is below 0, and "5000" is numeric text above 1440.
    EXPECT_EQ(am::formulario_automatizacion({{"cedulas", {{"cada_minutos", cada}}}}, Registro::object()).cada_minutos,
              "30")
        << cada.dump();
  }
}

struct CasoCada {
  const char* texto;
  std::optional<std::int64_t> guardado;  // nothing: the "Dato inválido" message
  // The default is the message for text that is not a whole number, so only the out-of-range cases
  // spell out another one.
  const char* mensaje = "El valor 'Cada (minutos)' debe ser un número entero.";
};

// A whole number outside 0 to a day is refused as well: the rules would not take it.
TEST(FormularioAutomatizacion, CadaMinutosDebeSerUnEnteroConSignoYBlancosPermitidos) {
  const char* const kFueraDeRango = "El valor 'Cada (minutos)' debe estar entre 0 y 1440 (un día).";
  // Both ends of the range count as valid: 0 and 1440 are saved, -5 and 1441 refused. The
  // twenty-digit number doesn't fit in 64 bits and gets the "not a whole number" message, not the
  // range one. A blank inside the number, as in "3 0", is refused, while blanks around it are
  // dropped.
  const CasoCada casos[] = {{"45", 45},
                            {" +15 ", 15},
                            {"0", 0},
                            {"1440", 1440},
                            {"-5", {}, kFueraDeRango},
                            {"1441", {}, kFueraDeRango},
                            {"media hora", {}},
                            {"", {}},
                            {"1.5", {}},
                            {"+", {}},
                            {"3 0", {}},
                            {"99999999999999999999", {}}};
  // One valid form serves all the cases; only cada_minutos changes, so a refusal can't come from
  // another field.
  am::FormularioAutomatizacion f = am::formulario_automatizacion(am::DEFAULT_CONFIG(), am::DEFAULT_STATE());
  for (const CasoCada& c : casos) {
    SCOPED_TRACE(c.texto);
    f.cada_minutos = c.texto;
    if (c.guardado) {
      // Compared with an integer, so the setting must be saved as a JSON number; the text "45"
      // would not be equal.
      EXPECT_EQ(am::configuracion_desde_formulario(f, am::DEFAULT_CONFIG())["cedulas"]["cada_minutos"], *c.guardado);
      continue;
    }
    try {
      am::configuracion_desde_formulario(f, am::DEFAULT_CONFIG());
      // Reached only when no exception was thrown. It records a failure without ending the test,
      // so the remaining texts are still tried.
      ADD_FAILURE() << "aceptó " << c.texto;
    } catch (const am::DatoInvalido& e) {
      // Compares the characters, not the pointers. An exception of another type is not caught here
      // and fails the test.
      EXPECT_STREQ(e.what(), c.mensaje);
    }
  }
}

// Covers in one saved text how typed fields are cleaned, which old keys survive and the order in
// which the keys are written.
TEST(FormularioAutomatizacion, GuardaLasClavesEnOrdenDiasLimpiosYConservaSoloLasDosGuardadas) {
  am::FormularioAutomatizacion f;
  f.automatizacion_activa = true;
  f.modo_informativo = false;
  f.cedulas_activo = true;
  f.cada_minutos = " 20 ";
  f.hora_inicio = " 8:00 ";
  f.hora_fin = "12:30";
  // The days are split at commas, trimmed and lower-cased, and empty pieces are dropped, which
  // leaves three. The accent in "miércoles" is kept, although the default list writes it without
  // one.
  f.dias_cedulas = " Lunes, MARTES ,, miércoles , ";
  f.causas_activo = false;
  f.hora_diaria = " 25:00 ";  // stored as typed: the rule reads it as an invalid time
  // An empty field is saved as an empty list, not as the default days.
  f.dias_causas = "";
  // Each key tests another rule: otra_clave is dropped, the stored false of
  // notificar_solo_si_hay_novedades survives, and modo_informativo gives way to the form's false.
  // The absent resumen_al_iniciar comes out as true.
  const Registro anterior = {{"otra_clave", 1}, {"notificar_solo_si_hay_novedades", false}, {"modo_informativo", true}};
  // Comparing text instead of JSON values makes the key order and the indentation part of the
  // check.
  EXPECT_EQ(comun::a_texto_json(am::configuracion_desde_formulario(f, anterior)), R"({
  "automatizacion_activa": true,
  "modo_informativo": false,
  "cedulas": {
    "activo": true,
    "cada_minutos": 20,
    "hora_inicio": "8:00",
    "hora_fin": "12:30",
    "dias": [
      "lunes",
      "martes",
      "miércoles"
    ]
  },
  "causas": {
    "activo": false,
    "hora_diaria": "25:00",
    "dias": []
  },
  "resumen_al_iniciar": true,
  "notificar_solo_si_hay_novedades": false
})");
}

// The minutes, hours and days all differ from the defaults, so a value lost on the way through the
// form and replaced by its default would show.
TEST_F(Automatizacion, AbrirYGuardarSinCambiosDejaLosAjustesComoEstaban) {
  const Registro config = comun::desde_texto_json(R"({
    "automatizacion_activa": true, "modo_informativo": false,
    "cedulas": {"activo": true, "cada_minutos": 15, "hora_inicio": "07:00", "hora_fin": "14:00", "dias": ["sabado"]},
    "causas": {"activo": false, "hora_diaria": "09:15", "dias": ["lunes", "viernes"]},
    "resumen_al_iniciar": false, "notificar_solo_si_hay_novedades": true})");
  am::save_config(config);
  const am::FormularioAutomatizacion f = am::formulario_automatizacion(am::load_config(), am::load_state());
  // The loaded settings are passed again as the previous ones, so resumen_al_iniciar keeps its
  // stored false instead of the true used when it is absent.
  EXPECT_EQ(comun::a_texto_json(am::configuracion_desde_formulario(f, am::load_config())), comun::a_texto_json(config));
}

}  // namespace
