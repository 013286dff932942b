#include <filesystem>
#include <system_error>

#include "comun/archivos.h"
#include "update_manager/update_manager.h"

namespace update_manager {

// Linux names the running executable in /proc; where that link is missing
// the folder is unknown and the distribution reads as portable.
std::string carpeta_del_programa() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : comun::texto_de_ruta(exe.parent_path());
}

}  // namespace update_manager
