// The summary pop-up's model: headline, sentence, cards and the lines of the
// box of things to check, for each kind of task summary.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "comun/texto.h"
#include "tramelio/reportes.h"

namespace tramelio {
namespace {

using comun::Registro;

// How many entries of one list the box shows, per kind of task.
constexpr std::size_t kCedulasPorLista = 20;
constexpr std::size_t kCausasPorLista = 30;
// How many control lines the text area holds.
constexpr std::size_t kLineasEnLaCaja = 120;

// `caja_estado_popup` recognises this sentence and the next one by a fragment of their text, so a
// change of wording here must be made there too.
const std::string kSinAcciones = "No hay acciones manuales sugeridas.";
const std::string kSinPendientesDescarga =
    "No hay acciones pendientes. La carpeta puede abrirse desde el botón inferior.";

std::string cuenta(const Registro& resumen, const char* clave) {
  return std::to_string(comun::entero_de(resumen, clave));
}

// The member's text; `defecto` when it is missing or empty.
std::string texto_o(const Registro& registro, const char* clave, const std::string& defecto) {
  const std::string valor = comun::texto_de(registro, clave);
  return valor.empty() ? defecto : valor;
}

// A heading and the first entries of its list, "  - " before each; nothing
// for an empty list. `separado` puts a blank line before the heading.
void agregar_lista(std::vector<std::string>& lineas, bool separado, const std::string& encabezado,
                   const std::vector<std::string>& entradas, std::size_t maximo) {
  if (entradas.empty()) return;
  if (separado) lineas.emplace_back();
  lineas.push_back(encabezado);
  const std::size_t n = std::min(maximo, entradas.size());
  for (std::size_t i = 0; i < n; ++i) lineas.push_back("  - " + entradas[i]);
}

// These lines have no heading and no limit of their own; only the size of the box cuts them.
void agregar_errores_generales(std::vector<std::string>& lineas, const std::optional<ReporteLeido>& reporte) {
  if (!reporte) return;
  for (const std::string& error : reporte->errores) lineas.push_back("Error general: " + error);
}

// Without a report the list is empty, so the loops over it simply do nothing and the pop-up keeps
// its cards and headline.
std::vector<Registro> detalles_de(const std::optional<ReporteLeido>& reporte) {
  return reporte ? reporte->detalles : std::vector<Registro>{};
}

// ---- A notices check --------------------------------------------------------

void titular_cedulas(PopupOperativo& p, std::int64_t nuevas, std::int64_t errores) {
  const std::string n = std::to_string(nuevas);
  // The four cases split on whether there are new notices and whether there are errors. With 0 new
  // and 2 errors none of the first three holds, and the last branch reports a failed check.
  if (nuevas == 0 && errores == 0) {
    p.titulo = "✅ Sin cédulas nuevas";
    p.intro = "Se revisaron las notificaciones y no se detectaron cédulas nuevas.";
  } else if (nuevas > 0 && errores == 0) {
    p.titulo = "📥 Cédulas nuevas descargadas";
    p.intro = "Se descargaron " + n + " cédula(s) nueva(s). Conviene revisar su contenido.";
  } else if (nuevas > 0 && errores > 0) {
    p.titulo = "⚠️ Cédulas descargadas con pendientes";
    p.intro = "Se descargaron " + n + " cédula(s), pero " + std::to_string(errores) +
              " elemento(s) requieren control manual.";
  } else {
    p.titulo = "❌ Revisión de cédulas con errores";
    p.intro = "No se completó correctamente la revisión de cédulas.";
  }
}

// The cards and the headline come from the task's summary, the lists from the report's entries.
// The two are not compared, so the headline's number need not equal the length of a list.
PopupOperativo popup_cedulas(const Registro& resumen, const std::optional<ReporteLeido>& reporte) {
  PopupOperativo p;
  p.lineas_resumen = {{"Cédulas revisadas", cuenta(resumen, "cedulas_revisadas")},
                      {"Cédulas nuevas descargadas", cuenta(resumen, "nuevas")},
                      {"Errores", cuenta(resumen, "errores")}};
  titular_cedulas(p, comun::entero_de(resumen, "nuevas"), comun::entero_de(resumen, "errores"));
  std::vector<std::string> guardadas;
  std::vector<std::string> manuales;
  for (const Registro& d : detalles_de(reporte)) {
    // Page markers have no notice identifier.
    if (comun::texto_de(d, "id_cedula").empty()) continue;
    const std::string linea = comun::texto_de(d, "id_cedula") + " | " + texto_o(d, "fecha", "SIN FECHA") + " | " +
                              texto_o(d, "expediente", "SIN EXPEDIENTE");
    const std::string estado = comun::texto_de(d, "estado");
    if (estado == "descargada" || estado == "descargada_como_base_inicial") guardadas.push_back(linea);
    // Tested apart from `estado`, so a notice saved with an error recorded appears in both lists.
    const std::string error = comun::texto_de(d, "error");
    if (!error.empty()) {
      // The reason and the suggestion travel inside the same entry, joined by line breaks, so a
      // notice counts once towards the 20 of its list and once towards the lines of the box.
      manuales.push_back(linea + "\nMotivo: " + error +
                         "\nAcción sugerida: descargar manualmente desde Notificaciones.");
    }
  }
  // The blank line is asked for by the list that follows it, so an empty list leaves no heading
  // and no gap.
  agregar_lista(p.lineas_control, false, "Cédulas descargadas:", guardadas, kCedulasPorLista);
  agregar_lista(p.lineas_control, true, "Cédulas que requieren revisión manual:", manuales, kCedulasPorLista);
  agregar_errores_generales(p.lineas_control, reporte);
  return p;
}

// ---- A check of the watch list or of one cause ---------------------------------

void titular_chequeo(PopupOperativo& p, bool una_causa, std::int64_t novedades, std::int64_t archivos,
                     std::int64_t errores) {
  const std::string n = std::to_string(novedades);
  const std::string a = std::to_string(archivos);
  // The same four-way split as for notices; `una_causa` changes only the wording, never the case.
  // With 3 new proceedings and 1 error the third branch applies, whose sentence gives no numbers.
  if (novedades == 0 && errores == 0) {
    p.titulo = una_causa ? "✅ Sin novedades en la causa" : "✅ Sin novedades en causas";
    p.intro = una_causa ? "Se revisó la causa y no se detectaron novedades."
                        : "Se revisaron las causas y no se detectaron novedades.";
  } else if (novedades > 0 && errores == 0) {
    p.titulo = una_causa ? "📥 Novedades en la causa" : "📥 Novedades descargadas";
    p.intro = una_causa ? "La causa tiene " + n + " novedad(es) y se descargaron " + a + " archivo(s)."
                        : "Se detectaron " + n + " novedad(es) y se descargaron " + a + " archivo(s).";
  } else if (novedades > 0 && errores > 0) {
    p.titulo =
        una_causa ? "⚠️ Novedades con revisión pendiente en la causa" : "⚠️ Novedades con revisión pendiente";
    p.intro = una_causa ? "La causa tiene novedades, pero también errores o situaciones que conviene revisar."
                        : "Hubo novedades, pero también errores o situaciones que conviene revisar.";
  } else {
    p.titulo = "❌ Chequeo de causas con errores";
    p.intro = "El chequeo terminó con errores o resultado incierto.";
  }
}

// A cause entry has no flag for this, so it is read from the wording of its observations. Both
// phrases must appear, but since the texts are joined first they may come from different
// observations. Whoever rewords those observations must keep the phrases or change them here.
bool referencia_no_encontrada(const Registro& detalle) {
  std::vector<std::string> observaciones;
  for (const Registro& o : comun::lista_de(detalle, "observaciones")) {
    // `get<std::string>` throws on a value that is not text, so other elements are converted
    // instead.
    observaciones.push_back(o.is_string() ? o.get<std::string>() : comun::texto_legible(o));
  }
  const std::string juntas = comun::a_minusculas(comun::unir(observaciones, " "));
  return comun::contiene(juntas, "referencia guardada") && comun::contiene(juntas, "no se encontró");
}

std::int64_t multimedia_omitidos(const Registro& detalle) {
  std::int64_t n = 0;
  for (const Registro& novedad : comun::lista_de(detalle, "novedades")) {
    // The report is read from a file, so an element that is not a map is passed over rather than
    // asked for its member.
    if (novedad.is_object() && comun::verdadero_de(novedad, "omitido_multimedia")) ++n;
  }
  return n;
}

PopupOperativo popup_chequeo(const Registro& resumen, const std::optional<ReporteLeido>& reporte) {
  PopupOperativo p;
  p.lineas_resumen = {{"Causas revisadas", cuenta(resumen, "causas_revisadas")},
                      {"Novedades detectadas", cuenta(resumen, "novedades")},
                      {"Archivos descargados", cuenta(resumen, "archivos")},
                      {"Errores", cuenta(resumen, "errores")}};
  // The singular wording follows from the count alone: a watch list with one cause reads like a
  // check of a single cause, and a count of 0 takes the plural.
  titular_chequeo(p, comun::entero_de(resumen, "causas_revisadas") == 1, comun::entero_de(resumen, "novedades"),
                  comun::entero_de(resumen, "archivos"), comun::entero_de(resumen, "errores"));
  std::vector<std::string> con_novedades;
  std::vector<std::string> sin_referencia;
  std::vector<std::string> con_multimedia;
  std::vector<std::string> con_error;
  for (const Registro& d : detalles_de(reporte)) {
    // Starts the line that all four lists share. A cause with a reference and three new
    // proceedings ends up as "{causa} | {referencia} | 3 novedad(es)".
    std::string causa = texto_o(d, "causa", "Causa no identificada");
    if (const std::string referencia = comun::texto_de(d, "referencia"); !referencia.empty()) {
      causa += " | " + referencia;
    }
    // The four tests are independent, so one cause can be listed under several headings, for
    // example with new proceedings and also with omitted multimedia.
    if (comun::verdadero_de(d, "hubo_novedades")) {
      con_novedades.push_back(causa + " | " + cuenta(d, "cantidad_novedades") + " novedad(es)");
    }
    if (referencia_no_encontrada(d)) {
      sin_referencia.push_back(
          causa +
          "\nAcción sugerida: revisar manualmente el expediente y, si corresponde, reinicializar la referencia.");
    }
    if (const std::int64_t omitidos = multimedia_omitidos(d); omitidos > 0) {
      con_multimedia.push_back(causa + " | " + std::to_string(omitidos) + " archivo(s) multimedia omitido(s).");
    }
    if (const std::string error = comun::texto_de(d, "error"); !error.empty()) {
      con_error.push_back(causa + "\nMotivo: " + error);
    }
  }
  // The order matters because the box cuts from the end. Four full lists make 4 headings, 3 blank
  // lines and 120 entries, 127 in all, so a box of 120 shows 23 of the 30 causes with errors and
  // none of the general errors.
  agregar_lista(p.lineas_control, false, "Causas con novedades:", con_novedades, kCausasPorLista);
  agregar_lista(p.lineas_control, true, "Causas con referencia no encontrada:", sin_referencia, kCausasPorLista);
  agregar_lista(p.lineas_control, true, "Archivos multimedia omitidos:", con_multimedia, kCausasPorLista);
  agregar_lista(p.lineas_control, true, "Causas con error:", con_error, kCausasPorLista);
  agregar_errores_generales(p.lineas_control, reporte);
  return p;
}

// ---- A case-file download --------------------------------------------------------

PopupOperativo popup_descarga(const Registro& resumen) {
  // Works from the summary alone; the report is not passed in, so no errors are listed one by one.
  PopupOperativo p;
  p.lineas_resumen = {{"Páginas recorridas", cuenta(resumen, "paginas_recorridas")},
                      {"Archivos detectados para descarga", cuenta(resumen, "multimedia_encolados")},
                      {"Archivos descargados correctamente", cuenta(resumen, "multimedia_descargados")},
                      {"Errores / pendientes", cuenta(resumen, "errores")}};
  if (comun::entero_de(resumen, "errores") == 0) {
    p.titulo = "✅ Descarga de expediente finalizada";
    p.intro = "El expediente fue recorrido y no se detectaron errores relevantes.";
    // This has to stay the only line: the status box shows its "all done" form only for a single
    // line with this text.
    p.lineas_control = {kSinPendientesDescarga};
    return p;
  }
  p.titulo = "⚠️ Descarga finalizada con pendientes";
  p.intro = "La descarga terminó, pero hay archivos o páginas que conviene revisar manualmente.";
  // The folder's path is only tested for being there; the line does not show it.
  if (!comun::texto_de(resumen, "carpeta_causa").empty()) {
    p.lineas_control.emplace_back("Revisar la carpeta de causa y el archivo de pendientes, si fue generado.");
  }
  p.lineas_control.emplace_back(
      "Acción sugerida: abrir la carpeta de descarga y revisar si se generó archivo de pendientes.");
  return p;
}

// ---- A plain message, or a summary of an unknown kind -----------------------------

PopupOperativo popup_mensaje(const Registro& resumen, const std::optional<ReporteLeido>& reporte) {
  PopupOperativo p;
  p.titulo = texto_o(resumen, "titulo", "✅ Proceso terminado");
  p.intro = texto_o(resumen, "texto", "La operación finalizó.");
  // Every member not skipped below becomes a card labelled with its own key, so a member added to
  // a plain message's summary shows up in the pop-up without a change here.
  for (const auto& [clave, valor] : resumen.items()) {
    // The title and the text are already shown above, and the kind and the folder are not meant as
    // cards.
    if (clave == "tipo" || clave == "titulo" || clave == "texto" || clave == "carpeta_causa") continue;
    p.lineas_resumen.push_back({clave, comun::texto_legible(valor)});
  }
  agregar_errores_generales(p.lineas_control, reporte);
  return p;
}

}  // namespace

PopupOperativo construir_popup_operativo(const Registro& resumen_gui, const std::optional<ReporteLeido>& reporte) {
  // An empty map has no `tipo`, so a summary that is not a map ends as a plain message with the
  // default title and sentence.
  const Registro resumen = resumen_gui.is_object() ? resumen_gui : Registro::object();
  const std::string tipo = comun::texto_de(resumen, "tipo");
  PopupOperativo p = tipo == "cedulas"               ? popup_cedulas(resumen, reporte)
                     : tipo == "chequeo"             ? popup_chequeo(resumen, reporte)
                     : tipo == "descarga_expediente" ? popup_descarga(resumen)
                                                     : popup_mensaje(resumen, reporte);
  // Done after the builders, so it covers each kind and the box is never empty. This single line
  // is also what lets `caja_estado_popup` report that nothing is pending, so an error headline
  // with no detail lines still gets that box.
  if (p.lineas_control.empty()) p.lineas_control.push_back(kSinAcciones);
  return p;
}

CajaEstadoPopup caja_estado_popup(const PopupOperativo& popup) {
  const std::vector<std::string>& lineas = popup.lineas_control;
  // Exactly one line is required: a lone "Error general: ..." has neither fragment and goes on to
  // the list below.
  if (lineas.size() == 1 && (comun::contiene(lineas[0], "No hay acciones pendientes") ||
                             comun::contiene(lineas[0], "No hay acciones manuales sugeridas"))) {
    return {"Estado", "Todo listo. No hay acciones pendientes.", true};
  }
  std::string texto;
  // Counts entries, not lines on the screen: a notice with its reason and suggestion takes three
  // lines but uses one of the 120.
  const std::size_t n = std::min(kLineasEnLaCaja, lineas.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& linea = lineas[i];
    // The bullet goes before the entry's own indentation, so "  - 45" becomes "•   - 45", while
    // "Causas con error:" stays bare. Further lines inside an entry get no bullet.
    if (!linea.empty() && !comun::termina_con(linea, ":")) texto += "• ";
    texto += linea + "\n";
  }
  return {"Qué revisar", texto, false};
}

// An empty path counts as a missing one, so the caller never receives an empty name to open.
std::optional<std::string> informe_detallado(const std::optional<ReporteLeido>& reporte) {
  if (!reporte) return std::nullopt;
  if (reporte->ruta_txt && !reporte->ruta_txt->empty()) return reporte->ruta_txt;
  if (reporte->ruta_json && !reporte->ruta_json->empty()) return reporte->ruta_json;
  return std::nullopt;
}

}  // namespace tramelio
