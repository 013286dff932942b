// The summary pop-up's model, row by row of its tables: the headline and
// sentence of each case, the cards, the lines of the box of things to check,
// and how the box shows them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/json.h"
#include "tramelio/reportes.h"

namespace {

using comun::Registro;
using tramelio::PopupOperativo;
using tramelio::ReporteLeido;

// One row: the task's summary and the report's entries and general errors
// (no "reporte" member: no report at all), and what the model must hold.
struct Caso {
  // Also used as the test's name, so it must be unique within its table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* caso;
  const char* entrada;  // {"resumen": …, "reporte": {"detalles": […], "errores": […]}}
  const char* titulo;
  const char* intro;
  // A null pointer skips the check, whereas "[]" demands that there be no cards at all.
  const char* tarjetas;  // [[label, value], …], or nullptr when the row does not look at them
  // A JSON array, so that empty lines and line breaks within one entry can be told apart.
  const char* control;   // [line, …]
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.caso; }

// Keeps a missing report apart from an empty one: no "reporte" member gives nothing, while
// "reporte": {} gives a report whose two lists are empty.
std::optional<ReporteLeido> reporte_de(const Registro& entrada) {
  if (!entrada.contains("reporte")) return std::nullopt;
  ReporteLeido r;
  // Either list may be left out of a row, and the loop then adds nothing.
  for (const Registro& d : comun::lista_de(entrada["reporte"], "detalles")) r.detalles.push_back(d);
  for (const Registro& e : comun::lista_de(entrada["reporte"], "errores")) r.errores.push_back(e.get<std::string>());
  return r;
}

// Rebuilds the cards as JSON pairs, so that a single comparison covers their labels, their values,
// their number and their order.
Registro tarjetas_de(const PopupOperativo& p) {
  // Starting from an explicit empty array makes a model without cards equal to the rows that
  // expect "[]".
  Registro t = Registro::array();
  for (const auto& tarjeta : p.lineas_resumen) t.push_back({tarjeta.etiqueta, tarjeta.valor});
  return t;
}

// Shared by the three tables below, each instantiated under its own prefix, so a failure names
// both the table and the row.
class ModeloPopup : public ::testing::TestWithParam<Caso> {};

TEST_P(ModeloPopup, TitularTarjetasYLineasDeControl) {
  const Caso& c = GetParam();
  const Registro entrada = comun::desde_texto_json(c.entrada);
  // The summary and the report go in separately: the headline and the cards follow the summary's
  // counters, and the box is filled mostly from the report's entries.
  const PopupOperativo p =
      tramelio::construir_popup_operativo(comun::objeto_de(entrada, "resumen"), reporte_de(entrada));
  EXPECT_EQ(p.titulo, c.titulo);
  EXPECT_EQ(p.intro, c.intro);
  if (c.tarjetas != nullptr) {
    EXPECT_EQ(tarjetas_de(p), comun::desde_texto_json(c.tarjetas));
  }
  // Converting the lines to JSON compares the whole list at once, including the empty entries that
  // separate blocks.
  EXPECT_EQ(Registro(p.lineas_control), comun::desde_texto_json(c.control));
}

// ---- A notices check -----------------------------------------------------------

const Caso kCedulas[] = {
    {"sin_nuevas_ni_errores", R"~({"resumen": {"tipo": "cedulas", "cedulas_revisadas": 12}, "reporte": {}})~",
     "✅ Sin cédulas nuevas", "Se revisaron las notificaciones y no se detectaron cédulas nuevas.",
     R"~([["Cédulas revisadas", "12"], ["Cédulas nuevas descargadas", "0"], ["Errores", "0"]])~",
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"nuevas_sin_errores",
     R"~({"resumen": {"tipo": "cedulas", "cedulas_revisadas": 9, "nuevas": 2, "errores": 0}, "reporte": {"detalles": [
          {"pagina": 1, "tipo": "pagina_vacia", "observacion": "sin filas"},
          {"pagina": 1, "id_cedula": "A1", "fecha": "2026-03-02", "expediente": "CCC 1/2026", "estado": "descargada"},
          {"pagina": 1, "id_cedula": "A2", "fecha": "", "expediente": "", "estado": "descargada_como_base_inicial"},
          {"pagina": 1, "id_cedula": "A3", "fecha": "2026-03-01", "expediente": "CCC 3/2026", "estado": "ya_registrada"}]}})~",
     "📥 Cédulas nuevas descargadas", "Se descargaron 2 cédula(s) nueva(s). Conviene revisar su contenido.", nullptr,
     R"~(["Cédulas descargadas:", "  - A1 | 2026-03-02 | CCC 1/2026", "  - A2 | SIN FECHA | SIN EXPEDIENTE"])~"},
    {"nuevas_con_errores",
     R"~({"resumen": {"tipo": "cedulas", "nuevas": 1, "errores": 1}, "reporte": {"detalles": [
          {"id_cedula": "A1", "fecha": "2026-03-02", "expediente": "CCC 1/2026", "estado": "descargada"},
          {"id_cedula": "B7", "fecha": "2026-03-02", "expediente": "CIV 7/2025", "estado": "error", "error": "El visor no abrió"}],
          "errores": ["Se perdió la sesión"]}})~",
     "⚠️ Cédulas descargadas con pendientes",
     "Se descargaron 1 cédula(s), pero 1 elemento(s) requieren control manual.", nullptr,
     R"~(["Cédulas descargadas:", "  - A1 | 2026-03-02 | CCC 1/2026", "", "Cédulas que requieren revisión manual:",
         "  - B7 | 2026-03-02 | CIV 7/2025\nMotivo: El visor no abrió\nAcción sugerida: descargar manualmente desde Notificaciones.",
         "Error general: Se perdió la sesión"])~"},
    {"solo_errores",
     R"~({"resumen": {"tipo": "cedulas", "errores": 1}, "reporte": {"detalles": [
          {"id_cedula": "B7", "fecha": "2026-03-02", "expediente": "CIV 7/2025", "estado": "error", "error": "Sin PDF"}]}})~",
     "❌ Revisión de cédulas con errores", "No se completó correctamente la revisión de cédulas.", nullptr,
     R"~(["", "Cédulas que requieren revisión manual:",
         "  - B7 | 2026-03-02 | CIV 7/2025\nMotivo: Sin PDF\nAcción sugerida: descargar manualmente desde Notificaciones."])~"},
    // The general error is not counted in `errores`.
    {"referencia_no_encontrada_sin_nada_guardado",
     R"~({"resumen": {"tipo": "cedulas", "cedulas_revisadas": 40},
         "reporte": {"errores": ["No se encontró la referencia anterior en las páginas recorridas."]}})~",
     "✅ Sin cédulas nuevas", "Se revisaron las notificaciones y no se detectaron cédulas nuevas.", nullptr,
     R"~(["Error general: No se encontró la referencia anterior en las páginas recorridas."])~"},
    {"sin_reporte", R"~({"resumen": {"tipo": "cedulas", "nuevas": 3}})~", "📥 Cédulas nuevas descargadas",
     "Se descargaron 3 cédula(s) nueva(s). Conviene revisar su contenido.", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
};
// Two counters choose the headline: nuevas and errores both zero, only the first, both, or only
// the second. A counter missing from the summary reads as zero, as the first row's cards show. Of
// the entries, "descargada" and "descargada_como_base_inicial" are listed as downloads and "error"
// as needing manual work, while "ya_registrada" and the empty page are left out. An empty date or
// case number gets its own marker. The blank line before the manual block is there even when no
// downloads precede it.
INSTANTIATE_TEST_SUITE_P(Cedulas, ModeloPopup, ::testing::ValuesIn(kCedulas),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- A check of the watch list or of one cause -----------------------------------

const Caso kChequeo[] = {
    {"una_causa_sin_novedades", R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 1}, "reporte": {}})~",
     "✅ Sin novedades en la causa", "Se revisó la causa y no se detectaron novedades.",
     R"~([["Causas revisadas", "1"], ["Novedades detectadas", "0"], ["Archivos descargados", "0"], ["Errores", "0"]])~",
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"varias_sin_novedades", R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 5}})~",
     "✅ Sin novedades en causas", "Se revisaron las causas y no se detectaron novedades.", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"una_causa_con_novedades",
     R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 1, "novedades": 2, "archivos": 3}})~",
     "📥 Novedades en la causa", "La causa tiene 2 novedad(es) y se descargaron 3 archivo(s).", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"varias_con_novedades",
     R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 4, "novedades": 2, "archivos": 1}})~",
     "📥 Novedades descargadas", "Se detectaron 2 novedad(es) y se descargaron 1 archivo(s).", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    // The whole list's check that happened to review one cause words it as one.
    {"una_causa_novedades_y_errores",
     R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 1, "novedades": 1, "errores": 1}})~",
     "⚠️ Novedades con revisión pendiente en la causa",
     "La causa tiene novedades, pero también errores o situaciones que conviene revisar.", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"varias_novedades_y_errores",
     R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 3, "novedades": 1, "errores": 2}})~",
     "⚠️ Novedades con revisión pendiente",
     "Hubo novedades, pero también errores o situaciones que conviene revisar.", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"una_causa_solo_errores", R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 1, "errores": 1}})~",
     "❌ Chequeo de causas con errores", "El chequeo terminó con errores o resultado incierto.", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"varias_solo_errores", R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 0, "errores": 2}})~",
     "❌ Chequeo de causas con errores", "El chequeo terminó con errores o resultado incierto.", nullptr,
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"cada_lista_en_su_orden",
     R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 3, "novedades": 3, "errores": 1}, "reporte": {"detalles": [
          {"causa": "CCC 1/2025", "referencia": "Pérez", "hubo_novedades": true, "cantidad_novedades": 3,
           "novedades": [{"omitido_multimedia": true}, {"omitido_multimedia": false}, "no es un mapa", {"omitido_multimedia": true}],
           "observaciones": []},
          {"causa": "CIV 2/2024", "referencia": "", "hubo_novedades": false,
           "observaciones": ["La Referencia Guardada", "NO SE ENCONTRÓ en las páginas recorridas."]},
          {"referencia": "Sin datos", "hubo_novedades": false, "error": "No pude abrir el expediente"}],
          "errores": ["Falló el cierre del navegador"]}})~",
     "⚠️ Novedades con revisión pendiente",
     "Hubo novedades, pero también errores o situaciones que conviene revisar.", nullptr,
     R"~(["Causas con novedades:", "  - CCC 1/2025 | Pérez | 3 novedad(es)",
         "", "Causas con referencia no encontrada:",
         "  - CIV 2/2024\nAcción sugerida: revisar manualmente el expediente y, si corresponde, reinicializar la referencia.",
         "", "Archivos multimedia omitidos:", "  - CCC 1/2025 | Pérez | 2 archivo(s) multimedia omitido(s).",
         "", "Causas con error:", "  - Causa no identificada | Sin datos\nMotivo: No pude abrir el expediente",
         "Error general: Falló el cierre del navegador"])~"},
    {"solo_causas_con_error",
     R"~({"resumen": {"tipo": "chequeo", "causas_revisadas": 1, "errores": 1}, "reporte": {"detalles": [
          {"causa": "COM 3/2023", "error": "Login rechazado"}]}})~",
     "❌ Chequeo de causas con errores", "El chequeo terminó con errores o resultado incierto.", nullptr,
     R"~(["", "Causas con error:", "  - COM 3/2023\nMotivo: Login rechazado"])~"},
};
// Exactly one reviewed cause selects the singular wording, except for errors alone, where both
// rows share one text. In "cada_lista_en_su_orden" the 3 comes from cantidad_novedades, not from
// the four items in the list, and the multimedia count is 2 because only items flagged true add to
// it and the plain string is skipped. The missing reference is recognised although its phrase is
// split over two observations and written in mixed case. An empty reference is dropped from its
// line, and a missing cause gets a replacement text.
INSTANTIATE_TEST_SUITE_P(Chequeo, ModeloPopup, ::testing::ValuesIn(kChequeo),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- A case-file download and a plain message ----------------------------------------

const Caso kOtros[] = {
    {"descarga_sin_errores",
     R"~({"resumen": {"tipo": "descarga_expediente", "carpeta_causa": "/x", "paginas_recorridas": 3,
                     "archivos_descargados": 16, "multimedia_encolados": 17, "multimedia_descargados": 17, "errores": 0},
         "reporte": {"errores": ["no se muestra en una descarga"]}})~",
     "✅ Descarga de expediente finalizada", "El expediente fue recorrido y no se detectaron errores relevantes.",
     R"~([["Páginas recorridas", "3"], ["Archivos detectados para descarga", "17"],
         ["Archivos descargados correctamente", "17"], ["Errores / pendientes", "0"]])~",
     R"~(["No hay acciones pendientes. La carpeta puede abrirse desde el botón inferior."])~"},
    {"descarga_con_pendientes_y_carpeta",
     R"~({"resumen": {"tipo": "descarga_expediente", "carpeta_causa": "/x", "errores": 2}})~",
     "⚠️ Descarga finalizada con pendientes",
     "La descarga terminó, pero hay archivos o páginas que conviene revisar manualmente.", nullptr,
     R"~(["Revisar la carpeta de causa y el archivo de pendientes, si fue generado.",
         "Acción sugerida: abrir la carpeta de descarga y revisar si se generó archivo de pendientes."])~"},
    {"descarga_con_pendientes_sin_carpeta", R"~({"resumen": {"tipo": "descarga_expediente", "errores": 1}})~",
     "⚠️ Descarga finalizada con pendientes",
     "La descarga terminó, pero hay archivos o páginas que conviene revisar manualmente.", nullptr,
     R"~(["Acción sugerida: abrir la carpeta de descarga y revisar si se generó archivo de pendientes."])~"},
    {"mensaje_simple",
     R"~({"resumen": {"tipo": "mensaje_simple", "titulo": "Agregar causa a seguimiento",
                     "texto": "La causa fue agregada correctamente a la lista de seguimiento."}})~",
     "Agregar causa a seguimiento", "La causa fue agregada correctamente a la lista de seguimiento.", "[]",
     R"~(["No hay acciones manuales sugeridas."])~"},
    {"mensaje_con_miembros_de_mas",
     R"~({"resumen": {"tipo": "mensaje_simple", "carpeta_causa": "/x", "causas": 2, "activo": true, "nada": null,
                     "nombre": "CCC", "cinco": 5.5}, "reporte": {"errores": ["uno", "dos"]}})~",
     "✅ Proceso terminado", "La operación finalizó.",
     R"~([["causas", "2"], ["activo", "True"], ["nada", "None"], ["nombre", "CCC"], ["cinco", "5.5"]])~",
     R"~(["Error general: uno", "Error general: dos"])~"},
    {"tipo_desconocido_o_ninguno", R"~({"resumen": {}})~", "✅ Proceso terminado", "La operación finalizó.", "[]",
     R"~(["No hay acciones manuales sugeridas."])~"},
};
// A download's cards follow the multimedia counters, so both file cards show 17 and the 16 in
// archivos_descargados does not appear; its general errors stay out of the box too. With pending
// items, a known folder adds one more line. For a plain message, titulo and texto replace the
// default headline and sentence, and the remaining members become cards in the order written,
// leaving out tipo and carpeta_causa. Values are shown as text, with true as "True" and null as
// "None".
INSTANTIATE_TEST_SUITE_P(Otros, ModeloPopup, ::testing::ValuesIn(kOtros),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- Lists and the box -----------------------------------------------------------------

TEST(ModeloPopupListas, CadaListaMuestraSusPrimerasEntradasYLaCajaLasPrimeras120Lineas) {
  ReporteLeido cedulas;
  // Five more entries than the list of downloads shows.
  for (int i = 0; i < 25; ++i) {
    cedulas.detalles.push_back({{"id_cedula", "C" + std::to_string(i)}, {"estado", "descargada"}});
  }
  const PopupOperativo p = tramelio::construir_popup_operativo({{"tipo", "cedulas"}, {"nuevas", 25}}, cedulas);
  // One heading and the first 20 of the 25 entries; no line tells how many were left out.
  ASSERT_EQ(p.lineas_control.size(), 21u);
  // Counting starts at C0, so the twentieth entry is C19.
  EXPECT_EQ(p.lineas_control.back(), "  - C19 | SIN FECHA | SIN EXPEDIENTE");

  ReporteLeido causas;
  for (int i = 0; i < 35; ++i)
    causas.detalles.push_back({{"causa", "CCC " + std::to_string(i) + "/2025"}, {"error", "x"}});
  // General errors have no cap of their own in the model; what limits them is the box.
  for (int i = 0; i < 200; ++i) causas.errores.push_back("e" + std::to_string(i));
  const PopupOperativo q = tramelio::construir_popup_operativo({{"tipo", "chequeo"}, {"errores", 35}}, causas);
  // A blank line and a heading, the first 30 of the 35 causes, and all 200 general errors.
  ASSERT_EQ(q.lineas_control.size(), 2u + 30u + 200u);
  // Index 31 is the last cause shown: two lines come before the causes, and the thirtieth cause is
  // number 29.
  EXPECT_EQ(q.lineas_control[31], "  - CCC 29/2025\nMotivo: x");
  // A line with line breaks counts as one of the 120.
  const std::string caja = tramelio::caja_estado_popup(q).texto;
  // Each of the 120 lines ends in a line break, and the 30 cause entries carry one more inside,
  // before "Motivo", which makes 150.
  EXPECT_EQ(std::count(caja.begin(), caja.end(), '\n'), 120 + 30);
  // The blank line, the heading and the 30 causes use 32 of the 120 lines, leaving 88 for general
  // errors: e0 to e87.
  EXPECT_NE(caja.find("• Error general: e87\n"), std::string::npos);
  EXPECT_EQ(caja.find("e88"), std::string::npos);
}

// One row for the box alone: the control lines go in by hand, so its format is tested apart from
// the rules that produce them.
struct CasoCaja {
  const char* caso;
  std::vector<std::string> lineas;
  const char* titulo;
  const char* texto;
};

// Does for this struct what the overload for Caso does for the other tables.
void PrintTo(const CasoCaja& c, std::ostream* os) { *os << c.caso; }

class CajaEstado : public ::testing::TestWithParam<CasoCaja> {};

TEST_P(CajaEstado, TituloYTexto) {
  // The other members keep their defaults, so the title and the text checked here can depend only
  // on the control lines.
  PopupOperativo p;
  p.lineas_control = GetParam().lineas;
  const tramelio::CajaEstadoPopup caja = tramelio::caja_estado_popup(p);
  EXPECT_EQ(caja.titulo, GetParam().titulo);
  EXPECT_EQ(caja.texto, GetParam().texto);
  // Ties the flag to the title: it must be set for "Estado" and clear for "Qué revisar", so the
  // two cannot drift apart.
  EXPECT_EQ(caja.todo_listo, caja.titulo == "Estado");
}

// A single line saying that nothing is pending collapses into the "all done" text, but the same
// words next to another line are listed like the rest. Lines that end in a colon are headings and
// get no bullet, nor do blank ones. "Error general: x" has its colon in the middle, so it does get
// one. The bullet goes before the line's own indent, which is why a list entry reads "•   - A1".
const CasoCaja kCajas[] = {
    {"sin_acciones", {"No hay acciones manuales sugeridas."}, "Estado", "Todo listo. No hay acciones pendientes."},
    {"descarga_sin_pendientes",
     {"No hay acciones pendientes. La carpeta puede abrirse desde el botón inferior."},
     "Estado",
     "Todo listo. No hay acciones pendientes."},
    {"una_linea_con_algo", {"Error general: x"}, "Qué revisar", "• Error general: x\n"},
    {"dos_lineas_aunque_una_diga_nada",
     {"No hay acciones manuales sugeridas.", "Error general: x"},
     "Qué revisar",
     "• No hay acciones manuales sugeridas.\n• Error general: x\n"},
    // A manual entry spreads over three lines, only the first with its "• ".
    {"encabezado_lista_blanco_y_varias_lineas",
     {"Cédulas descargadas:", "  - A1 | 2026-03-02 | CCC 1/2026", "",
      "Cédulas que requieren revisión manual:", "  - B7 | SIN FECHA | CIV 7/2025\nMotivo: m\nAcción sugerida: a"},
     "Qué revisar",
     "Cédulas descargadas:\n•   - A1 | 2026-03-02 | CCC 1/2026\n\nCédulas que requieren revisión manual:\n"
     "•   - B7 | SIN FECHA | CIV 7/2025\nMotivo: m\nAcción sugerida: a\n"},
};
// The row's name becomes the test's name here as well, so the same limits on its characters apply.
INSTANTIATE_TEST_SUITE_P(Casos, CajaEstado, ::testing::ValuesIn(kCajas),
                         [](const auto& i) { return std::string(i.param.caso); });

TEST(InformeDetallado, ElTextoAntesQueElJsonYNadaSinArchivos) {
  // Having no report and having a report without files both give nothing, so a caller has one case
  // to handle.
  EXPECT_EQ(tramelio::informe_detallado(std::nullopt), std::nullopt);
  ReporteLeido r;
  EXPECT_EQ(tramelio::informe_detallado(r), std::nullopt);
  r.ruta_json = "/r/reporte.json";
  // The JSON path is the fallback, used while no text file is known.
  EXPECT_EQ(tramelio::informe_detallado(r), "/r/reporte.json");
  r.ruta_txt = "/r/reporte.txt";
  // Both paths are set by now, and the text one wins.
  EXPECT_EQ(tramelio::informe_detallado(r), "/r/reporte.txt");
}

}  // namespace
