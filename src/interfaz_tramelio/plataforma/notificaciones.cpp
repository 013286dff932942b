// What the window composes for the desktop and what a click on it does; the
// showing is the platform's (notificaciones_dbus.cpp, notificaciones_windows.cpp).
#include <string>
#include <vector>

#include "comun/texto.h"
#include "interfaz_tramelio/plataforma/notificaciones.h"
#include "interfaz_tramelio/tareas/avance.h"
#include "interfaz_tramelio/textos.h"

namespace interfaz_tramelio {

std::optional<Notificacion> notificacion_de_chequeo(const comun::Registro& resumen) {
  const std::string tipo = comun::texto_de(resumen, "tipo");
  if (tipo == "chequeo") {
    const int novedades = static_cast<int>(comun::entero_de(resumen, "novedades"));
    if (novedades <= 0) return std::nullopt;
    std::vector<std::string> partes{cantidad(novedades, "novedad", "novedades")};
    const int archivos = static_cast<int>(comun::entero_de(resumen, "archivos"));
    if (archivos > 0) partes.push_back(cantidad(archivos, "archivo descargado", "archivos descargados"));
    return Notificacion{"Novedades en tus causas", q(comun::unir(partes, " · "))};
  }
  if (tipo == "cedulas") {
    const int nuevas = static_cast<int>(comun::entero_de(resumen, "nuevas"));
    if (nuevas <= 0) return std::nullopt;
    return Notificacion{nuevas == 1 ? "Cédula nueva" : "Cédulas nuevas",
                        q(cantidad(nuevas, "cédula nueva", "cédulas nuevas"))};
  }
  return std::nullopt;
}

// The desktop may tell a click more than once (or of an action that is not
// the body's): it acts once, for the body.
void Notificaciones::al_invocar(uint id, const QString& accion) {
  const auto it = al_tocar_.find(id);
  if (it == al_tocar_.end() || accion != kAccionPrincipal) return;
  const std::function<void()> al_tocar = std::move(it->second);
  al_tocar_.erase(it);
  al_tocar();
}

void Notificaciones::al_cerrarse(uint id, uint /*motivo*/) { al_tocar_.erase(id); }

}  // namespace interfaz_tramelio
