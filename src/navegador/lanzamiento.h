// What a launch needs before Chrome starts: which Chrome, its command line,
// and the fresh profile folder it will use.
#pragma once

#include <string>
#include <vector>

#include "navegador/navegador.h"
#include "navegador/proceso.h"

namespace navegador::detalle {

// The command line after the pipe argument: the profile, the quiet-profile
// flags, headless and sandbox as asked and allowed, then the caller's own.
std::vector<std::string> argumentos_chrome(const OpcionesLanzamiento& opciones, const std::string& perfil,
                                           bool superusuario);

// Chrome's environment: ours without the variables the caller keeps from it,
// and with every place Chrome writes on its own (configuration, caches,
// crash reports, certificates) inside the profile, so that nothing of a
// session is left in the user's home.
CambiosEntorno entorno_chrome(const OpcionesLanzamiento& opciones, const std::string& perfil);

// A fresh folder under the temporary area, holding a profile whose
// preferences send PDFs to the downloads instead of the built-in viewer (and,
// on Windows, with the folder Chrome takes as its temporary area).
// Removed when the object goes unless ownership is passed on with `soltar`.
class PerfilTemporal {
 public:
  PerfilTemporal();
  ~PerfilTemporal();
  PerfilTemporal(const PerfilTemporal&) = delete;
  PerfilTemporal& operator=(const PerfilTemporal&) = delete;
  const std::string& ruta() const { return ruta_; }
  std::string soltar();

 private:
  std::string ruta_;
};

// Removes a profile folder Chrome has let go of; true when nothing is left.
bool borrar_perfil(const std::string& ruta);

}  // namespace navegador::detalle
