// The window's construction and layout, its close, and the life of a task as
// the window sees it: its start, its progress and what it ends in.
#include "interfaz_tramelio/ventana/app_tramelio.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

#include "comun/ajustes.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/consola/consola.h"
#include "interfaz_tramelio/dialogos/acerca_de.h"
#include "interfaz_tramelio/dialogos/actualizacion.h"
#include "interfaz_tramelio/dialogos/cajas.h"
#include "interfaz_tramelio/dialogos/dialogo_recuperacion.h"
#include "interfaz_tramelio/dialogos/popup_reporte.h"
#include "interfaz_tramelio/dialogos/ventana_log_tecnico.h"
#include "interfaz_tramelio/plataforma/anti_sueno.h"
#include "interfaz_tramelio/plataforma/bandeja.h"
#include "interfaz_tramelio/tareas/ejecutor_tareas.h"
#include "interfaz_tramelio/tareas/entrega_ui.h"
#include "interfaz_tramelio/tareas/selector_tarea.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/automatizacion.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/geometria_ventana.h"
#include "interfaz_tramelio/ventana/panel_automatizacion.h"
#include "interfaz_tramelio/ventana/panel_progreso.h"
#include "interfaz_tramelio/ventana/piezas.h"
#include "interfaz_tramelio/ventana/vista_seguimiento.h"
#include "update_manager/update_manager.h"

namespace interfaz_tramelio {
namespace {

constexpr int kHuecoFilas = 10;
constexpr int kMargenCuerpo = 12;
constexpr int kAnchoBotones = 30;  // characters
// A button's inner margin on both sides plus its border.
constexpr int kBordeBoton = 22;

const std::string kRegla(80, '=');

QGroupBox* grupo(const QString& titulo, QWidget* padre) {
  auto* caja = new QGroupBox(titulo, padre);
  columna(caja, 10, 0);
  return caja;
}

QFrame* separador(QWidget* padre) {
  auto* linea = new QFrame(padre);
  linea->setFrameShape(QFrame::HLine);
  linea->setFrameShadow(QFrame::Plain);
  linea->setStyleSheet(QString("color: %1;").arg(COLOR_BORDE));
  return linea;
}

QPushButton* boton_de_accion(const QString& texto, const char* estilo, QWidget* padre) {
  auto* b = new QPushButton(texto, padre);
  if (estilo != nullptr) con_estilo(b, estilo);
  // A floor, not a width: a font wider than the design's still shows the whole text.
  b->setMinimumWidth(ancho_en_caracteres(b, kAnchoBotones) + kBordeBoton);
  return b;
}

}  // namespace

AppTramelio::AppTramelio(MotorVentana motor, AgendaVentana agenda)
    : motor_(std::move(motor)),
      agenda_(std::move(agenda)),
      ui_(std::make_shared<EntregaUi>(this)),
      bitacora_(std::make_shared<Bitacora>(ui_, [this](const EstadoTarea& e) { poner_estado(e); })),
      salida_anterior_(comun::instalar_sumidero(bitacora_->cola_writer())),
      credenciales_(bitacora_),
      ejecutor_(new EjecutorTareas(this)),
      consola_(new Consola(bitacora_, this)) {
  setWindowTitle("Quelvo");
  poner_geometria_de_apertura(*this, preferencias_ = leer_preferencias_ventana([this](std::string_view l) { log(l); }));
  aplicar_estilo_a_la_aplicacion();
  crear_interfaz();
  crear_bandeja();
  connect(consola_, &Consola::estado_leido, this, &AppTramelio::poner_estado);
  connect(ejecutor_, &EjecutorTareas::avance, this, &AppTramelio::al_avanzar);
  connect(ejecutor_, &EjecutorTareas::terminada, this, &AppTramelio::al_terminar);
  if (const std::optional<CredencialesRecordadas::Leidas> leidas = credenciales_.cargar()) {
    formulario_->poner_credenciales(leidas->usuario, leidas->contrasena, leidas->recordar);
  }
  actualizar_lista_seguimiento();
  consola_->drenar();
  iniciar_anti_sueno([bitacora = bitacora_](const std::string& linea) { bitacora->log(linea); });
  detectar_descarga_incompleta();
  automatizacion_->iniciar();
  QTimer::singleShot(agenda_.chequeo_actualizacion, this, &AppTramelio::chequear_actualizacion);
}

AppTramelio::~AppTramelio() {
  // From here on nothing handed over by another thread runs.
  ui_->cerrar();
  tramelio::fijar_modo_agil(std::nullopt);
  comun::instalar_sumidero(std::move(salida_anterior_));
}

void AppTramelio::crear_interfaz() {
  auto* contenedor = marco(this, "App.TFrame");
  setCentralWidget(contenedor);
  auto* partes = columna(contenedor, 0, 0);

  auto* cabecera = marco(contenedor, "Header.TFrame");
  auto* fila_cabecera = new QHBoxLayout(cabecera);
  fila_cabecera->setContentsMargins(18, 12, 18, 12);
  fila_cabecera->setSpacing(0);
  fila_cabecera->addWidget(con_estilo(new QLabel("Quelvo", cabecera), "HeaderTitle.TLabel"));
  fila_cabecera->addSpacing(8);
  fila_cabecera->addWidget(con_estilo(new QLabel("  | Tramelio", cabecera), "HeaderSub.TLabel"));
  fila_cabecera->addStretch(1);
  fila_cabecera->addWidget(boton_acerca_de(cabecera, this));
  partes->addWidget(cabecera);

  // Below the header everything scrolls where the screen is too small for it.
  auto* desplazable = new QScrollArea(contenedor);
  desplazable->setWidgetResizable(true);
  desplazable->setFrameShape(QFrame::NoFrame);
  auto* cuerpo = marco(desplazable, "App.TFrame");
  auto* filas = columna(cuerpo, kMargenCuerpo, 0);
  desplazable->setWidget(cuerpo);
  partes->addWidget(desplazable, 1);

  // Top row: credentials and the cause's data, sharing the width.
  formulario_ = new Formulario(cuerpo);
  filas->addWidget(formulario_);
  filas->addSpacing(kHuecoFilas);

  // Middle row: the actions, the watch list and the automation's panel; the
  // watch list takes the room a larger window gives.
  auto* medio = new QHBoxLayout;
  medio->setSpacing(10);
  auto* acciones = grupo("Acciones", cuerpo);
  auto* botones = static_cast<QVBoxLayout*>(acciones->layout());
  const auto boton = [&](const QString& texto, const char* estilo, auto accion) {
    QPushButton* b = boton_de_accion(texto, estilo, acciones);
    botones->addSpacing(4);
    botones->addWidget(b);
    botones->addSpacing(4);
    connect(b, &QPushButton::clicked, this, accion);
    return b;
  };
  const auto linea = [&] {
    botones->addSpacing(8);
    botones->addWidget(separador(acciones));
    botones->addSpacing(8);
  };
  boton_descargar_ = boton("Descargar expediente", "Primary.TButton", [this] { accion_descargar_expediente(); });
  const std::vector<QPushButton*> principales{
      boton_descargar_, boton("Chequear causas", "Primary.TButton", [this] { accion_chequear_causas(); }),
      boton("Chequear causa seleccionada", "Primary.TButton", [this] { accion_chequear_causa_seleccionada(); }),
      boton("Chequear cédulas", "Primary.TButton", [this] { accion_chequear_cedulas(); })};
  linea();
  boton("Agregar a seguimiento", nullptr, [this] { accion_agregar_causa(); });
  boton("Quitar causa seleccionada", nullptr, [this] { accion_quitar_causa(); });
  boton("Abrir carpeta de causa", nullptr, [this] { accion_abrir_carpeta_causa(); });
  linea();
  boton("Automatización", nullptr, [this] { automatizacion_->abrir_ventana_automatizacion(); });
  medio->addWidget(acciones, 0);

  auto* seguimiento = grupo("Lista de seguimiento", cuerpo);
  vista_seguimiento_ = new VistaSeguimiento(seguimiento, [this](std::string_view l) { log(l); });
  seguimiento->layout()->addWidget(vista_seguimiento_);
  // Under the list it acts on: the actions' column keeps the window's height.
  QPushButton* revisar = boton_de_accion("Revisar carpeta de causa", nullptr, seguimiento);
  connect(revisar, &QPushButton::clicked, this, &AppTramelio::accion_revisar_carpeta_causa);
  seguimiento->layout()->addWidget(revisar);
  seguimiento->layout()->setAlignment(revisar, Qt::AlignLeft);
  medio->addWidget(seguimiento, 1);
  panel_automatizacion_ = new PanelAutomatizacion(cuerpo);
  medio->addWidget(panel_automatizacion_, 0);
  filas->addLayout(medio, 1);

  // Bottom, out of the scrolling: the task's progress and Detener stay in
  // sight on a small screen, as tall as their lines.
  auto* pie = marco(contenedor, "App.TFrame");
  auto* fila_pie = columna(pie, 0, 0);
  fila_pie->setContentsMargins(kMargenCuerpo, 0, kMargenCuerpo, kMargenCuerpo);
  progreso_ = new PanelProgreso(pie);
  connect(progreso_, &PanelProgreso::detener_pedido, this, &AppTramelio::detener_tarea);
  connect(progreso_, &PanelProgreso::log_tecnico_pedido, this, &AppTramelio::abrir_ventana_log_tecnico);
  fila_pie->addWidget(progreso_);
  partes->addWidget(pie, 0);

  automatizacion_ = new Automatizacion(
      {.ventana = this,
       .hay_tarea = [this] { return en_ejecucion(); },
       .credenciales = [this] { return formulario_->credenciales(); },
       .iniciar_chequeo = [this](automation_manager::ChequeoAutomatico c,
                                 const std::string& motivo) { return iniciar_chequeo(c, motivo); },
       .modo_agil = [this] { return preferencias_.modo_agil.value_or(comun::ajustes().agil); },
       .poner_modo_agil = [this](bool agil) { poner_modo_agil(agil); }},
      panel_automatizacion_, bitacora_, agenda_);

  // The four main actions from the keyboard, wherever the focus is in the
  // window: Ctrl+1 to Ctrl+4, in the order of their buttons.
  const Qt::Key teclas[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
  for (std::size_t i = 0; i < principales.size(); ++i) {
    const QKeySequence atajo(Qt::CTRL | teclas[i]);
    connect(new QShortcut(atajo, this), &QShortcut::activated, principales[i], &QPushButton::click);
    principales[i]->setToolTip(atajo.toString(QKeySequence::NativeText));
  }
}

void AppTramelio::log(std::string_view mensaje) { bitacora_->log(mensaje); }

void AppTramelio::poner_estado(const EstadoTarea& estado) {
  if (ejecutor_->deteniendo()) return;
  progreso_->poner_estado(q(estado.estado), q(estado.detalle));
}

tramelio::Credenciales AppTramelio::leer_credenciales() {
  tramelio::Credenciales credenciales = formulario_->credenciales();
  // Before anything the task does could show it.
  bitacora_->ocultar(credenciales.contrasena);
  return credenciales;
}

void AppTramelio::cerrar_app() { close(); }

// A task that runs is the lawyer's to give up. Once the window goes, the
// program ends with it: the task's browser is closed and its files left whole.
void AppTramelio::closeEvent(QCloseEvent* evento) {
  if (!saliendo_ && !cerrar_sin_preguntar_ && bandeja_->esconder_en_lugar_de_cerrar()) {
    evento->ignore();
    return;
  }
  if (en_ejecucion() && !cerrar_sin_preguntar_) {
    const auto respuesta = QMessageBox::question(
        this, "Confirmar",
        q("Hay una tarea en curso: " + tarea_en_curso_ +
          ".\n\n¿Querés cerrar Quelvo igual? La tarea se corta; lo ya guardado queda, y una descarga se retoma "
          "desde donde quedó."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (respuesta != QMessageBox::Yes) {
      evento->ignore();
      return;
    }
  }
  const tramelio::Credenciales campos = formulario_->credenciales();
  credenciales_.al_cerrar(campos.usuario, campos.contrasena, formulario_->recordar());
  guardar_preferencias_ventana(con_geometria_de(*this, preferencias_), [this](std::string_view l) { log(l); });
  evento->accept();
  bandeja_->ventana_cerrada();
}

// ---- A task's life ------------------------------------------------------------

bool AppTramelio::ejecutar_en_hilo(Tarea tarea, const std::string& nombre_accion,
                                   const std::optional<std::string>& motivo_automatico) {
  // Refused before anything of it happens: a refused start stores nothing.
  if (en_ejecucion()) {
    QMessageBox::warning(this, "Ocupado", "Ya hay una acción en ejecución. Esperá a que termine.");
    return false;
  }
  // Set at the start, not when the box changes: a task runs in one mode from its start to its end.
  tramelio::fijar_modo_agil(preferencias_.modo_agil);
  const tramelio::Credenciales campos = formulario_->credenciales();
  const bool recordar = formulario_->recordar();
  // Decided now, carried out on the task's thread, first: the secret store may wait.
  std::function<void()> guardar_credenciales =
      credenciales_.al_empezar_tarea(campos.usuario, campos.contrasena, recordar);
  Tarea con_credenciales = [guardar_credenciales = std::move(guardar_credenciales),
                            tarea = std::move(tarea)](const EnlaceTarea& enlace) {
    guardar_credenciales();
    return tarea(enlace);
  };
  EnlaceTarea enlace{
      .bitacora = bitacora_,
      .selector = std::make_shared<SelectorDeTarea>(bitacora_, ui_,
                                                    std::exchange(opcion_expediente_reanudacion_, std::nullopt)),
      .ingreso_aceptado = credenciales_.al_aceptar_ingreso(recordar)};
  ejecutor_->iniciar(std::move(con_credenciales), nombre_accion, std::move(enlace));
  tarea_en_curso_ = nombre_accion;
  avance_ = AvanceTarea();
  if (isMinimized()) showNormal();
  progreso_->poner_estado(q("Ejecutando: " + nombre_accion), "Iniciando tarea...");
  progreso_->poner_nota("Trabajando...");
  progreso_->poner_barra({});
  progreso_->en_tarea(true);
  log("\n" + kRegla);
  if (motivo_automatico) {
    log("INICIO AUTOMÁTICO: " + nombre_accion);
    log("Motivo automático: " + *motivo_automatico);
  } else {
    log("INICIO MANUAL: " + nombre_accion);
  }
  log(kRegla);
  return true;
}

bool AppTramelio::en_ejecucion() const { return ejecutor_->en_ejecucion(); }

// Stored at once, not only at the close: the choice outlives a window that never closes normally.
void AppTramelio::poner_modo_agil(bool agil) {
  preferencias_.modo_agil = agil;
  guardar_preferencias_ventana(con_geometria_de(*this, preferencias_), [this](std::string_view l) { log(l); });
  log(agil ? "Modo ágil prendido para las próximas tareas de la ventana."
           : "Modo ágil apagado para las próximas tareas de la ventana.");
}

void AppTramelio::detener_tarea() {
  if (!en_ejecucion() || ejecutor_->deteniendo()) return;
  progreso_->poner_estado("Deteniendo la tarea",
                          "Quelvo termina lo que está en curso y guarda lo necesario para retomarla.");
  progreso_->en_tarea(false);
  ejecutor_->detener();
  log("Se pidió detener la tarea: " + tarea_en_curso_);
}

void AppTramelio::al_avanzar(const tramelio::progreso::Evento& evento) {
  if (!en_ejecucion()) return;
  avance_.aplicar(evento);
  if (const std::string linea = avance_.linea(); !linea.empty()) progreso_->poner_nota(q(linea));
  progreso_->poner_barra(avance_.barra());
}

// The status first, then what the task left to show, one after the other:
// the question after a download comes before its summary, never under it.
void AppTramelio::al_terminar(const ResultadoTarea& r) {
  progreso_->quieta();
  progreso_->en_tarea(false);
  if (r.detenida || avance_.detenida()) {
    progreso_->poner_estado("Tarea detenida",
                            "Se detuvo a pedido. Lo ya guardado queda; la próxima vez sigue desde donde quedó.");
  } else {
    progreso_->poner_estado("Tarea finalizada", "El proceso terminó. Revisá el resumen emergente.");
  }
  progreso_->poner_nota(q(avance_.cierre()));
  tarea_en_curso_.clear();
  if (r.fallo) {
    mostrar_fallo(r);
    return;
  }
  const SalidaTarea& s = r.salida;
  std::function<void()> resumen = [] {};
  if (s.resumen && s.resumen->is_object() && !s.resumen->empty()) {
    // Shown again, not opened twice, when the notification is clicked while it is open.
    auto abierto = std::make_shared<QPointer<PopupReporte>>();
    resumen = [this, abierto, nombre = r.nombre_accion, registro = *s.resumen, reporte = s.reporte] {
      if (*abierto) {
        (*abierto)->mostrar();
      } else {
        *abierto = mostrar_popup_reporte(nombre, registro, reporte);
      }
    };
    avisar_novedades(*s.resumen, resumen);
  }
  if (s.descarga) {
    ofrecer_agregar_a_seguimiento(*s.descarga, resumen);
  } else {
    resumen();
  }
  if (s.carpeta) mostrar_revision_carpeta(*s.carpeta);
}

void AppTramelio::mostrar_fallo(const ResultadoTarea& r) {
  if (r.detenida) return;
  if (r.fallo->checkpoint) {
    mostrar_popup_recuperacion(*r.fallo->checkpoint);
    return;
  }
  avisar(this, QMessageBox::Critical, "Proceso con error", q(r.fallo->texto));
}

// ---- What a task ends in ----------------------------------------------------------

PopupReporte* AppTramelio::mostrar_popup_reporte(const std::string& nombre_accion, const comun::Registro& resumen_gui,
                                                 const std::optional<ReporteLeido>& reporte) {
  auto* popup = new PopupReporte(this, nombre_accion, resumen_gui, reporte);
  // Closing it refills the watch list: causes the task added or updated show up.
  connect(popup, &PopupReporte::cerrado, this, &AppTramelio::actualizar_lista_seguimiento);
  if (isMinimized()) showNormal();
  popup->mostrar();
  return popup;
}

void AppTramelio::detectar_descarga_incompleta() {
  try {
    const std::optional<Checkpoint> checkpoint = tramelio::cargar_checkpoint();
    if (checkpoint && checkpoint->de_descarga_expediente()) mostrar_popup_recuperacion(*checkpoint);
  } catch (const std::exception& e) {
    log(std::string("Error verificando descarga incompleta: ") + e.what());
  }
}

void AppTramelio::mostrar_popup_recuperacion(const Checkpoint& checkpoint) {
  auto* dialogo = new DialogoRecuperacion(this, checkpoint);
  connect(dialogo, &DialogoRecuperacion::retomar, this, [this, checkpoint] { reanudar_descarga(checkpoint); });
  connect(dialogo, &DialogoRecuperacion::descartar, this, &AppTramelio::descartar_recuperacion);
  dialogo->open();
}

void AppTramelio::abrir_ventana_log_tecnico() { (new VentanaLogTecnico(this, consola_->texto()))->show(); }

void AppTramelio::chequear_actualizacion() {
  if (const std::optional<std::string> aviso = update_manager::memoria_de_chequeo_ilegible()) log(*aviso);
  update_manager::OrigenActualizacion origen = update_manager::origen_predeterminado();
  if (!agenda_.version_url.empty()) origen.version_url = agenda_.version_url;
  // The record reaches the window on its UI thread, and only while it exists.
  update_manager::chequear_actualizacion(
      [ui = ui_](const comun::Registro& actualizacion) {
        ui->entregar_a<AppTramelio>(
            [actualizacion](AppTramelio& ventana) { ventana.mostrar_popup_actualizacion(actualizacion); });
      },
      std::move(origen));
}

// A mandatory update declined closes the window the ordinary way (the
// credentials kept or forgotten as the box says), without asking about a
// running task, which is never torn down under it: its browser is closed
// and its files left whole as the program ends.
void AppTramelio::mostrar_popup_actualizacion(const comun::Registro& actualizacion) {
  if (!preguntar_actualizacion(this, actualizacion, [this](std::string_view l) { log(l); })) return;
  cerrar_sin_preguntar_ = true;
  cerrar_app();
}

}  // namespace interfaz_tramelio
