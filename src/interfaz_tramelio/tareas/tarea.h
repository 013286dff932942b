// A task: what one button (or an automatic start) runs on the task's thread,
// and the plain records it hands back to the window when it ends. Nothing here
// touches a widget: the window reads these records on its own thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "comun/json.h"
#include "interfaz_tramelio/tareas/motor_ventana.h"
#include "tramelio/acceso.h"
#include "tramelio/indice.h"

namespace interfaz_tramelio {

class Bitacora;
class SelectorDeTarea;

// What a task's thread reaches of the window.
struct EnlaceTarea {
  std::shared_ptr<Bitacora> bitacora;
  // The result chooser of this task, with the resume option it may answer with.
  std::shared_ptr<SelectorDeTarea> selector;
  // Told, on the task's thread, of the login the portal accepted.
  tramelio::AvisoIngreso ingreso_aceptado;
};

// A finished case-file download: the cause it was asked for and what the
// engine returned, for the question whether to watch it.
struct DescargaTerminada {
  tramelio::Causa causa;
  MetadatosDescarga metadata;
};

// A cause folder checked against its index, or why it could not be.
struct CarpetaRevisada {
  std::string carpeta;
  tramelio::RevisionCarpeta revision;
  std::optional<std::string> error;
};

// What a task returns. Each member that is set leads to what the window shows
// at the end, in this order: the question after a download, the summary
// pop-up, the folder check's verdict.
struct SalidaTarea {
  std::optional<DescargaTerminada> descarga;
  // The summary record of the pop-up (`_resumen_gui`) and the report of this
  // run that goes with it (none when the run wrote none).
  std::optional<comun::Registro> resumen;
  std::optional<ReporteLeido> reporte;
  std::optional<CarpetaRevisada> carpeta;
};

using Tarea = std::function<SalidaTarea(const EnlaceTarea& enlace)>;

// A task that ended in a failure.
struct FalloTarea {
  // "{nombre_accion}\n\nDetalle:\n{mensaje}", without any password.
  std::string texto;
  // A case-file download left to resume, whatever the task was.
  std::optional<Checkpoint> checkpoint;
};

struct ResultadoTarea {
  std::string nombre_accion;
  SalidaTarea salida;
  std::optional<FalloTarea> fallo;
  // It failed once the lawyer had asked it to stop: no failure to report.
  bool detenida = false;
};

}  // namespace interfaz_tramelio
