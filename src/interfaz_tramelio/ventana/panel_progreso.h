// The bottom of the main window, "Progreso de la tarea": the status, its
// detail and the progress note, the bar, "Detener" (live only while a task
// runs) and "Ver log técnico".
//
// Threads: UI thread only.
#pragma once

#include <QGroupBox>
#include <QString>

#include "interfaz_tramelio/tareas/avance.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace interfaz_tramelio {

class PanelProgreso : public QGroupBox {
  Q_OBJECT

 public:
  explicit PanelProgreso(QWidget* padre);

  void poner_estado(const QString& estado, const QString& detalle);
  void poner_nota(const QString& nota);
  // The bar as the task's events measure it; `quieta` stops it.
  void poner_barra(const Barra& barra);
  void quieta();
  // "Detener" is live while a task runs.
  void en_tarea(bool corre);

  QString estado() const;
  QString detalle() const;
  QString nota() const;
  const QProgressBar* barra() const { return barra_; }
  QPushButton* boton_detener() const { return detener_; }

 signals:
  void estado_cambiado(const QString& estado);
  void detalle_cambiado(const QString& detalle);
  void nota_cambiada(const QString& nota);
  void detener_pedido();
  void log_tecnico_pedido();

 private:
  QLabel* estado_;
  QLabel* detalle_;
  QLabel* nota_;
  QProgressBar* barra_;
  QPushButton* detener_;
};

}  // namespace interfaz_tramelio
