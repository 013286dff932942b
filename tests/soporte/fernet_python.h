// Python's standard Fernet and hashlib, with the derivation of the
// remembered credentials' key written independently: home folder + platform
// identifier + label. The program runs with `key` defined.
#pragma once

#include <string>

#include "soporte/proceso.h"

namespace pruebas {

// `personal`: the home folder, when not this process's.
Ejecucion python_fernet_sin_revisar(const std::string& programa, const std::string& personal = "");

// The same, failing the test when the program fails; answers its output.
std::string python_fernet(const std::string& programa, const std::string& personal = "");

}  // namespace pruebas
