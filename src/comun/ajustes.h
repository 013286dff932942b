// Settings: compiled-in defaults, each overridable by an environment variable
// (listed in the README). Read once, on first use.
#pragma once

#include <string>

namespace comun {

struct Ajustes {
  std::string lex_url;                // QUELVO_LEX_URL: the portal's sign-on address
  std::string version_url;            // QUELVO_VERSION_URL: the update feed
  std::string etiqueta_credenciales;  // QUELVO_ETIQUETA_CREDENCIALES: label of the credentials key
  std::string chrome;                 // QUELVO_CHROME: path of the browser; empty = look it up
  bool headless = false;              // QUELVO_HEADLESS: 1 = no window
  double escala_esperas = 1.0;        // QUELVO_ESCALA_ESPERAS: factor on every fixed pause
};

const Ajustes& ajustes();

// Reads the settings from the environment now (the defaults for what is unset).
Ajustes leer_ajustes();

// The value of an environment variable, or nothing-as-empty when unset.
std::string variable_entorno(const char* nombre);
bool variable_entorno_definida(const char* nombre);
void definir_variable_entorno(const char* nombre, const std::string& valor);

}  // namespace comun
