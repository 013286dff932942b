// The once-a-day update check from the window and its question.
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/campos.h"
#include "update_manager/update_manager.h"

namespace interfaz_tramelio {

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

// Every failure here is silent.
void AppTramelio::mostrar_popup_actualizacion(const comun::Registro& actualizacion) {
  try {
    const update_manager::DialogoActualizacion d = update_manager::dialogo_actualizacion(actualizacion);
    if (QMessageBox::question(this, q(d.titulo), q(d.mensaje)) == QMessageBox::Yes) {
      // Whatever the feed says, only a web address goes to the browser.
      if (update_manager::es_direccion_web(d.download_url)) {
        log("Actualizaciones: abriendo URL de descarga: " + d.download_url);
        QDesktopServices::openUrl(QUrl(q(d.download_url), QUrl::StrictMode));
      }
      return;
    }
    if (!d.obligatoria) return;
    QMessageBox::warning(this, q(std::string(update_manager::kTituloActualizacionRequerida)),
                         q(std::string(update_manager::kTextoActualizacionRequerida)));
    // The ordinary close, as the close button does: the credentials are kept
    // or forgotten as the box says, and a running task is never torn down
    // under it (its browser is closed and its files left whole as the
    // program ends).
    cerrar_app();
  } catch (const std::exception&) {
  }
}

}  // namespace interfaz_tramelio
