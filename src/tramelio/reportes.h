// Run reports: the record every check fills while it works, its two files
// (JSON for the desktop, text for people), the console summary, and the
// read-back of the newest report of a kind.
//
// Threads: a report lives on the thread that runs its check; the files are
// written and read on that thread too (the console's, or the desktop's single
// worker), one task at a time, so nothing here locks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json.h"
#include "comun/salida.h"
#include "comun/tiempo.h"
#include "tramelio/seguimiento.h"
#include "tramelio/tipos.h"

namespace tramelio {

// The two kinds of report; any other `tipo` is filed with the notices.
inline constexpr std::string_view kReporteSeguimiento = "seguimiento_causas";
inline constexpr std::string_view kReporteCedulas = "cedulas_notificaciones";

// ---- The record ----------------------------------------------------------

// One check run's report. Its counters and detail entries are kept in the
// form the files write them (every member, in its order, whatever the kind),
// made with the a_registro functions below.
struct Reporte {
  std::string tipo;
  std::string inicio;                       // "%Y-%m-%d %H:%M:%S"
  std::optional<std::string> fin;           // nothing until closed
  std::optional<double> duracion_segundos;  // nothing until closed
  comun::Registro resumen = comun::Registro::object();
  std::vector<comun::Registro> detalles;
  std::vector<std::string> errores;  // failures not tied to one cause or notice
  // What the lawyer should know of how the run went, failing nothing (written only when there is some).
  std::vector<std::string> observaciones;
};

// `tipo`, `inicio`, `fin`, `duracion_segundos`, `resumen`, `detalles`, `errores`, then
// `observaciones` when there are any.
comun::Registro a_registro(const Reporte& reporte);

// `tipo`, `inicio` = now, not closed, nothing else yet.
Reporte iniciar_reporte(std::string_view tipo, comun::Instante ahora = comun::Reloj::now());

// Sets `fin`, the duration from the start of the second in `inicio` rounded
// to two decimals, and replaces `resumen` with the check's counters.
void cerrar_reporte(Reporte& reporte, const comun::Registro& resumen, comun::Instante ahora = comun::Reloj::now());

// The counters of each kind; the record form lists them in this order.
struct ResumenSeguimiento {
  std::int64_t causas_totales = 0;
  std::int64_t causas_revisadas = 0;
  std::int64_t causas_con_novedades = 0;
  std::int64_t causas_sin_novedades = 0;
  std::int64_t causas_con_error = 0;
  std::int64_t novedades_totales_detectadas = 0;
  std::int64_t archivos_descargados = 0;
};
comun::Registro a_registro(const ResumenSeguimiento& resumen);

struct ResumenCedulas {
  std::int64_t paginas_recorridas = 0;
  std::int64_t cedulas_revisadas = 0;
  std::int64_t cedulas_nuevas_descargadas = 0;
  std::int64_t cedulas_ya_registradas = 0;
  std::int64_t cedulas_referencia_encontrada = 0;
  std::int64_t errores = 0;
};
comun::Registro a_registro(const ResumenCedulas& resumen);

// One proceeding a check handled.
struct DetalleActuacion {
  std::string fecha;
  std::string detalle;
  std::string archivo;       // the name the document is expected under
  std::string ruta_archivo;  // the cause folder joined with it
  bool descargado = false;
  bool ya_existia = false;
  bool omitido_multimedia = false;
};
// Its members in this order.
comun::Registro a_registro(const DetalleActuacion& detalle);

// One cause a check examined.
struct DetalleCausa {
  std::string causa;  // "{jurisdiccion} {numero}/{anio}"
  std::string referencia;
  std::string modo_alta;
  bool seguimiento_inicializado_antes = false;
  ActuacionReferencia ultima_referencia_guardada;  // the entry's before this check
  std::optional<std::string> ultima_detectada;     // "{fecha} | {detalle}" of the newest seen now
  bool hubo_novedades = false;
  std::int64_t cantidad_novedades = 0;
  std::vector<DetalleActuacion> novedades;
  std::vector<std::string> observaciones;
  std::optional<std::string> error;
};
// `causa`, `referencia`, `modo_alta`, `seguimiento_inicializado_antes`,
// `ultima_referencia_guardada_fecha`, `ultima_referencia_guardada_firma`,
// `ultima_detectada`, `hubo_novedades`, `cantidad_novedades`, `novedades`,
// `observaciones`, `error`.
comun::Registro a_registro(const DetalleCausa& detalle);

// A cause entry as the check creates it from the watch-list entry it is
// about to check, before anything is known of this run.
DetalleCausa nuevo_detalle_causa(const EntradaSeguimiento& entrada);

// One notice a check examined.
struct DetalleCedula {
  std::int64_t pagina = 0;  // of the list, from 1
  std::string id_cedula;
  std::string fecha;  // the notice's `fecha_iso`
  std::string expediente;
  std::string autor;
  std::optional<std::string> estado;
  std::optional<std::string> archivo;
  std::optional<std::string> error;
};
// `pagina`, `id_cedula`, `fecha`, `expediente`, `autor`, `estado`, `archivo`, `error`.
comun::Registro a_registro(const DetalleCedula& detalle);

// A notice entry from the notice, with `estado`, `archivo` and `error` nothing.
DetalleCedula nuevo_detalle_cedula(std::int64_t pagina, const Cedula& cedula);
// A page marker of a notices report ("pagina_vacia" or "fin_paginacion").
comun::Registro marcador_pagina(std::int64_t pagina, std::string_view tipo, std::string_view observacion);

// ---- Files and console ---------------------------------------------------

// The JSON report text: 2-blank indentation, non-ASCII as it is, CR LF line
// breaks, no final line break. The notices registry is written the same way.
std::string texto_reporte_json(const comun::Registro& valor);
// The text report: CR LF line breaks, nothing after the last line.
std::string texto_reporte_txt(const Reporte& reporte);

// Write "reporte_seguimiento_{stamp}" / "reporte_cedulas_{stamp}" with ".json"
// or ".txt" in the kind's report folder, the stamp taken at `ahora`. Nothing
// is ever replaced: a name taken by an earlier report of the same second gets
// a number before its extension ("…_08-17-40_2.json", then "_3" …), the first
// one free, and the name is created exclusively, so two processes writing at
// once never share one. The text file starts from `numero`, the one its JSON
// file took (orden_de_reporte), so that both files of a report end alike.
// Return the full path. The folders are not created here: a missing one
// fails with the system's error.
std::string guardar_reporte_json(const Reporte& reporte, comun::Instante ahora = comun::Reloj::now());
std::string guardar_reporte_txt(const Reporte& reporte, comun::Instante ahora = comun::Reloj::now(), int numero = 1);

// Where a report file stands among those of its kind: the stamp of its name
// and its number (1 for the first of its second). A name of another form has
// an empty stamp and the number 1.
struct OrdenReporte {
  std::string marca;
  int numero = 1;
  auto operator<=>(const OrdenReporte&) const = default;
};
OrdenReporte orden_de_reporte(std::string_view ruta);

void imprimir_resumen_reporte(const Reporte& reporte);

struct RutasReporte {
  std::string json;
  std::string txt;

  // The run that wrote them.
  ReporteDeCorrida corrida() const { return {.ruta_json = json, .ruta_txt = txt}; }
};

// The closing sequence every check runs once its browser is closed: close
// the report, write both files, print the summary and the two
// "Reporte ... guardado en: ..." lines.
RutasReporte terminar_reporte(Reporte& reporte, const comun::Registro& resumen);

// ---- Read-back -----------------------------------------------------------

// Where the log line of a failed read-back goes (the console by default; the
// desktop passes its own log).
using RegistroLinea = std::function<void(std::string_view)>;

// A report as the desktop reads it back. The file is outside input: each
// member has its type whatever the file holds.
struct ReporteLeido {
  std::optional<std::string> ruta_json;  // the desktop's record after a download has no files
  std::optional<std::string> ruta_txt;   // nothing when no ".txt" stands beside the JSON file
  comun::Registro data;                  // the whole record as read
  std::optional<std::string> tipo;
  comun::Registro resumen = comun::Registro::object();  // a map, empty when the file has none
  std::vector<comun::Registro> detalles;
  std::vector<std::string> errores;  // an element that is no text as the text file shows it
};

// The newest report for a desktop action ("Chequear cédulas" reads the
// notices reports, any other action the cause-check reports), by modification
// time, and among equal times by the stamp of its name and then its number.
// Nothing when the folder or a report is missing; nothing, after
// logging "No pude leer el último reporte: {e}", when the newest one cannot be read.
std::optional<ReporteLeido> obtener_ultimo_reporte(std::string_view nombre_accion,
                                                   const RegistroLinea& registrar = comun::imprimir);

// The report one check run wrote, read back; nothing when the run wrote none.
// Nothing too, after logging "No pude leer el último reporte: {e}", when it
// cannot be read.
std::optional<ReporteLeido> leer_reporte_de_corrida(const ReporteDeCorrida& corrida,
                                                    const RegistroLinea& registrar = comun::imprimir);

// ---- The summary pop-up's model ------------------------------------------

// What the desktop's summary pop-up shows after a task, as texts only: built
// from the task's summary record (`_resumen_gui`) and the report read back
// (or the record the desktop builds after a download). The window lays it out.
struct TarjetaPopup {
  std::string etiqueta;
  std::string valor;
};

struct PopupOperativo {
  std::string titulo;
  std::string intro;
  std::vector<TarjetaPopup> lineas_resumen;  // the cards, in order
  // The box of things to check: an empty text is a blank line; an entry may
  // hold line breaks of its own.
  std::vector<std::string> lineas_control;
};

// The summary record selects the wording by its `tipo` ("cedulas", "chequeo",
// "descarga_expediente", anything else as a plain message); a summary that
// is not a map counts as an empty one.
PopupOperativo construir_popup_operativo(const comun::Registro& resumen_gui, const std::optional<ReporteLeido>& reporte);

// The pop-up's status box: "Estado" with one sentence when nothing needs a
// look, otherwise "Qué revisar" with the control lines as the text area
// holds them (the first 120, each on its own line, "• " before each one that
// is neither blank nor a heading ending in ":").
struct CajaEstadoPopup {
  std::string titulo;
  std::string texto;
  bool todo_listo = false;
};
CajaEstadoPopup caja_estado_popup(const PopupOperativo& popup);

// The file "Abrir informe detallado" opens: the text report, else the JSON
// one; nothing when the report has neither (a download's record).
std::optional<std::string> informe_detallado(const std::optional<ReporteLeido>& reporte);

}  // namespace tramelio
