/*
 * Runs the automatic checks from one-shot timers on the window's thread. A review refreshes the
 * panel, asks automation_manager what is due at the agenda's time, and hands a due check to the
 * window's callbacks, which start it as a task. iniciar() arms the first review, and a review arms
 * the next as its last step, so two reviews of that chain never overlap. Decisions come back as
 * log lines plus an optional panel state, which mostrar() passes on.
 */
#include "interfaz_tramelio/ventana/automatizacion.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/dialogos/ventana_automatizacion.h"
#include "interfaz_tramelio/ventana/panel_automatizacion.h"

namespace interfaz_tramelio {
namespace {

using automation_manager::ChequeoAutomatico;

}  // namespace

// The window becomes the QObject parent, so it deletes this object and the timers aimed at it die
// too. The base is initialised first, so it reads the pointer before `ventana` is moved from.
Automatizacion::Automatizacion(Ventana ventana, PanelAutomatizacion* panel, std::shared_ptr<Bitacora> bitacora,
                               AgendaVentana agenda)
    : QObject(ventana.ventana),
      ventana_(std::move(ventana)),
      panel_(panel),
      bitacora_(std::move(bitacora)),
      agenda_(std::move(agenda)) {}

void Automatizacion::iniciar() {
  try {
    automation_manager::ensure_automation_files();
    actualizar_panel_automatizacion();
    panel_->mostrar(automation_manager::EstadoVisible{
        "Automatización iniciada", "Quelvo revisará periódicamente si corresponde ejecutar chequeos automáticos.", ""});
    // Comes after the files and the panel: if either throws, no review is scheduled and the log
    // line below tells why.
    QTimer::singleShot(agenda_.primera_revision, this, &Automatizacion::revisar_automatizacion_modo_informativo);
    bitacora_->anotar("Automatización iniciada.");
  } catch (const std::exception& e) {
    bitacora_->anotar(std::string("No se pudo iniciar la automatización: ") + e.what());
  }
}

void Automatizacion::mostrar(const std::vector<std::string>& lineas_log,
                             const std::optional<automation_manager::EstadoVisible>& estado) {
  for (const std::string& linea : lineas_log) bitacora_->anotar(linea);
  if (estado) panel_->mostrar(*estado);
}

void Automatizacion::actualizar_panel_automatizacion() {
  std::vector<std::string> ilegibles = automation_manager::archivos_ilegibles_automatizacion();
  for (const std::string& aviso : ilegibles) {
    // A notice is logged when it appears, not at each review. One present in reviews 1 and 2, gone
    // in 3 and back in 4 is logged at 1 and 4, because the list is replaced below, not added to.
    if (std::find(ilegibles_dichos_.begin(), ilegibles_dichos_.end(), aviso) == ilegibles_dichos_.end()) {
      bitacora_->anotar(aviso);
    }
  }
  ilegibles_dichos_ = std::move(ilegibles);
  panel_->mostrar(automation_manager::textos_panel_automatizacion());
}

void Automatizacion::revisar_automatizacion_modo_informativo() {
  actualizar_panel_automatizacion();
  const automation_manager::ResultadoRevision r =
      automation_manager::revisar_automatizacion(ventana_.hay_tarea(), agenda_.ahora());
  mostrar(r.lineas_log, r.estado);
  if (r.iniciar == ChequeoAutomatico::cedulas) ejecutar_chequeo_cedulas_automatico(r.motivo);
  if (r.iniciar == ChequeoAutomatico::causas) ejecutar_chequeo_causas_automatico(r.motivo);
  // The minute counts from the end of this review.
  QTimer::singleShot(agenda_.cada_revision, this, &Automatizacion::revisar_automatizacion_modo_informativo);
}

void Automatizacion::ejecutar_chequeo_cedulas_automatico(const std::string& motivo) {
  iniciar_chequeo_automatico(ChequeoAutomatico::cedulas, motivo);
}

void Automatizacion::ejecutar_chequeo_causas_automatico(const std::string& motivo) {
  iniciar_chequeo_automatico(ChequeoAutomatico::causas, motivo);
}

// The credentials are judged here, before the button's action: an automatic
// start never reaches the action's own check, whose box would wait for a
// lawyer who may not be there.
void Automatizacion::iniciar_chequeo_automatico(ChequeoAutomatico chequeo, const std::string& motivo) {
  const tramelio::Credenciales c = ventana_.credenciales();
  const automation_manager::InicioAutomatico inicio = automation_manager::preparar_inicio_automatico(
      chequeo, ventana_.hay_tarea(), c.usuario, c.contrasena, motivo, agenda_.ahora());
  mostrar(inicio.lineas_log, inicio.estado);
  if (!inicio.iniciar) return;
  // An exception let through here would leave the review before it arms its next timer, ending the
  // chain.
  try {
    ventana_.iniciar_chequeo(chequeo, motivo);
  } catch (const std::exception& e) {
    bitacora_->anotar(automation_manager::linea_error_inicio(chequeo, e.what()));
  }
}

void Automatizacion::abrir_ventana_automatizacion() {
  // Read at each opening, so the box starts from the window's current mode.
  const CasillaModoAgil modo_agil{.marcada = ventana_.modo_agil(), .al_cambiar = ventana_.poner_modo_agil};
  abrir_dialogo_automatizacion(ventana_.ventana, modo_agil, [this] {
    actualizar_panel_automatizacion();
    bitacora_->anotar("Configuración de automatización actualizada.");
  });
}

}  // namespace interfaz_tramelio
