/*
 * Drives the report module end to end: a report is started, given details and errors, closed with
 * a summary, written as a JSON and a text file, printed on the console and read back as the latest
 * run. Instants are passed in nearly throughout, so file names, durations and whole file contents
 * can be compared exactly. The report folders on disk are the state the tests share, so the
 * fixture empties both before each test. Several expectations also rest on order: the JSON file is
 * saved first and its number is handed to the text file.
 */
#include "tramelio/reportes.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "soporte/guion.h"
#include "soporte/proceso.h"
#include "tramelio/acceso.h"

namespace fs = std::filesystem;

namespace {

using comun::Registro;
using namespace std::chrono_literals;

// The mark has to be readable, because the optional is dereferenced unchecked. Marks stop at whole
// seconds, so `mas` adds the fraction: "2026-03-02 08:17:40" with 300ms is 08:17:40.300.
comun::Instante a_las(const char* marca, std::chrono::milliseconds mas = 0ms) {
  return *comun::leer_marca_local(marca) + mas;
}

// Puts the break between lines and none after the last, so a final "" in the list is what stands
// for a file ending in a line break. A bare "\n" inside an element is left as it is.
std::string con_crlf(const std::vector<std::string>& lineas) { return comun::unir(lineas, "\r\n"); }

// For expected text written as a raw string, whose line ends are plain "\n". Each one gains a
// "\r", so the input must not hold CRLF already: "\r\n" would become "\r\r\n".
std::string lf_a_crlf(std::string_view texto) {
  std::string s;
  for (char c : texto) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

const std::string kIgual(80, '=');
const std::string kGuion(80, '-');

// Goes through the same record conversion as a stored entry, so members left out of the JSON get
// that conversion's defaults. The text report further down shows them: an empty reference, False,
// and None for the last act seen.
tramelio::EntradaSeguimiento entrada(const char* json) {
  return tramelio::entrada_desde_registro(comun::desde_texto_json(json));
}

// A cause check of two causes: one with a skipped audio, one without news.
tramelio::Reporte reporte_de_causas() {
  // The odd milliseconds at both ends are deliberate input: 08:17:40.300 to 08:20:18.430 must give
  // whole seconds in `inicio` and `fin`, yet 158.43 as the duration.
  tramelio::Reporte r = tramelio::iniciar_reporte("seguimiento_causas", a_las("2026-03-02 08:17:40", 300ms));
  tramelio::DetalleCausa con_novedad = tramelio::nuevo_detalle_causa(entrada(R"({
      "jurisdiccion": "CIV", "numero": "1234", "anio": "2020", "referencia": "Pérez c/ Gómez",
      "modo_alta": "manual", "seguimiento_inicializado": true,
      "ultima_actuacion_fecha": "01/03/2026", "ultima_actuacion_firma": "abc"})"));
  // These three are set by hand and nothing here ties them to the list of news, so the count of 1
  // has to match the single item appended to the record below.
  con_novedad.ultima_detectada = "02/03/2026 | AUDIENCIA";
  con_novedad.hubo_novedades = true;
  con_novedad.cantidad_novedades = 1;
  // The detail becomes a JSON record before its news item is added, which lets the item carry
  // exactly the members and the null that the writers are to be tried on.
  Registro con_novedad_registro = tramelio::a_registro(con_novedad);
  // The writers write whatever members an entry has; a null shows as None.
  con_novedad_registro["novedades"].push_back(comun::desde_texto_json(R"({
      "fecha": "02/03/2026", "detalle": "AUDIENCIA", "archivo": "2026-03-02_AUDIENCIA.mp4",
      "ruta_archivo": null, "descargado": false, "ya_existia": false, "omitido_multimedia": true})"));
  // Three members are enough to name a cause; the rest stay at their defaults, which gives the
  // text writer empty and None values to print.
  tramelio::DetalleCausa sin_novedad =
      tramelio::nuevo_detalle_causa(entrada(R"({"jurisdiccion": "COM", "numero": "55", "anio": "2019"})"));
  sin_novedad.observaciones.push_back("No había novedades.");
  // The order matters: this one is printed as [1], and the JSON test drops the last detail to keep
  // just this cause.
  r.detalles.push_back(con_novedad_registro);
  r.detalles.push_back(tramelio::a_registro(sin_novedad));
  // The counters are written out and not worked out from `detalles`. Those not named here, errors
  // and downloaded files, start at 0 and still appear in both files.
  const tramelio::ResumenSeguimiento resumen{.causas_totales = 2,
                                             .causas_revisadas = 2,
                                             .causas_con_novedades = 1,
                                             .causas_sin_novedades = 1,
                                             .novedades_totales_detectadas = 1};
  tramelio::cerrar_reporte(r, tramelio::a_registro(resumen), a_las("2026-03-02 08:20:18", 430ms));
  return r;
}

// All counters at zero, for tests that care about times, layout or folders and not about the
// figures.
const Registro kResumenCedulasVacio = tramelio::a_registro(tramelio::ResumenCedulas{});

// Clears the folders before a test and not after it, so the files of the last one run stay on
// disk.
class Reportes : public ::testing::Test {
 protected:
  // The folders are created first because iterating a missing one throws, and some tests delete
  // one. Leftover files would break the file counts, and a name already taken would turn an
  // expected "..._08-20-18.json" into a numbered one.
  void SetUp() override {
    tramelio::asegurar_estructura();
    for (const std::string* carpeta : {&rutas_.REPORTES_SEGUIMIENTO_DIR, &rutas_.REPORTES_CEDULAS_DIR}) {
      for (const auto& e : fs::directory_iterator(comun::ruta(*carpeta))) fs::remove(e.path());
    }
  }
  const comun::RutasQuelvo& rutas_ = comun::rutas();
};

// Before closing, `fin` and the duration are null and the summary is an empty object, yet every
// member is already present and in its final order. The 900ms of the start are cut off, not
// rounded up to 08:17:41.
TEST_F(Reportes, RegistroNuevoYCerrado) {
  const tramelio::Reporte nuevo =
      tramelio::iniciar_reporte("cedulas_notificaciones", a_las("2026-03-02 08:17:40", 900ms));
  EXPECT_EQ(comun::a_texto_json_linea(tramelio::a_registro(nuevo)),
            R"({"tipo": "cedulas_notificaciones", "inicio": "2026-03-02 08:17:40", "fin": null, )"
            R"("duracion_segundos": null, "resumen": {}, "detalles": [], "errores": []})");

  const tramelio::Reporte cerrado = reporte_de_causas();
  // Closed at 08:20:18.430; the fraction is dropped from the text but still counts in the
  // duration.
  EXPECT_EQ(cerrado.fin, "2026-03-02 08:20:18");
  // Measured from the start of the second in `inicio`, not from the instant the run began.
  EXPECT_EQ(cerrado.duracion_segundos, 158.43);
  EXPECT_EQ(comun::entero_de(cerrado.resumen, "causas_totales"), 2);
}

// Both writers must show a duration alike: at most two decimals, no trailing zeros, but at least
// one decimal, so 12000ms is 12.0 and 12500ms is 12.5.
TEST_F(Reportes, DuracionConDosDecimalesEnSuFormaMasCorta) {
  // 0.125 and 0.375 are exact in binary, so they are true ties: the even digit wins, giving 0.12
  // and 0.38. Rounding halves up would give 0.13 for the first. 12004ms loses its 0.004 and reads
  // 12.0.
  const struct {
    std::chrono::milliseconds despues;
    const char* escrita;
  } casos[] = {{158430ms, "158.43"}, {12500ms, "12.5"}, {12000ms, "12.0"}, {12004ms, "12.0"},
               {125ms, "0.12"} /* a tie rounds to even, as Python's round() */, {375ms, "0.38"}};
  for (const auto& c : casos) {
    tramelio::Reporte r = tramelio::iniciar_reporte("cedulas_notificaciones", a_las("2026-03-02 08:00:00"));
    tramelio::cerrar_reporte(r, kResumenCedulasVacio, a_las("2026-03-02 08:00:00", c.despues));
    const std::string json = tramelio::texto_reporte_json(tramelio::a_registro(r));
    // The text searched for runs on to the end of the line, so a value with extra digits fails:
    // "12.5," is not found in "12.50,".
    EXPECT_NE(json.find(std::string("\"duracion_segundos\": ") + c.escrita + ",\r\n"), std::string::npos)
        << c.escrita;
    EXPECT_NE(tramelio::texto_reporte_txt(r).find(std::string("Duración (segundos): ") + c.escrita + "\r\n"),
              std::string::npos)
        << c.escrita;
  }
}

// Pins member order, two-space indentation, CRLF line ends and accents written as plain UTF-8,
// with no line break after the closing brace.
TEST_F(Reportes, ArchivoJsonByteAByte) {
  tramelio::Reporte r = reporte_de_causas();
  // One cause is enough to show the layout. The summary still says 2, since it was fixed when the
  // report was closed and is not counted again on writing.
  r.detalles.pop_back();
  // The name takes its stamp from the instant given here, cut to the second: 08:20:18.500 gives
  // 08-20-18.
  const std::string ruta = tramelio::guardar_reporte_json(r, a_las("2026-03-02 08:20:18", 500ms));
  EXPECT_EQ(ruta, comun::unir_ruta(rutas_.REPORTES_SEGUIMIENTO_DIR, "reporte_seguimiento_2026-03-02_08-20-18.json"));
  EXPECT_EQ(comun::leer_archivo(ruta), lf_a_crlf(R"({
  "tipo": "seguimiento_causas",
  "inicio": "2026-03-02 08:17:40",
  "fin": "2026-03-02 08:20:18",
  "duracion_segundos": 158.43,
  "resumen": {
    "causas_totales": 2,
    "causas_revisadas": 2,
    "causas_con_novedades": 1,
    "causas_sin_novedades": 1,
    "causas_con_error": 0,
    "novedades_totales_detectadas": 1,
    "archivos_descargados": 0
  },
  "detalles": [
    {
      "causa": "CIV 1234/2020",
      "referencia": "Pérez c/ Gómez",
      "modo_alta": "manual",
      "seguimiento_inicializado_antes": true,
      "ultima_referencia_guardada_fecha": "01/03/2026",
      "ultima_referencia_guardada_firma": "abc",
      "ultima_detectada": "02/03/2026 | AUDIENCIA",
      "hubo_novedades": true,
      "cantidad_novedades": 1,
      "novedades": [
        {
          "fecha": "02/03/2026",
          "detalle": "AUDIENCIA",
          "archivo": "2026-03-02_AUDIENCIA.mp4",
          "ruta_archivo": null,
          "descargado": false,
          "ya_existia": false,
          "omitido_multimedia": true
        }
      ],
      "observaciones": [],
      "error": null
    }
  ],
  "errores": []
})"));
}

TEST_F(Reportes, ArchivoTxtDeCausasByteAByte) {
  // Saved one second after the report's `fin`, which shows that the name follows the instant of
  // saving: 08-20-19 in the name, 08:20:18 inside.
  const std::string ruta = tramelio::guardar_reporte_txt(reporte_de_causas(), a_las("2026-03-02 08:20:19"));
  EXPECT_EQ(ruta, comun::unir_ruta(rutas_.REPORTES_SEGUIMIENTO_DIR, "reporte_seguimiento_2026-03-02_08-20-19.txt"));
  // Values print as True, False and None, and an empty list leaves just its heading. The skipped
  // audio is the exception: its flag turns into a closing remark instead of name=value. The last
  // "" makes the file end in a single line break.
  EXPECT_EQ(comun::leer_archivo(ruta),
            con_crlf({kIgual,
                      "REPORTE - SEGUIMIENTO_CAUSAS",
                      kIgual,
                      "Inicio: 2026-03-02 08:17:40",
                      "Fin: 2026-03-02 08:20:18",
                      "Duración (segundos): 158.43",
                      "",
                      "RESUMEN",
                      kGuion,
                      "causas_totales: 2",
                      "causas_revisadas: 2",
                      "causas_con_novedades: 1",
                      "causas_sin_novedades: 1",
                      "causas_con_error: 0",
                      "novedades_totales_detectadas: 1",
                      "archivos_descargados: 0",
                      "",
                      "DETALLE",
                      kGuion,
                      "[1]",
                      "causa: CIV 1234/2020",
                      "referencia: Pérez c/ Gómez",
                      "modo_alta: manual",
                      "seguimiento_inicializado_antes: True",
                      "ultima_referencia_guardada_fecha: 01/03/2026",
                      "ultima_referencia_guardada_firma: abc",
                      "ultima_detectada: 02/03/2026 | AUDIENCIA",
                      "hubo_novedades: True",
                      "cantidad_novedades: 1",
                      "novedades:",
                      "  - fecha=02/03/2026 | detalle=AUDIENCIA | archivo=2026-03-02_AUDIENCIA.mp4 | ruta_archivo=None"
                      " | descargado=False | ya_existia=False | ⚠️ multimedia omitido",
                      "observaciones:",
                      "error: None",
                      "",
                      "[2]",
                      "causa: COM 55/2019",
                      "referencia: ",
                      "modo_alta: ",
                      "seguimiento_inicializado_antes: False",
                      "ultima_referencia_guardada_fecha: None",
                      "ultima_referencia_guardada_firma: None",
                      "ultima_detectada: None",
                      "hubo_novedades: False",
                      "cantidad_novedades: 0",
                      "novedades:",
                      "observaciones:",
                      "  - No había novedades.",
                      "error: None",
                      ""}));
}

// Details of one report need not share their members: a notice and a page marker are printed one
// after the other, each with its own fields.
TEST_F(Reportes, ArchivoTxtDeCedulasConErroresGenerales) {
  tramelio::Reporte r = tramelio::iniciar_reporte("cedulas_notificaciones", a_las("2026-03-02 09:00:00"));
  // The line break in `expediente` is put there on purpose, to see that the text file carries it
  // through unchanged.
  tramelio::DetalleCedula cedula = tramelio::nuevo_detalle_cedula(
      1, {.id_cedula = "20260302001",
          .expediente = "CIV 1/2020\nPérez",
          .autor = "Juzgado 5",
          .fecha_iso = "2026-03-02"});
  cedula.estado = "ya_registrada";
  r.detalles.push_back(tramelio::a_registro(cedula));
  r.detalles.push_back(tramelio::marcador_pagina(2, "fin_paginacion", "No se pudo avanzar más en notificaciones."));
  // A non-empty `errores` is what brings in the closing ERRORES GENERALES section, which the
  // report without errors further down lacks.
  r.errores.push_back("No se encontró la referencia anterior en las páginas recorridas.");
  tramelio::cerrar_reporte(r, kResumenCedulasVacio, a_las("2026-03-02 09:00:12"));
  const std::string ruta = tramelio::guardar_reporte_txt(r, a_las("2026-03-02 09:00:12"));
  EXPECT_EQ(ruta, comun::unir_ruta(rutas_.REPORTES_CEDULAS_DIR, "reporte_cedulas_2026-03-02_09-00-12.txt"));
  // Built with con_crlf because it leaves the "\n" inside `expediente` bare; lf_a_crlf would add a
  // "\r" there and the comparison would fail.
  EXPECT_EQ(comun::leer_archivo(ruta),
            con_crlf({kIgual, "REPORTE - CEDULAS_NOTIFICACIONES", kIgual, "Inicio: 2026-03-02 09:00:00",
                      "Fin: 2026-03-02 09:00:12", "Duración (segundos): 12.0", "", "RESUMEN", kGuion,
                      "paginas_recorridas: 0", "cedulas_revisadas: 0", "cedulas_nuevas_descargadas: 0",
                      "cedulas_ya_registradas: 0", "cedulas_referencia_encontrada: 0", "errores: 0", "", "DETALLE",
                      kGuion, "[1]", "pagina: 1", "id_cedula: 20260302001", "fecha: 2026-03-02",
                      // A line break inside a text is written as it is.
                      "expediente: CIV 1/2020\nPérez", "autor: Juzgado 5", "estado: ya_registrada", "archivo: None",
                      "error: None", "", "[2]", "pagina: 2", "tipo: fin_paginacion",
                      "observacion: No se pudo avanzar más en notificaciones.", "", "ERRORES GENERALES", kGuion,
                      "- No se encontró la referencia anterior en las páginas recorridas.", ""}));
}

// With nothing to list, the DETALLE heading and its rule are still written.
TEST_F(Reportes, SinDetallesNiErroresTerminaEnLaReglaDelDetalle) {
  tramelio::Reporte r = tramelio::iniciar_reporte("cedulas_notificaciones", a_las("2026-03-02 09:00:00"));
  tramelio::cerrar_reporte(r, kResumenCedulasVacio, a_las("2026-03-02 09:00:01"));
  const std::string texto = tramelio::texto_reporte_txt(r);
  // The text stops right at the rule, without the line break that ends a report with details.
  EXPECT_TRUE(comun::termina_con(texto, "errores: 0\r\n\r\nDETALLE\r\n" + kGuion)) << texto;
  EXPECT_FALSE(comun::contiene(texto, "ERRORES GENERALES"));
  const std::string json = tramelio::texto_reporte_json(tramelio::a_registro(r));
  EXPECT_TRUE(comun::termina_con(json, "\"errores\": []\r\n}"));
  // Looks at every line feed and the character before it. The JSON opens with a brace, so a line
  // feed is never at position 0 and `i - 1` stays in range.
  for (std::size_t i = json.find('\n'); i != std::string::npos; i = json.find('\n', i + 1)) {
    EXPECT_EQ(json[i - 1], '\r') << "a bare line feed at " << i;
  }
}

// One call closes the report, writes both files and prints. The order on the console is the
// summary, then the path of the text file, then that of the JSON file.
TEST_F(Reportes, ResumenEnConsolaYSecuenciaDeCierre) {
  tramelio::Reporte r = tramelio::iniciar_reporte("cedulas_notificaciones");
  // Has to exist before terminar_reporte runs, since its lines are compared with the whole output,
  // from the first blank line to the last path.
  const pruebas::Guion guion({});
  const tramelio::RutasReporte rutas =
      tramelio::terminar_reporte(r, tramelio::a_registro(tramelio::ResumenCedulas{.cedulas_revisadas = 3}));
  EXPECT_TRUE(comun::existe(rutas.json));
  EXPECT_TRUE(comun::existe(rutas.txt));
  EXPECT_EQ(guion.lineas(), (std::vector<std::string>{
                                "", kIgual, "RESUMEN FINAL DEL REPORTE: cedulas_notificaciones", kIgual,
                                "paginas_recorridas: 0", "cedulas_revisadas: 3", "cedulas_nuevas_descargadas: 0",
                                "cedulas_ya_registradas: 0", "cedulas_referencia_encontrada: 0", "errores: 0", kIgual,
                                "Reporte TXT guardado en: " + rutas.txt, "Reporte JSON guardado en: " + rutas.json}));
}

// The counters say how many causes need a look; the lines under them say
// which, and why: a cause's error, else the observation that calls its
// result uncertain. Causes with an answer are not named.
TEST_F(Reportes, ElResumenEnConsolaNombraLasCausasConErrorOResultadoIncierto) {
  // Starts from two causes that have an answer, one with news and one without, so the list must
  // leave both out.
  tramelio::Reporte r = reporte_de_causas();
  tramelio::DetalleCausa incierta =
      tramelio::nuevo_detalle_causa(entrada(R"({"jurisdiccion": "CCC", "numero": "1", "anio": "2025"})"));
  // The uncertain result comes second on purpose: the line printed must be picked by what it says,
  // not by being the first observation.
  incierta.observaciones = {"No se pudo llegar a la página 2 del expediente.",
                            "Resultado incierto: no fue posible determinar novedades."};
  tramelio::DetalleCausa fallida = tramelio::nuevo_detalle_causa(
      entrada(R"({"jurisdiccion": "CCC", "numero": "2", "anio": "2025", "referencia": "Ruiz"})"));
  // This cause has both an uncertain result and an error, and the error is the one to be shown.
  // Its reference also appears after the cause, "CCC 2/2025 | Ruiz", while a cause without one
  // gets no bar.
  fallida.observaciones = {"Resultado incierto: tampoco."};
  fallida.error = "No encontré resultados para esa causa";
  r.detalles.push_back(tramelio::a_registro(incierta));
  r.detalles.push_back(tramelio::a_registro(fallida));
  const pruebas::Guion guion({});
  tramelio::imprimir_resumen_reporte(r);
  const std::vector<std::string> lineas = guion.lineas();
  // Stops here if fewer than three lines were printed, because `end() - 3` would then fall before
  // the start of the list.
  ASSERT_GE(lineas.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lineas.end() - 3, lineas.end()),
            (std::vector<std::string>{"Causas con error o resultado incierto (conviene revisarlas):",
                                      "  - CCC 1/2025: Resultado incierto: no fue posible determinar novedades.",
                                      "  - CCC 2/2025 | Ruiz: No encontré resultados para esa causa"}));
  // The list follows directly on the rule that closes the summary, with no blank line between.
  EXPECT_EQ(lineas[lineas.size() - 4], kIgual);
}

// Names carry whole seconds, so 08:17:40.100 and 08:17:40.999 ask for the same one. The second
// file gets "_2" and the first keeps its contents.
TEST_F(Reportes, MismoSegundoNumeraYSegundoDistintoSeparaLosNombres) {
  tramelio::Reporte r = tramelio::iniciar_reporte("cedulas_notificaciones", a_las("2026-03-02 08:17:00"));
  const std::string primero = tramelio::guardar_reporte_json(r, a_las("2026-03-02 08:17:40", 100ms));
  // Marks the second run, so the reads below can tell which file holds which.
  r.errores.push_back("segunda corrida");
  const std::string json = tramelio::guardar_reporte_json(r, a_las("2026-03-02 08:17:40", 999ms));
  EXPECT_TRUE(comun::termina_con(primero, "reporte_cedulas_2026-03-02_08-17-40.json"));
  EXPECT_TRUE(comun::termina_con(json, "reporte_cedulas_2026-03-02_08-17-40_2.json"));
  EXPECT_FALSE(comun::contiene(comun::leer_archivo(primero), "segunda corrida"));
  EXPECT_TRUE(comun::contiene(comun::leer_archivo(json), "segunda corrida"));
  // The stamp and number read back from a name are what a text file needs to be paired with its
  // JSON file.
  EXPECT_EQ(tramelio::orden_de_reporte(json), (tramelio::OrdenReporte{"2026-03-02_08-17-40", 2}));
  // The text file takes its own stamp and its JSON file's number.
  const std::string txt = tramelio::guardar_reporte_txt(r, a_las("2026-03-02 08:17:41", 1ms), 2);
  EXPECT_TRUE(comun::termina_con(txt, "reporte_cedulas_2026-03-02_08-17-41_2.txt"));
  // Two JSON files and one text file; a default-built iterator marks the end of the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(comun::ruta(rutas_.REPORTES_CEDULAS_DIR)), fs::directory_iterator()), 3);

  const auto ultimo = tramelio::obtener_ultimo_reporte("Chequear cédulas");
  ASSERT_TRUE(ultimo);
  EXPECT_EQ(ultimo->ruta_json, json);
  // The text file's stamp is 08-17-41 and the JSON file's is 08-17-40. The same number is not
  // enough: without the same stamp the two are not a pair.
  EXPECT_FALSE(ultimo->ruta_txt);
}

// Two programs closing checks of one kind in one second (the console and the
// desktop): every report keeps both its files, under one number.
TEST_F(Reportes, DosProcesosEnElMismoSegundoNoSePisan) {
  constexpr int kPorProceso = 15;
  // Run by both processes. `quien` sets their texts apart, so the 30 reports carry 30 different
  // errors and a lost one can be noticed.
  const auto escribir = [](const std::string& quien) {
    for (int i = 0; i < kPorProceso; ++i) {
      tramelio::Reporte r = tramelio::iniciar_reporte("seguimiento_causas", a_las("2026-03-02 08:00:00"));
      r.errores.push_back(quien + " " + std::to_string(i));
      // The JSON file settles the number and the text file is told to use it. If each chose its
      // own while another process was writing, the pair could end up under different numbers.
      const std::string json = tramelio::guardar_reporte_json(r, a_las("2026-03-02 08:17:40"));
      tramelio::guardar_reporte_txt(r, a_las("2026-03-02 08:17:40"), tramelio::orden_de_reporte(json).numero);
    }
  };
  ASSERT_TRUE(pruebas::en_dos_procesos(escribir));

  // A set of the errors found: a report overwritten by another would leave it short of 30.
  std::set<std::string> corridas;
  for (const auto& e : fs::directory_iterator(comun::ruta(rutas_.REPORTES_SEGUIMIENTO_DIR))) {
    if (e.path().extension() != ".json") continue;
    const Registro data = comun::leer_json(comun::texto_de_ruta(e.path()));
    const std::string corrida = data["errores"][0];
    corridas.insert(corrida);
    fs::path txt = e.path();
    txt.replace_extension(".txt");
    // Checks that the text file beside each JSON file comes from the same run. The line break
    // belongs to the search, or run 1 would also be found in the file of run 10.
    EXPECT_TRUE(comun::contiene(comun::leer_archivo(comun::texto_de_ruta(txt)), "- " + corrida + "\r\n"))
        << comun::texto_de_ruta(txt);
  }
  EXPECT_EQ(corridas.size(), 2u * kPorProceso);
  // 15 runs by 2 processes by 2 files is 60, which also means that no temporary file stays behind
  // in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(comun::ruta(rutas_.REPORTES_SEGUIMIENTO_DIR)), fs::directory_iterator()),
            4 * kPorProceso);
}

// Saving does not create a missing folder; the failure reaches the caller as an exception.
TEST_F(Reportes, SinCarpetaEscribirFallaConElErrorDelSistema) {
  fs::remove_all(comun::ruta(rutas_.REPORTES_CEDULAS_DIR));
  EXPECT_THROW(tramelio::guardar_reporte_json(tramelio::iniciar_reporte("cedulas_notificaciones")), fs::filesystem_error);
  tramelio::asegurar_estructura();
}

// ---- Read-back -------------------------------------------------------------

void poner_hora(const std::string& ruta, comun::Instante cuando) {
  // File times may run on another clock with another tick than the system's, so the instant is
  // first converted to that clock and then cast to the unit last_write_time takes.
  fs::last_write_time(comun::ruta(ruta), std::chrono::time_point_cast<fs::file_time_type::duration>(fs::file_time_type::clock::from_sys(cuando)));
}

// The older run ends up with the later modification time, so choosing by name and choosing by time
// give different answers.
TEST_F(Reportes, ElUltimoEsElDeModificacionMasRecienteNoElDeNombreMayor) {
  const tramelio::Reporte vieja = tramelio::iniciar_reporte("seguimiento_causas", a_las("2026-03-01 08:00:00"));
  const std::string ruta_vieja = tramelio::guardar_reporte_json(vieja, a_las("2026-03-01 08:00:05"));
  tramelio::guardar_reporte_txt(vieja, a_las("2026-03-01 08:00:05"));
  const tramelio::Reporte nueva = tramelio::iniciar_reporte("seguimiento_causas", a_las("2026-03-02 08:00:00"));
  const std::string ruta_nueva = tramelio::guardar_reporte_json(nueva, a_las("2026-03-02 08:00:05"));
  // Both times are set by hand, because the files were really written moments apart and their true
  // times say nothing about the dates in their names.
  poner_hora(ruta_nueva, a_las("2026-03-02 08:00:05"));
  // A report copied into the folder later wins over a newer run.
  poner_hora(ruta_vieja, a_las("2026-03-03 10:00:00"));

  const auto ultimo = tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento");
  ASSERT_TRUE(ultimo);
  EXPECT_EQ(ultimo->ruta_json, ruta_vieja);
  // Just the old run has a text file. It is found through the JSON file's own name, and `data`
  // below must equal the report as it was before saving.
  EXPECT_EQ(ultimo->ruta_txt, comun::unir_ruta(rutas_.REPORTES_SEGUIMIENTO_DIR,
                                               "reporte_seguimiento_2026-03-01_08-00-05.txt"));
  EXPECT_EQ(ultimo->data, tramelio::a_registro(vieja));
  EXPECT_EQ(ultimo->tipo, "seguimiento_causas");
}

// Files written within one tick of the file system's clock share their
// modification time: then the stamp in the name tells, and then its number.
TEST_F(Reportes, AIgualHoraDecideLaMarcaYDespuesElNumero) {
  const tramelio::Reporte r = tramelio::iniciar_reporte("seguimiento_causas", a_las("2026-03-02 08:00:00"));
  std::vector<std::string> rutas;
  // Ten files, so that the numbers reach two digits: as text "_10" sorts before "_2", and only
  // comparing them as numbers makes the tenth the latest.
  for (int i = 0; i < 10; ++i) rutas.push_back(tramelio::guardar_reporte_json(r, a_las("2026-03-02 08:00:05")));
  // Written last but with the earlier stamp, 08-00-04, so the order of writing cannot pass for the
  // right answer.
  const std::string anterior = tramelio::guardar_reporte_json(r, a_las("2026-03-02 08:00:04"));
  // Gives all eleven files one modification time, which leaves the decision to the stamp and then
  // to the number.
  for (const std::string& ruta : rutas) poner_hora(ruta, a_las("2026-03-02 08:00:05"));
  poner_hora(anterior, a_las("2026-03-02 08:00:05"));
  EXPECT_TRUE(comun::termina_con(rutas.back(), "reporte_seguimiento_2026-03-02_08-00-05_10.json"));

  const auto ultimo = tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento");
  ASSERT_TRUE(ultimo);
  EXPECT_EQ(ultimo->ruta_json, rutas.back());
}

// Each folder holds a single report, so the path returned tells which folder was searched.
// Capitals and accents in the action make no difference.
TEST_F(Reportes, LaCarpetaSeEligePorElNombreDeLaAccion) {
  const std::string de_cedulas =
      tramelio::guardar_reporte_json(tramelio::iniciar_reporte("cedulas_notificaciones"), a_las("2026-03-02 08:00:00"));
  const std::string de_causas =
      tramelio::guardar_reporte_json(tramelio::iniciar_reporte("seguimiento_causas"), a_las("2026-03-02 08:00:00"));
  // `ruta` is a reference to the two strings above, which have to outlive this table.
  const struct {
    const char* accion;
    const std::string& ruta;
  } casos[] = {
      {"Chequear cédulas", de_cedulas},
      {"CHEQUEAR CÉDULAS", de_cedulas},
      {"Chequear causas en seguimiento", de_causas},
      {"Chequear causa seleccionada: CIV 1/2020", de_causas},
      // "cedulas" anywhere, even in a cause's reference, means the notices folder.
      {"Chequear causa seleccionada: CIV 1/2020 | cedulas pendientes", de_cedulas},
  };
  for (const auto& c : casos) {
    const auto ultimo = tramelio::obtener_ultimo_reporte(c.accion);
    ASSERT_TRUE(ultimo) << c.accion;
    EXPECT_EQ(ultimo->ruta_json, c.ruta) << c.accion;
  }
}

TEST_F(Reportes, LecturaQueNoEncuentraONoPuedeLeer) {
  std::vector<std::string> registradas;
  // Keeps every line logged, so the test can tell a silent empty answer from a reported failure.
  const tramelio::RegistroLinea registrar = [&](std::string_view l) { registradas.emplace_back(l); };

  EXPECT_FALSE(tramelio::obtener_ultimo_reporte("Chequear cédulas", registrar));
  // A file that is not a report is passed over without being read as one, so nothing is logged for
  // it.
  comun::escribir_archivo_atomico(comun::unir_ruta(rutas_.REPORTES_CEDULAS_DIR, "notas.txt"), "no es un reporte");
  EXPECT_FALSE(tramelio::obtener_ultimo_reporte("Chequear cédulas", registrar));
  EXPECT_TRUE(registradas.empty());  // nothing to read is no failure

  // The name needs no valid stamp to be taken for a report. The broken JSON then gives no result
  // and exactly one logged line.
  comun::escribir_archivo_atomico(comun::unir_ruta(rutas_.REPORTES_CEDULAS_DIR, "reporte_cedulas_roto.json"), "{roto");
  EXPECT_FALSE(tramelio::obtener_ultimo_reporte("Chequear cédulas", registrar));
  ASSERT_EQ(registradas.size(), 1u);
  EXPECT_TRUE(comun::empieza_con(registradas[0], "No pude leer el último reporte: ")) << registradas[0];

  // A missing folder counts as having no reports: no exception, and the log stays at the one line
  // from before.
  fs::remove_all(comun::ruta(rutas_.REPORTES_SEGUIMIENTO_DIR));
  EXPECT_FALSE(tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento", registrar));
  EXPECT_EQ(registradas.size(), 1u);
  tramelio::asegurar_estructura();
}

// A report file is outside input: whatever it holds, each member comes back
// with its type.
TEST_F(Reportes, LecturaDeUnReporteIncompletoOCambiado) {
  // Each row is a file's contents and what must come back. A missing, null or wrongly typed member
  // becomes its empty value: no type, an empty object or an empty list. Inside a proper `errores`
  // list the items are kept as text, so 404 reads "404" and null reads "None".
  const struct {
    const char* etiqueta;
    std::string contenido;
    std::optional<std::string> tipo;
    Registro resumen;
    std::size_t detalles;
    std::vector<std::string> errores;
  } casos[] = {
      {"incompleto, con marca de orden de bytes", "\xEF\xBB\xBF{\"inicio\": \"2026-03-02 08:00:00\"}", std::nullopt,
       Registro::object(), 0, {}},
      {"miembros de otro tipo", R"({"tipo": 7, "resumen": [1, 2], "detalles": {"causa": "x"}, "errores": "uno"})",
       std::nullopt, Registro::object(), 0, {}},
      {"nulos", R"({"tipo": null, "resumen": null, "detalles": null, "errores": null})", std::nullopt,
       Registro::object(), 0, {}},
      {"errores que no son texto", R"({"tipo": "seguimiento_causas", "resumen": {"causas_totales": 1},
          "detalles": [{"causa": "CCC 1/2025"}, 3], "errores": ["caída", 404, null]})",
       "seguimiento_causas", Registro{{"causas_totales", 1}}, 2, {"caída", "404", "None"}},
  };
  // One name for all rows: each write replaces the last, so the folder holds a single file and
  // there is no doubt which one is read.
  const std::string ruta = comun::unir_ruta(rutas_.REPORTES_SEGUIMIENTO_DIR, "reporte_seguimiento_x.json");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    comun::escribir_archivo_atomico(ruta, c.contenido);
    const auto ultimo = tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento");
    ASSERT_TRUE(ultimo);
    EXPECT_EQ(ultimo->ruta_json, ruta);
    EXPECT_FALSE(ultimo->ruta_txt);
    EXPECT_EQ(ultimo->tipo, c.tipo);
    EXPECT_EQ(ultimo->resumen, c.resumen);
    // Only the count is compared: in the last row the number 3 sits beside a proper detail and
    // still counts, giving 2.
    EXPECT_EQ(ultimo->detalles.size(), c.detalles);
    EXPECT_EQ(ultimo->errores, c.errores);
  }
}

}  // namespace
