// Starting a task, its worker's body and its end; the keep-awake thread.
//
// The worker reaches the window only through the task's link (tareas.h):
// what it hands over runs on the UI thread, and only while the window exists.
#include <QMessageBox>
#include <QProgressBar>

#include "interfaz_tramelio/anti_sueno.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/captura_salida.h"

namespace interfaz_tramelio {
namespace {

const std::string kRegla(80, '=');

// The report the pop-up receives with the summary: a case-file download
// writes no report file, so the runner builds its record; every other task
// finds the newest report of its kind.
std::optional<ReporteLeido> reporte_para(const std::string& nombre_accion, const comun::Registro& resumen,
                                         const std::shared_ptr<Bitacora>& bitacora) {
  if (comun::texto_de(resumen, "tipo") == "descarga_expediente") {
    ReporteLeido propio;
    propio.resumen = resumen;
    return propio;
  }
  return tramelio::obtener_ultimo_reporte(nombre_accion, [&bitacora](std::string_view linea) { bitacora->log(linea); });
}

void informar_fallo(const std::exception_ptr& error, const std::string& nombre_accion, const EnlaceTarea& enlace) {
  Bitacora& bitacora = *enlace.bitacora;
  const std::string traza = traza_de_error(error);
  bitacora.poner_en_cola("\nERROR NO CONTROLADO:\n");
  bitacora.poner_en_cola(traza + "\n");
  bitacora.log_archivo("ERROR NO CONTROLADO");
  bitacora.log_archivo(traza);
  const std::string texto = bitacora.sin_secretos(nombre_accion + "\n\nDetalle:\n" + mensaje_de_error(error));
  try {
    if (std::optional<Checkpoint> checkpoint = tramelio::cargar_checkpoint();
        checkpoint && checkpoint->de_descarga_expediente()) {
      enlace.ui->entregar_a<AppTramelio>(
          [checkpoint = *checkpoint](AppTramelio& ventana) { ventana.mostrar_popup_recuperacion(checkpoint); });
      return;
    }
  } catch (const std::exception& e2) {
    bitacora.log(std::string("No pude revisar checkpoint luego del error: ") + e2.what());
  }
  enlace.ui->entregar_a<AppTramelio>([texto](AppTramelio& ventana) {
    QMessageBox::critical(&ventana, "Proceso con error", QString::fromStdString(texto));
  });
}

}  // namespace

bool AppTramelio::ejecutar_en_hilo(Tarea funcion, const std::string& nombre_accion) {
  if (en_ejecucion_) {
    QMessageBox::warning(this, "Ocupado", "Ya hay una acción en ejecución. Esperá a que termine.");
    return false;
  }
  guardar_credenciales_si_corresponde();
  en_ejecucion_ = true;
  traer_al_frente();
  var_estado_tarea.poner(QString::fromStdString("Ejecutando: " + nombre_accion));
  var_detalle_tarea.poner("Iniciando tarea...");
  var_progreso_tarea.poner("Trabajando...");
  barra_progreso->setRange(0, 0);
  log("\n" + kRegla);
  if (origen_automatico_actual) {
    log("INICIO AUTOMÁTICO: " + nombre_accion);
    log("Motivo automático: " + *origen_automatico_actual);
  } else {
    log("INICIO MANUAL: " + nombre_accion);
  }
  log(kRegla);
  hilo_.reset();  // the previous task's, which has ended
  hilo_ = std::make_unique<HiloTarea>([funcion = std::move(funcion), nombre_accion, enlace = enlace_tarea()] {
    _wrapper_hilo(funcion, nombre_accion, enlace);
  });
  return true;
}

// The engine's own lines already reach the console (the window routes its
// output channel there); what else writes to the process's streams is caught
// for the task's duration.
void AppTramelio::_wrapper_hilo(const Tarea& funcion, const std::string& nombre_accion, const EnlaceTarea& enlace) {
  {
    const CapturaSalida captura([bitacora = enlace.bitacora](std::string_view texto) { bitacora->poner_en_cola(texto); });
    try {
      const std::optional<comun::Registro> resumen = funcion(enlace);
      if (resumen && resumen->is_object() && !resumen->empty()) {
        std::optional<ReporteLeido> reporte = reporte_para(nombre_accion, *resumen, enlace.bitacora);
        enlace.ui->entregar_a<AppTramelio>(
            [nombre_accion, resumen = *resumen, reporte = std::move(reporte)](AppTramelio& ventana) {
              ventana.mostrar_popup_reporte(nombre_accion, resumen, reporte);
            });
      }
    } catch (...) {
      informar_fallo(std::current_exception(), nombre_accion, enlace);
    }
  }
  // Last: the status, the bar and the busy flag change together on the UI
  // thread, after everything the task handed over before.
  enlace.ui->entregar_a<AppTramelio>([](AppTramelio& ventana) { ventana.terminar_tarea(); });
}

void AppTramelio::terminar_tarea() {
  barra_progreso->setRange(0, 1);
  barra_progreso->setValue(0);
  var_estado_tarea.poner("Tarea finalizada");
  var_detalle_tarea.poner("El proceso terminó. Revisá el resumen emergente.");
  var_progreso_tarea.poner({});
  en_ejecucion_ = false;
}

EnlaceTarea AppTramelio::enlace_tarea() {
  auto ingreso_aceptado = [ui = ui_, recordar = var_recordar_credenciales.valor()](const tramelio::Credenciales& c) {
    ui->entregar_a<AppTramelio>(
        [c, recordar](AppTramelio& ventana) { ventana.recordar_ingreso_aceptado(c, recordar); });
  };
  return {
      cola_logs_, ui_,
      std::make_shared<SelectorDeTarea>(cola_logs_, ui_, std::exchange(opcion_expediente_reanudacion, std::nullopt)),
      std::move(ingreso_aceptado)};
}

void AppTramelio::iniciar_anti_sueno_global() {
  iniciar_anti_sueno([bitacora = cola_logs_](const std::string& linea) { bitacora->log(linea); });
}

}  // namespace interfaz_tramelio
