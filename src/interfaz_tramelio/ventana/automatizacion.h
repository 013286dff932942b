// The window's side of automation: the review every minute, the automatic
// starts of the two checks (as their buttons start them), the panel's texts,
// and the automation window. It speaks in its own panel and writes its lines
// to the console without touching the task's status.
//
// Threads: UI thread only (its timers and the window's buttons).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "interfaz_tramelio/ventana/agenda.h"
#include "tramelio/acceso.h"

class QWidget;

namespace interfaz_tramelio {

class Bitacora;
class PanelAutomatizacion;

class Automatizacion : public QObject {
 public:
  // What the automation reaches of the main window.
  struct Ventana {
    QWidget* ventana;
    std::function<bool()> hay_tarea;
    // The fields as they stand: the user trimmed, the password as typed.
    std::function<tramelio::Credenciales()> credenciales;
    // Starts the check as its button does, as an automatic start for that
    // reason; answers whether it started.
    std::function<bool(automation_manager::ChequeoAutomatico, const std::string& motivo)> iniciar_chequeo;
    // The agile mode of the window's tasks, which the automation window shows and changes.
    std::function<bool()> modo_agil;
    std::function<void(bool)> poner_modo_agil;
  };

  Automatizacion(Ventana ventana, PanelAutomatizacion* panel, std::shared_ptr<Bitacora> bitacora,
                 AgendaVentana agenda);

  // Once, while the window is built: the files, the panel, the first review.
  // When that cannot be, one console line says why and no review comes.
  void iniciar();

  // One review; it schedules the next one itself.
  void revisar_automatizacion_modo_informativo();
  void ejecutar_chequeo_cedulas_automatico(const std::string& motivo);
  void ejecutar_chequeo_causas_automatico(const std::string& motivo);
  void actualizar_panel_automatizacion();
  void abrir_ventana_automatizacion();

 private:
  // What the automation decided: its lines, then its status.
  void mostrar(const std::vector<std::string>& lineas_log,
               const std::optional<automation_manager::EstadoVisible>& estado);
  void iniciar_chequeo_automatico(automation_manager::ChequeoAutomatico chequeo, const std::string& motivo);

  Ventana ventana_;
  PanelAutomatizacion* panel_;
  std::shared_ptr<Bitacora> bitacora_;
  AgendaVentana agenda_;
  // What the console last said of the automation's unreadable files: each
  // is said once, and again only after it was mended and broke anew.
  std::vector<std::string> ilegibles_dichos_;
};

}  // namespace interfaz_tramelio
