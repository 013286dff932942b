// The window's side of automation: the review every minute, the automatic
// starts of the two checks, and the five summary texts with their panel.
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "automation_manager/automation_manager.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/campos.h"
#include "interfaz_tramelio/estilo.h"

namespace interfaz_tramelio {
namespace {

using automation_manager::ChequeoAutomatico;

// The panel beside the watch list: wide enough for "Cédulas: cada 30 min,
// 07:30 a 13:30" without wrapping.
constexpr int kAnchoPanel = 34;  // characters

}  // namespace

// The lines first, the status last: a line's own status rule would
// otherwise replace it ("...para chequear cédulas automáticamente" reads as
// "Revisando cédulas", an error naming a path as a causes check).
void AppTramelio::mostrar(const std::vector<std::string>& lineas_log,
                          const std::optional<automation_manager::EstadoVisible>& estado) {
  for (const std::string& linea : lineas_log) log(linea);
  if (!estado) return;
  var_estado_tarea.poner(q(estado->estado));
  var_detalle_tarea.poner(q(estado->detalle));
  var_progreso_tarea.poner(q(estado->progreso));
}

void AppTramelio::actualizar_panel_automatizacion() {
  std::vector<std::string> ilegibles = automation_manager::archivos_ilegibles_automatizacion();
  for (const std::string& aviso : ilegibles) {
    if (std::find(automatizacion_ilegible_dicha_.begin(), automatizacion_ilegible_dicha_.end(), aviso) ==
        automatizacion_ilegible_dicha_.end()) {
      log(aviso);
    }
  }
  automatizacion_ilegible_dicha_ = std::move(ilegibles);
  const automation_manager::TextosPanel t = automation_manager::textos_panel_automatizacion();
  var_auto_estado.poner(q(t.estado));
  var_auto_modo.poner(q(t.modo));
  if (t.error) return;
  var_auto_cedulas.poner(q(t.cedulas));
  var_auto_causas.poner(q(t.causas));
  var_auto_ultimos.poner(q(t.ultimos));
}

void AppTramelio::revisar_automatizacion_modo_informativo() {
  actualizar_panel_automatizacion();
  const automation_manager::ResultadoRevision r =
      automation_manager::revisar_automatizacion(en_ejecucion_, agenda_.ahora());
  mostrar(r.lineas_log, r.estado);
  if (r.iniciar == ChequeoAutomatico::cedulas) ejecutar_chequeo_cedulas_automatico(r.motivo);
  if (r.iniciar == ChequeoAutomatico::causas) ejecutar_chequeo_causas_automatico(r.motivo);
  // The minute counts from the end of this review.
  QTimer::singleShot(agenda_.cada_revision, this, &AppTramelio::revisar_automatizacion_modo_informativo);
}

void AppTramelio::ejecutar_chequeo_cedulas_automatico(const std::string& motivo) {
  iniciar_chequeo_automatico(ChequeoAutomatico::cedulas, motivo);
}

void AppTramelio::ejecutar_chequeo_causas_automatico(const std::string& motivo) {
  iniciar_chequeo_automatico(ChequeoAutomatico::causas, motivo);
}

// The credentials are judged here, trimmed, before the button's action: an
// automatic start never reaches the action's own check, whose box would wait
// for a lawyer who may not be there.
void AppTramelio::iniciar_chequeo_automatico(ChequeoAutomatico chequeo, const std::string& motivo) {
  const automation_manager::InicioAutomatico inicio = automation_manager::preparar_inicio_automatico(
      chequeo, en_ejecucion_, recortado(var_usuario), recortado(var_contrasena), motivo, agenda_.ahora());
  mostrar(inicio.lineas_log, inicio.estado);
  if (!inicio.iniciar) return;
  origen_automatico_actual = motivo;
  try {
    if (chequeo == ChequeoAutomatico::cedulas) {
      accion_chequear_cedulas();
    } else {
      accion_chequear_causas();
    }
  } catch (const std::exception& e) {
    log(automation_manager::linea_error_inicio(chequeo, e.what()));
  }
  origen_automatico_actual.reset();
}

QGroupBox* AppTramelio::crear_panel_automatizacion(QWidget* padre) {
  auto* panel = new QGroupBox("Automatización", padre);
  auto* lineas = new QVBoxLayout(panel);
  lineas->setContentsMargins(10, 10, 10, 10);
  lineas->setSpacing(4);
  for (VariableTexto* variable :
       {&var_auto_estado, &var_auto_modo, &var_auto_cedulas, &var_auto_causas, &var_auto_ultimos}) {
    auto* etiqueta = con_estilo(new QLabel(panel), "Card.TLabel");
    vincular(*variable, etiqueta);
    lineas->addWidget(etiqueta);
  }
  lineas->addStretch(1);
  panel->setFixedWidth(ancho_en_caracteres(panel, kAnchoPanel));
  return panel;
}

}  // namespace interfaz_tramelio
