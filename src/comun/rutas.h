// The data and documents folders and the names of the stored files.
//
// Every component computes them from the same rules, so the engine, the
// desktop, the automation rules and the update check agree on the folders
// without passing paths to one another. They depend only on LOCALAPPDATA and
// the user's home folder, and are computed once, on first use.
#pragma once

#include <optional>
#include <string>

namespace comun {

struct RutasQuelvo {
  std::string APP_NAME;
  std::string LOCAL_APPDATA;
  std::string USER_DATA_ROOT;
  std::string DOCUMENTS_DIR;
  std::string USER_DOCUMENTS_ROOT;

  std::string DATA_DIR;
  std::string DESCARGAS_DIR;
  std::string SEGUIMIENTO_DIR;
  std::string CEDULAS_DIR;
  std::string REPORTES_DIR;
  std::string REPORTES_SEGUIMIENTO_DIR;
  std::string REPORTES_CEDULAS_DIR;

  std::string LISTA_SEGUIMIENTO_FILE;
  std::string CEDULAS_DESCARGADAS_FILE;
  std::string CEDULAS_PENDIENTES_FILE;  // notices that could not be saved, to retry
  std::string CHECKPOINT_FILE;
  std::string CREDENCIALES_GUI_FILE;
  std::string CONFIG_PATH;
  std::string STATE_PATH;
  std::string UPDATE_STATE_FILE;
};

// The rules themselves: `local_appdata` is the variable's value (nothing or
// empty when unset), `carpeta_personal` the home folder.
RutasQuelvo calcular_rutas(const std::optional<std::string>& local_appdata, const std::string& carpeta_personal);

// The paths of this process, from its environment.
const RutasQuelvo& rutas();

// The user's home folder as the system reports it (HOME; USERPROFILE on
// Windows), without a trailing separator.
std::string carpeta_personal();

// "win32" on Windows, the lower-case system name elsewhere ("linux", "darwin").
std::string identificador_plataforma();

}  // namespace comun
