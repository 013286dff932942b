/*
 * Decides which kind of build is running from a marker file beside the program, falling back to
 * portable.
 */
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/texto.h"
#include "update_manager/update_manager.h"

namespace update_manager {

std::string detectar_distribucion(const std::string& carpeta) {
  try {
    const Registro marca = comun::leer_json(comun::unir_ruta(carpeta, "distribution.json"));
    // Trimming and lower-casing come before the comparison, so " Installer " is accepted and
    // returned as "installer".
    const std::string tipo = comun::a_minusculas(comun::recortar(comun::texto_de(marca, "distribution")));
    if (tipo == "installer" || tipo == "portable") return tipo;
  } catch (const std::exception&) {
    // No marker, or not one the installer wrote: the portable build.
  }
  return "portable";
}

std::string detectar_distribucion() { return detectar_distribucion(comun::carpeta_del_programa()); }

}  // namespace update_manager
