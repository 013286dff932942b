#include "interfaz_tramelio/tareas/ejecutor_tareas.h"

#include <QThread>

#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/plataforma/captura_salida.h"
#include "interfaz_tramelio/tareas/llamada_guionada.h"

namespace interfaz_tramelio {
namespace {

namespace progreso = tramelio::progreso;

// For its lifetime the engine's progress events go to `receptor`; the one
// before comes back after, also on failure.
class ReceptorDeTarea {
 public:
  explicit ReceptorDeTarea(progreso::Receptor receptor) : anterior_(progreso::instalar_receptor(std::move(receptor))) {}
  ~ReceptorDeTarea() { progreso::instalar_receptor(std::move(anterior_)); }
  ReceptorDeTarea(const ReceptorDeTarea&) = delete;
  ReceptorDeTarea& operator=(const ReceptorDeTarea&) = delete;

 private:
  progreso::Receptor anterior_;
};

// A failure as the lawyer is told of it, after its trace went to the console
// and the log file. A download's checkpoint is looked for here, on the task's
// thread: whatever failed, an interrupted download is offered instead.
// A task the lawyer stopped may end in whatever its last step met: that is no
// failure to trace.
FalloTarea fallo_de(const std::exception_ptr& error, const std::string& nombre_accion, bool detenida,
                    Bitacora& bitacora) {
  FalloTarea fallo;
  if (detenida) {
    bitacora.log("La tarea se detuvo a pedido: " + nombre_accion);
  } else {
    const std::string traza = traza_de_error(error);
    bitacora.poner_en_cola("\nERROR NO CONTROLADO:\n");
    bitacora.poner_en_cola(traza + "\n");
    bitacora.log_archivo("ERROR NO CONTROLADO");
    bitacora.log_archivo(traza);
  }
  fallo.texto = bitacora.sin_secretos(nombre_accion + "\n\nDetalle:\n" + mensaje_de_error(error));
  try {
    if (std::optional<Checkpoint> checkpoint = tramelio::cargar_checkpoint();
        checkpoint && checkpoint->de_descarga_expediente()) {
      fallo.checkpoint = std::move(checkpoint);
    }
  } catch (const std::exception& e) {
    bitacora.log(std::string("No pude revisar checkpoint luego del error: ") + e.what());
  }
  return fallo;
}

}  // namespace

// The task's body on its own thread. It emits from that thread and, for the
// engine's progress, from the download pool's threads; the runner receives
// both on the UI thread, in the order they were emitted.
class TrabajadorTarea : public QObject {
  Q_OBJECT

 public:
  TrabajadorTarea(Tarea tarea, std::string nombre_accion, EnlaceTarea enlace)
      : tarea_(std::move(tarea)), nombre_accion_(std::move(nombre_accion)), enlace_(std::move(enlace)) {}

  void ejecutar() {
    ResultadoTarea resultado{.nombre_accion = nombre_accion_};
    {
      const ReceptorDeTarea receptor([this](const progreso::Evento& evento) { emit avance(evento); });
      // The engine's own lines already reach the console (the window routes
      // its output channel there); what else writes to the process's streams
      // is caught for the task's duration.
      const CapturaSalida captura(
          [bitacora = enlace_.bitacora](std::string_view texto) { bitacora->poner_en_cola(texto); });
      try {
        resultado.salida = tarea_(enlace_);
      } catch (...) {
        resultado.fallo = fallo_de(std::current_exception(), nombre_accion_, progreso::detencion_pedida(),
                                   *enlace_.bitacora);
      }
    }
    // A task that did all it set out to do before the stop came was not stopped.
    resultado.detenida = resultado.fallo.has_value() && progreso::detencion_pedida();
    progreso::olvidar_detencion();
    emit hecha(resultado);
  }

 signals:
  void avance(const tramelio::progreso::Evento& evento);
  void hecha(const interfaz_tramelio::ResultadoTarea& resultado);

 private:
  Tarea tarea_;
  std::string nombre_accion_;
  EnlaceTarea enlace_;
};

EjecutorTareas::EjecutorTareas(QObject* padre) : QObject(padre) {}

// A task still running keeps its thread, which deletes itself once the task
// ends; nothing it hands back reaches this runner any more.
EjecutorTareas::~EjecutorTareas() = default;

bool EjecutorTareas::iniciar(Tarea tarea, std::string nombre_accion, EnlaceTarea enlace) {
  if (en_ejecucion()) return false;
  hilo_ = new QThread;
  deteniendo_ = false;
  progreso::olvidar_detencion();
  auto* trabajador = new TrabajadorTarea(std::move(tarea), std::move(nombre_accion), std::move(enlace));
  trabajador->moveToThread(hilo_);
  connect(hilo_, &QThread::started, trabajador, &TrabajadorTarea::ejecutar);
  connect(trabajador, &TrabajadorTarea::avance, this, &EjecutorTareas::avance);
  connect(trabajador, &TrabajadorTarea::hecha, this, &EjecutorTareas::al_terminar);
  connect(trabajador, &TrabajadorTarea::hecha, hilo_, &QThread::quit);
  connect(hilo_, &QThread::finished, trabajador, &QObject::deleteLater);
  connect(hilo_, &QThread::finished, hilo_, &QObject::deleteLater);
  hilo_->start();
  return true;
}

void EjecutorTareas::detener() {
  if (!en_ejecucion() || deteniendo_) return;
  deteniendo_ = true;
  progreso::pedir_detencion();
}

void EjecutorTareas::al_terminar(const ResultadoTarea& resultado) {
  hilo_ = nullptr;
  deteniendo_ = false;
  emit terminada(resultado);
}

}  // namespace interfaz_tramelio

#include "ejecutor_tareas.moc"
