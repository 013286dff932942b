// The window's construction, its close, and its console: the log, the
// queue's drain and the status rules.
#include "interfaz_tramelio/app_tramelio.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include "automation_manager/automation_manager.h"
#include "interfaz_tramelio/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr int kAncho = 1200;
constexpr int kAlto = 760;
constexpr int kCadaDrenajeMs = 100;
constexpr int kRevisionAutomaticaMs = 5000;
constexpr int kChequeoActualizacionMs = 8000;

}  // namespace

// Initialisation follows the members' declaration order: cola_logs_ is built from ui_, and
// installing the sink needs cola_logs_, so engine output is already queued before the widgets are
// laid out.
AppTramelio::AppTramelio(MotorVentana motor)
    : motor_(std::move(motor)),
      ui_(std::make_shared<EntregaUi>(this)),
      cola_logs_(std::make_shared<Bitacora>(ui_, [this](const EstadoTarea& e) { poner_estado(e); })),
      salida_anterior_(comun::instalar_sumidero(cola_logs_->cola_writer())) {
  setWindowTitle("Quelvo");
  resize(kAncho, kAlto);
  crear_variables();
  configurar_estilo();
  crear_interfaz();
  cargar_credenciales_guardadas();
  actualizar_lista_seguimiento();
  // Comes after crear_interfaz because the drain writes through txt_consola, which starts null. It
  // re-arms itself, so one call is enough; a second would start a parallel chain of timers.
  procesar_cola_logs();
  iniciar_anti_sueno_global();
  detectar_descarga_incompleta();
  // If preparing the automation files throws, the review timer is not armed, but the window still
  // opens and the update check below is still scheduled.
  try {
    automation_manager::ensure_automation_files();
    actualizar_panel_automatizacion();
    poner_estado({"Automatización iniciada",
                  "Quelvo revisará periódicamente si corresponde ejecutar chequeos automáticos."});
    QTimer::singleShot(kRevisionAutomaticaMs, this, &AppTramelio::revisar_automatizacion_modo_informativo);
    log("Automatización iniciada.");
  } catch (const std::exception& e) {
    log(std::string("No se pudo iniciar la automatización: ") + e.what());
  }
  QTimer::singleShot(kChequeoActualizacionMs, this, &AppTramelio::chequear_actualizacion);
}

AppTramelio::~AppTramelio() {
  // From here on nothing handed over by another thread runs.
  ui_->cerrar();
  comun::instalar_sumidero(std::move(salida_anterior_));
}

void AppTramelio::crear_variables() {
  var_usuario.poner({});
  var_contrasena.poner({});
  var_jurisdiccion.poner({});
  var_numero.poner({});
  var_anio.poner({});
  var_referencia.poner({});
  var_excluir_cedulas.poner(false);
  var_recordar_credenciales.poner(false);
  opcion_expediente_reanudacion.reset();
  var_estado_tarea.poner("Listo para ejecutar una tarea.");
  var_detalle_tarea.poner("Esperando acción del usuario.");
  var_progreso_tarea.poner({});
  origen_automatico_actual.reset();
  // These texts stay on show if ensure_automation_files throws, since the constructor refreshes
  // the panel only after it.
  var_auto_estado.poner("Automatización: sin cargar");
  var_auto_modo.poner("Modo: -");
  var_auto_cedulas.poner("Cédulas: -");
  var_auto_causas.poner("Causas: -");
  var_auto_ultimos.poner("Últimos chequeos: -");
}

void AppTramelio::configurar_estilo() { aplicar_estilo_a_la_aplicacion(); }

void AppTramelio::cerrar_app() { close(); }

// Whatever a task is doing, the window goes: the program ends with it.
void AppTramelio::closeEvent(QCloseEvent* evento) {
  guardar_credenciales_si_corresponde();
  evento->accept();
}

void AppTramelio::log(std::string_view mensaje) { cola_logs_->log(mensaje); }

void AppTramelio::procesar_cola_logs() {
  const std::vector<std::string> textos = cola_logs_->tomar_todo();
  if (!textos.empty()) {
    QString todo;
    for (const std::string& texto : textos) todo += QString::fromStdString(texto);
    // A separate cursor appends the whole batch in one edit, without going through the console's
    // visible cursor.
    QTextCursor final(txt_consola->document());
    final.movePosition(QTextCursor::End);
    final.insertText(todo);
    txt_consola->verticalScrollBar()->setValue(txt_consola->verticalScrollBar()->maximum());
    // Each text is judged in arrival order, so the last one with a status rule wins: if the first
    // and third of three match, the third's status stays.
    for (const std::string& texto : textos) actualizar_estado_desde_texto(texto);
  }
  emit cola_drenada();
  // Armed last, so the 100 ms count from here and a slow drain delays the next one instead of
  // piling up.
  QTimer::singleShot(kCadaDrenajeMs, this, &AppTramelio::procesar_cola_logs);
}

void AppTramelio::actualizar_estado_desde_texto(std::string_view texto) {
  // Text that matches no rule leaves the previous status showing.
  if (auto estado = estado_por_texto_recibido(texto)) poner_estado(*estado);
}

// Leaves var_progreso_tarea untouched, so earlier progress text survives a status change.
void AppTramelio::poner_estado(const EstadoTarea& estado) {
  var_estado_tarea.poner(QString::fromStdString(estado.estado));
  var_detalle_tarea.poner(QString::fromStdString(estado.detalle));
}

void AppTramelio::traer_al_frente() {
  // Only a minimized window is changed; one already open or maximized keeps its state.
  if (isMinimized()) showNormal();
}

}  // namespace interfaz_tramelio
