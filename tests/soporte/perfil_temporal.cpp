#include "soporte/perfil_temporal.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pruebas {
namespace {

std::string raiz_temporal() {
  // Never destroyed: the exit handler that removes the folder reads it, and
  // it runs after the destructors of statics made later than its registration.
  static const std::string* const raiz = [] {
    std::string plantilla = (fs::temp_directory_path() / "quelvo-pruebas-XXXXXX").string();
    if (!::mkdtemp(plantilla.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(raiz_temporal(), ec);
    });
    return new std::string(plantilla);
  }();
  return *raiz;
}

}  // namespace

std::string carpeta_temporal_nueva(const std::string& prefijo) {
  static std::atomic<int> contador{0};
  const fs::path p = fs::path(raiz_temporal()) / (prefijo + "-" + std::to_string(contador++));
  fs::create_directories(p);
  return p.string();
}

const std::string& carpeta_perfil() {
  static const std::string perfil = carpeta_temporal_nueva("perfil");
  return perfil;
}

}  // namespace pruebas
