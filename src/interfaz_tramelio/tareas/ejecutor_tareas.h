// The task runner: one task at a time, each on a thread of its own (a worker
// object on a QThread), and what the window learns of it as queued signals:
// the engine's progress events while it runs, and its result by value when it
// ends. The busy flag is set before anything of a task happens, so that a
// second start, however it comes, finds it set.
//
// For a task's duration the engine's progress receiver is the task's worker,
// and whatever writes to the process's standard output or error lands in the
// technical log (plataforma/captura_salida.h).
//
// Threads: the runner lives on the UI thread; the task's body runs on its
// worker's thread, and its progress events come from that thread and from the
// engine's download pool. A task that is still running when the window goes
// is left to end by itself; what it hands back then goes nowhere.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "interfaz_tramelio/tareas/tarea.h"
#include "tramelio/progreso.h"

class QThread;

namespace interfaz_tramelio {

class EjecutorTareas : public QObject {
  Q_OBJECT

 public:
  explicit EjecutorTareas(QObject* padre = nullptr);
  ~EjecutorTareas() override;

  // Starts the task, or answers false while another one runs. `enlace` is
  // what the task reaches of the window.
  bool iniciar(Tarea tarea, std::string nombre_accion, EnlaceTarea enlace);

  bool en_ejecucion() const { return hilo_ != nullptr; }
  // Asks the running task to stop (the engine ends it at its next step).
  void detener();
  bool deteniendo() const { return deteniendo_; }

 signals:
  void avance(const tramelio::progreso::Evento& evento);
  // Last: the busy flag is already clear.
  void terminada(const interfaz_tramelio::ResultadoTarea& resultado);

 private:
  void al_terminar(const ResultadoTarea& resultado);

  QThread* hilo_ = nullptr;
  bool deteniendo_ = false;
};

}  // namespace interfaz_tramelio
