// Portal access and case lookup: the folder tree, the running mode and its
// hooks, the console prompts and the remembered credentials.
//
// Threads: everything here runs on the task's thread (the console's main
// thread or the desktop's single worker); the hooks are set and restored by
// that one thread for the duration of a task.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "comun/json.h"

namespace tramelio {

// A hard failure of an engine task, carrying the message the lawyer sees.
class ErrorTramelio : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Folders and stored files -------------------------------------------

// Creates the folder tree and seeds the watch list and the notices registry
// when they are missing; an existing file is never touched.
void asegurar_estructura();

// ---- Running mode --------------------------------------------------------

// Set by the desktop for the duration of a task.
extern std::atomic<bool> _tramelio_gui;

// Chooses among several search results (a JSON array of entries with
// `fila_index` and `texto`); answers the 1-based option, or nothing when the
// person cancelled.
using SelectorResultados = std::function<std::optional<int>(const comun::Registro& resultados)>;
extern SelectorResultados _tramelio_selector_resultados;

// Remembers the process's command-line arguments (called by the programs' main).
void registrar_argumentos(int argc, const char* const* argv);

// True under the desktop: the flag is set, or "--gui" is among the arguments.
bool ejecutando_desde_interfaz();

// ---- Prompts -------------------------------------------------------------

struct Credenciales {
  std::string usuario;
  std::string contrasena;
};

struct DatosCausa {
  std::string jurisdiccion;
  std::string numero;
  std::string anio;
};

Credenciales pedir_credenciales();
DatosCausa pedir_datos_causa();

// A yes/no answer: trimmed and lower-cased, only "s" means yes.
bool es_respuesta_si(const std::string& respuesta);

// ---- Remembered credentials ---------------------------------------------

void guardar_credenciales_en_env(const std::string& usuario, const std::string& contrasena);
std::string obtener_clave_credenciales();
std::string encriptar_credenciales(const comun::Registro& data);
comun::Registro desencriptar_credenciales(const std::string& contenido);

// The cache's pair when the file exists, opens under the derived key and
// holds a non-empty user and password; nothing otherwise.
std::optional<Credenciales> cargar_credenciales_guardadas();

}  // namespace tramelio
