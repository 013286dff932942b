// Settings: compiled-in defaults, each overridable by an environment variable
// (listed in the README). Read once, on first use.
#pragma once

#include <cstdint>
#include <string>

namespace comun {

struct Ajustes {
  std::string lex_url;                // QUELVO_LEX_URL: the portal's sign-on address
  std::string version_url;            // QUELVO_VERSION_URL: the update feed
  std::string etiqueta_credenciales;  // QUELVO_ETIQUETA_CREDENCIALES: label of the credentials key
  std::string chrome;                 // QUELVO_CHROME: path of the browser; empty = look it up
  bool headless = false;              // QUELVO_HEADLESS: 1 = no window
  // QUELVO_TRAZA_NAVEGADOR: 1 = every launch writes the whole dialogue with
  // Chrome (passwords and cookie values hidden) to the reports folder, for support.
  bool traza_navegador = false;
  double escala_esperas = 1.0;        // QUELVO_ESCALA_ESPERAS: factor on every fixed pause
  // QUELVO_PESTANAS: in agile mode, how many causes of a watch-list check are
  // worked on at once, each in its own tab of the one login; 1 to 8.
  int pestanas = 3;
  // QUELVO_PLAZO_RED: seconds the portal may take to answer one click (a page,
  // a notice's viewer, the login), never scaled by the pause factor: a page
  // slower than a pause is waited for, and only one slower than this is a
  // failed step. At most an hour.
  std::uint64_t plazo_red_s = 30;
  // QUELVO_AGIL: 1 = the engine waits for what each fixed pause guards (the
  // table is there, another page shows) instead of the pause's length.
  bool agil = false;
  // QUELVO_CORTESIA_MS: in the agile mode, the least time between two pages
  // asked of the portal by one login, never scaled by the pause factor.
  int cortesia_ms = 300;
  // A ceiling per document keeps an endless or hostile answer from filling the
  // disk or holding a download thread for ever. Both are generous: the portal
  // serves recordings of whole hearings, and a day-long hearing filmed at a
  // modest 2.5 Mbit/s is about 8 GiB; 2 hours move 8 GiB at about 10 Mbit/s.
  // A document past either goes to the pending log, to be fetched by hand.
  // QUELVO_TAMANO_MAXIMO_DOCUMENTO: bytes one downloaded document may have.
  std::uint64_t tamano_maximo_documento = 8ULL << 30;
  // QUELVO_TIEMPO_MAXIMO_DOCUMENTO: seconds one document's fetch may take, headers and body.
  std::uint64_t tiempo_maximo_documento_s = 2 * 60 * 60;
};

const Ajustes& ajustes();

// Reads the settings from the environment now (the defaults for what is unset).
Ajustes leer_ajustes();

// The value of an environment variable, or nothing-as-empty when unset.
std::string variable_entorno(const char* nombre);
bool variable_entorno_definida(const char* nombre);
void definir_variable_entorno(const char* nombre, const std::string& valor);

}  // namespace comun
