#include "soporte/perfil_temporal.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pruebas {
namespace {

// Every root made below, removed with all it holds at exit. Never destroyed:
// the exit handler reads it, and it runs after the destructors of statics
// made later than its registration.
std::vector<std::string>& raices() {
  static auto* const r = new std::vector<std::string>;
  return *r;
}

std::string nueva_raiz(std::string plantilla) {
  if (!::mkdtemp(plantilla.data())) std::abort();
  static const bool registrada = [] {
    return std::atexit([] {
      for (const std::string& r : raices()) {
        std::error_code ec;
        fs::remove_all(r, ec);
      }
    }) == 0;
  }();
  if (!registrada) std::abort();
  raices().push_back(plantilla);
  return plantilla;
}

const std::string& raiz_temporal() {
  static const std::string r = nueva_raiz((fs::temp_directory_path() / "quelvo-pruebas-XXXXXX").string());
  return r;
}

// Right under /tmp, whatever the temporary area of the tests is.
const std::string& raiz_corta() {
  static const std::string r = nueva_raiz("/tmp/q-XXXXXX");
  return r;
}

std::string nueva_en(const std::string& raiz, const std::string& nombre) {
  const fs::path p = fs::path(raiz) / nombre;
  fs::create_directories(p);
  return p.string();
}

}  // namespace

std::string carpeta_temporal_nueva(const std::string& prefijo) {
  static std::atomic<int> contador{0};
  return nueva_en(raiz_temporal(), prefijo + "-" + std::to_string(contador++));
}

std::string carpeta_temporal_corta() {
  static std::atomic<int> contador{0};
  return nueva_en(raiz_corta(), std::to_string(contador++));
}

const std::string& carpeta_perfil() {
  static const std::string perfil = carpeta_temporal_nueva("perfil");
  return perfil;
}

}  // namespace pruebas
