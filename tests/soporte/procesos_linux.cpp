/*
 * Rebuilds the parent links between processes from the numbered folders of /proc, and splits the
 * NUL-terminated strings found there. The tree takes one pass over /proc to collect parents, then
 * grows from the root over those links. The other two queries share one reader and one splitter.
 */
#include "soporte/procesos_linux.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace pruebas {
namespace {

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The pieces of a /proc file that holds NUL-terminated strings.
std::vector<std::string> separados_por_nul(const fs::path& p) {
  std::vector<std::string> piezas;
  const std::string todo = leer(p);
  std::size_t desde = 0;
  for (std::size_t fin; (fin = todo.find('\0', desde)) != std::string::npos; desde = fin + 1) {
    piezas.push_back(todo.substr(desde, fin - desde));
  }
  return piezas;
}

}  // namespace

std::set<int> arbol_de_procesos(int raiz) {
  std::map<int, int> padres;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string nombre = e.path().filename().string();
    if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = leer(e.path() / "stat");
    // A command name may hold spaces and parentheses, so the fields count from the last ')': "12
    // (a) b) S 1" leaves "S 1". A process that ended meanwhile reads as empty and is skipped.
    const auto cierre = stat.rfind(')');
    if (cierre == std::string::npos) continue;
    std::istringstream resto(stat.substr(cierre + 2));
    char estado;
    int padre;
    resto >> estado >> padre;
    padres[std::stoi(nombre)] = padre;
  }
  std::set<int> arbol{raiz};
  // A child can have a lower pid than its parent, so passes repeat until one adds nothing.
  for (bool crecio = true; crecio;) {
    crecio = false;
    for (const auto& [pid, padre] : padres) {
      if (arbol.count(padre) && arbol.insert(pid).second) crecio = true;
    }
  }
  return arbol;
}

std::vector<std::string> argumentos_de_proceso(int pid) {
  return separados_por_nul("/proc/" + std::to_string(pid) + "/cmdline");
}

std::vector<std::string> entorno_de_proceso(int pid) {
  return separados_por_nul("/proc/" + std::to_string(pid) + "/environ");
}

}  // namespace pruebas
