// What the window composes for the desktop; the showing is the platform's (notificaciones_dbus.cpp, notificaciones_windows.cpp).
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
    return Notificacion{nuevas == 1 ? "Cédula nueva" : "Cédulas nuevas", q(cantidad(nuevas, "cédula nueva", "cédulas nuevas"))};
  }
  return std::nullopt;
}

}  // namespace interfaz_tramelio
