/*
 * Turns an exception into one line, its type's short name and its message, taking the name from
 * run-time type information.
 */
#include "comun/errores.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace comun {
namespace {

std::string nombre_de_tipo(const std::type_info& tipo) {
  std::string nombre = tipo.name();
#if defined(__GNUG__)
  int estado = 0;
  std::unique_ptr<char, void (*)(void*)> legible(abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &estado),
                                                  std::free);
  if (estado == 0 && legible) nombre = legible.get();
#endif
  // "class comun::X" (MSVC) or "comun::X": keep the last component.
  const auto corte = nombre.find_last_of(": ");
  // "comun::ErrorArchivo" gives "ErrorArchivo"; a name with no separator stays whole.
  return corte == std::string::npos ? nombre : nombre.substr(corte + 1);
}

}  // namespace

std::string describir_error(const std::exception& e) { return nombre_de_tipo(typeid(e)) + ": " + e.what(); }

// Rethrows the exception being handled to learn its type, so it must be called inside a handler:
// with none active, throw ends the program.
std::string describir_error_actual() {
  try {
    throw;
  } catch (const std::exception& e) {
    return describir_error(e);
  } catch (...) {
    return "Error desconocido";
  }
}

}  // namespace comun
