// The engine as the window reaches it: the engine's values the window hands
// on, the hook through which the engine asks the window's chooser, and the
// entries a task calls, which the window's tests replace. The checks and the
// manual add ask their input through the engine's prompts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace interfaz_tramelio {

class SelectorDeTarea;

using tramelio::Checkpoint;
using tramelio::EntradaSeguimiento;
using tramelio::MetadatosDescarga;
using tramelio::ReporteLeido;

// What a case-file download is asked for, read from the fields at the press.
struct PedidoDescarga {
  tramelio::Credenciales credenciales;
  tramelio::Causa causa;
  bool excluir_cedulas = false;
};

// The report a check's run wrote, or nothing when it wrote none (a check
// with no active cause has nothing to report).
using ReporteDeLaCorrida = std::optional<ReporteLeido>;

struct MotorVentana {
  std::function<MetadatosDescarga(const PedidoDescarga&)> descargar_expediente;
  std::function<ReporteDeLaCorrida()> chequear_causas;
  std::function<ReporteDeLaCorrida(const EntradaSeguimiento&)> chequear_una_causa;
  std::function<ReporteDeLaCorrida()> chequear_cedulas;
  std::function<tramelio::AltaManual()> agregar_causa;
  std::function<tramelio::RevisionCarpeta(const std::string& carpeta_causa)> revisar_carpeta;
};

// The engine itself.
MotorVentana motor_real();

// The engine's chooser hook answered by one task's chooser.
tramelio::SelectorResultados selector_para_motor(std::shared_ptr<SelectorDeTarea> selector);

}  // namespace interfaz_tramelio
