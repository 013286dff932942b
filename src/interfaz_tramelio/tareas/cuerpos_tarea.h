// The bodies of the window's tasks, one per action that does its work on the
// task's thread: each calls one engine entry with what the fields held at the
// press (as arguments, or as prepared answers to the engine's prompts) and
// returns what the window shows at its end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "interfaz_tramelio/tareas/motor_ventana.h"
#include "interfaz_tramelio/tareas/tarea.h"

namespace interfaz_tramelio {

// "Descargar expediente": the download with the hooks set, then the question
// whether to watch the cause and the summary "descarga_expediente".
Tarea tarea_descarga(PedidoDescarga pedido, std::function<MetadatosDescarga(const PedidoDescarga&)> descargar);

// The three checks, under the prepared answers (the user; the password for
// the hidden prompt), each ending in the summary of the report its run wrote.
Tarea tarea_chequeo_causas(tramelio::Credenciales credenciales, std::function<ReporteDeLaCorrida()> chequear);
Tarea tarea_chequeo_causa(tramelio::Credenciales credenciales, EntradaSeguimiento entrada,
                          std::function<ReporteDeLaCorrida(const EntradaSeguimiento&)> chequear);
Tarea tarea_chequeo_cedulas(tramelio::Credenciales credenciales, std::function<ReporteDeLaCorrida()> chequear);

// "Agregar a seguimiento": the manual add under the prepared answers [user,
// jurisdiction, number, year, reference].
Tarea tarea_alta(tramelio::Credenciales credenciales, tramelio::Causa causa,
                 std::function<tramelio::AltaManual()> agregar);

// "Revisar carpeta de causa": every document of the folder read back against its index.
Tarea tarea_revision_carpeta(std::string carpeta,
                             std::function<tramelio::RevisionCarpeta(const std::string&)> revisar);

}  // namespace interfaz_tramelio
