/*
 * Builds the tree of folder and file names under two roots, the local data folder and the home
 * folder. calcular_rutas works from its two arguments alone; rutas feeds it the environment once
 * and keeps the result for the life of the process, so later changes to the environment do not
 * move the paths.
 */
#include "comun/rutas.h"

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/texto.h"

#ifndef _WIN32
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace comun {

// The order of assignments matters, since each level is joined onto a member set above it.
RutasQuelvo calcular_rutas(const std::optional<std::string>& local_appdata, const std::string& personal) {
  RutasQuelvo r;
  r.APP_NAME = "Quelvo";
  // An empty value counts as unset; joining onto it would lose the root of the data folder.
  r.LOCAL_APPDATA = local_appdata && !local_appdata->empty()
                        ? *local_appdata
                        : unir_ruta(unir_ruta(personal, "AppData"), "Local");
  r.USER_DATA_ROOT = unir_ruta(r.LOCAL_APPDATA, r.APP_NAME);
  // Always the literal folder under home, not the shell's relocated Documents.
  r.DOCUMENTS_DIR = unir_ruta(personal, "Documents");
  r.USER_DOCUMENTS_ROOT = unir_ruta(r.DOCUMENTS_DIR, r.APP_NAME);

  r.DATA_DIR = unir_ruta(r.USER_DATA_ROOT, "data");
  r.DESCARGAS_DIR = unir_ruta(r.USER_DOCUMENTS_ROOT, "descargas");
  r.SEGUIMIENTO_DIR = unir_ruta(r.DESCARGAS_DIR, "seguimiento");
  r.CEDULAS_DIR = unir_ruta(r.DESCARGAS_DIR, "cedulas");
  r.REPORTES_DIR = unir_ruta(r.USER_DOCUMENTS_ROOT, "reportes");
  r.REPORTES_SEGUIMIENTO_DIR = unir_ruta(r.REPORTES_DIR, "seguimiento");
  r.REPORTES_CEDULAS_DIR = unir_ruta(r.REPORTES_DIR, "cedulas");

  r.LISTA_SEGUIMIENTO_FILE = unir_ruta(r.DATA_DIR, "lista_seguimiento.json");
  r.CEDULAS_DESCARGADAS_FILE = unir_ruta(r.DATA_DIR, "cedulas_descargadas.json");
  r.CEDULAS_PENDIENTES_FILE = unir_ruta(r.DATA_DIR, "cedulas_pendientes.json");
  r.CHECKPOINT_FILE = unir_ruta(r.DATA_DIR, "checkpoint.json");
  r.CREDENCIALES_GUI_FILE = unir_ruta(r.DATA_DIR, ".cred_cache");
  r.CONFIG_PATH = unir_ruta(r.DATA_DIR, "config_automatizacion.json");
  r.STATE_PATH = unir_ruta(r.DATA_DIR, "estado_automatizacion.json");
  r.UPDATE_STATE_FILE = unir_ruta(r.DATA_DIR, "ultimo_chequeo_update.json");
  return r;
}

const RutasQuelvo& rutas() {
  // The language runs this initializer once even when several threads make the first call
  // together.
  static const RutasQuelvo r = [] {
    const std::optional<std::string> local =
        variable_entorno_definida("LOCALAPPDATA") ? std::optional(variable_entorno("LOCALAPPDATA")) : std::nullopt;
    return calcular_rutas(local, carpeta_personal());
  }();
  return r;
}

namespace {

// Stops at one character so that the root "/" survives; "/home/u//" becomes "/home/u".
std::string sin_separador_final(std::string ruta_texto) {
  while (ruta_texto.size() > 1 && (ruta_texto.back() == '/' || ruta_texto.back() == '\\')) ruta_texto.pop_back();
  return ruta_texto;
}

}  // namespace

std::string carpeta_personal() {
#ifdef _WIN32
  std::string personal = variable_entorno("USERPROFILE");
  if (personal.empty()) personal = variable_entorno("HOMEDRIVE") + variable_entorno("HOMEPATH");
#else
  std::string personal = variable_entorno("HOME");
  if (personal.empty()) {
    // Without HOME, the user database decides. Its entry lives in storage the system may reuse, so
    // the folder is copied at once; with no entry the result stays empty.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) personal = pw->pw_dir;
  }
#endif
  return sin_separador_final(personal);
}

std::string identificador_plataforma() {
#ifdef _WIN32
  return "win32";
#else
  utsname u{};
  if (::uname(&u) != 0) return "linux";
  return a_minusculas(u.sysname);
#endif
}

}  // namespace comun
