#include <filesystem>
#include <string>

#include <windows.h>

#include "comun/archivos.h"
#include "update_manager/update_manager.h"

namespace update_manager {

std::string carpeta_del_programa() {
  // Long paths: grow the buffer until the whole name fits.
  std::wstring nombre(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, nombre.data(), static_cast<DWORD>(nombre.size()));
    if (n == 0) return std::string();
    if (n < nombre.size()) {
      nombre.resize(n);
      break;
    }
    nombre.resize(nombre.size() * 2);
  }
  return comun::texto_de_ruta(std::filesystem::path(nombre).parent_path());
}

}  // namespace update_manager
