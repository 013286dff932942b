/*
 * Joins the window to the engine: one function wraps the engine's download call, the other turns a
 * task's chooser into the engine's selection hook.
 */
#include "interfaz_tramelio/motor_ventana.h"

#include "interfaz_tramelio/elegir_expediente.h"

namespace interfaz_tramelio {

MotorVentana motor_real() {
  return {.descargar_expediente = [](const PedidoDescarga& p) {
    return tramelio::descargar_expediente_y_devolver_metadata(p.credenciales, p.causa, p.excluir_cedulas);
  }};
}

tramelio::SelectorResultados selector_para_motor(std::shared_ptr<SelectorDeTarea> selector) {
  // The closure shares ownership of the chooser, so the hook stays usable after the caller drops
  // its pointer.
  return [selector = std::move(selector)](const comun::Registro& resultados) {
    std::vector<std::string> textos;
    for (const comun::Registro& r : resultados) textos.push_back(comun::texto_de(r, "texto"));
    return selector->elegir_resultado_expediente(textos);
  };
}

}  // namespace interfaz_tramelio
