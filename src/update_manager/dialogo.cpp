// The update dialog's texts for an update record.
#include <string>

#include "comun/json.h"
#include "update_manager/update_manager.h"

namespace update_manager {

// Builds the question from the record that obtener_info_actualizacion fills, reading the same
// keys.
DialogoActualizacion dialogo_actualizacion(const Registro& actualizacion) {
  // Any value other than "installer" gets the portable wording, which asks the user to replace the
  // EXE by hand.
  const bool instalable = comun::texto_de(actualizacion, "distribution") == "installer";
  const std::string tipo = instalable ? "instalable" : "portable";
  const std::string accion = instalable
                                 ? "Se descargará el instalador actualizado."
                                 : "Se descargará el nuevo ejecutable. Luego reemplazá el EXE anterior por el nuevo.";
  std::string mensaje = "Hay una nueva versión " + tipo + " de Quelvo disponible.\n\n";
  mensaje += "Versión actual: " + comun::texto_de(actualizacion, "current_version") + "\n";
  mensaje += "Nueva versión: " + comun::texto_de(actualizacion, "latest_version") + "\n\n";
  // An empty changelog drops the heading too, so no bare "Mejoras:" is shown.
  if (const std::string mejoras = comun::texto_de(actualizacion, "changelog"); !mejoras.empty()) {
    mensaje += "Mejoras:\n" + mejoras + "\n\n";
  }
  mensaje += accion + "\n\n¿Querés descargarla ahora?";
  const bool obligatoria = comun::verdadero_de(actualizacion, "mandatory");
  // Being mandatory changes the title and the flag, not the message; the window has to act on the
  // flag.
  return {obligatoria ? "Actualización obligatoria" : "Actualización disponible", mensaje, obligatoria,
          comun::texto_de(actualizacion, "download_url")};
}

}  // namespace update_manager
