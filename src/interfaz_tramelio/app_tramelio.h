// The main window: the lawyer's Lex credentials and one cause's data, the
// action buttons, the watch-list view and the task's progress. Everything
// that does portal work runs as one task on a worker thread (tareas.h) while
// the window keeps answering; the window follows the task through the log
// queue and the status rules of its text (frases_estado.h).
//
// Threads: the window, its variables, its widgets and its timers live on the
// UI thread. A task's thread and the other background threads reach it only
// through what it shares with them, never the window itself: the log
// (bitacora.h) and the hand-over to the UI thread (entrega_ui.h), both of
// which outlive it harmlessly.
#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "automation_manager/automation_manager.h"
#include "comun/json.h"
#include "interfaz_tramelio/agenda.h"
#include "interfaz_tramelio/bitacora.h"
#include "interfaz_tramelio/entrega_ui.h"
#include "interfaz_tramelio/motor_ventana.h"
#include "interfaz_tramelio/tareas.h"
#include "interfaz_tramelio/variables.h"

class QCloseEvent;
class QDialog;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace interfaz_tramelio {

class AppTramelio : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window's state, look and layout and wires it to the rest, in
  // this order: the remembered credentials, the watch-list view, the log
  // drain, the keep-awake thread, the interrupted download, automation, the
  // update check. `motor` is the engine as the window reaches it, `agenda`
  // when its own timers act and on what clock; tests give others.
  explicit AppTramelio(MotorVentana motor = motor_real(), AgendaVentana agenda = {});
  // The engine's output goes to the window's console for as long as the
  // window exists: what the engine prints while a task runs, and also what it
  // prints for the window's own short jobs on the UI thread.
  ~AppTramelio() override;

  // ---- Construction stages, once each ---------------------------------------
  void crear_variables();
  void configurar_estilo();
  void crear_interfaz();

  // Closes the window as its close button does: the remembered credentials
  // are stored or deleted, then the window goes, also while a task runs.
  void cerrar_app();

  // ---- Console and status line ---------------------------------------------
  // One line of the window, from any thread.
  void log(std::string_view mensaje);
  // Takes what is queued into the console and the status; re-arms itself every 100 ms.
  void procesar_cola_logs();
  void actualizar_estado_desde_texto(std::string_view texto);
  void abrir_ventana_log_tecnico();
  void traer_al_frente();

  // ---- Tasks ---------------------------------------------------------------
  // Starts the task on the worker, or refuses it with "Ocupado" while
  // another runs; answers whether it started.
  bool ejecutar_en_hilo(Tarea funcion, const std::string& nombre_accion);
  void iniciar_anti_sueno_global();
  bool en_ejecucion() const { return en_ejecucion_; }

  // ---- Actions and dialogs ---------------------------------------------------
  bool validar_credenciales();
  bool validar_datos_causa();
  void actualizar_lista_seguimiento();
  // The selected cause as the watch-list file holds it now (with its position).
  std::optional<EntradaSeguimiento> obtener_causa_seleccionada();
  // The selected cause's folder when there is a selection, it has a folder
  // and the folder exists; each lack is said in its box.
  std::optional<std::string> carpeta_de_la_causa_seleccionada();

  bool accion_descargar_expediente();
  void accion_quitar_causa();
  void accion_abrir_carpeta_causa();
  // Re-reads the selected cause's documents against its folder's index and says what differs.
  void accion_revisar_carpeta_causa();
  // Asks whether to watch the cause the task downloaded.
  void ofrecer_agregar_a_seguimiento_despues_descarga(const tramelio::Causa& causa, const MetadatosDescarga& metadata);

  // ---- Remembered credentials ----------------------------------------------
  void cargar_credenciales_guardadas();
  void guardar_credenciales_si_corresponde();
  // A task's login was accepted with these credentials; `recordar`: the box
  // was ticked when the task started.
  void recordar_ingreso_aceptado(const tramelio::Credenciales& aceptadas, bool recordar);

  // ---- Interrupted download ------------------------------------------------
  void detectar_descarga_incompleta();
  void mostrar_popup_recuperacion(const Checkpoint& checkpoint);
  void reanudar_descarga(const Checkpoint& checkpoint, QDialog* ventana);
  void descartar_recuperacion(QDialog* ventana);

  // ---- Checks and the manual add (each answers whether its task started) ----
  bool accion_chequear_causas();
  bool accion_chequear_causa_seleccionada();
  bool accion_chequear_cedulas();
  bool accion_agregar_causa();

  // ---- The summary pop-up ----------------------------------------------------
  // Not modal: the window stays usable and the next task may start.
  void mostrar_popup_reporte(const std::string& nombre_accion, const comun::Registro& resumen_gui,
                             const std::optional<ReporteLeido>& reporte);
  void abrir_archivo_reporte(const std::string& ruta);

  // ---- Automation --------------------------------------------------------------
  // One review; it schedules the next one itself.
  void revisar_automatizacion_modo_informativo();
  void ejecutar_chequeo_cedulas_automatico(const std::string& motivo);
  void ejecutar_chequeo_causas_automatico(const std::string& motivo);
  void actualizar_panel_automatizacion();
  void abrir_ventana_automatizacion();

  // ---- Update check ------------------------------------------------------------
  void chequear_actualizacion();
  void mostrar_popup_actualizacion(const comun::Registro& actualizacion);

  // ---- Window variables, bound to the widgets ---------------------------------
  VariableTexto var_usuario;
  VariableTexto var_contrasena;
  VariableTexto var_jurisdiccion;
  VariableTexto var_numero;
  VariableTexto var_anio;
  VariableTexto var_referencia;
  VariableBooleana var_excluir_cedulas;
  VariableBooleana var_recordar_credenciales;
  // The result option a resumed download reuses when it must choose among
  // several case files: set by the resume, taken by the task that starts
  // next (and only that one), cleared when none starts.
  std::optional<std::int64_t> opcion_expediente_reanudacion;
  VariableTexto var_estado_tarea;
  VariableTexto var_detalle_tarea;
  VariableTexto var_progreso_tarea;
  // The reason of an automatic start, set around the start of its task.
  std::optional<std::string> origen_automatico_actual;
  VariableTexto var_auto_estado;
  VariableTexto var_auto_modo;
  VariableTexto var_auto_cedulas;
  VariableTexto var_auto_causas;
  VariableTexto var_auto_ultimos;

  // ---- Widgets the window's parts reach ------------------------------------------
  QTreeWidget* tree = nullptr;
  QProgressBar* barra_progreso = nullptr;
  QPlainTextEdit* txt_consola = nullptr;
  QPushButton* boton_descargar = nullptr;

 signals:
  // After each drain of the log queue.
  void cola_drenada();

 protected:
  void closeEvent(QCloseEvent* evento) override;

 private:
  static void _wrapper_hilo(const Tarea& funcion, const std::string& nombre_accion, const EnlaceTarea& enlace);
  void poner_estado(const EstadoTarea& estado);
  // What the automation decided: its log lines, then its status.
  void mostrar(const std::vector<std::string>& lineas_log, const std::optional<automation_manager::EstadoVisible>& estado);
  // The trimmed user and the password as typed, the password hidden from the log from now on.
  tramelio::Credenciales leer_credenciales();
  void iniciar_chequeo_automatico(automation_manager::ChequeoAutomatico chequeo, const std::string& motivo);
  QGroupBox* crear_panel_automatizacion(QWidget* padre);
  void guardar_configuracion(QDialog& ventana, const automation_manager::FormularioAutomatizacion& formulario,
                             const comun::Registro& anterior);
  void terminar_tarea();
  EnlaceTarea enlace_tarea();

  MotorVentana motor_;
  AgendaVentana agenda_;
  std::shared_ptr<EntregaUi> ui_;
  std::shared_ptr<Bitacora> cola_logs_;
  // The engine's output channel as it was before the window.
  comun::Sumidero salida_anterior_;
  bool en_ejecucion_ = false;
  std::unique_ptr<HiloTarea> hilo_;
  // The credentials the portal last accepted in a task, or the ones read
  // back at the start: the only password the remembered file may hold.
  std::optional<tramelio::Credenciales> credenciales_aceptadas_;
  // The remembered-credentials file did not open when the window was built.
  bool credenciales_ilegibles_ = false;
  // What the console last said of the automation's unreadable files: each
  // is said once, and again only after it was mended and broke anew.
  std::vector<std::string> automatizacion_ilegible_dicha_;
};

}  // namespace interfaz_tramelio
