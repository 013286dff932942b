// What the window tells the desktop beyond itself: the tray icon, where
// there is one, and the notification of a check that found news.
#include "automation_manager/automation_manager.h"
#include "interfaz_tramelio/plataforma/bandeja.h"
#include "interfaz_tramelio/plataforma/notificaciones.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/ventana/panel_progreso.h"

namespace interfaz_tramelio {

void AppTramelio::crear_bandeja() {
  bandeja_ = new Bandeja(
      this, [this] { salir_desde_bandeja(); },
      [] { return automation_manager::textos_panel_automatizacion().activa; });
  bandeja_->poner_estado(progreso_->estado());
  connect(progreso_, &PanelProgreso::estado_cambiado, bandeja_, &Bandeja::poner_estado);
  notificaciones_ = new Notificaciones(bandeja_->icono(), this);
}

// The window's own close, with its question about a running task; a "No"
// leaves the window where it was.
void AppTramelio::salir_desde_bandeja() {
  saliendo_ = true;
  cerrar_app();
  saliendo_ = false;
}

void AppTramelio::avisar_novedades(const comun::Registro& resumen_gui, std::function<void()> resumen) {
  const std::optional<Notificacion> notificacion = notificacion_de_chequeo(resumen_gui);
  if (!notificacion) return;
  notificaciones_->mostrar(*notificacion, [this, resumen = std::move(resumen)] {
    bandeja_->mostrar_ventana();
    resumen();
  });
}

}  // namespace interfaz_tramelio
