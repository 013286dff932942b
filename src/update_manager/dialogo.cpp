// The update dialog's texts for an update record.
#include <string>

#include "comun/json.h"
#include "update_manager/update_manager.h"

namespace update_manager {

namespace {

// The package scripts/empaquetar_deb.sh builds: quelvo_{version}-{release}_{arch}.deb.
constexpr const char* kAccionLinux =
    "Se descargará el paquete de Debian de la nueva versión (quelvo_….deb). Luego instalalo sobre el anterior, "
    "desde la carpeta donde se descargó, con: sudo apt-get install ./quelvo_*.deb";

// On Linux the kind of distribution does not matter, so this test comes first: an installed and a
// portable build both get the Debian package sentence. Only on Windows does instalable choose
// between the installer and the bare EXE.
std::string accion_despues(bool instalable, Sistema sistema) {
  if (sistema == Sistema::gnu_linux) return kAccionLinux;
  return instalable ? "Se descargará el instalador actualizado."
                    : "Se descargará el nuevo ejecutable. Luego reemplazá el EXE anterior por el nuevo.";
}

}  // namespace

DialogoActualizacion dialogo_actualizacion(const Registro& actualizacion, Sistema sistema) {
  // Only the exact text "installer" counts as installed; any other value takes the portable
  // wording.
  const bool instalable = comun::texto_de(actualizacion, "distribution") == "installer";
  const std::string tipo = instalable ? "instalable" : "portable";
  const std::string accion = accion_despues(instalable, sistema);
  std::string mensaje = "Hay una nueva versión " + tipo + " de Quelvo disponible.\n\n";
  mensaje += "Versión actual: " + comun::texto_de(actualizacion, "current_version") + "\n";
  mensaje += "Nueva versión: " + comun::texto_de(actualizacion, "latest_version") + "\n\n";
  // The heading goes in together with its text, so an empty changelog leaves no bare "Mejoras:" in
  // the message.
  if (const std::string mejoras = comun::texto_de(actualizacion, "changelog"); !mejoras.empty()) {
    mensaje += "Mejoras:\n" + mejoras + "\n\n";
  }
  mensaje += accion + "\n\n¿Querés descargarla ahora?";
  // One flag sets both the title and the obligatoria field, so the two cannot disagree.
  const bool obligatoria = comun::verdadero_de(actualizacion, "mandatory");
  return {obligatoria ? "Actualización obligatoria" : "Actualización disponible", mensaje, obligatoria,
          comun::texto_de(actualizacion, "download_url")};
}

}  // namespace update_manager
