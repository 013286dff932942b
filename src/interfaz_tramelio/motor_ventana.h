// The engine as the window reaches it: the engine's values the window hands
// on, the hook through which the engine asks the window's chooser, and the one
// entry that needs a browser and the portal, which the window's tests replace.
#pragma once

#include <functional>
#include <memory>

#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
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

struct MotorVentana {
  std::function<MetadatosDescarga(const PedidoDescarga&)> descargar_expediente;
};

// The engine itself.
MotorVentana motor_real();

// The engine's chooser hook answered by one task's chooser.
tramelio::SelectorResultados selector_para_motor(std::shared_ptr<SelectorDeTarea> selector);

}  // namespace interfaz_tramelio
