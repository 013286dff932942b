// The watch list from the console, as a lawyer keeps it: a cause added after
// its download and one added by hand among three case files under one
// number, then three checks on three mornings of the portal (the first
// initialises, the second finds news, the third meets a reference whose text
// changed), paused entries, a saved case file the portal no longer lists as it
// was, removal by number and by typed cause, one cause's failure that does not
// stop the others, a login that fails, and a check cut off by SIGKILL. The
// reports are compared byte for byte.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "portal_simulado/documentos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"

namespace fs = std::filesystem;

namespace {

using comun::Registro;

// Finds each fragment after the previous one.
::testing::AssertionResult en_orden(const std::string& texto, const std::vector<std::string>& fragmentos) {
  // End of the previous match. Each search starts there, so matches cannot overlap and a fragment
  // listed twice has to appear twice in the text; the removal test uses this to require the same
  // message from two menu options. An empty list of fragments passes.
  std::size_t desde = 0;
  for (const std::string& f : fragmentos) {
    // Taking the earliest match leaves as much text as possible for the fragments still to come,
    // so a valid order is not missed by matching too late. Text between two fragments is ignored;
    // where lines must be adjacent, they have to go into one fragment.
    const auto i = texto.find(f, desde);
    if (i == std::string::npos) {
      // The message shows the text from where this search began, so what earlier fragments already
      // matched is left out and the missing one can be sought in the rest.
      return ::testing::AssertionFailure() << "falta, en orden, '" << f << "' en:\n" << texto.substr(desde);
    }
    desde = i + f.size();
  }
  return ::testing::AssertionSuccess();
}

// Works on its own copy and resumes the search after the inserted text, so `por` may contain `de`:
// turning "\n" into "\r\n" would otherwise find the same newline again without end. `de` must hold
// at least one character, because an empty one matches at every position and the loop would not
// finish.
std::string reemplazar_todo(std::string texto, const std::string& de, const std::string& por) {
  for (auto i = texto.find(de); i != std::string::npos; i = texto.find(de, i + por.size())) texto.replace(i, de.size(), por);
  return texto;
}

// The expected texts below are written with plain "\n" while the reports on disk are compared with
// "\r\n". Apply it once only: text that already has "\r\n" would end up with "\r\r\n".
std::string con_crlf(const std::string& texto) { return reemplazar_todo(texto, "\n", "\r\n"); }

const std::string kRegla80(80, '-');

// What every report of a check starts with, up to its counters.
const std::string kCabeceraTxt = R"(================================================================================
REPORTE - SEGUIMIENTO_CAUSAS
================================================================================
Inicio: {inicio}
Fin: {fin}
Duración (segundos): {duracion}

RESUMEN
--------------------------------------------------------------------------------
)";
// Ends just after the line that opens "resumen", newline included. `esperado` replaces the marker
// together with the newline after it, so the counters of each template follow here with no blank
// line between. The duration has no quotes because the report holds it as a number.
const std::string kCabeceraJson = R"({
  "tipo": "seguimiento_causas",
  "inicio": "{inicio}",
  "fin": "{fin}",
  "duracion_segundos": {duracion},
  "resumen": {
)";

// One run's report: both files and what the JSON holds.
struct Reporte {
  // `json` and `txt` keep the bytes as read from disk, for the exact comparison; `datos` is parsed
  // from `json`, for tests that look at one value whatever its layout.
  std::string json;
  std::string txt;
  Registro datos;
};

// Runs the console program as a separate process against the simulated portal, with a home folder
// of its own. What one run leaves in that folder (watch list, downloads, reports) is what the next
// run of the same test starts from, so the order of the runs inside a test is part of what it
// checks. `perfil_nuevo` breaks that chain.
class Seguimiento : public ::testing::Test {
 protected:
  void SetUp() override { perfil_nuevo(); }

  // A fresh home folder: nothing of an earlier run.
  void perfil_nuevo() {
    perfil_ = pruebas::carpeta_temporal_nueva("seguimiento");
    // Assigned whole, so variables that a test added to the environment are dropped here;
    // `chequear_en` therefore sets its own after calling `perfil_nuevo`. `matar_si` is not
    // touched, and a test that sets it has to clear it itself.
    opciones_.entorno = {{"HOME", perfil_}, {"LOCALAPPDATA", perfil_ + "/Local"}};
    // The scripted answers type the account at the prompts. Credentials taken from the environment
    // of whoever runs the tests could change which questions are asked and shift every later
    // answer by a line.
    opciones_.sin_definir = {"LEX_USUARIO", "LEX_PASSWORD"};
    opciones_.directorio = perfil_;
    opciones_.tiempo_limite_s = 300;
  }

  pruebas::Ejecucion correr(const std::string& entrada) {
    // Taken before the program starts, so that `reporte_nuevo` can tell the last run's files from
    // older ones. Every run renews it, even one that just opens the console and leaves: read a
    // run's report before starting the next run.
    reportes_antes_ = reportes();
    return pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, entrada, opciones_);
  }
  // A run that must end well, its output in the failure message otherwise.
  std::string correr_bien(const std::string& entrada) {
    const pruebas::Ejecucion e = correr(entrada);
    // Does not stop the test: the output is returned after a bad exit code too, so the checks that
    // follow still show how far the run got.
    EXPECT_EQ(e.codigo, 0) << e.salida;
    return e.salida;
  }

  // `nombre` is the folder name as the console builds it, for example "Ccc_16351_2025" for CCC
  // 16351/2025, or "Civ_4521_2024__Gómez C Pérez" when the entry has the reference "Gómez c/
  // Pérez". Nothing is converted here.
  std::string carpeta(const std::string& nombre) const {
    return perfil_ + "/Documents/Quelvo/descargas/seguimiento/" + nombre;
  }
  // The list hangs from LOCALAPPDATA, which `perfil_nuevo` points inside the profile, while
  // downloads and reports hang from HOME. Both variables must lead to the same profile for a test
  // to start from nothing.
  std::string lista_json() const { return perfil_ + "/Local/Quelvo/data/lista_seguimiento.json"; }
  // Reads the file again at each call, so the value is a picture of that moment. Tests call it
  // again after each run instead of keeping an older one.
  Registro lista() const { return comun::leer_json(lista_json()); }
  // Replaces the whole list. The folder is created first because a new profile has no data folder
  // until something makes it. Meant for use between runs, while no console has the list open.
  void sembrar_lista(const Registro& entradas) const {
    comun::crear_carpetas(perfil_ + "/Local/Quelvo/data");
    comun::escribir_archivo_atomico(lista_json(), comun::a_texto_json(entradas));
  }
  std::string carpeta_reportes() const { return perfil_ + "/Documents/Quelvo/reportes/seguimiento"; }

  std::set<std::string> reportes() const {
    // Before the first report the folder may not exist yet; that counts as no reports, so the
    // first run of a profile is handled like the later ones.
    return comun::existe(carpeta_reportes()) ? e2e::archivos_en(carpeta_reportes()) : std::set<std::string>{};
  }

  // The pair of files the last run wrote.
  Reporte reporte_nuevo() const {
    std::vector<std::string> nuevos;
    for (const std::string& n : reportes()) {
      // New means absent from the picture taken before the run. A report written over an existing
      // name would not be seen here, and the count below would fail.
      if (!reportes_antes_.count(n)) nuevos.push_back(n);
    }
    // Also catches a run that wrote no report, or that wrote more than one pair.
    EXPECT_EQ(nuevos.size(), 2u) << "se esperaba un reporte JSON y uno TXT";
    Reporte r;
    for (const std::string& n : nuevos) {
      // The extension decides the field: a name ending in ".json" fills `json` and anything else
      // fills `txt`. With exactly two new files, that gives one of each only if the console wrote
      // one of each.
      const std::string contenido = comun::leer_archivo(comun::unir_ruta(carpeta_reportes(), n));
      (comun::termina_con(n, ".json") ? r.json : r.txt) = contenido;
    }
    r.datos = comun::desde_texto_json(r.json);
    return r;
  }

  // The report's expected text, with the run's times and this profile's folders filled in.
  std::string esperado(std::string plantilla, const Reporte& r) const {
    // The headers go in first because they bring the {inicio}, {fin} and {duracion} markers that
    // the steps below fill in. In the opposite order those three would stay in the expected text.
    plantilla = reemplazar_todo(plantilla, "{cabecera_txt}\n", kCabeceraTxt);
    plantilla = reemplazar_todo(plantilla, "{cabecera_json}\n", kCabeceraJson);
    std::smatch m;
    // The duration is cut from the raw JSON text and not taken from the parsed number, which would
    // lose its printed form: "12.50" would come back as 12.5. The pattern asks for a decimal point
    // and a comma after the digits, so it also checks how the number is written.
    const bool con_duracion = std::regex_search(r.json, m, std::regex("\"duracion_segundos\": ([0-9]+\\.[0-9]+),"));
    EXPECT_TRUE(con_duracion) << r.json;
    // Start and end come from the JSON of the same run, so the comparison of the TXT also proves
    // that both files give the same times.
    std::string t = reemplazar_todo(plantilla, "{inicio}", r.datos.value("inicio", ""));
    t = reemplazar_todo(t, "{fin}", r.datos.value("fin", ""));
    // The "?" keeps the function going when no duration was found; the comparison then fails and
    // shows the whole report.
    t = reemplazar_todo(t, "{duracion}", con_duracion ? m[1].str() : "?");
    t = reemplazar_todo(t, "{descargas}", perfil_ + "/Documents/Quelvo/descargas/seguimiento");
    // Converted last, once the headers and values are in place, so that every line of the finished
    // text gets the same line ending.
    return con_crlf(t);
  }
  // Both comparisons are exact, so the order of keys, the indentation, trailing blanks and the end
  // of the file count. Neither stops the test, and when a field changes both differences are
  // shown.
  void comparar_reporte(const Reporte& r, const std::string& txt, const std::string& json) const {
    EXPECT_EQ(r.txt, esperado(txt, r));
    EXPECT_EQ(r.json, esperado(json, r));
  }

  std::string perfil_;
  pruebas::OpcionesEjecucion opciones_;
  // Names of the report files that were there before the last run; see `correr`.
  std::set<std::string> reportes_antes_;
};

// The check's answers at the console: option 5 (typed with blanks around
// it), the demo account, do not remember it, leave.
const char* const kChequear = " 5 \ndemo\ndemo\nn\n0\n";

// ---- One morning after another ------------------------------------------------------------

constexpr const char* kFirmaAutosASentencia =
    "2025-03-05|AUTOS A SENTENCIA|VER DESCARGAR 05/03/2025 SECRETARIA N. 23 DESPACHO DETALLE: AUTOS A SENTENCIA "
    "FIRMADO POR: DRA. MARIANA ROSSI";
// A signature has three parts separated by "|": the date as year-month-day, the description in
// capitals, and the text of the whole row in capitals with its blanks flattened. It is written out
// here and not computed, so a change in how signatures are formed makes these tests fail. Watch
// lists saved earlier hold signatures in this form.
constexpr const char* kFirmaBeneficio =
    "2025-02-10|SE CONCEDE EL BENEFICIO|VER DESCARGAR 10/02/2025 SECRETARIA N. 9 DESPACHO DETALLE: SE CONCEDE EL "
    "BENEFICIO FIRMADO POR: DR. OSCAR LUNA";
// The row text starts at DESCARGAR, with no VER before it, and names no signatory. The third
// morning depends on that: once the row shows who signed, its text no longer gives this signature
// and the saved reference cannot be found.
constexpr const char* kFirmaAudioDebate =
    "2025-03-14|REGISTRO DE AUDIO DE LA AUDIENCIA DE DEBATE|DESCARGAR 14/03/2025 SECRETARIA N. 23 AUDIENCIA "
    "DETALLE: REGISTRO DE AUDIO DE LA AUDIENCIA DE DEBATE";

// Two details are easy to break. A proceeding taken as the reference is listed under "novedades"
// although "cantidad_novedades" stays 0. And "archivos_descargados" is 2 although one file was
// already in the folder, because "descargado" is True for it as well, with "ya_existia" telling
// the two apart. The line "referencia: " ends in a blank that must stay.
const char* const kTxtPrimerChequeo = R"({cabecera_txt}
causas_totales: 2
causas_revisadas: 2
causas_con_novedades: 0
causas_sin_novedades: 2
causas_con_error: 0
novedades_totales_detectadas: 0
archivos_descargados: 2

DETALLE
--------------------------------------------------------------------------------
[1]
causa: CCC 16351/2025
referencia: 
modo_alta: descarga_completa
seguimiento_inicializado_antes: False
ultima_referencia_guardada_fecha: None
ultima_referencia_guardada_firma: None
ultima_detectada: 2025-03-05 | Autos a sentencia
hubo_novedades: False
cantidad_novedades: 0
novedades:
  - fecha=2025-03-05 | detalle=Autos a sentencia | archivo=2025-03-05 Autos A Sentencia.pdf | ruta_archivo={descargas}/Ccc_16351_2025/2025-03-05 Autos A Sentencia.pdf | descargado=True | ya_existia=True
observaciones:
  - La causa no estaba inicializada. Se tomó la última actuación visible como referencia base.
error: None

[2]
causa: CIV 4521/2024
referencia: Gómez c/ Pérez
modo_alta: manual
seguimiento_inicializado_antes: False
ultima_referencia_guardada_fecha: None
ultima_referencia_guardada_firma: None
ultima_detectada: 2025-02-10 | Se concede el beneficio
hubo_novedades: False
cantidad_novedades: 0
novedades:
  - fecha=2025-02-10 | detalle=Se concede el beneficio | archivo=2025-02-10 Se Concede El Beneficio.pdf | ruta_archivo={descargas}/Civ_4521_2024__Gómez C Pérez/2025-02-10 Se Concede El Beneficio.pdf | descargado=True | ya_existia=False
observaciones:
  - La causa no estaba inicializada. Se tomó la última actuación visible como referencia base.
error: None
)";

// The same run as JSON. What the TXT writes as None, True and False is null, true and false here.
// "omitido_multimedia" is present in each listed proceeding, while the TXT mentions it only when
// it applies, and the empty "errores" list is written although the TXT has no section for it.
const char* const kJsonPrimerChequeo = R"({cabecera_json}
    "causas_totales": 2,
    "causas_revisadas": 2,
    "causas_con_novedades": 0,
    "causas_sin_novedades": 2,
    "causas_con_error": 0,
    "novedades_totales_detectadas": 0,
    "archivos_descargados": 2
  },
  "detalles": [
    {
      "causa": "CCC 16351/2025",
      "referencia": "",
      "modo_alta": "descarga_completa",
      "seguimiento_inicializado_antes": false,
      "ultima_referencia_guardada_fecha": null,
      "ultima_referencia_guardada_firma": null,
      "ultima_detectada": "2025-03-05 | Autos a sentencia",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [
        {
          "fecha": "2025-03-05",
          "detalle": "Autos a sentencia",
          "archivo": "2025-03-05 Autos A Sentencia.pdf",
          "ruta_archivo": "{descargas}/Ccc_16351_2025/2025-03-05 Autos A Sentencia.pdf",
          "descargado": true,
          "ya_existia": true,
          "omitido_multimedia": false
        }
      ],
      "observaciones": [
        "La causa no estaba inicializada. Se tomó la última actuación visible como referencia base."
      ],
      "error": null
    },
    {
      "causa": "CIV 4521/2024",
      "referencia": "Gómez c/ Pérez",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": false,
      "ultima_referencia_guardada_fecha": null,
      "ultima_referencia_guardada_firma": null,
      "ultima_detectada": "2025-02-10 | Se concede el beneficio",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [
        {
          "fecha": "2025-02-10",
          "detalle": "Se concede el beneficio",
          "archivo": "2025-02-10 Se Concede El Beneficio.pdf",
          "ruta_archivo": "{descargas}/Civ_4521_2024__Gómez C Pérez/2025-02-10 Se Concede El Beneficio.pdf",
          "descargado": true,
          "ya_existia": false,
          "omitido_multimedia": false
        }
      ],
      "observaciones": [
        "La causa no estaba inicializada. Se tomó la última actuación visible como referencia base."
      ],
      "error": null
    }
  ],
  "errores": []
})";

// The seven new proceedings of the second morning, oldest first, as the
// report lists them: (date, description, document name).
struct Novedad {
  const char* fecha;
  const char* detalle;
  // The date followed by the description with capital initials. The audio's name ends in ".pdf"
  // too: the report gives the name the document would have had, though it was not downloaded.
  const char* archivo;
  // Marks a proceeding that is reported as new but not requested from the portal. It turns
  // "descargado" off and the multimedia mark on in both reports, and makes the test skip the
  // search for its file.
  bool audio;
};
// Seven rows, one of them audio, so six downloads. Those totals, 7 and 6, are written as plain
// numbers in the two templates below and in the console text of the test, and have to change
// together with this table. The console prints the same proceedings the other way round, newest
// first.
const Novedad kNovedadesSegundoChequeo[] = {
    {"2025-03-06", "Oficio al Registro Nacional de Reincidencia", "2025-03-06 Oficio Al Registro Nacional De Reincidencia.pdf", false},
    {"2025-03-07", "Solicita audiencia", "2025-03-07 Solicita Audiencia.pdf", false},
    {"2025-03-10", "Se tiene presente lo manifestado", "2025-03-10 Se Tiene Presente Lo Manifestado.pdf", false},
    {"2025-03-11", "Cédula a la defensa", "2025-03-11 Cédula A La Defensa.pdf", false},
    {"2025-03-12", "Ofrece prueba la querella", "2025-03-12 Ofrece Prueba La Querella.pdf", false},
    {"2025-03-13", "Se fija fecha de debate", "2025-03-13 Se Fija Fecha De Debate.pdf", false},
    {"2025-03-14", "Registro de audio de la audiencia de debate", "2025-03-14 Registro De Audio De La Audiencia De Debate.pdf", true},
};

std::string txt_segundo_chequeo() {
  std::string novedades;
  for (const Novedad& n : kNovedadesSegundoChequeo) {
    // The leading std::string turns the chain into string concatenation; two literals could not be
    // added. The {descargas} marker is left as it is, for `esperado` to fill in with the profile
    // of the run.
    novedades += std::string("  - fecha=") + n.fecha + " | detalle=" + n.detalle + " | archivo=" + n.archivo +
                 " | ruta_archivo={descargas}/Ccc_16351_2025/" + n.archivo + " | descargado=" +
                 (n.audio ? "False" : "True") + " | ya_existia=False" + (n.audio ? " | ⚠️ multimedia omitido" : "") +
                 "\n";
  }
  // Each line of `novedades` ends in a newline, so "observaciones:" starts right after the last
  // one. The saved reference shown for each cause is the one from before this check; the newest
  // proceeding found goes in "ultima_detectada".
  return std::string(R"({cabecera_txt}
causas_totales: 2
causas_revisadas: 2
causas_con_novedades: 1
causas_sin_novedades: 1
causas_con_error: 0
novedades_totales_detectadas: 7
archivos_descargados: 6

DETALLE
--------------------------------------------------------------------------------
[1]
causa: CCC 16351/2025
referencia: 
modo_alta: descarga_completa
seguimiento_inicializado_antes: True
ultima_referencia_guardada_fecha: 2025-03-05
ultima_referencia_guardada_firma: )") + kFirmaAutosASentencia + R"(
ultima_detectada: 2025-03-14 | Registro de audio de la audiencia de debate
hubo_novedades: True
cantidad_novedades: 7
novedades:
)" + novedades + R"(observaciones:
error: None

[2]
causa: CIV 4521/2024
referencia: Gómez c/ Pérez
modo_alta: manual
seguimiento_inicializado_antes: True
ultima_referencia_guardada_fecha: 2025-02-10
ultima_referencia_guardada_firma: )" + kFirmaBeneficio + R"(
ultima_detectada: 2025-02-10 | Se concede el beneficio
hubo_novedades: False
cantidad_novedades: 0
novedades:
observaciones:
  - No había novedades.
error: None
)";
}

std::string json_segundo_chequeo() {
  std::string novedades;
  for (const Novedad& n : kNovedadesSegundoChequeo) {
    // The separator goes before every element but the first, since JSON allows no comma after the
    // last one.
    if (!novedades.empty()) novedades += ",\n";
    novedades += std::string("        {\n          \"fecha\": \"") + n.fecha + "\",\n          \"detalle\": \"" + n.detalle +
                 "\",\n          \"archivo\": \"" + n.archivo +
                 "\",\n          \"ruta_archivo\": \"{descargas}/Ccc_16351_2025/" + n.archivo +
                 "\",\n          \"descargado\": " + (n.audio ? "false" : "true") +
                 ",\n          \"ya_existia\": false,\n          \"omitido_multimedia\": " +
                 (n.audio ? "true" : "false") + "\n        }";
  }
  // The signatures are pasted between quotes without escaping. That holds because the constants
  // have no quote, backslash or control character; one with any of those would need escaping
  // first.
  return std::string(R"({cabecera_json}
    "causas_totales": 2,
    "causas_revisadas": 2,
    "causas_con_novedades": 1,
    "causas_sin_novedades": 1,
    "causas_con_error": 0,
    "novedades_totales_detectadas": 7,
    "archivos_descargados": 6
  },
  "detalles": [
    {
      "causa": "CCC 16351/2025",
      "referencia": "",
      "modo_alta": "descarga_completa",
      "seguimiento_inicializado_antes": true,
      "ultima_referencia_guardada_fecha": "2025-03-05",
      "ultima_referencia_guardada_firma": ")") + kFirmaAutosASentencia + R"(",
      "ultima_detectada": "2025-03-14 | Registro de audio de la audiencia de debate",
      "hubo_novedades": true,
      "cantidad_novedades": 7,
      "novedades": [
)" + novedades + R"(
      ],
      "observaciones": [],
      "error": null
    },
    {
      "causa": "CIV 4521/2024",
      "referencia": "Gómez c/ Pérez",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": true,
      "ultima_referencia_guardada_fecha": "2025-02-10",
      "ultima_referencia_guardada_firma": ")" + kFirmaBeneficio + R"(",
      "ultima_detectada": "2025-02-10 | Se concede el beneficio",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [],
      "observaciones": [
        "No había novedades."
      ],
      "error": null
    }
  ],
  "errores": []
})";
}

// The first cause shows how an uncertain result is counted: its "error" is None, but it adds to
// "causas_con_error" and not to those without news, so 1 + 0 + 1 makes the 2 causes. The second
// cause has news and no download, as its one new proceeding is multimedia.
std::string txt_tercer_chequeo() {
  return std::string(R"({cabecera_txt}
causas_totales: 2
causas_revisadas: 2
causas_con_novedades: 1
causas_sin_novedades: 0
causas_con_error: 1
novedades_totales_detectadas: 1
archivos_descargados: 0

DETALLE
--------------------------------------------------------------------------------
[1]
causa: CCC 16351/2025
referencia: 
modo_alta: descarga_completa
seguimiento_inicializado_antes: True
ultima_referencia_guardada_fecha: 2025-03-14
ultima_referencia_guardada_firma: )") + kFirmaAudioDebate + R"(
ultima_detectada: 2025-03-14 | Registro de audio de la audiencia de debate
hubo_novedades: False
cantidad_novedades: 0
novedades:
observaciones:
  - No se encontró la referencia guardada en las páginas recorridas del expediente. No se descargó nada por prudencia.
  - Resultado incierto: no fue posible determinar novedades porque la referencia no apareció.
error: None

[2]
causa: CIV 4521/2024
referencia: Gómez c/ Pérez
modo_alta: manual
seguimiento_inicializado_antes: True
ultima_referencia_guardada_fecha: 2025-02-10
ultima_referencia_guardada_firma: )" + kFirmaBeneficio + R"(
ultima_detectada: 2025-03-18 | Registro de audio de la audiencia testimonial
hubo_novedades: True
cantidad_novedades: 1
novedades:
  - fecha=2025-03-18 | detalle=Registro de audio de la audiencia testimonial | archivo=2025-03-18 Registro De Audio De La Audiencia Testimonial.pdf | ruta_archivo={descargas}/Civ_4521_2024__Gómez C Pérez/2025-03-18 Registro De Audio De La Audiencia Testimonial.pdf | descargado=False | ya_existia=False | ⚠️ multimedia omitido
observaciones:
  - Se detectaron novedades, pero fueron omitidas por ser archivos multimedia.
error: None
)";
}

// Same run as the TXT above. For the uncertain cause "novedades" is empty and "error" is null, so
// a reader of the JSON learns about the uncertainty from the observations and the counter.
std::string json_tercer_chequeo() {
  return std::string(R"({cabecera_json}
    "causas_totales": 2,
    "causas_revisadas": 2,
    "causas_con_novedades": 1,
    "causas_sin_novedades": 0,
    "causas_con_error": 1,
    "novedades_totales_detectadas": 1,
    "archivos_descargados": 0
  },
  "detalles": [
    {
      "causa": "CCC 16351/2025",
      "referencia": "",
      "modo_alta": "descarga_completa",
      "seguimiento_inicializado_antes": true,
      "ultima_referencia_guardada_fecha": "2025-03-14",
      "ultima_referencia_guardada_firma": ")") + kFirmaAudioDebate + R"(",
      "ultima_detectada": "2025-03-14 | Registro de audio de la audiencia de debate",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [],
      "observaciones": [
        "No se encontró la referencia guardada en las páginas recorridas del expediente. No se descargó nada por prudencia.",
        "Resultado incierto: no fue posible determinar novedades porque la referencia no apareció."
      ],
      "error": null
    },
    {
      "causa": "CIV 4521/2024",
      "referencia": "Gómez c/ Pérez",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": true,
      "ultima_referencia_guardada_fecha": "2025-02-10",
      "ultima_referencia_guardada_firma": ")" + kFirmaBeneficio + R"(",
      "ultima_detectada": "2025-03-18 | Registro de audio de la audiencia testimonial",
      "hubo_novedades": true,
      "cantidad_novedades": 1,
      "novedades": [
        {
          "fecha": "2025-03-18",
          "detalle": "Registro de audio de la audiencia testimonial",
          "archivo": "2025-03-18 Registro De Audio De La Audiencia Testimonial.pdf",
          "ruta_archivo": "{descargas}/Civ_4521_2024__Gómez C Pérez/2025-03-18 Registro De Audio De La Audiencia Testimonial.pdf",
          "descargado": false,
          "ya_existia": false,
          "omitido_multimedia": true
        }
      ],
      "observaciones": [
        "Se detectaron novedades, pero fueron omitidas por ser archivos multimedia."
      ],
      "error": null
    }
  ],
  "errores": []
})";
}

// All the runs share one profile, and each morning needs the state left by the one before: the
// eight downloaded documents, the chosen row, the saved references. The portal's stage is moved
// forward between checks to play the passing of days, so the blocks cannot be reordered or run
// alone.
TEST_F(Seguimiento, DescargaAltaManualYTresChequeosSeguidos) {
  e2e::usar_escenario("seguimiento");
  const std::string base = e2e::portal().url_base();
  const std::string principal = carpeta("Ccc_16351_2025");
  const std::string civil = carpeta("Civ_4521_2024__Gómez C Pérez");

  // The download, then the add it offers, without a reference.
  std::string salida = correr_bien("1\ndemo\ndemo\nn\nccc\n16351\n2025\nn\ns\n\n0\n");
  // The cause was typed in lower case and the reference left blank with ENTER; the list and the
  // reports below show CCC and an empty reference.
  EXPECT_TRUE(en_orden(salida, {"Recorrido terminado.", "Causa agregada a la lista de seguimiento."}));
  // The starting count for the second morning, which adds six documents and expects 14.
  EXPECT_EQ(e2e::documentos_en(principal).size(), 8u);

  // By hand: three case files under one number, the second one chosen.
  salida = correr_bien("3\ndemo\ndemo\nn\nciv\n4521\n2024\n Gómez c/ Pérez \n2\n0\n");
  // The portal pads the number with zeros and separates the cells of a row with tabs, so the
  // console shows "CIV 004521/2024/1" for what was typed as 4521. The tab inside the fragment
  // keeps the first result from matching one of its related files.
  EXPECT_TRUE(en_orden(salida, {"\n=== AGREGAR CAUSA A LISTA DE SEGUIMIENTO ===\n",
                                "Referencia rápida para identificar la causa (opcional): ", "Abriendo sistema...",
                                "Login OK", "Resultados encontrados:\n\n1) CIV 004521/2024\t",
                                "\n2) CIV 004521/2024/1\t", "\n3) CIV 004521/2024/2\t",
                                "Elegí qué expediente abrir (1 a 3): ", "Abrir expediente seleccionado (fila ",
                                "Expediente abierto correctamente\n", "Causa agregada a la lista de seguimiento.\n"
                                "Causa agregada a la lista de seguimiento con expediente definido.\n"}));
  Registro l = lista();
  // Stops the test here if the size is wrong, since the lines below read the entry at index 1.
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1]["jurisdiccion"], "CIV");
  EXPECT_EQ(l[1]["referencia"], "Gómez c/ Pérez");
  EXPECT_EQ(l[1]["modo_alta"], "manual");
  // Options are numbered from 1, so 2 is the second result, the one whose number ends in "/1", as
  // the saved text confirms below.
  EXPECT_EQ(l[1]["resultado_opcion"], 2);
  // Only its type is checked: the position of the row in the page is not the option number and
  // depends on how the portal lays out its tables.
  EXPECT_TRUE(l[1]["resultado_fila_index"].is_number());
  EXPECT_TRUE(comun::empieza_con(l[1].value("resultado_texto", ""), "CIV 004521/2024/1\t")) << l[1].dump();
  // The folder is already decided, and created, when the cause is added. The reference is part of
  // the name, with the slash of "c/" removed and the C in capital.
  EXPECT_EQ(l[1]["carpeta_causa"], civil);
  EXPECT_TRUE(fs::is_directory(civil));
  EXPECT_EQ(l[1]["seguimiento_inicializado"], false);

  salida = correr_bien("2\n0\n");
  // One search for the whole listing, and not `en_orden`, so the two lines must be next to each
  // other and follow the title directly. An entry with no reference has no column for it.
  EXPECT_NE(salida.find("\n=== LISTA DE SEGUIMIENTO ===\n"
                        "1. CCC 16351/2025 | alta: descarga_completa | seguimiento: sin inicializar | expediente: "
                        "definido | ACTIVA\n"
                        "2. CIV 4521/2024 | Gómez c/ Pérez | alta: manual | seguimiento: sin inicializar | expediente: "
                        "definido | ACTIVA\n"),
            std::string::npos)
      << salida;

  // First morning: both causes take their newest proceeding as the reference.
  e2e::portal().limpiar_solicitudes();
  // The portal's record of requests was emptied just before, so the download counts checked after
  // this run belong to it and not to the earlier download.
  salida = correr_bien(kChequear);
  // '\n' as a char before the rules: GCC 12 at -O3 takes a one-letter literal before a temporary string
  // for an overlapping copy (-Wrestrict).
  EXPECT_TRUE(en_orden(
      salida, {"\n=== CHEQUEAR CAUSAS EN LISTA DE SEGUIMIENTO ===\n", "Usuario Lex: ", "Abriendo sistema...",
               "Login OK", "URL base de consultas para el chequeo: " + base + "/scw/home.seam\n",
               '\n' + std::string(80, '-') + "\n[1/2] Revisando CCC 16351/2025\n",
               "Buscando expediente previamente definido...\n",
               "Fila del expediente guardado encontrada. Intentando abrirla...\n",
               "  Candidato 0: texto='' href='expediente.seam?id=principal' title='Visualizar' aria='' class='fa fa-eye'\n",
               "Expediente guardado abierto correctamente.\n",
               "La causa está sin inicializar. Tomo la última actuación visible como referencia base.\n",
               "  ↷ La actuación ya estaba descargada en la carpeta. Se omite la descarga.\n",
               "Seguimiento inicializado correctamente.\nReferencia base: 2025-03-05 | Autos a sentencia\n",
               "[2/2] Revisando CIV 4521/2024\n", "Expediente guardado abierto correctamente.\n",
               "  → Intentando descargar: " + base + "/scw/viewer.seam?id=7100021&tipoDoc=actuacion&download=true\n"
               "  Timeout usado: 30000 ms\n",
               "  ✅ Guardado en: " + civil + "/2025-02-10 Se Concede El Beneficio.pdf\n",
               "Seguimiento inicializado correctamente.\nReferencia base: 2025-02-10 | Se concede el beneficio\n",
               '\n' + std::string(80, '=') + "\nRESUMEN FINAL DEL REPORTE: seguimiento_causas\n",
               "Reporte TXT guardado en: " + carpeta_reportes() + "/reporte_seguimiento_",
               "Reporte JSON guardado en: " + carpeta_reportes() + "/reporte_seguimiento_"}));
  // Has to come before the next run, which would take these files for old ones.
  comparar_reporte(reporte_nuevo(), kTxtPrimerChequeo, kJsonPrimerChequeo);
  EXPECT_EQ(e2e::portal().descargas_de("4810231"), 0) << "lo que ya estaba en la carpeta no se vuelve a pedir";
  // Reads the list again after the check: the value from before still has both causes
  // uninitialised.
  l = lista();
  EXPECT_EQ(l[0]["seguimiento_inicializado"], true);
  EXPECT_EQ(l[0]["ultima_referencia_tipo"], "ultima_actuacion");
  EXPECT_EQ(l[0]["ultima_actuacion_fecha"], "2025-03-05");
  EXPECT_EQ(l[0]["ultima_actuacion_firma"], kFirmaAutosASentencia);
  EXPECT_EQ(l[1]["ultima_actuacion_firma"], kFirmaBeneficio);
  // The time of day changes with each run, so it is enough that a text was written.
  for (const Registro& entrada : l) EXPECT_TRUE(entrada["ultimo_chequeo"].is_string()) << entrada.dump();
  // Compares the saved file with the document the portal holds under that id: a file with the
  // right name and other contents would not pass.
  EXPECT_TRUE(portal_simulado::archivo_coincide(e2e::portal().escenario().documento("7100021"),
                                                civil + "/2025-02-10 Se Concede El Beneficio.pdf"));

  // Second morning: seven new proceedings push the reference to page 2; the
  // newest, an audio without "Ver", is left out, and the reference still
  // moves to it. The other cause's results come in another order, with
  // another status and date: its saved row is still found.
  e2e::portal().pasar_a_etapa(1);
  salida = correr_bien(kChequear);
  // The numbers fix how the search walks the pages. Indexes start at 0, so finding the reference
  // at index 1 of page 2 leaves one new row above it there; the other six of the seven came from
  // page 1, taken whole. For the second cause, index 0 on page 1 means that nothing is above the
  // reference.
  EXPECT_TRUE(en_orden(
      salida,
      {"[1/2] Revisando CCC 16351/2025\n", "La causa ya está inicializada. Busco novedades desde la referencia guardada.\n",
       "Página de seguimiento 1 | firma página: viewer.seam?id=4811020&tipoDoc=actuacion&download=true\n",
       "No apareció la referencia en página 1. Acumulo toda la página y sigo.\n",
       "Página de seguimiento 2 | firma página: viewer.seam?id=4810932&tipoDoc=actuacion&download=true\n",
       "Referencia encontrada en página 2, índice 1.\n", "Se detectaron 7 actuación(es) nueva(s):\n"
       "- 2025-03-14 | Registro de audio de la audiencia de debate\n- 2025-03-13 | Se fija fecha de debate\n",
       "- 2025-03-06 | Oficio al Registro Nacional de Reincidencia\n",
       "  ✅ Guardado en: " + principal + "/2025-03-06 Oficio Al Registro Nacional De Reincidencia.pdf\n",
       "↷ Multimedia detectado. Se omite en chequeo automático.\n",
       "Se descargaron 6 actuación(es) nueva(s) y se actualizó la referencia.\n", "[2/2] Revisando CIV 4521/2024\n",
       "Expediente guardado abierto correctamente.\n", "Referencia encontrada en página 1, índice 0.\n",
       "Sin novedades.\nReferencia actual: 2025-02-10 | Se concede el beneficio\n"}));
  comparar_reporte(reporte_nuevo(), txt_segundo_chequeo(), json_segundo_chequeo());
  EXPECT_EQ(e2e::portal().descargas_de("4811020"), 0) << "el audio no se pide";
  // Eight documents from the first download and six new ones; the audio adds none.
  EXPECT_EQ(e2e::documentos_en(principal).size(), 14u);
  // A copy of the portal's scenario at this stage, so its documents can be walked while the portal
  // goes on.
  const portal_simulado::Escenario segundo = e2e::portal().escenario();
  for (const Novedad& n : kNovedadesSegundoChequeo) {
    if (n.audio) continue;
    const std::string ruta = principal + "/" + n.archivo;
    bool coincide = false;
    // The table of news does not carry document ids, so each file is compared with every document
    // of the scenario and passes if it matches one of them.
    for (const auto& [id, doc] : segundo.documentos) coincide = coincide || portal_simulado::archivo_coincide(doc, ruta);
    EXPECT_TRUE(coincide) << ruta;
  }
  l = lista();
  // The reference moves to the newest proceeding seen, even though that one was left out as
  // multimedia. If it stayed at the last downloaded one, the audio would be reported again the
  // next day.
  EXPECT_EQ(l[0]["ultima_actuacion_fecha"], "2025-03-14");
  EXPECT_EQ(l[0]["ultima_actuacion_firma"], kFirmaAudioDebate);
  EXPECT_EQ(l[1]["ultima_actuacion_firma"], kFirmaBeneficio);
  EXPECT_TRUE(comun::empieza_con(l[1].value("resultado_texto", ""), "CIV 004521/2024/1\t"))
      << "la fila guardada se reconoce; el texto no se reemplaza";

  // Third morning: the reference row reads otherwise (its signatory shows
  // now): the check cannot tell what is new and downloads nothing. The other
  // cause's only news is an audio without "Ver".
  e2e::portal().pasar_a_etapa(2);
  // Names of the documents before the check; the same set is required afterwards, which also rules
  // out a file removed or renamed.
  const std::set<std::string> antes = e2e::documentos_en(principal);
  e2e::portal().limpiar_solicitudes();
  salida = correr_bien(kChequear);
  // The three pages are named one by one: the check has to reach the end of the case file before
  // it declares the reference lost. The summary then repeats the reason under the causes to look
  // at, even though that cause has no "error" in the report.
  EXPECT_TRUE(en_orden(salida, {"[1/2] Revisando CCC 16351/2025\n", "No apareció la referencia en página 1.",
                                "No apareció la referencia en página 2.", "No apareció la referencia en página 3.",
                                "No encontré forma de seguir paginando.\n",
                                "No encontré la referencia guardada en las páginas recorridas del expediente.\n"
                                "Por prudencia, no se descargará nada automáticamente en esta revisión.\n",
                                "[2/2] Revisando CIV 4521/2024\n", "Se detectaron 1 actuación(es) nueva(s):\n",
                                "↷ Multimedia detectado. Se omite en chequeo automático.\n",
                                "Se detectaron novedades, pero fueron omitidas por ser archivos multimedia.\n",
                                "causas_con_error: 1\n",
                                "Causas con error o resultado incierto (conviene revisarlas):\n",
                                "  - CCC 16351/2025: Resultado incierto: no fue posible determinar novedades porque la "
                                "referencia no apareció.\n"}));
  comparar_reporte(reporte_nuevo(), txt_tercer_chequeo(), json_tercer_chequeo());
  EXPECT_EQ(e2e::documentos_en(principal), antes);
  // Looks at the portal's side for both causes: neither the audio nor anything of the uncertain
  // one was even requested, which the folders alone could not show.
  for (const auto& s : e2e::portal().solicitudes()) EXPECT_FALSE(s.descarga) << "nada se descargó: " << s.documento;
  // Two ways in which the reference stays put: it was not found, or the only news was multimedia.
  // In the second case the audio is still above the reference after this check. Compare the second
  // morning, where other documents were downloaded and the reference moved past the audio.
  l = lista();
  EXPECT_EQ(l[0]["ultima_actuacion_firma"], kFirmaAudioDebate) << "la referencia no se mueve";
  EXPECT_EQ(l[1]["ultima_actuacion_firma"], kFirmaBeneficio) << "ni la de la causa con sólo multimedia";

  salida = correr_bien("2\n0\n");
  // Once a cause is initialised its line gains the date of its reference. For the second one it is
  // still 2025-02-10, although an audio of 2025-03-18 was detected.
  EXPECT_NE(salida.find("1. CCC 16351/2025 | alta: descarga_completa | seguimiento: inicializado | expediente: "
                        "definido | última: 2025-03-14 | ACTIVA\n"
                        "2. CIV 4521/2024 | Gómez c/ Pérez | alta: manual | seguimiento: inicializado | expediente: "
                        "definido | última: 2025-02-10 | ACTIVA\n"),
            std::string::npos)
      << salida;
}

// ---- A saved case file that the portal lists otherwise --------------------------------

TEST_F(Seguimiento, ElExpedienteGuardadoQueYaNoSeEncuentraSeResuelveDeNuevoYSeGuarda) {
  e2e::usar_escenario("seguimiento_resultado_movido");
  correr_bien("3\ndemo\ndemo\nn\nCCC\n16351\n2025\n\n0\n");
  const std::string texto_al_agregar = lista()[0].value("resultado_texto", "");
  // A premise of the test, hence the stop: the saved row text names the court, so a change of
  // court is enough for the row to stop matching.
  ASSERT_TRUE(comun::contiene(texto_al_agregar, "JUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 12"));

  // The case file went to another court: its row no longer matches the saved
  // text; the nested row of one of its parties does, and holds no link.
  e2e::portal().pasar_a_etapa(1);
  const std::string salida = correr_bien(kChequear);
  // The two attempts in order: the saved row is looked for first, its match turns out to have no
  // link, and the check then goes back to the search results and resolves the cause again. The
  // failure of the first attempt is told but does not end the cause, which goes on to be
  // initialised.
  EXPECT_TRUE(en_orden(salida, {"Buscando expediente previamente definido...\n",
                                "Fila del expediente guardado encontrada. Intentando abrirla...\n",
                                "No pude abrir el expediente guardado: Encontré la fila del expediente guardado, pero no "
                                "el link para abrirlo.\n",
                                "Intento resolverlo nuevamente desde la lista de resultados...\n", "Buscando resultados...\n",
                                "Solo hay un expediente encontrado. Lo abro automáticamente.\n",
                                "Expediente abierto correctamente\n",
                                "Expediente reidentificado y guardado nuevamente para futuros chequeos.\n",
                                "La causa está sin inicializar.", "Seguimiento inicializado correctamente.\n"}));
  const Registro entrada = lista()[0];
  // The entry must now carry the text of the row that was opened. With the old text still saved,
  // every later check would go through the failed attempt again.
  EXPECT_TRUE(comun::contiene(entrada.value("resultado_texto", ""), "TRIBUNAL ORAL EN LO CRIMINAL Y CORRECCIONAL NRO. 5"))
      << entrada.dump();
  // With a single result there is no question to the user; the entry is stored as if option 1 had
  // been chosen.
  EXPECT_EQ(entrada["resultado_opcion"], 1);
  EXPECT_TRUE(entrada["resultado_fila_index"].is_number());
  EXPECT_EQ(entrada["expediente_pendiente_seleccion"], false);
  EXPECT_EQ(entrada["seguimiento_inicializado"], true);

  // The next check finds the stored row at once.
  const std::string otra = correr_bien(kChequear);
  EXPECT_TRUE(en_orden(otra, {"Expediente guardado abierto correctamente.\n", "Sin novedades.\n"}));
  // The absence matters as much as the lines above: the second check must open the case file from
  // what the first one saved, without the detour.
  EXPECT_EQ(otra.find("No pude abrir el expediente guardado"), std::string::npos) << otra;
}

// ---- Stumbles ----------------------------------------------------------------------------

// The watch list of the stumbling scenario, as an older version or a hand
// left it: identity only (the console completes it), one entry initialised
// on a proceeding that no longer shows.
Registro lista_con_tropiezos() {
  // The three values that identify a cause and nothing else; the remaining fields are left for the
  // console to fill in when it starts.
  const auto causa = [](const char* numero) {
    return Registro{{"jurisdiccion", "CCC"}, {"numero", numero}, {"anio", "2025"}};
  };
  // Gets a date and a signature but no "seguimiento_inicializado". The report still expects it as
  // initialised before the check, so the saved reference is what makes it count as such.
  Registro sin_referencia = causa("30005");
  sin_referencia["ultima_actuacion_fecha"] = "2025-03-01";
  sin_referencia["ultima_actuacion_firma"] = "2025-03-01|SE ARCHIVA|VER DESCARGAR 01/03/2025 SECRETARIA N. 7 DESPACHO";
  // The order is the order of the reports and of the "[n/5]" lines, and tests take entries by
  // position: 0 is 30001, which has a document; 1 is 30002, with no results; 2 is 30003, with
  // nothing to download; 3 is 30004, whose document answers 404; 4 is 30005, whose reference is
  // gone.
  return Registro{causa("30001"), causa("30002"), causa("30003"), causa("30004"), sin_referencia};
}

// How the counters add up: 30002 fails before it can be reviewed, so 4 of 5 are reviewed. Without
// news are 30001, 30003 and 30004. The two with errors are 30002, which has an "error", and 30005,
// reviewed but uncertain. The one file is that of 30001, since the download for 30004 failed. The
// tests with several tabs compare against this same text.
const char* const kTxtTropiezos = R"({cabecera_txt}
causas_totales: 5
causas_revisadas: 4
causas_con_novedades: 0
causas_sin_novedades: 3
causas_con_error: 2
novedades_totales_detectadas: 0
archivos_descargados: 1

DETALLE
--------------------------------------------------------------------------------
[1]
causa: CCC 30001/2025
referencia: 
modo_alta: manual
seguimiento_inicializado_antes: False
ultima_referencia_guardada_fecha: None
ultima_referencia_guardada_firma: None
ultima_detectada: 2025-03-10 | Se ordena el archivo de las actuaciones
hubo_novedades: False
cantidad_novedades: 0
novedades:
  - fecha=2025-03-10 | detalle=Se ordena el archivo de las actuaciones | archivo=2025-03-10 Se Ordena El Archivo De Las Actuaciones.pdf | ruta_archivo={descargas}/Ccc_30001_2025/2025-03-10 Se Ordena El Archivo De Las Actuaciones.pdf | descargado=True | ya_existia=False
observaciones:
  - La causa no estaba inicializada. Se tomó la última actuación visible como referencia base.
error: None

[2]
causa: CCC 30002/2025
referencia: 
modo_alta: manual
seguimiento_inicializado_antes: False
ultima_referencia_guardada_fecha: None
ultima_referencia_guardada_firma: None
ultima_detectada: None
hubo_novedades: False
cantidad_novedades: 0
novedades:
observaciones:
error: No encontré resultados para esa causa

[3]
causa: CCC 30003/2025
referencia: 
modo_alta: manual
seguimiento_inicializado_antes: False
ultima_referencia_guardada_fecha: None
ultima_referencia_guardada_firma: None
ultima_detectada: None
hubo_novedades: False
cantidad_novedades: 0
novedades:
observaciones:
  - No se encontraron actuaciones descargables visibles.
error: None

[4]
causa: CCC 30004/2025
referencia: 
modo_alta: manual
seguimiento_inicializado_antes: False
ultima_referencia_guardada_fecha: None
ultima_referencia_guardada_firma: None
ultima_detectada: 2025-03-08 | Se dispone la pericia médica
hubo_novedades: False
cantidad_novedades: 0
novedades:
  - fecha=2025-03-08 | detalle=Se dispone la pericia médica | archivo=2025-03-08 Se Dispone La Pericia Médica.pdf | ruta_archivo={descargas}/Ccc_30004_2025/2025-03-08 Se Dispone La Pericia Médica.pdf | descargado=False | ya_existia=False
observaciones:
  - La causa no estaba inicializada. Se tomó la última actuación visible como referencia base.
  - No se pudo descargar la actuación base para inicializar.
error: None

[5]
causa: CCC 30005/2025
referencia: 
modo_alta: manual
seguimiento_inicializado_antes: True
ultima_referencia_guardada_fecha: 2025-03-01
ultima_referencia_guardada_firma: 2025-03-01|SE ARCHIVA|VER DESCARGAR 01/03/2025 SECRETARIA N. 7 DESPACHO
ultima_detectada: 2025-03-07 | Se fija audiencia de conciliación
hubo_novedades: False
cantidad_novedades: 0
novedades:
observaciones:
  - No se encontró la referencia guardada en las páginas recorridas del expediente. No se descargó nada por prudencia.
  - Resultado incierto: no fue posible determinar novedades porque la referencia no apareció.
error: None
)";

// The failure of 30002 is in the "error" of its own detail; the general "errores" list stays
// empty, as it is for what stops the whole check. A test below replaces the closing "errores"
// lines by their exact text, so their layout matters beyond this comparison.
const char* const kJsonTropiezos = R"({cabecera_json}
    "causas_totales": 5,
    "causas_revisadas": 4,
    "causas_con_novedades": 0,
    "causas_sin_novedades": 3,
    "causas_con_error": 2,
    "novedades_totales_detectadas": 0,
    "archivos_descargados": 1
  },
  "detalles": [
    {
      "causa": "CCC 30001/2025",
      "referencia": "",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": false,
      "ultima_referencia_guardada_fecha": null,
      "ultima_referencia_guardada_firma": null,
      "ultima_detectada": "2025-03-10 | Se ordena el archivo de las actuaciones",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [
        {
          "fecha": "2025-03-10",
          "detalle": "Se ordena el archivo de las actuaciones",
          "archivo": "2025-03-10 Se Ordena El Archivo De Las Actuaciones.pdf",
          "ruta_archivo": "{descargas}/Ccc_30001_2025/2025-03-10 Se Ordena El Archivo De Las Actuaciones.pdf",
          "descargado": true,
          "ya_existia": false,
          "omitido_multimedia": false
        }
      ],
      "observaciones": [
        "La causa no estaba inicializada. Se tomó la última actuación visible como referencia base."
      ],
      "error": null
    },
    {
      "causa": "CCC 30002/2025",
      "referencia": "",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": false,
      "ultima_referencia_guardada_fecha": null,
      "ultima_referencia_guardada_firma": null,
      "ultima_detectada": null,
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [],
      "observaciones": [],
      "error": "No encontré resultados para esa causa"
    },
    {
      "causa": "CCC 30003/2025",
      "referencia": "",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": false,
      "ultima_referencia_guardada_fecha": null,
      "ultima_referencia_guardada_firma": null,
      "ultima_detectada": null,
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [],
      "observaciones": [
        "No se encontraron actuaciones descargables visibles."
      ],
      "error": null
    },
    {
      "causa": "CCC 30004/2025",
      "referencia": "",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": false,
      "ultima_referencia_guardada_fecha": null,
      "ultima_referencia_guardada_firma": null,
      "ultima_detectada": "2025-03-08 | Se dispone la pericia médica",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [
        {
          "fecha": "2025-03-08",
          "detalle": "Se dispone la pericia médica",
          "archivo": "2025-03-08 Se Dispone La Pericia Médica.pdf",
          "ruta_archivo": "{descargas}/Ccc_30004_2025/2025-03-08 Se Dispone La Pericia Médica.pdf",
          "descargado": false,
          "ya_existia": false,
          "omitido_multimedia": false
        }
      ],
      "observaciones": [
        "La causa no estaba inicializada. Se tomó la última actuación visible como referencia base.",
        "No se pudo descargar la actuación base para inicializar."
      ],
      "error": null
    },
    {
      "causa": "CCC 30005/2025",
      "referencia": "",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": true,
      "ultima_referencia_guardada_fecha": "2025-03-01",
      "ultima_referencia_guardada_firma": "2025-03-01|SE ARCHIVA|VER DESCARGAR 01/03/2025 SECRETARIA N. 7 DESPACHO",
      "ultima_detectada": "2025-03-07 | Se fija audiencia de conciliación",
      "hubo_novedades": false,
      "cantidad_novedades": 0,
      "novedades": [],
      "observaciones": [
        "No se encontró la referencia guardada en las páginas recorridas del expediente. No se descargó nada por prudencia.",
        "Resultado incierto: no fue posible determinar novedades porque la referencia no apareció."
      ],
      "error": null
    }
  ],
  "errores": []
})";

TEST_F(Seguimiento, ElErrorDeUnaCausaNoDetieneLasOtras) {
  e2e::usar_escenario("seguimiento_errores");
  sembrar_lista(lista_con_tropiezos());
  const std::string salida = correr_bien(kChequear);
  // Each cause's trouble has to appear between its own heading and the next, which shows that the
  // check went on after each one. The summary names 30002 and 30005 but not 30004, whose failed
  // download is not counted as an error of the cause.
  EXPECT_TRUE(en_orden(salida, {"[1/5] Revisando CCC 30001/2025\n",
                                "La causa no tenía expediente definido guardado. Intento resolverlo automáticamente...\n",
                                "Solo hay un expediente encontrado. Lo abro automáticamente.\n",
                                "Expediente resuelto y guardado automáticamente para futuros chequeos.\n",
                                "Seguimiento inicializado correctamente.\n", "[2/5] Revisando CCC 30002/2025\n",
                                "Error al revisar esta causa: No encontré resultados para esa causa\n",
                                "[3/5] Revisando CCC 30003/2025\n",
                                "No se encontró ninguna actuación descargable visible.\n",
                                "[4/5] Revisando CCC 30004/2025\n", "  ❌ Status 404\n",
                                "No se pudo descargar la actuación base para inicializar el seguimiento.\n",
                                "[5/5] Revisando CCC 30005/2025\n", "No encontré forma de seguir paginando.\n",
                                "Por prudencia, no se descargará nada automáticamente en esta revisión.\n",
                                "causas_con_error: 2\n", std::string(80, '=') + "\n",
                                "Causas con error o resultado incierto (conviene revisarlas):\n",
                                "  - CCC 30002/2025: No encontré resultados para esa causa\n",
                                "  - CCC 30005/2025: Resultado incierto: no fue posible determinar novedades porque la "
                                "referencia no apareció.\n",
                                "Reporte TXT guardado en: "}));
  comparar_reporte(reporte_nuevo(), kTxtTropiezos, kJsonTropiezos);

  const Registro l = lista();
  // The entries are read by position from here on, so a list of another size ends the test.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0]["seguimiento_inicializado"], true);
  // The contrast between the entries is the rule to keep: a cause that fails gets no check time,
  // while one reviewed with nothing to download, or with a failed download, does.
  EXPECT_TRUE(l[1]["ultimo_chequeo"].is_null()) << "la causa que falló no anota su chequeo";
  EXPECT_TRUE(l[1]["resultado_texto"].is_null());
  EXPECT_TRUE(l[2]["ultimo_chequeo"].is_string());
  EXPECT_EQ(l[3]["seguimiento_inicializado"], false) << "se vuelve a intentar en el próximo chequeo";
  EXPECT_TRUE(l[3]["ultimo_chequeo"].is_string());
  EXPECT_EQ(l[4]["ultima_actuacion_fecha"], "2025-03-01") << "la referencia no se mueve";
  // Index 1 is left out because its search gave no results to save. The prefix is shared by the
  // other four: the portal pads the number to six digits, so 30001 reads 030001.
  for (std::size_t i : {0u, 2u, 3u, 4u}) {
    EXPECT_TRUE(comun::empieza_con(l[i].value("resultado_texto", ""), "CCC 0300")) << "quedó resuelto: " << l[i].dump();
  }
  // A failed download also leaves a note in the cause's folder, with the reason and the link, so
  // that the document can still be fetched by hand.
  const std::string pendientes = e2e::leer_si_existe(carpeta("Ccc_30004_2025") + "/pendientes_seguimiento.txt");
  EXPECT_TRUE(en_orden(pendientes, {std::string(80, '=') + "\n", "Motivo: Status HTTP 404\n",
                                    "Link descarga: " + e2e::portal().url_descarga("7300041") + "\n"}))
      << pendientes;
}

// With no cause reviewed, the general errors follow the rule under DETALLE directly.
// "causas_totales" is still 5, as the list was read before the login, and "causas_con_error" is 0
// because the failure belongs to no cause.
const char* const kTxtIngresoFallido = R"({cabecera_txt}
causas_totales: 5
causas_revisadas: 0
causas_con_novedades: 0
causas_sin_novedades: 0
causas_con_error: 0
novedades_totales_detectadas: 0
archivos_descargados: 0

DETALLE
--------------------------------------------------------------------------------
ERRORES GENERALES
--------------------------------------------------------------------------------
- {error}
)";

// Here the marker is replaced together with its quotes, by a JSON string that brings its own.
const char* const kJsonIngresoFallido = R"({cabecera_json}
    "causas_totales": 5,
    "causas_revisadas": 0,
    "causas_con_novedades": 0,
    "causas_sin_novedades": 0,
    "causas_con_error": 0,
    "novedades_totales_detectadas": 0,
    "archivos_descargados": 0
  },
  "detalles": [],
  "errores": [
    "{error}"
  ]
})";

TEST_F(Seguimiento, UnIngresoFallidoIgualEscribeElReporte) {
  e2e::usar_escenario("seguimiento_errores");
  sembrar_lista(lista_con_tropiezos());
  correr_bien("0\n");  // the console completes the entries when it starts
  // Kept as bytes and not parsed, so the comparison at the end also notices a list rewritten with
  // the same values in another layout.
  const std::string lista_antes = comun::leer_archivo(lista_json());
  const std::string salida = correr_bien("5\ndemo\notra\nn\n0\n");
  const auto linea = salida.find("Error general al chequear causas: ");
  ASSERT_NE(linea, std::string::npos) << salida;
  // The text between the 34 characters of the label and the end of its line. The wording is not
  // fixed here: whatever the console shows must appear the same in both reports. The count passed
  // to substr is the position of the newline minus the start of the label minus 34.
  const std::string error = salida.substr(linea + 34, salida.find('\n', linea) - linea - 34);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(salida.find("Revisando"), std::string::npos) << "no se revisa ninguna causa";
  EXPECT_TRUE(en_orden(salida, {"Error general al chequear causas: ", "RESUMEN FINAL DEL REPORTE: seguimiento_causas\n",
                                "Reporte TXT guardado en: ", "Reporte JSON guardado en: "}));
  const Reporte r = reporte_nuevo();
  // A message with quotes or backslashes is written differently in JSON than in the TXT, so each
  // report gets its own form of the same error.
  const std::string error_en_json = comun::a_texto_json(Registro(error));  // quoted, escaped
  comparar_reporte(r, reemplazar_todo(kTxtIngresoFallido, "{error}", error),
                   reemplazar_todo(kJsonIngresoFallido, "\"{error}\"", error_en_json));
  // Checks the parsed value too: a list with exactly one error, equal to the one on the console.
  EXPECT_EQ(r.datos["errores"], Registro::array({error}));
  EXPECT_EQ(comun::leer_archivo(lista_json()), lista_antes) << "ninguna causa se tocó";
}

// ---- Paused entries -----------------------------------------------------------------------

TEST_F(Seguimiento, LaRevisionDeTodaLaListaSalteaLasPausadas) {
  e2e::usar_escenario("seguimiento_errores");
  Registro l = lista_con_tropiezos();
  // A copy of the entry for 30003, so it is a cause that the portal would answer: if it is absent
  // from the output, it was skipped and did not merely fail.
  Registro pausada = l[2];
  pausada["activa"] = false;
  sembrar_lista(Registro{l[0], pausada});
  std::string salida = correr_bien(kChequear);
  // "[1/1]" shows that paused entries are taken out before the causes are numbered, not passed
  // over during the walk.
  EXPECT_TRUE(en_orden(salida, {"[1/1] Revisando CCC 30001/2025\n", "Seguimiento inicializado correctamente.\n"}));
  EXPECT_EQ(salida.find("30003"), std::string::npos) << salida;
  const Registro despues = lista();
  // The total in the report counts the active causes, not the entries of the list.
  EXPECT_EQ(reporte_nuevo().datos["resumen"]["causas_totales"], 1);
  EXPECT_EQ(despues[1]["activa"], false);
  // The console has completed the entry's missing fields, so the key is there with null; a time in
  // it would mean that the cause was checked.
  EXPECT_TRUE(despues[1]["ultimo_chequeo"].is_null()) << despues[1].dump();
  EXPECT_TRUE(despues[1]["resultado_texto"].is_null());

  // Only paused entries: nothing to check, no prompt, no browser, no report.
  Registro solo_pausadas = despues;
  solo_pausadas[0]["activa"] = false;
  sembrar_lista(solo_pausadas);
  e2e::portal().limpiar_solicitudes();
  // Compared at the end: the folder already has the pair of the previous check, so "no report"
  // means no new name.
  const std::set<std::string> reportes_previos = reportes();
  // No account is typed. If the console asked for one, it would take the "0" meant for leaving as
  // the user name, and the run would not go as expected.
  salida = correr_bien("5\n0\n");
  EXPECT_NE(salida.find("\nNo hay causas activas en la lista de seguimiento.\n"), std::string::npos) << salida;
  EXPECT_EQ(salida.find("Usuario Lex: "), std::string::npos);
  EXPECT_TRUE(e2e::portal().solicitudes().empty());
  EXPECT_EQ(reportes(), reportes_previos);
}

// ---- Removal ------------------------------------------------------------------------------

TEST_F(Seguimiento, QuitarPorNumeroYPorCausaEscrita) {
  e2e::usar_escenario("seguimiento_errores");
  std::string salida = correr_bien("4\n2\n0\n");
  // The same sentence twice on purpose: one for removing and one for listing, both on an empty
  // list.
  EXPECT_TRUE(en_orden(salida, {"\nNo hay causas en la lista de seguimiento.\n", "\nNo hay causas en la lista de seguimiento.\n"}));

  Registro l = lista_con_tropiezos();
  l[0]["referencia"] = "Alvarez";
  Registro pausada = Registro{{"jurisdiccion", "CIV"}, {"numero", "4521"}, {"anio", "2024"}, {"activa", false}};
  // Three entries, so the valid numbers are 1 to 3. The first has a reference and the third is
  // paused, which gives the listing its different kinds of line.
  sembrar_lista(Registro{l[0], l[2], pausada});
  // The reference copy is taken after one run of the console, which fills in the missing fields
  // and rewrites the file. Compared with the list as seeded, the file would differ even if nothing
  // had been removed.
  const std::string completa = [&] {
    correr_bien("0\n");  // the console completes the entries when it starts
    return comun::leer_archivo(lista_json());
  }();

  const std::string listado = "\n=== QUITAR CAUSA DE LA LISTA DE SEGUIMIENTO ===\n1. CCC 30001/2025 | Alvarez | ACTIVA\n"
                              "2. CCC 30003/2025 | ACTIVA\n3. CIV 4521/2024 | PAUSADA\n";
  // What is typed does not appear in the captured output, so the answer's message comes directly
  // after the question; that is why the checks join the two in one fragment.
  const std::string pregunta =
      "\nIngresá el número de opción o la causa (ej. CCC 16351/2025), o ENTER para cancelar: ";
  // What changes nothing: a number out of range, ENTER, a zero-filled
  // number, an answer other than "s".
  salida = correr_bien("4\n4\n4\n\n4\nccc   030003/2025\n4\n2\nsi\n0\n");
  // The input is read in groups: "4, 4" is the menu option and a number beyond the three entries;
  // "4, ENTER" cancels; "4, ccc   030003/2025" finds nothing, as numbers are compared as written;
  // "4, 2, si" reaches the confirmation and is refused, because "si" is not "s". The listing is
  // expected again each time, unchanged.
  EXPECT_TRUE(en_orden(salida, {listado, pregunta + "Opción inválida.\n", listado, pregunta + "Operación cancelada.\n",
                                listado, pregunta + "No encontré esa causa en la lista.\n", listado,
                                pregunta + "¿Seguro que querés quitar CCC 30003/2025 de la lista de seguimiento? (s/n): "
                                           "Operación cancelada.\n"}));
  EXPECT_EQ(comun::leer_archivo(lista_json()), completa);

  // The cause typed in lower case with blanks, confirmed with a capital S.
  salida = correr_bien("4\n  ccc   30003/2025 \nS\n0\n");
  EXPECT_TRUE(en_orden(salida, {"¿Seguro que querés quitar CCC 30003/2025 de la lista de seguimiento? (s/n): ",
                                "Causa quitada de la lista de seguimiento.\n"}));
  l = lista();
  // Only the middle entry went; the two left keep their order.
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0]["numero"], "30001");
  EXPECT_EQ(l[1]["numero"], "4521");

  // By number; the question names the reference.
  salida = correr_bien("4\n1\ns\n0\n");
  // The numbers follow the list as it is now: CIV 4521/2024 was 3 and is 2. A number noted from an
  // earlier listing can therefore point to another cause.
  EXPECT_TRUE(en_orden(salida, {"1. CCC 30001/2025 | Alvarez | ACTIVA\n2. CIV 4521/2024 | PAUSADA\n",
                                "¿Seguro que querés quitar CCC 30001/2025 | Alvarez de la lista de seguimiento? (s/n): ",
                                "Causa quitada de la lista de seguimiento.\n"}));
  l = lista();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0]["numero"], "4521");
}

// ---- A check cut off ----------------------------------------------------------------------

// Cut off by SIGKILL (a crash, a power cut): the watch list is still whole
// and every document is complete or absent; the next check finishes the job.
TEST_F(Seguimiento, UnChequeoCortadoDejaLaListaEnteraYCadaDocumentoCompletoOAusente) {
  // A moment at which to kill the console: a label for the failure messages, and a condition that
  // receives the console's output so far and says whether the time has come.
  struct Corte {
    const char* etiqueta;
    std::function<bool(const std::string&)> cuando;
  };
  const Corte cortes[] = {
      {"mientras llega el documento",
       [](const std::string&) {
         // Ignores the output and asks the portal instead, because nothing printed marks the
         // middle of a transfer. The request for the document is the sign that its bytes are on
         // the way.
         for (const auto& s : e2e::portal().solicitudes()) {
           if (s.descarga && s.documento == "7300012") return true;
         }
         return false;
       }},
      {"recién guardado el documento", [](const std::string& salida) { return comun::contiene(salida, "✅ Guardado en:"); }},
  };
  for (const Corte& corte : cortes) {
    SCOPED_TRACE(corte.etiqueta);
    // Each cut starts from an empty profile; otherwise the second would find the document saved by
    // the first and would have nothing to interrupt.
    perfil_nuevo();
    e2e::usar_escenario("seguimiento_errores");
    e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
      // 256 KiB at 64 KiB per second takes about 4 seconds, time enough for the condition to be
      // seen and the process killed with the document half received.
      e.documentos.at("7300012").tamano = 256 * 1024;
      e.documentos.at("7300012").bytes_por_segundo = 64 * 1024;
    });
    sembrar_lista(Registro{lista_con_tropiezos()[0], lista_con_tropiezos()[2]});
    opciones_.matar_si = corte.cuando;
    // `correr` and not `correr_bien`, since this run is expected to end badly.
    const pruebas::Ejecucion cortado = correr(kChequear);
    // Minus the signal number, 9 for SIGKILL. Any other value means that the program ended by
    // itself and the cut did not happen.
    EXPECT_EQ(cortado.codigo, -9) << cortado.salida;

    const Registro l = comun::leer_json(lista_json());  // whole: it reads
    ASSERT_EQ(l.size(), 2u);
    const std::string documentos = carpeta("Ccc_30001_2025");
    const std::string documento = documentos + "/2025-03-10 Se Ordena El Archivo De Las Actuaciones.pdf";
    const portal_simulado::Documento doc = e2e::portal().escenario().documento("7300012");
    // Either outcome is accepted, because the exact instant of the kill is not under control. What
    // is ruled out is a file with the final name and incomplete contents, which the next check
    // would take as already downloaded.
    if (comun::existe(documento)) {
      EXPECT_TRUE(portal_simulado::archivo_coincide(doc, documento)) << "un documento a medias con su nombre";
    }

    // Must be cleared before the next run. The portal's record still holds the request from the
    // cut run, so the first condition would be true from the start and the program would be killed
    // again.
    opciones_.matar_si = nullptr;
    const std::string salida = correr_bien(kChequear);
    EXPECT_TRUE(portal_simulado::archivo_coincide(doc, documento)) << salida;
    // The exact set of names: the document, the manifest and the index. A temporary file left by
    // the cut run would show up as an extra one.
    EXPECT_EQ(e2e::archivos_en(documentos),
              (std::set<std::string>{"2025-03-10 Se Ordena El Archivo De Las Actuaciones.pdf",
                                     tramelio::kManifiestoExpediente, tramelio::kIndiceExpedienteHtml}))
        << "nada a medio escribir queda al lado";
    const Registro despues = lista();
    // The initialisation that the cut run may have left undone is complete now, and the second
    // entry is still there and in its place.
    EXPECT_EQ(despues[0]["seguimiento_inicializado"], true);
    EXPECT_EQ(despues[1]["numero"], "30003");
  }
}

// ---- Several tabs at once -------------------------------------------------------------------

using portal_simulado::Solicitud;

// What a check at the console left: its lines from the first cause to the
// summary, the watch list and the report's details, with this profile's
// folder and the times of day taken out; and its report.
struct Corrida {
  std::string lineas;
  std::string lista;
  std::string detalles;  // of the report
  std::string txt;       // the report's, without its times
  Reporte reporte;
};

// Checks the same list with one tab and with several, and compares what the two runs leave. Each
// run has its own profile, so folders and times differ by nature; they are replaced by markers
// before comparing.
class Pestanas : public Seguimiento {
 protected:
  // A check in agile mode on `pestanas` tabs, in a fresh profile: by
  // default of the five causes of seguimiento_errores.
  Corrida chequear_en(int pestanas, const Registro& causas = lista_con_tropiezos(),
                      const std::string& entrada = kChequear) {
    // Goes first because it replaces the whole environment, and would erase the two variables set
    // below. It also changes the profile: anything a test wants from the previous run's folder
    // must be read before this call.
    perfil_nuevo();
    opciones_.entorno["QUELVO_AGIL"] = "1";
    opciones_.entorno["QUELVO_PESTANAS"] = std::to_string(pestanas);
    sembrar_lista(causas);
    // From here on the portal's record belongs to this run alone. Tests that compare the order of
    // requests in two runs have to copy the first record before the second call.
    e2e::portal().limpiar_solicitudes();
    const std::string salida = correr_bien(entrada);
    Corrida c;
    // Starts at the end of the line with the base address, so that what comes before the first
    // cause is left out. If the label is missing, the position is npos and the check below fails.
    const std::size_t desde = salida.find('\n', salida.find("URL base de consultas para el chequeo: "));
    const std::size_t hasta = salida.find("RESUMEN FINAL DEL REPORTE");
    EXPECT_LT(desde, hasta) << salida;
    // The guard avoids a substr from npos, which would throw and hide the failure just reported
    // with the whole output. In that case `lineas` stays empty.
    if (desde < hasta && hasta != std::string::npos) c.lineas = sin_perfil(salida.substr(desde, hasta - desde));
    // Only a date followed by a time of day becomes a marker. Plain dates, such as those of the
    // saved references, stay and are compared.
    c.lista = std::regex_replace(sin_perfil(lista().dump(2)), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), "{hora}");
    c.reporte = reporte_nuevo();
    c.detalles = sin_perfil(c.reporte.datos["detalles"].dump(2));
    // The report's lines end in "\r\n", so the value is taken up to the "\r" and the line ending
    // is kept. The newline before the label ties the match to the start of a line; a proceeding
    // that mentions one of these words is left as it is.
    c.txt = std::regex_replace(sin_perfil(c.reporte.txt), std::regex(R"(\n(Inicio|Fin|Duración \(segundos\)): [^\r]*)"),
                               "\n$1: {hora}");
    return c;
  }
  // Three causes of the shared-conversation portal, on one tab and then on
  // three: three must end as one does, and say once that it went on with one.
  void con_tres_pestanas_como_con_una();
  // The run on three tabs went on with one, said so, and ended as the one on one tab.
  void terminan_igual_tras_bajar_a_una(const Corrida& una, const Corrida& tres);
  std::string sin_perfil(const std::string& texto) const { return reemplazar_todo(texto, perfil_, "{perfil}"); }
};

// Where the first request of the portal that `es` tells of stands, or npos.
std::size_t primera(const std::vector<Solicitud>& solicitudes, const std::function<bool(const Solicitud&)>& es) {
  // Returns npos when nothing matches. As that is the largest value, an EXPECT_LT with it on the
  // left fails, so the request expected first must really have arrived.
  for (std::size_t i = 0; i < solicitudes.size(); ++i) {
    if (es(solicitudes[i])) return i;
  }
  return std::string::npos;
}

std::function<bool(const Solicitud&)> busqueda_de(const std::string& numero) {
  // The number is captured by value, because the returned function is used after the argument is
  // gone. A search is recognised as the form sent by POST with that number; loading the same page
  // by GET does not count.
  return [numero](const Solicitud& s) {
    const auto n = s.parametros.find("numero");
    return s.metodo == "POST" && s.ruta == "/scw/home.seam" && n != s.parametros.end() && n->second == numero;
  };
}

std::function<bool(const Solicitud&)> expediente_pedido(const std::string& clave) {
  // `clave` is the id with which the portal asks for a case file. Its later pages have to carry
  // the same id to match as well, which does not matter to `primera`, as it stops at the first.
  return [clave](const Solicitud& s) {
    const auto id = s.parametros.find("id");
    return s.metodo == "GET" && s.ruta == "/scw/expediente.seam" && id != s.parametros.end() && id->second == clave;
  };
}

// Five causes, among them one whose search fails, one whose document
// answers 404 and one whose reference is gone: on three tabs the report
// (byte for byte), the lines of each cause in the list's order and the
// watch list are those of one tab. The first case file answers late, so
// that the second cause is searched on its own tab while the first waits.
TEST_F(Pestanas, TresPestanasDanElMismoReporteYLasMismasLineasQueUna) {
  e2e::usar_escenario("seguimiento_errores");
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
    e.respuestas_lentas.push_back(
        {.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = 1, .clave = "en_orden", .ms = 1500});
  });
  // The run on one tab is both a check in itself, against the fixed texts, and the model for the
  // run on three.
  const Corrida una = chequear_en(1);
  comparar_reporte(una.reporte, kTxtTropiezos, kJsonTropiezos);
  const std::vector<Solicitud> de_a_una = e2e::portal().solicitudes();
  // Fixes the order on one tab: the first cause opens its case file before the second is searched.
  // Without this, the opposite order found below would prove nothing about the tabs.
  EXPECT_LT(primera(de_a_una, expediente_pedido("en_orden")), primera(de_a_una, busqueda_de("30002")));

  const Corrida tres = chequear_en(3);
  comparar_reporte(tres.reporte, kTxtTropiezos, kJsonTropiezos);
  EXPECT_EQ(tres.lineas, una.lineas);
  EXPECT_EQ(tres.lista, una.lista);
  const std::vector<Solicitud> a_la_vez = e2e::portal().solicitudes();
  EXPECT_LT(primera(a_la_vez, busqueda_de("30002")), primera(a_la_vez, expediente_pedido("en_orden")))
      << "la segunda causa se buscó en su pestaña mientras la primera esperaba su expediente";
  // The key is written only when there is something to say. Its absence shows that the three tabs
  // worked to the end, without falling back to one.
  EXPECT_EQ(tres.reporte.datos.count("observaciones"), 0u);
}

// The third cause's result leads, once, to the case file of the first (as
// a portal that keeps one conversation per session would show a tab what
// another asked for). The tab sees it by the case file's heading: nothing of
// that reading counts, the check goes on with one tab and says so, and the
// cause is checked again and counted once, as on one tab.
TEST_F(Pestanas, UnaPestanaQueLeeOtroExpedienteBajaElChequeoAUnaYLaCausaSeRevisaDeNuevo) {
  e2e::usar_escenario("seguimiento_errores");
  // Builds the change that makes the first result for 30003 lead to the given case file. It is
  // used twice, to cause the mix-up and to undo it, and keeps its own copy of the key because the
  // second use happens on another thread.
  const auto resultado_de_30003 = [](const std::string& clave) {
    return [clave](portal_simulado::Escenario& e) {
      for (portal_simulado::Causa& c : e.causas) {
        if (c.numero == "30003") c.resultados.at(0).expediente = clave;
      }
    };
  };
  e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
    // A copy of the first cause's case file under a key of its own. Its heading is that of the
    // other cause, which is what the tab must notice, while the separate key lets the test tell
    // this request from the first cause's own.
    portal_simulado::Expediente ajeno = e.expedientes.at("en_orden");
    ajeno.clave = "ajeno";
    e.expedientes["ajeno"] = ajeno;
    resultado_de_30003("ajeno")(e);
  });
  // On a thread of its own because `chequear_en` does not return until the console ends. It waits
  // for the wrong case file to be requested and then puts the right result back, so the mix-up
  // happens once and the repeated check finds its own case file. Without this the cause would be
  // misread again.
  std::jthread portal_que_se_repone([&] {
    const bool leido = e2e::portal().esperar_solicitudes(
        [](const std::vector<Solicitud>& s) { return primera(s, expediente_pedido("ajeno")) != std::string::npos; },
        std::chrono::seconds(120));
    EXPECT_TRUE(leido);
    e2e::portal().modificar_escenario(resultado_de_30003("sin_actuaciones"));
  });
  const Corrida tres = chequear_en(3);
  // Joined before the checks, so that its own expectation has been evaluated and the scenario no
  // longer changes while the results are read.
  portal_que_se_repone.join();

  const std::string observacion =
      "Una pestaña mostró el expediente de otra causa: el portal guarda una sola consulta por sesión. El resto del "
      "chequeo siguió con una sola pestaña, y la causa afectada se revisó de nuevo.";
  EXPECT_TRUE(en_orden(tres.lineas, {"[2/5] Revisando CCC 30002/2025\n", observacion + "\n",
                                     "[3/5] Revisando CCC 30003/2025\n",
                                     "No se encontró ninguna actuación descargable visible.\n",
                                     "[4/5] Revisando CCC 30004/2025\n", "[5/5] Revisando CCC 30005/2025\n"}))
      << tres.lineas;
  // First and last position are equal, so the heading is there once; that it is there at all was
  // checked just above.
  EXPECT_EQ(tres.lineas.find("[3/5] Revisando"), tres.lineas.rfind("[3/5] Revisando"))
      << "las líneas de la lectura equivocada no se muestran";
  // Written with plain newlines, like the templates, because `comparar_reporte` converts the whole
  // text. The base is the report of the run without mix-ups: apart from the added section, nothing
  // in it may change.
  const std::string txt =
      std::string(kTxtTropiezos) + "\nOBSERVACIONES GENERALES\n" + std::string(80, '-') + "\n- " + observacion + "\n";
  // The new key goes after "errores", at the end of the object. The closing brace is part of what
  // is searched, which ties the replacement to the end of the text.
  const std::string json = reemplazar_todo(kJsonTropiezos, "\"errores\": []\n}",
                                           "\"errores\": [],\n  \"observaciones\": [\n    \"" + observacion + "\"\n  ]\n}");
  comparar_reporte(tres.reporte, txt, json);
  EXPECT_EQ(e2e::portal().descargas_de("7300012"), 1) << "la primera causa bajó su documento una sola vez";
}

// A cause of conversacion_compartida followed since the first proceeding of
// its case file's second page: four new ones above it.
Registro seguida_desde_la_pagina_2(const char* numero, const char* fecha, const char* fecha_en_fila) {
  // The row as the page's text gives it, with tabs between the cells and line breaks in the
  // detail, for the program's own function to turn into a signature. The date is passed in two
  // forms because the entry keeps year-month-day and the row shows day/month/year.
  const std::string fila = std::string("Ver Descargar\t") + fecha_en_fila + "\tSECRETARIA N. 1\tDESPACHO\nDetalle:\n" +
                           "Actuación número 8";
  // "seguimiento_inicializado" is set so that the first check already looks for news and does not
  // just take the newest proceeding as its reference.
  return Registro{{"jurisdiccion", "CCC"},
                  {"numero", numero},
                  {"anio", "2025"},
                  {"seguimiento_inicializado", true},
                  {"ultima_actuacion_fecha", fecha},
                  {"ultima_actuacion_firma", tramelio::firma_actuacion(fila)}};
}

// Counts matches that do not overlap, going on after each one. `parte` must not be empty, for an
// empty one would match again without moving forward.
std::size_t veces_en(const std::string& texto, const std::string& parte) {
  std::size_t n = 0;
  for (auto i = texto.find(parte); i != std::string::npos; i = texto.find(parte, i + parte.size())) ++n;
  return n;
}

// The same sentence that the single mix-up test above writes out for itself; if the program's
// wording changes, both have to follow.
const char* const kObservacionUnaPestana =
    "Una pestaña mostró el expediente de otra causa: el portal guarda una sola consulta por sesión. El resto del "
    "chequeo siguió con una sola pestaña, y la causa afectada se revisó de nuevo.";

void Pestanas::terminan_igual_tras_bajar_a_una(const Corrida& una, const Corrida& tres) {
  // This check gives the others their meaning. If no tab had been shown another's case file, the
  // runs could be equal without the recovery having been tried, and the test would pass for
  // nothing.
  EXPECT_EQ(tres.reporte.datos["observaciones"], Registro::array({kObservacionUnaPestana}))
      << "ninguna pestaña leyó el expediente de otra: el portal no mostró lo que esta prueba busca\n"
      << tres.lineas;
  EXPECT_EQ(tres.reporte.datos["resumen"], una.reporte.datos["resumen"]);
  EXPECT_EQ(tres.detalles, una.detalles);
  // The console lines are left out of this comparison because a cause checked again prints other
  // lines than on its first reading; the callers check what they can about them.
  EXPECT_EQ(tres.lista, una.lista);
}

void Pestanas::con_tres_pestanas_como_con_una() {
  const Registro causas{seguida_desde_la_pagina_2("40001", "2025-02-24", "24/02/2025"),
                        seguida_desde_la_pagina_2("40002", "2025-01-24", "24/01/2025"),
                        seguida_desde_la_pagina_2("40004", "2024-11-24", "24/11/2024")};
  const Corrida una = chequear_en(1, causas);
  const std::vector<std::string> carpetas = {"Ccc_40001_2025", "Ccc_40002_2025", "Ccc_40004_2025"};
  // Looks in the profile in use at the time of the call, as `carpeta` goes through `perfil_`. The
  // same function therefore counts the first run's documents before the second `chequear_en` and
  // the second run's after it.
  const auto documentos_nuevos = [&] {
    std::size_t n = 0;
    for (const std::string& c : carpetas) n += e2e::documentos_completos(carpeta(c));
    return n;
  };
  EXPECT_EQ(una.reporte.datos["resumen"]["causas_con_novedades"], 3) << una.lineas;
  // Three causes with four new proceedings each. The fixed number makes sure that the model run
  // itself is right, before the other is compared with it.
  EXPECT_EQ(una.reporte.datos["resumen"]["archivos_descargados"], 12) << una.lineas;
  EXPECT_EQ(documentos_nuevos(), 12u);

  const Corrida tres = chequear_en(3, causas);
  terminan_igual_tras_bajar_a_una(una, tres);
  EXPECT_EQ(documentos_nuevos(), 12u) << "ningún documento falta ni queda a medias";
  // Here with "\r\n" written out, since `txt` holds the bytes of the report and does not go
  // through `esperado`.
  const std::string observaciones =
      "\r\nOBSERVACIONES GENERALES\r\n" + std::string(80, '-') + "\r\n- " + kObservacionUnaPestana + "\r\n";
  // With the observation taken out, the report of three tabs must be that of one tab. The
  // replacement changes nothing if the section is worded otherwise, and the comparison then fails.
  EXPECT_EQ(reemplazar_todo(tres.txt, observaciones, ""), una.txt);
  // A cause checked again opens the case file its first reading stored, so
  // its lines are not those of one tab; but each cause is shown once, in order.
  EXPECT_TRUE(en_orden(tres.lineas, {"[1/3] Revisando CCC 40001/2025\n", "[2/3] Revisando CCC 40002/2025\n",
                                     "[3/3] Revisando CCC 40004/2025\n"}))
      << tres.lineas;
  // The part of the heading common to the three causes; more than three would mean that the lines
  // of a discarded reading were shown too.
  EXPECT_EQ(veces_en(tres.lineas, "] Revisando "), 3u) << "las líneas de la lectura equivocada no se muestran";
  EXPECT_EQ(veces_en(tres.lineas, kObservacionUnaPestana), 1u) << tres.lineas;
}

// The page requests of the login, in the order they arrived, each with its
// time since the first: what to read when two came too close.
std::string pedidos_de_pagina(const std::vector<Solicitud>& solicitudes) {
  std::vector<const Solicitud*> paginas;
  for (const Solicitud& s : solicitudes) {
    // Keeps pointers into the caller's vector, which has to outlive this function's work. Requests
    // that are not for pages, or that come without a session, are left out.
    if (s.de_pagina && s.con_sesion) paginas.push_back(&s);
  }
  // Sorted by time of arrival, without relying on the order in which the portal noted them: with
  // several connections open the two may differ.
  std::sort(paginas.begin(), paginas.end(), [](const Solicitud* a, const Solicitud* b) { return a->recibida < b->recibida; });
  std::string texto;
  for (const Solicitud* s : paginas) {
    // Milliseconds since the first page request, so a gap is the difference between two
    // consecutive lines: "1200 ms" after "950 ms" is a gap of 250, below the 300 that the test
    // requires.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s->recibida - paginas.front()->recibida);
    texto += std::to_string(ms.count()) + " ms " + s->metodo + " " + s->ruta;
    for (const auto& [nombre, valor] : s->parametros) texto += " " + nombre + "=" + valor;
    texto += "\n";
  }
  return texto;
}

// Three tabs of one login ask for pages at once, on a portal whose answers
// take their time, one in four of them seconds: every page they ask for (the
// query page each cause goes back to, the search, the case file, its next
// page) keeps the courtesy floor from the one before, whichever tab asked,
// also when slow answers hold the browser's connections and a request waits
// in the browser before it leaves.
TEST_F(Pestanas, NingunPedidoDePaginaDelLoginLlegaAntesDelPisoDeCortesia) {
  e2e::usar_escenario("seguimiento_errores");
  // The delays are random but start from a fixed seed, which keeps the test from drawing new ones
  // each time. One answer in four is slow.
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
    e.demoras_aleatorias = {.activas = true, .semilla = 3, .lentas_cada = 4};
  });
  // The result is not used: this test is about when the requests reached the portal, and
  // `chequear_en` has already checked that the run ended well.
  chequear_en(3);
  const std::vector<Solicitud> solicitudes = e2e::portal().solicitudes();
  const auto menor = portal_simulado::menor_separacion_entre_paginas(solicitudes);
  // Without a value there is no gap to measure, and reading it below would not be valid, so the
  // test stops.
  ASSERT_TRUE(menor);
  // Measured where the requests arrive, not where the program sends them, so a request held back
  // in the browser and released close to the next one is caught. On failure the list of requests
  // with their times is printed.
  EXPECT_GE(menor->count(), 300) << pedidos_de_pagina(solicitudes);
}

// The portal keeps one conversation per session: the tabs open their case
// files at once, and one that asks for its second page is shown another's.
// That tab's reading counts for nothing, the check goes on with one tab and
// says so, and every cause ends as on one tab: the same details, counts and
// watch list, every new document whole in its folder, nothing failed.
TEST_F(Pestanas, UnaConsultaPorSesionDaConTresPestanasLoMismoQueConUna) {
  e2e::usar_escenario("conversacion_compartida");
  con_tres_pestanas_como_con_una();
}

// The third cause's search is slow: its tab opens its case file while the
// cause another tab misread is checked again. That check must be the only
// one going on, or the portal's one conversation turns it to the third
// cause's case file and the cause fails.
TEST_F(Pestanas, LaCausaQueSeRevisaDeNuevoNoSeCruzaConLaDeOtraPestana) {
  // The steps and checks are those of the test above; the scenario changes the timing, which
  // brings a third tab into play during the repeated check.
  e2e::usar_escenario("conversacion_compartida_busqueda_tarde");
  con_tres_pestanas_como_con_una();
}

// The second cause lists three case files and has none chosen: its tab asks
// which one only once the first cause's lines are out, with its own lines
// before the question, so that the console reads as on one tab.
TEST_F(Pestanas, UnaPreguntaDeUnaPestanaEsperaSuTurnoYLlegaConSusLineas) {
  e2e::usar_escenario("seguimiento");
  const Registro causas{Registro{{"jurisdiccion", "CCC"}, {"numero", "16351"}, {"anio", "2025"}},
                        Registro{{"jurisdiccion", "CIV"}, {"numero", "4521"}, {"anio", "2024"}}};
  // As in the usual check, plus a "2" before leaving: the answer to which case file to open. If
  // the question were not asked, that "2" would go to the menu and list the causes.
  const std::string entrada = " 5 \ndemo\ndemo\nn\n2\n0\n";
  const Corrida una = chequear_en(1, causas, entrada);
  // Confirms on one tab that the question is really asked and comes after its own cause's heading.
  // Two runs without a question would also be equal.
  EXPECT_TRUE(en_orden(una.lineas, {"[2/2] Revisando CIV 4521/2024\n", "Elegí qué expediente abrir (1 a 3): "}))
      << una.lineas;
  const Corrida tres = chequear_en(3, causas, entrada);
  // The lines can be compared whole here, as each cause is read once; in the tests that fall back
  // to one tab a repeated cause prints different ones.
  EXPECT_EQ(tres.lineas, una.lineas);
  EXPECT_EQ(tres.lista, una.lista);
  EXPECT_EQ(tres.reporte.datos["resumen"], una.reporte.datos["resumen"]);
  EXPECT_EQ(tres.detalles, una.detalles);
}

// The second cause waits to ask which case file to open when the first
// cause's tab reads the third's case file: the first cause is checked again
// once no tab is on a cause, so the second cause's tab gives its cause back
// instead of waiting for a turn that would come only after that. The check
// ends as on one tab, the question asked once, after the second cause's line.
TEST_F(Pestanas, UnaPestanaQueEsperaParaPreguntarDevuelveSuCausaSiElChequeoSigueConUna) {
  e2e::usar_escenario("seguimiento_conversacion_compartida");
  // The first cause carries a saved reference on its second page, so its tab has to ask for that
  // page and can be shown another's case file. The second has no chosen case file and leads to the
  // question. The third, in turn, opens the case file that crosses with the first.
  const Registro causas{seguida_desde_la_pagina_2("40001", "2025-02-24", "24/02/2025"),
                        Registro{{"jurisdiccion", "CIV"}, {"numero", "4521"}, {"anio", "2024"}},
                        Registro{{"jurisdiccion", "CCC"}, {"numero", "40002"}, {"anio", "2025"}}};
  // A single "2" for a single question. If the tab asked before giving its cause back and again
  // later, the second question would take the "0" that leaves the menu.
  const std::string entrada = " 5 \ndemo\ndemo\nn\n2\n0\n";
  const Corrida una = chequear_en(1, causas, entrada);
  const Corrida tres = chequear_en(3, causas, entrada);
  terminan_igual_tras_bajar_a_una(una, tres);
  EXPECT_TRUE(en_orden(tres.lineas, {"[2/3] Revisando CIV 4521/2024\n", "Elegí qué expediente abrir (1 a 3): ",
                                     "[3/3] Revisando CCC 40002/2025\n"}))
      << tres.lineas;
  // The order above would still hold with a repeated question, so the count is checked apart.
  EXPECT_EQ(veces_en(tres.lineas, "Elegí qué expediente abrir"), 1u) << tres.lineas;
}

}  // namespace
