// What the window's checks, notices, run reports, automation and update
// check bring: the buttons and timers are laid out and wired already, and
// these are the places they call. Until each arrives, a button says it is not
// available yet, the timers do nothing, and a task's summary shows in a plain
// box.
#include <QMessageBox>

#include "comun/json.h"
#include "interfaz_tramelio/app_tramelio.h"

namespace interfaz_tramelio {
namespace {

void todavia_no(QWidget* ventana, const QString& accion) {
  QMessageBox::information(ventana, accion, accion + " todavía no está disponible en esta versión de Quelvo.");
}

}  // namespace

void AppTramelio::accion_chequear_causas() { todavia_no(this, "Chequear causas"); }
void AppTramelio::accion_chequear_causa_seleccionada() { todavia_no(this, "Chequear causa seleccionada"); }
void AppTramelio::accion_chequear_cedulas() { todavia_no(this, "Chequear cédulas"); }
void AppTramelio::accion_agregar_causa() { todavia_no(this, "Agregar a seguimiento"); }
void AppTramelio::abrir_ventana_automatizacion() { todavia_no(this, "La automatización"); }

void AppTramelio::actualizar_panel_automatizacion() {}
void AppTramelio::revisar_automatizacion_modo_informativo() {}
void AppTramelio::chequear_actualizacion() {}

// Not modal: the window stays usable and the next task may start.
void AppTramelio::mostrar_popup_reporte(const std::string& nombre_accion, const comun::Registro& resumen_gui,
                                        const std::optional<ReporteLeido>&) {
  QString texto = QString::fromStdString(nombre_accion) + "\n";
  for (const auto& [clave, valor] : resumen_gui.items()) {
    if (clave != "tipo") texto += QString::fromStdString("\n" + clave + ": " + comun::texto_legible(valor));
  }
  auto* caja = new QMessageBox(QMessageBox::Information, "Resumen de control", texto, QMessageBox::Ok, this);
  caja->setAttribute(Qt::WA_DeleteOnClose);
  caja->setWindowModality(Qt::NonModal);
  connect(caja, &QMessageBox::finished, this, [this] { actualizar_lista_seguimiento(); });
  caja->show();
}

}  // namespace interfaz_tramelio
