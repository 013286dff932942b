/*
 * Connects window and engine in both directions: a table of callables for the entries a task
 * starts, and an adapter that takes the engine's choice among results to the task's chooser. Each
 * check passes what its run returned straight to `leer_reporte_de_corrida`.
 */
#include "interfaz_tramelio/tareas/motor_ventana.h"

#include "interfaz_tramelio/tareas/selector_tarea.h"

namespace interfaz_tramelio {

MotorVentana motor_real() {
  return {.descargar_expediente =
              [](const PedidoDescarga& p) {
                return tramelio::descargar_expediente_y_devolver_metadata(p.credenciales, p.causa, p.excluir_cedulas);
              },
          .chequear_causas =
              [] { return tramelio::leer_reporte_de_corrida(tramelio::chequear_causas_lista_seguimiento()); },
          .chequear_una_causa =
              [](const EntradaSeguimiento& entrada) {
                return tramelio::leer_reporte_de_corrida(tramelio::chequear_una_causa_lista_seguimiento(entrada));
              },
          .chequear_cedulas =
              [] { return tramelio::leer_reporte_de_corrida(tramelio::chequear_y_descargar_cedulas()); },
          .agregar_causa = tramelio::agregar_causa_manual_con_resolucion,
          .revisar_carpeta = tramelio::revisar_carpeta_causa};
}

tramelio::SelectorResultados selector_para_motor(std::shared_ptr<SelectorDeTarea> selector) {
  return [selector = std::move(selector)](const comun::Registro& resultados) {
    // One text per record, in the same order, because the answer is a position counted from 1: 2
    // means the second record. Dropping or sorting texts would open another case file.
    std::vector<std::string> textos;
    for (const comun::Registro& r : resultados) textos.push_back(comun::texto_de(r, "texto"));
    return selector->elegir_resultado_expediente(textos);
  };
}

}  // namespace interfaz_tramelio
