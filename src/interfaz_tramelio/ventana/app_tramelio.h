// The main window: the lawyer's credentials and one cause's data
// (formulario.h), the action buttons beside the watch list
// (vista_seguimiento.h) and the automation's panel (panel_automatizacion.h),
// and the task's progress (panel_progreso.h). Everything that does portal
// work, or reads a whole folder, runs as one task on the task runner's thread
// (tareas/ejecutor_tareas.h) while the window keeps answering; the window
// follows the task through the engine's progress events and through the
// console's text (consola/consola.h), and shows what the task handed back
// when it ends. The automation (automatizacion.h) starts its checks through
// the same actions as the buttons.
//
// Threads: the window, its widgets and its timers live on the UI thread. A
// task's thread and the other background threads reach it only through what
// it shares with them: the log (consola/bitacora.h) and the hand-over to the
// UI thread (tareas/entrega_ui.h), both of which outlive it harmlessly, and
// the runner's queued signals.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "automation_manager/automation_manager.h"
#include "comun/json.h"
#include "comun/salida.h"
#include "interfaz_tramelio/tareas/avance.h"
#include "interfaz_tramelio/tareas/motor_ventana.h"
#include "interfaz_tramelio/tareas/tarea.h"
#include "interfaz_tramelio/ventana/agenda.h"
#include "interfaz_tramelio/ventana/credenciales_recordadas.h"
#include "interfaz_tramelio/ventana/formulario.h"
#include "interfaz_tramelio/ventana/preferencias_ventana.h"

class QCloseEvent;
class QPushButton;

namespace interfaz_tramelio {

class Automatizacion;
class Bandeja;
class Bitacora;
class Consola;
class EjecutorTareas;
class EntregaUi;
class Notificaciones;
class PanelAutomatizacion;
class PanelProgreso;
class PopupReporte;
class VistaSeguimiento;
struct EstadoTarea;

class AppTramelio : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and wires it to the rest, in this order: the
  // remembered credentials, the watch-list view, the console's drain, the
  // keep-awake, the interrupted download, automation, the update check.
  // `motor` is the engine as the window reaches it, `agenda` when its own
  // timers act and on what clock; tests give others.
  explicit AppTramelio(MotorVentana motor = motor_real(), AgendaVentana agenda = {});
  // The engine's output goes to the window's console for as long as the
  // window exists: what the engine prints while a task runs, and also what it
  // prints for the window's own short jobs on the UI thread.
  ~AppTramelio() override;

  // ---- Its parts -------------------------------------------------------------
  const CamposFormulario& campos() const { return formulario_->campos(); }
  PanelProgreso& progreso() { return *progreso_; }
  PanelAutomatizacion& panel_automatizacion() { return *panel_automatizacion_; }
  VistaSeguimiento& vista_seguimiento() { return *vista_seguimiento_; }
  Consola& consola() { return *consola_; }
  Automatizacion& automatizacion() { return *automatizacion_; }
  QPushButton* boton_descargar() const { return boton_descargar_; }

  // One line of the window, from any thread: the console, the log file, the status rules.
  void log(std::string_view mensaje);

  // Closes the window as its close button does: while a task runs the
  // lawyer is asked first; the remembered credentials are stored or deleted,
  // then the window goes.
  void cerrar_app();

  // ---- Tasks -------------------------------------------------------------------
  // Starts the task, or refuses it with "Ocupado" while another runs;
  // answers whether it started. `motivo_automatico`: the reason of an
  // automatic start, which the console's banner tells.
  bool ejecutar_en_hilo(Tarea tarea, const std::string& nombre_accion,
                        const std::optional<std::string>& motivo_automatico = std::nullopt);
  bool en_ejecucion() const;
  // "Detener": the running task is asked to stop.
  void detener_tarea();

  // ---- The buttons' actions -------------------------------------------------------
  bool accion_descargar_expediente();
  bool accion_chequear_causas();
  bool accion_chequear_causa_seleccionada();
  bool accion_chequear_cedulas();
  bool accion_agregar_causa();
  // Re-reads the selected cause's documents against its folder's index, as a task.
  bool accion_revisar_carpeta_causa();
  void accion_quitar_causa();
  void accion_abrir_carpeta_causa();
  void actualizar_lista_seguimiento();
  void abrir_ventana_log_tecnico();

  // ---- What a task ends in -------------------------------------------------------
  // Not modal: the window stays usable and the next task may start.
  PopupReporte* mostrar_popup_reporte(const std::string& nombre_accion, const comun::Registro& resumen_gui,
                             const std::optional<ReporteLeido>& reporte);
  void mostrar_popup_recuperacion(const Checkpoint& checkpoint);
  void mostrar_popup_actualizacion(const comun::Registro& actualizacion);

 protected:
  void closeEvent(QCloseEvent* evento) override;

 private:
  void crear_interfaz();
  // The tray icon and the desktop notifications (avisos_escritorio.cpp).
  void crear_bandeja();
  void salir_desde_bandeja();
  // A check that found news says so on the desktop; a click there brings
  // the window and `resumen`, the pop-up of that check.
  void avisar_novedades(const comun::Registro& resumen_gui, std::function<void()> resumen);
  void detectar_descarga_incompleta();
  void chequear_actualizacion();
  // The automation window's box changed: the window's tasks run in this mode from the next one on.
  void poner_modo_agil(bool agil);
  // The status and its detail from the phrase rules: the task's, unless it is stopping.
  void poner_estado(const EstadoTarea& estado);
  // The user trimmed and the password as typed, the password hidden from the log from now on.
  tramelio::Credenciales leer_credenciales();
  bool iniciar_chequeo(automation_manager::ChequeoAutomatico chequeo, const std::optional<std::string>& motivo);
  bool chequear_cedulas(const std::optional<std::string>& motivo);
  bool chequear_causas(const std::optional<std::string>& motivo);
  void al_avanzar(const tramelio::progreso::Evento& evento);
  void al_terminar(const ResultadoTarea& resultado);
  void mostrar_fallo(const ResultadoTarea& resultado);
  // The question after a download, then what follows it.
  void ofrecer_agregar_a_seguimiento(const DescargaTerminada& descarga, std::function<void()> despues);
  void mostrar_revision_carpeta(const CarpetaRevisada& carpeta);
  std::optional<std::string> carpeta_de_la_causa_seleccionada();
  void reanudar_descarga(const Checkpoint& checkpoint);
  void descartar_recuperacion();

  MotorVentana motor_;
  AgendaVentana agenda_;
  std::shared_ptr<EntregaUi> ui_;
  std::shared_ptr<Bitacora> bitacora_;
  // The engine's output channel as it was before the window.
  comun::Sumidero salida_anterior_;
  CredencialesRecordadas credenciales_;
  // Read while the window is built, written with its frame at the close and
  // when the agile mode's box changes.
  PreferenciasVentana preferencias_;
  EjecutorTareas* ejecutor_;
  Consola* consola_;
  Formulario* formulario_ = nullptr;
  VistaSeguimiento* vista_seguimiento_ = nullptr;
  PanelAutomatizacion* panel_automatizacion_ = nullptr;
  PanelProgreso* progreso_ = nullptr;
  QPushButton* boton_descargar_ = nullptr;
  Automatizacion* automatizacion_ = nullptr;
  Bandeja* bandeja_ = nullptr;
  Notificaciones* notificaciones_ = nullptr;
  // The running task's figures, from its events.
  AvanceTarea avance_;
  std::string tarea_en_curso_;
  // The result option a resumed download reuses when it must choose among
  // several case files: set by the resume, taken by the task that starts
  // next (and only that one), cleared when none starts.
  std::optional<std::int64_t> opcion_expediente_reanudacion_;
  // Set by a mandatory update the lawyer declined: the window goes without asking.
  bool cerrar_sin_preguntar_ = false;
  // Set while "Salir" of the tray closes the window: it goes, not to the tray.
  bool saliendo_ = false;
};

}  // namespace interfaz_tramelio
