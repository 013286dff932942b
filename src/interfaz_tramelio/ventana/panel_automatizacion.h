// The automation's own panel beside the watch list: what is on (the five
// summary texts) and what the last review or automatic start said. The
// automation speaks only here, never in the task's status: while a task runs
// its status is the task's. What a review says shows only while automation is
// on (or its files cannot be read): with it off, the panel says so and nothing
// else.
//
// Threads: UI thread only.
#pragma once

#include <QGroupBox>

#include "automation_manager/automation_manager.h"

class QLabel;

namespace interfaz_tramelio {

class PanelAutomatizacion : public QGroupBox {
 public:
  struct Lineas {
    QLabel* estado;
    QLabel* modo;
    QLabel* cedulas;
    QLabel* causas;
    QLabel* ultimos;
    // The last review's or automatic start's status, detail and note.
    QLabel* revision;
    QLabel* revision_detalle;
    QLabel* revision_nota;
  };

  explicit PanelAutomatizacion(QWidget* padre);

  // When the files cannot be read, only the first two change.
  void mostrar(const automation_manager::TextosPanel& textos);
  void mostrar(const automation_manager::EstadoVisible& estado);

  const Lineas& lineas() const { return lineas_; }

 private:
  void mostrar_revision();

  Lineas lineas_;
  bool activa_ = false;
};

}  // namespace interfaz_tramelio
