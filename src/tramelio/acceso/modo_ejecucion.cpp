/*
 * Tells whether the program runs from its window: the atomic flag answers first, without the lock,
 * then an exact "--gui" among the recorded arguments.
 */
#include <mutex>
#include <string>
#include <vector>

#include "tramelio/acceso.h"

namespace tramelio {

std::atomic<bool> _tramelio_gui{false};
SelectorResultados _tramelio_selector_resultados;
AvisoIngreso _tramelio_ingreso_aceptado;

namespace {

// Built on first use, so static initializers elsewhere can call in safely.
std::mutex& mutex_argumentos() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& argumentos() {
  static std::vector<std::string> a;
  return a;
}

}  // namespace

void registrar_argumentos(int argc, const char* const* argv) {
  std::lock_guard<std::mutex> lock(mutex_argumentos());
  // Copies the strings, replacing any earlier list.
  argumentos().assign(argv, argv + argc);
}

bool ejecutando_desde_interfaz() {
  if (_tramelio_gui.load()) return true;
  std::lock_guard<std::mutex> lock(mutex_argumentos());
  for (const std::string& a : argumentos()) {
    if (a == "--gui") return true;
  }
  return false;
}

}  // namespace tramelio
