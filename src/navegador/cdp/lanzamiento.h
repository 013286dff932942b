// What a launch needs before Chrome starts: which Chrome, its command line,
// and the fresh profile folder it will use.
#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "navegador/cdp/proceso.h"
#include "navegador/cdp/tipos.h"

namespace navegador::cdp {

struct OpcionesLanzamiento {
  // Path of Chrome; empty = the standard install locations of Windows and Linux.
  std::string ejecutable;
  // How the user points at another Chrome, in the caller's words ("la
  // variable MI_CHROME"): the messages about a Chrome that is missing or does
  // not start say it. Empty: they name no setting.
  std::string ajuste_chrome;
  // Added after the library's own flags (for instance the window arguments);
  // a --disable-features among them replaces the library's own list, since
  // Chrome keeps the last.
  std::vector<std::string> argumentos;
  // Environment variables Chrome must not inherit: every one whose name
  // starts with one of these (ignoring case on Windows, as the system does).
  std::vector<std::string> sin_variables_con_prefijo;
  bool headless = false;
  Milisegundos tiempo_arranque{30000};
  // The temporary profile's folder name starts with this; a folder of that
  // kind left by a process that no longer runs is removed at the next launch.
  std::string prefijo_perfil = "chrome-cdp-";
  // A file (UTF-8 path) that receives the trace of the whole dialogue with
  // Chrome (traza.h); empty = no trace. Writing it never stops the launch or
  // the work: `al_fallar_traza` hears of the first failure, and the trace ends.
  std::string traza;
  std::function<void(const std::string& ruta, const std::error_code& codigo)> al_fallar_traza;
};

// Finds Chrome as OpcionesLanzamiento::ejecutable describes; throws ErrorLanzamiento.
std::string encontrar_chrome(const OpcionesLanzamiento& opciones = {});

// "{pedido} {ajuste_chrome}." when the caller named its setting (" Indicá la
// ruta del navegador con" + "la variable …"), to end a message with; empty
// when it did not.
std::string pista_ajuste_chrome(const OpcionesLanzamiento& opciones, const std::string& pedido);

// The command line after the pipe argument: the profile, the quiet-profile
// flags, the flags that keep Chrome from calling Google on its own, headless
// and sandbox as asked and allowed, then the caller's own.
std::vector<std::string> argumentos_chrome(const OpcionesLanzamiento& opciones, const std::string& perfil,
                                           bool superusuario);

// Chrome's environment: ours without the variables the caller keeps from it,
// and with every place Chrome writes on its own (configuration, caches,
// crash reports, certificates, its temporary area) inside the profile, so
// that nothing of a session is left in the user's home or temporary folder.
CambiosEntorno entorno_chrome(const OpcionesLanzamiento& opciones, const std::string& perfil);

// A fresh folder under the temporary area, holding a profile whose
// preferences send PDFs to the downloads instead of the built-in viewer, and
// the folder Chrome takes as its temporary area.
// Removed when the object goes unless ownership is passed on with `soltar`.
class PerfilTemporal {
 public:
  explicit PerfilTemporal(const std::string& prefijo);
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

}  // namespace navegador::cdp
