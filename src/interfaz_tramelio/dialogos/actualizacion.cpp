/*
 * Asks about an update and answers true in one case only: the update is mandatory and the question
 * was not answered with "Sí".
 */
#include "interfaz_tramelio/dialogos/actualizacion.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <string>

#include "interfaz_tramelio/textos.h"
#include "update_manager/update_manager.h"

namespace interfaz_tramelio {

bool preguntar_actualizacion(QWidget* ventana, const comun::Registro& actualizacion,
                             const std::function<void(std::string_view)>& log) {
  try {
    const update_manager::DialogoActualizacion d = update_manager::dialogo_actualizacion(actualizacion);
    if (QMessageBox::question(ventana, q(d.titulo), q(d.mensaje)) == QMessageBox::Yes) {
      // Whatever the feed says, only a web address goes to the browser.
      if (update_manager::es_direccion_web(d.download_url)) {
        log("Actualizaciones: abriendo URL de descarga: " + d.download_url);
        // StrictMode turns a malformed address into an invalid URL, instead of letting Qt repair
        // it into something other than what was checked.
        QDesktopServices::openUrl(QUrl(q(d.download_url), QUrl::StrictMode));
      }
      // Accepting keeps the program open, even for a mandatory update.
      return false;
    }
    if (!d.obligatoria) return false;
    QMessageBox::warning(ventana, q(std::string(update_manager::kTituloActualizacionRequerida)),
                         q(std::string(update_manager::kTextoActualizacionRequerida)));
    return true;
  } catch (const std::exception&) {
    // An exception thrown above, by reading the record for example, answers that the program need
    // not close.
    return false;
  }
}

}  // namespace interfaz_tramelio
