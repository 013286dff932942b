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

#include "comun/json.h"
#include "comun/salida.h"
#include "comun/tiempo.h"

namespace tramelio {

// The two kinds of report; any other `tipo` is filed with the notices.
inline constexpr std::string_view kReporteSeguimiento = "seguimiento_causas";
inline constexpr std::string_view kReporteCedulas = "cedulas_notificaciones";

// ---- The record ----------------------------------------------------------

// `tipo`, `inicio` = now, `fin` and `duracion_segundos` null, empty `resumen`,
// `detalles` and `errores`.
comun::Registro iniciar_reporte(std::string_view tipo, comun::Instante ahora = comun::Reloj::now());

// Sets `fin`, the duration from the start of the second in `inicio` rounded
// to two decimals, and replaces `resumen` with the check's counters.
void cerrar_reporte(comun::Registro& reporte, const comun::Registro& resumen,
                    comun::Instante ahora = comun::Reloj::now());

// The counters of each kind, in their order, all 0 but `causas_totales`.
comun::Registro resumen_inicial_seguimiento(std::int64_t causas_totales);
comun::Registro resumen_inicial_cedulas();

// A cause entry as the check creates it from the watch-list entry it is
// about to check, before anything is known of this run.
comun::Registro nuevo_detalle_causa(const comun::Registro& entrada);
// A notice entry from the notice record, with `estado`, `archivo` and `error` null.
comun::Registro nuevo_detalle_cedula(std::int64_t pagina, const comun::Registro& cedula);
// A page marker of a notices report ("pagina_vacia" or "fin_paginacion").
comun::Registro marcador_pagina(std::int64_t pagina, std::string_view tipo, std::string_view observacion);

// ---- Files and console ---------------------------------------------------

// The JSON report text: 2-blank indentation, non-ASCII as it is, CR LF line
// breaks, no final line break. The notices registry is written the same way.
std::string texto_reporte_json(const comun::Registro& valor);
// The text report: CR LF line breaks, nothing after the last line.
std::string texto_reporte_txt(const comun::Registro& reporte);

// Write "reporte_seguimiento_{stamp}" / "reporte_cedulas_{stamp}" with ".json"
// or ".txt" in the kind's report folder, the stamp taken at `ahora`; an
// existing file of that name is replaced. Return the full path. The folders
// are not created here: a missing one fails with the system's error.
std::string guardar_reporte_json(const comun::Registro& reporte, comun::Instante ahora = comun::Reloj::now());
std::string guardar_reporte_txt(const comun::Registro& reporte, comun::Instante ahora = comun::Reloj::now());

void imprimir_resumen_reporte(const comun::Registro& reporte);

struct RutasReporte {
  std::string json;
  std::string txt;
};

// The closing sequence every check runs once its browser is closed: close
// the report, write both files, print the summary and the two
// "Reporte ... guardado en: ..." lines.
RutasReporte terminar_reporte(comun::Registro& reporte, const comun::Registro& resumen);

// ---- Read-back -----------------------------------------------------------

// Where the log line of a failed read-back goes (the console by default; the
// desktop passes its own log).
using RegistroLinea = std::function<void(std::string_view)>;

// The newest report for a desktop action ("Chequear cédulas" reads the
// notices reports, any other action the cause-check reports), by modification
// time: `ruta_json`, `ruta_txt` (null when no ".txt" stands beside it),
// `data`, `tipo`, `resumen`, `detalles`, `errores`. Nothing when the folder or
// a report is missing; nothing, after logging "No pude leer el último
// reporte: {e}", when the newest one cannot be read.
std::optional<comun::Registro> obtener_ultimo_reporte(std::string_view nombre_accion,
                                                      const RegistroLinea& registrar = comun::imprimir);

}  // namespace tramelio
