#include "interfaz_tramelio/tareas/motor_ventana.h"

#include "interfaz_tramelio/tareas/selector_tarea.h"

namespace interfaz_tramelio {
namespace {

// The checks return nothing of the report they write: it is the newest one
// of the action's kind once the run is over, provided the run added it. A run
// that wrote none leaves the newest one as it was, an earlier run's.
ReporteDeLaCorrida reporte_que_agrego(std::string_view nombre_accion, const std::function<void()>& corrida) {
  const ReporteDeLaCorrida antes = tramelio::obtener_ultimo_reporte(nombre_accion, [](std::string_view) {});
  corrida();
  ReporteDeLaCorrida despues = tramelio::obtener_ultimo_reporte(nombre_accion);
  if (!despues || (antes && antes->ruta_json == despues->ruta_json)) return std::nullopt;
  return despues;
}

}  // namespace

MotorVentana motor_real() {
  return {.descargar_expediente =
              [](const PedidoDescarga& p) {
                return tramelio::descargar_expediente_y_devolver_metadata(p.credenciales, p.causa, p.excluir_cedulas);
              },
          .chequear_causas =
              [] {
                return reporte_que_agrego("Chequear causas en seguimiento",
                                          tramelio::chequear_causas_lista_seguimiento);
              },
          .chequear_una_causa =
              [](const EntradaSeguimiento& entrada) {
                return reporte_que_agrego("Chequear causa seleccionada",
                                          [&entrada] { tramelio::chequear_una_causa_lista_seguimiento(entrada); });
              },
          .chequear_cedulas =
              [] { return reporte_que_agrego("Chequear cédulas", tramelio::chequear_y_descargar_cedulas); },
          .agregar_causa = tramelio::agregar_causa_manual_con_resolucion,
          .revisar_carpeta = tramelio::revisar_carpeta_causa};
}

tramelio::SelectorResultados selector_para_motor(std::shared_ptr<SelectorDeTarea> selector) {
  return [selector = std::move(selector)](const comun::Registro& resultados) {
    std::vector<std::string> textos;
    for (const comun::Registro& r : resultados) textos.push_back(comun::texto_de(r, "texto"));
    return selector->elegir_resultado_expediente(textos);
  };
}

}  // namespace interfaz_tramelio
