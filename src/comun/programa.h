// The frame of a console program's main.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace comun {

// Runs the body of a console program and answers its exit status. Before the
// body it arranges that an interruption ends the program cleanly
// (interrupcion.h) and creates the Qt application object that the system's
// secret store needs (almacen_secretos.h). A failure prints "Error: {e}" on
// standard error and answers 1; so does standard input that ends while a
// prompt waits, since the task was left unfinished.
int ejecutar_programa(int argc, char** argv, const std::function<void()>& cuerpo);

// "--version" (prints "Quelvo {version}") and "--help" or "-h" (prints the
// program's usage, `descripcion`, both options and where the README is)
// among a program's arguments: answers 0, once it printed, for the program to
// end before it opens or creates anything; nothing otherwise.
struct Presentacion {
  std::string_view programa;  // its command, "quelvo"
  std::string_view version;
  std::string_view descripcion;
};
std::optional<int> atender_version_o_ayuda(int argc, const char* const* argv, const Presentacion& presentacion);

}  // namespace comun
