// The technical-log window, "Log técnico": a read-only snapshot of the console
// text (its newest lines; the window's own lines stay whole in log_app.txt).
// Not modal; each press of "Ver log técnico" opens one more.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace interfaz_tramelio {

class VentanaLogTecnico : public QDialog {
 public:
  VentanaLogTecnico(QWidget* ventana, const QString& texto_consola);

 protected:
  // It opens at the newest line.
  void showEvent(QShowEvent* evento) override;

 private:
  QPlainTextEdit* area_;
};

}  // namespace interfaz_tramelio
