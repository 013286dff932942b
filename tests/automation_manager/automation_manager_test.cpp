/*
 * Checks when the automatic checks of cédulas and causas are due, how their settings and state
 * files are created, read and left alone, and the texts shown about them. Tests on the
 * Automatizacion fixture set up settings and past starts with preparar, pass a fixed time to the
 * decision and compare the answer and its exact reason. Reading the raw files through r_ checks
 * what is stored apart from what is loaded. The LecturaDeValores tests cover the value readers
 * alone, and the last test runs a whole program in a profile of its own.
 */
#include "automation_manager/automation_manager.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"

#include "automatizacion_prueba.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace fs = std::filesystem;
namespace am = automation_manager;

namespace {

using comun::Registro;
using namespace std::chrono_literals;
using pruebas_automatizacion::a_las;
using pruebas_automatizacion::Automatizacion;
using pruebas_automatizacion::kTodoActivo;

// One row of a decision table, used for both checks: the settings to change as JSON, the last
// start, the moment asked about and the expected answer with its reason. The label appears only
// when a row fails.
struct CasoDecision {
  const char* caso;
  const char* cambios;
  const char* ultimo;  // nullptr: never
  comun::Instante ahora;
  bool corresponde;
  const char* motivo;
};

// 2026-03-02 is a Monday, which fixes the weekday of the other dates. Day names match whatever
// their case, accents or outer blanks, but not by prefix: "lunesx" enables nothing. Both ends of
// the hours are included to the exact instant, so 13:30:00 is in and half a second later is out. A
// window from 22:00 to 02:00 holds no time at all. Hours are judged before the interval, so an
// unreadable interval does no harm at 14:00.
TEST_F(Automatizacion, ReglasDeCedulasEnSusBordes) {
  // Elapsed time is compared unrounded and only shown cut to whole minutes: after 29.5 of 30
  // minutes the check is not due, yet "0 minutos" remain. A start one hour ahead leaves 30 + 60 =
  // 90 minutes, and one exactly a day ahead 30 + 1440 = 1470; a second more and it counts as never
  // made, so a wrong clock cannot block the check for long. Intervals from 0 to 1440 are taken;
  // -5, 1441 or " 5000 " fall back to 30.
  const CasoDecision casos[] = {
      {"automatización apagada", R"({"automatizacion_activa": false})", nullptr, a_las("2026-03-02 10:00:00"), false,
       "La automatización general está desactivada."},
      {"cédulas apagadas", R"({"cedulas": {"activo": false}})", nullptr, a_las("2026-03-02 10:00:00"), false,
       "El chequeo automático de cédulas está desactivado."},
      {"sábado", "{}", nullptr, a_las("2026-03-07 10:00:00"), false,
       "Hoy no es un día habilitado para chequear cédulas."},
      {"lunes con mayúscula", R"({"cedulas": {"dias": ["Lunes", "martes"]}})", nullptr, a_las("2026-03-02 10:00:00"),
       true, "Nunca se hizo un chequeo automático de cédulas."},
      {"miércoles con acento", R"({"cedulas": {"dias": ["miércoles"]}})", nullptr, a_las("2026-03-04 10:00:00"),
       true, "Nunca se hizo un chequeo automático de cédulas."},
      {"MIÉRCOLES entre blancos", R"({"cedulas": {"dias": [" MIÉRCOLES "]}})", nullptr,
       a_las("2026-03-04 10:00:00"), true, "Nunca se hizo un chequeo automático de cédulas."},
      {"sábado con acento, un lunes", R"({"cedulas": {"dias": ["Sábado"]}})", nullptr, a_las("2026-03-02 10:00:00"),
       false, "Hoy no es un día habilitado para chequear cédulas."},
      {"un día que no existe", R"({"cedulas": {"dias": ["lunesx", "mon"]}})", nullptr, a_las("2026-03-02 10:00:00"),
       false, "Hoy no es un día habilitado para chequear cédulas."},
      {"sin lista de días", R"({"cedulas": {"dias": null}})", nullptr, a_las("2026-03-02 10:00:00"), false,
       "Hoy no es un día habilitado para chequear cédulas."},
      {"antes de abrir", "{}", nullptr, a_las("2026-03-02 07:29:59"), false,
       "Estamos fuera del horario configurado para cédulas."},
      {"al abrir", "{}", nullptr, a_las("2026-03-02 07:30:00"), true, "Nunca se hizo un chequeo automático de cédulas."},
      {"13:30:00 en punto", "{}", nullptr, a_las("2026-03-02 13:30:00"), true,
       "Nunca se hizo un chequeo automático de cédulas."},
      {"medio segundo tarde", "{}", nullptr, a_las("2026-03-02 13:30:00", 500ms), false,
       "Estamos fuera del horario configurado para cédulas."},
      {"13:30:01", "{}", nullptr, a_las("2026-03-02 13:30:01"), false,
       "Estamos fuera del horario configurado para cédulas."},
      {"ventana que cruza la medianoche, de noche", R"({"cedulas": {"hora_inicio": "22:00", "hora_fin": "02:00"}})",
       nullptr, a_las("2026-03-02 23:00:00"), false, "Estamos fuera del horario configurado para cédulas."},
      {"ventana que cruza la medianoche, de madrugada", R"({"cedulas": {"hora_inicio": "22:00", "hora_fin": "02:00"}})",
       nullptr, a_las("2026-03-03 01:00:00"), false, "Estamos fuera del horario configurado para cédulas."},
      {"hora de inicio ilegible", R"({"cedulas": {"hora_inicio": "7.30"}})", nullptr, a_las("2026-03-02 10:00:00"),
       false, "Estamos fuera del horario configurado para cédulas."},
      {"29,5 minutos", "{}", "2026-03-02T10:00:00", a_las("2026-03-02 10:29:30"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 0 minutos."},
      {"30 minutos justos", "{}", "2026-03-02T10:00:00", a_las("2026-03-02 10:30:00"), true,
       "Ya pasaron 30 minutos desde el último chequeo de cédulas."},
      {"45,9 minutos", "{}", "2026-03-02T10:00:00", a_las("2026-03-02 10:45:54"), true,
       "Ya pasaron 45 minutos desde el último chequeo de cédulas."},
      {"inicio ilegible cuenta como nunca", "{}", "ayer a la tarde", a_las("2026-03-02 10:00:00"), true,
       "Nunca se hizo un chequeo automático de cédulas."},
      {"inicio en el futuro", "{}", "2026-03-02T11:00:00", a_las("2026-03-02 10:00:00"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 90 minutos."},
      {"cada 0 minutos", R"({"cedulas": {"cada_minutos": 0}})", "2026-03-02T10:00:00", a_las("2026-03-02 10:00:00"),
       true, "Ya pasaron 0 minutos desde el último chequeo de cédulas."},
      {"cada negativo cuenta como ausente", R"({"cedulas": {"cada_minutos": -5}})", "2026-03-02T10:00:00",
       a_las("2026-03-02 10:00:00"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 30 minutos."},
      {"cada de un día justo", R"({"cedulas": {"cada_minutos": 1440}})", "2026-03-01T10:00:00",
       a_las("2026-03-02 10:00:00"), true, "Ya pasaron 1440 minutos desde el último chequeo de cédulas."},
      {"cada de más de un día cuenta como ausente", R"({"cedulas": {"cada_minutos": 1441}})", "2026-03-02T10:00:00",
       a_las("2026-03-02 10:00:00"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 30 minutos."},
      {"cada 2^64-1 no se lee como -1", R"({"cedulas": {"cada_minutos": 18446744073709551615}})",
       "2026-03-02T10:00:00", a_las("2026-03-02 10:00:00"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 30 minutos."},
      {"cada enorme como texto cuenta como ausente", R"({"cedulas": {"cada_minutos": " 5000 "}})",
       "2026-03-02T10:00:00", a_las("2026-03-02 10:10:00"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 20 minutos."},
      {"inicio un día adelante, justo", "{}", "2026-03-03T10:00:00", a_las("2026-03-02 10:00:00"), false,
       "Todavía no corresponde chequear cédulas. Faltan aproximadamente 1470 minutos."},
      {"inicio más de un día adelante cuenta como nunca", "{}", "2026-03-03T10:00:01", a_las("2026-03-02 10:00:00"),
       true, "Nunca se hizo un chequeo automático de cédulas."},
      {"inicio en el año 2300 no traba el chequeo", "{}", "2300-01-01T00:00:00", a_las("2026-03-02 10:00:00"), true,
       "Nunca se hizo un chequeo automático de cédulas."},
      {"inicio en el año 9999 no da la vuelta al pasado", "{}", "9999-12-31T23:59:59", a_las("2026-03-02 10:00:00"),
       true, "Nunca se hizo un chequeo automático de cédulas."},
      {"inicio antes de 2000 cuenta como nunca", "{}", "1999-12-31T23:59:59", a_las("2026-03-02 10:00:00"), true,
       "Nunca se hizo un chequeo automático de cédulas."},
      {"cada como texto", R"({"cedulas": {"cada_minutos": " 45 "}})", "2026-03-02T10:00:00",
       a_las("2026-03-02 10:44:00"), false, "Todavía no corresponde chequear cédulas. Faltan aproximadamente 1 minutos."},
      {"cada con fracción se corta", R"({"cedulas": {"cada_minutos": 29.9}})", "2026-03-02T10:00:00",
       a_las("2026-03-02 10:29:30"), true, "Ya pasaron 29 minutos desde el último chequeo de cédulas."},
      {"cada ilegible fuera de horario no molesta", R"({"cedulas": {"cada_minutos": "treinta"}})", nullptr,
       a_las("2026-03-02 14:00:00"), false, "Estamos fuera del horario configurado para cédulas."},
  };
  for (const auto& c : casos) {
    // A null ultimo must become a JSON null, not a string built from a null pointer.
    preparar(c.cambios, c.ultimo ? Registro(c.ultimo) : Registro(nullptr));
    const am::Decision d = am::corresponde_chequear_cedulas(c.ahora);
    EXPECT_EQ(d.corresponde, c.corresponde) << c.caso;
    // The reason is compared as well, because a row could be refused by the wrong rule and still
    // give the expected false.
    EXPECT_EQ(d.motivo, c.motivo) << c.caso;
  }
}

// This check has a starting hour but no closing one, so 23:59:59 is still due. It runs once per
// calendar day, not every 24 hours: a start at 23:50 yesterday does not block 08:00 today, while
// one at 08:00:05 today does. The configured hour may hold blanks and is shown exactly as written.
TEST_F(Automatizacion, ReglasDeCausasEnSusBordes) {
  const CasoDecision casos[] = {
      {"causas apagadas", R"({"causas": {"activo": false}})", nullptr, a_las("2026-03-02 10:00:00"), false,
       "El chequeo automático de causas está desactivado."},
      {"domingo", "{}", nullptr, a_las("2026-03-08 10:00:00"), false,
       "Hoy no es un día habilitado para chequear causas."},
      {"un segundo antes", "{}", nullptr, a_las("2026-03-02 07:59:59"), false,
       "Todavía no llegó la hora configurada para causas: 08:00."},
      {"a la hora", "{}", nullptr, a_las("2026-03-02 08:00:00"), true,
       "Corresponde hacer el chequeo general diario de causas."},
      {"sin fin de ventana", "{}", nullptr, a_las("2026-03-02 23:59:59"), true,
       "Corresponde hacer el chequeo general diario de causas."},
      {"hora sin minutos", R"({"causas": {"hora_diaria": "8"}})", nullptr, a_las("2026-03-02 10:00:00"), false,
       "La hora diaria configurada para causas no es válida."},
      {"hora con blancos, mostrada tal cual", R"({"causas": {"hora_diaria": " 9 : 05 "}})", nullptr,
       a_las("2026-03-02 09:04:00"), false, "Todavía no llegó la hora configurada para causas:  9 : 05 ."},
      {"ya se hizo hoy", "{}", "2026-03-02T08:00:05", a_las("2026-03-02 15:00:00"), false,
       "El chequeo general de causas ya se hizo hoy."},
      {"ayer a las 23:50 no impide hoy", "{}", "2026-03-01T23:50:00", a_las("2026-03-02 08:00:00"), true,
       "Corresponde hacer el chequeo general diario de causas."},
  };
  for (const auto& c : casos) {
    // Here the last start goes in third place; the second belongs to cédulas and stays null.
    preparar(c.cambios, nullptr, c.ultimo ? Registro(c.ultimo) : Registro(nullptr));
    const am::Decision d = am::corresponde_chequear_causas(c.ahora);
    EXPECT_EQ(d.corresponde, c.corresponde) << c.caso;
    EXPECT_EQ(d.motivo, c.motivo) << c.caso;
  }
}

TEST_F(Automatizacion, AjustesDeOtraFormaHacenFallarLaDecision) {
  const comun::Instante lunes = a_las("2026-03-02 10:00:00");
  // A section that is no object makes its own decision throw, but the other check is still decided
  // from its own section.
  preparar(R"({"cedulas": "todas"})");
  EXPECT_THROW(am::corresponde_chequear_cedulas(lunes), am::ErrorAutomatizacion);
  EXPECT_TRUE(am::corresponde_chequear_causas(lunes).corresponde);

  preparar(R"({"cedulas": {"cada_minutos": "treinta"}})");
  // At 10:00 on a Monday the hours allow the check, so the interval is really read. Text that is
  // no number throws, and so does true, unlike a number out of range, which falls back to 30.
  EXPECT_THROW(am::corresponde_chequear_cedulas(lunes), am::ErrorAutomatizacion);
  preparar(R"({"cedulas": {"cada_minutos": true}})");
  EXPECT_THROW(am::corresponde_chequear_cedulas(lunes), am::ErrorAutomatizacion);

  // With automation off nothing else is looked at.
  preparar(R"({"automatizacion_activa": false, "causas": [1]})");
  // The causas section here is a list, which would be an error if it were read; the general switch
  // must be tested first.
  EXPECT_EQ(am::corresponde_chequear_causas(lunes).motivo, "La automatización general está desactivada.");
}

TEST_F(Automatizacion, PrimerInicioCreaAmbosArchivosConSusValoresYOrden) {
  am::ensure_automation_files();
  // The comparison is byte for byte, so it also fixes the key order, the two-space indent and the
  // absence of a final line break.
  EXPECT_EQ(comun::leer_archivo(r_.CONFIG_PATH), R"({
  "automatizacion_activa": false,
  "cedulas": {
    "activo": false,
    "cada_minutos": 30,
    "hora_inicio": "07:30",
    "hora_fin": "13:30",
    "dias": [
      "lunes",
      "martes",
      "miercoles",
      "jueves",
      "viernes"
    ]
  },
  "causas": {
    "activo": false,
    "hora_diaria": "08:00",
    "dias": [
      "lunes",
      "martes",
      "miercoles",
      "jueves",
      "viernes"
    ]
  },
  "resumen_al_iniciar": true,
  "notificar_solo_si_hay_novedades": true
})");
  EXPECT_EQ(comun::leer_archivo(r_.STATE_PATH), R"({
  "ultimo_chequeo_cedulas": null,
  "ultimo_chequeo_causas": null,
  "ultimo_resumen_inicio": null
})");
  // The default settings have no modo_informativo key, so this shows that a missing key reads as
  // true.
  EXPECT_TRUE(am::leer_modo_informativo(am::load_config()));
  const comun::Instante lunes = a_las("2026-03-02 10:00:00");
  // A fresh profile starts no check until the user turns automation on.
  EXPECT_EQ(am::corresponde_chequear_cedulas(lunes).motivo, "La automatización general está desactivada.");
  EXPECT_EQ(am::corresponde_chequear_causas(lunes).motivo, "La automatización general está desactivada.");
}

TEST_F(Automatizacion, ArchivoDaniadoSeLeeComoSusValoresPorDefectoYNoSeToca) {
  comun::escribir_archivo_atomico(r_.CONFIG_PATH, "{\"automatizacion_activa\": tru");
  am::ensure_automation_files();
  // The text breaks off inside "true", yet neither ensure_automation_files nor the load repairs
  // the file; the default settings exist only in memory.
  EXPECT_EQ(am::load_config(), am::DEFAULT_CONFIG());
  EXPECT_FALSE(am::corresponde_chequear_cedulas(a_las("2026-03-02 10:00:00")).corresponde);
  EXPECT_EQ(comun::leer_archivo(r_.CONFIG_PATH), "{\"automatizacion_activa\": tru");

  // What parses is returned as it is: not merged with the defaults.
  comun::escribir_archivo_atomico(r_.CONFIG_PATH, R"({"automatizacion_activa": true, "modo_informativo": false})");
  const Registro leido = am::load_config();
  EXPECT_EQ(comun::a_texto_json_linea(leido), R"({"automatizacion_activa": true, "modo_informativo": false})");
  EXPECT_FALSE(am::leer_modo_informativo(leido));

  // A file deleted later is re-created with its defaults at the next load.
  comun::borrar_archivo(r_.STATE_PATH);
  EXPECT_EQ(am::load_state(), am::DEFAULT_STATE());
  EXPECT_TRUE(comun::existe(r_.STATE_PATH));
}

TEST_F(Automatizacion, RegistrarUnInicioGuardaLaHoraIsoYConservaLoDemas) {
  comun::escribir_archivo_atomico(
      r_.STATE_PATH, R"({"ultimo_chequeo_cedulas": null, "ultimo_chequeo_causas": "x", "ultimo_resumen_inicio": null, "otra": 1})");
  // The 750 ms are dropped from the stored time. The unknown key "otra", the odd value "x" and the
  // key order must survive the rewrite.
  am::registrar_chequeo_cedulas(a_las("2026-03-02 10:15:30", 750ms));
  EXPECT_EQ(comun::a_texto_json_linea(comun::leer_json(r_.STATE_PATH)),
            R"({"ultimo_chequeo_cedulas": "2026-03-02T10:15:30", "ultimo_chequeo_causas": "x", )"
            R"("ultimo_resumen_inicio": null, "otra": 1})");

  // A start recorded for the causes check blocks it for the rest of the day.
  preparar("{}");
  am::registrar_chequeo_causas(a_las("2026-03-02 08:00:00"));
  EXPECT_EQ(am::corresponde_chequear_causas(a_las("2026-03-02 23:59:00")).motivo,
            "El chequeo general de causas ya se hizo hoy.");
  // The block is by date, so at 08:00 the next day the check is due again.
  EXPECT_TRUE(am::corresponde_chequear_causas(a_las("2026-03-03 08:00:00")).corresponde);
}

// A state of another shape does not keep automation failing: its starts read
// as never made, and the window's save, once agreed, puts a fresh state in
// its place; until then no start is recorded over it.
TEST_F(Automatizacion, EstadoDeOtraFormaNoTrabaLaAutomatizacion) {
  preparar("{}");
  comun::escribir_archivo_atomico(r_.STATE_PATH, "[]");
  EXPECT_EQ(am::corresponde_chequear_cedulas(a_las("2026-03-02 10:00:00")).motivo,
            "Nunca se hizo un chequeo automático de cédulas.");
  // Asking tolerates the wrong shape, but recording must refuse: writing a start would destroy the
  // content of the file.
  EXPECT_THROW(am::registrar_chequeo_cedulas(a_las("2026-03-02 10:00:00")), am::ErrorAutomatizacion);
  EXPECT_EQ(comun::leer_archivo(r_.STATE_PATH), "[]");
  // Must come before the next recording, which would otherwise throw like the one above.
  am::reemplazar_estado_ilegible();
  am::registrar_chequeo_cedulas(a_las("2026-03-02 10:00:00"));
  EXPECT_EQ(am::load_state()["ultimo_chequeo_cedulas"], "2026-03-02T10:00:00");
  // Ten minutes after the recorded start, with an interval of 30, proves that the new state is
  // really used.
  EXPECT_FALSE(am::corresponde_chequear_cedulas(a_las("2026-03-02 10:10:00")).corresponde);
}

// A settings or state file that is there but cannot be taken (broken,
// empty, nested without end, a number beyond a double, another shape, bytes
// that are no text) reads as its defaults, is named with what became of it,
// and keeps every byte: nothing but the window's agreed save writes over it.
TEST_F(Automatizacion, UnArchivoIlegibleSeNombraSeLeeComoSusValoresPorDefectoYNoSeToca) {
  // A null detalle marks content that parses but is no object; its text differs between the two
  // files, so the loop fills it in. Columns count from 1: in the cut file the 29 characters are
  // used up and the error falls on column 30, while 1e400 is reported at column 27, where the
  // number begins.
  const struct {
    const char* etiqueta;
    std::string contenido;
    const char* detalle;
  } kContenidos[] = {
      {"vacío", "", "está vacío"},
      {"cortado", R"({"automatizacion_activa": tru)", "no es JSON válido (línea 1, columna 30)"},
      {"número que no cabe", R"({"automatizacion_activa": 1e400})",
       "tiene un número demasiado grande (línea 1, columna 27)"},
      {"cien mil listas anidadas", std::string(100000, '[') + std::string(100000, ']'),
       "tiene listas u objetos anidados a más de 64 niveles"},
      {"lista de números", "[1,2,3]", nullptr},
      {"bytes que no son texto", "\xff\xff\xff", "no es JSON válido (línea 1, columna 1)"},
  };
  const comun::Instante lunes = a_las("2026-03-02 10:00:00");
  for (const auto& c : kContenidos) {
    SCOPED_TRACE(c.etiqueta);
    // Each round starts from good files, so the state broken by the previous round does not add a
    // second line to the expected list.
    preparar("{}");
    comun::escribir_archivo_atomico(r_.CONFIG_PATH, c.contenido);
    EXPECT_EQ(am::load_config(), am::DEFAULT_CONFIG());
    EXPECT_EQ(am::corresponde_chequear_cedulas(lunes).motivo, "La automatización general está desactivada.");
    EXPECT_EQ(am::textos_panel_automatizacion().estado, "Automatización: desactivada");
    const std::string detalle = c.detalle ? c.detalle : "no contiene una configuración (un objeto JSON)";
    EXPECT_EQ(am::archivos_ilegibles_automatizacion(),
              std::vector<std::string>{"No pude leer la configuración de automatización (" + r_.CONFIG_PATH +
                                       "): " + detalle +
                                       ". La dejé como estaba y, mientras tanto, la automatización queda desactivada. "
                                       "Se reemplaza cuando guardes la ventana Automatización."});
    EXPECT_EQ(comun::leer_archivo(r_.CONFIG_PATH), c.contenido);

    // Restores the settings before breaking the state; otherwise both files would be named and the
    // general switch would read as off.
    preparar("{}");
    comun::escribir_archivo_atomico(r_.STATE_PATH, c.contenido);
    EXPECT_EQ(am::load_state(), am::DEFAULT_STATE());
    // The decision alone still says the check is due; it is the refusal to record below that keeps
    // a start from being noted.
    EXPECT_EQ(am::corresponde_chequear_cedulas(lunes).motivo, "Nunca se hizo un chequeo automático de cédulas.");
    const std::string detalle_estado = c.detalle ? c.detalle : "no contiene un estado (un objeto JSON)";
    const std::string aviso = "No pude leer el estado de la automatización (" + r_.STATE_PATH + "): " +
                              detalle_estado +
                              ". Lo dejé como estaba y, mientras tanto, no inicio chequeos automáticos. Se reemplaza "
                              "cuando guardes la ventana Automatización.";
    EXPECT_EQ(am::archivos_ilegibles_automatizacion(), std::vector<std::string>{aviso});
    // Caught by hand instead of with EXPECT_THROW, because the message must equal the notice
    // listed by archivos_ilegibles_automatizacion.
    try {
      am::registrar_chequeo_cedulas(lunes);
      ADD_FAILURE() << "anotó el inicio sobre el estado ilegible";
    } catch (const am::ErrorAutomatizacion& e) {
      EXPECT_EQ(e.what(), aviso);
    }
    EXPECT_EQ(comun::leer_archivo(r_.STATE_PATH), c.contenido);
  }
}

TEST(LecturaDeValores, HorasDelDia) {
  using std::chrono::hours;
  using std::chrono::minutes;
  // Blanks and a plus sign around the numbers are accepted, and seconds are ignored: "07:30:45" is
  // 07:30. Hours go up to 23 and minutes up to 59, and both pieces must be there, so "8" and "07:"
  // give nothing. A JSON number such as 730 is not read as an hour.
  const struct {
    Registro valor;
    std::optional<am::HoraDelDia> hora;
  } casos[] = {
      {"07:30", hours(7) + minutes(30)},   {" 7 : 05 ", hours(7) + minutes(5)}, {"07:30:45", hours(7) + minutes(30)},
      {"+7:30", hours(7) + minutes(30)},   {"00:00", hours(0)},                 {"23:59", hours(23) + minutes(59)},
      {"8", std::nullopt},                 {"24:00", std::nullopt},             {"12:60", std::nullopt},
      {"-1:00", std::nullopt},             {"07:", std::nullopt},               {"ab:cd", std::nullopt},
      {"7.5:00", std::nullopt},            {"", std::nullopt},                  {730, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(am::parse_hora(c.valor), c.hora) << c.valor.dump();
}

TEST(LecturaDeValores, FechasGuardadasYEnteros) {
  const auto lunes = a_las("2026-03-02 13:30:00");
  // Date and time may be joined by "T" or a blank, and a fraction of a second is dropped, so three
  // spellings give the same instant.
  const struct {
    Registro valor;
    std::optional<comun::Instante> instante;
  } fechas[] = {
      {"2026-03-02T13:30:00", lunes}, {"2026-03-02 13:30:00", lunes}, {"2026-03-02T13:30:00.250", lunes},
      {"", std::nullopt},             {nullptr, std::nullopt},        {"mañana", std::nullopt},
      {20260302, std::nullopt},
  };
  for (const auto& c : fechas) EXPECT_EQ(am::parse_datetime_iso(c.valor), c.instante) << c.valor.dump();

  // The whole text must be one integer, apart from outer blanks and a sign. Twenty nines do not
  // fit in 64 signed bits and give nothing instead of wrapping round. Negative numbers are read
  // here; refusing them as an interval is left to the decision.
  const struct {
    const char* texto;
    std::optional<std::int64_t> numero;
  } enteros[] = {{" +45 ", 45}, {"-3", -3}, {"0", 0}, {"4.5", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
                 {"1 2", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : enteros) EXPECT_EQ(am::leer_numero_entero(c.texto), c.numero) << c.texto;
}

TEST_F(Automatizacion, TextoDeEstado) {
  preparar(R"({"cedulas": {"cada_minutos": "45"}, "causas": {"activo": false}})", "2026-03-02T10:00:00");
  // At 10:20, 20 of the 45 minutes have passed, which leaves the 25 in the text. Booleans and a
  // missing start show as True, False and None.
  EXPECT_EQ(am::obtener_estado_automatizacion_para_mostrar(a_las("2026-03-02 10:20:00")),
            "=== ESTADO DE AUTOMATIZACIÓN ===\n"
            "Automatización activa: True\n"
            "\n"
            "Cédulas:\n"
            "- Activo: True\n"
            "- Cada minutos: 45\n"
            "- Horario: 07:30 a 13:30\n"
            "- Último chequeo: 2026-03-02T10:00:00\n"
            "\n"
            "Causas:\n"
            "- Activo: False\n"
            "- Hora diaria: 08:00\n"
            "- Último chequeo: None\n"
            "\n"
            "Decisión actual:\n"
            "- Corresponde chequear cédulas: False — Todavía no corresponde chequear cédulas. Faltan aproximadamente "
            "25 minutos.\n"
            "- Corresponde chequear causas: False — El chequeo automático de causas está desactivado.");

  // Absent values show their defaults.
  comun::escribir_archivo_atomico(r_.CONFIG_PATH, R"({"cedulas": {}, "causas": {}})");
  // With both sections empty and the general switch absent, the interval, hours and daily time
  // still appear, and automation reads as off.
  const std::string texto = am::obtener_estado_automatizacion_para_mostrar(a_las("2026-03-02 10:20:00"));
  for (const char* linea : {"Automatización activa: False", "- Cada minutos: 30", "- Horario: 07:30 a 13:30",
                            "- Hora diaria: 08:00"}) {
    EXPECT_TRUE(comun::contiene(texto, linea)) << linea;
  }
}

TEST(ProgramaDePrueba, MuestraElEstadoYRegistraInicios) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("automatizacion");
  pruebas::OpcionesEjecucion o;
  // Both variables point into the temporary folder, so the program does not write into the profile
  // of whoever runs the tests.
  o.entorno["HOME"] = perfil;
  o.entorno["LOCALAPPDATA"] = perfil + "/Local";
  const pruebas::Ejecucion e = pruebas::ejecutar({QUELVO_PROGRAMA_AUTOMATIZACION}, "3\n0\n", o);
  // Stops here on failure: without a good run there may be no state file to read below.
  ASSERT_EQ(e.codigo, 0) << e.salida;
  EXPECT_TRUE(comun::empieza_con(e.salida, "=== ESTADO DE AUTOMATIZACIÓN ===\n")) << e.salida;
  EXPECT_TRUE(comun::contiene(e.salida, "Inicio simulado registrado.")) << e.salida;
  const Registro state = comun::leer_json(perfil + "/Local/Quelvo/data/estado_automatizacion.json");
  for (const char* clave : {"ultimo_chequeo_cedulas", "ultimo_chequeo_causas"}) {
    // Must stop the test if the value is no string, because get<std::string>() would throw on it.
    ASSERT_TRUE(state[clave].is_string()) << clave;
    // The time saved in the file must also appear in the output, so the program has to show the
    // status again after recording.
    EXPECT_TRUE(comun::contiene(e.salida, "- Último chequeo: " + state[clave].get<std::string>())) << e.salida;
  }
}

}  // namespace
