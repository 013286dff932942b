// The console text: everything the log queue receives (the window's own lines
// and what the engine prints), moved from the queue on the UI thread every
// 100 ms. The main window never shows it; the technical-log window shows a
// copy. Only its newest lines are kept in memory, so that weeks of automation
// do not grow it without end; the window's own lines stay whole in
// log_app.txt (bitacora.h).
//
// Threads: UI thread only; the queue is what other threads write to.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "interfaz_tramelio/consola/frases_estado.h"

class QPlainTextEdit;
class QWidget;

namespace interfaz_tramelio {

class Bitacora;

class Consola : public QObject {
  Q_OBJECT

 public:
  // How many lines the console keeps.
  static constexpr int kLineasGuardadas = 10000;

  // The text lives in a hidden widget of `ventana`.
  Consola(std::shared_ptr<Bitacora> bitacora, QWidget* ventana);

  // Takes what is queued now into the text and the status rules of what was
  // received; re-arms itself every 100 ms from the first call on.
  void drenar();

  QString texto() const;

 signals:
  // A received text set the status and its detail (the phrase rules).
  void estado_leido(const interfaz_tramelio::EstadoTarea& estado);
  // After each drain, whether or not anything was queued.
  void drenada();

 private:
  std::shared_ptr<Bitacora> bitacora_;
  QPlainTextEdit* texto_;
};

}  // namespace interfaz_tramelio
