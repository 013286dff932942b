// An engine entry run as if a person sat at the console: the engine's two
// hooks set for the call, its prompts answered from the window's fields; and
// the trace of a failure.
//
// Threads: the task's thread. The hooks and the prompt entry points are
// process-wide; only one task runs at a time, so they are never contended.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comun/salida.h"
#include "interfaz_tramelio/tareas/tarea.h"
#include "tramelio/acceso.h"

namespace interfaz_tramelio {

// For its lifetime the engine runs under the desktop: `_tramelio_gui` is set,
// the task's result chooser installed and its login reported to the task's
// link. All three get back the values they had before, also when the engine
// failed.
class GanchosDeInterfaz {
 public:
  explicit GanchosDeInterfaz(const EnlaceTarea& enlace);
  ~GanchosDeInterfaz();
  GanchosDeInterfaz(const GanchosDeInterfaz&) = delete;
  GanchosDeInterfaz& operator=(const GanchosDeInterfaz&) = delete;

 private:
  bool gui_anterior_;
  tramelio::SelectorResultados selector_anterior_;
  tramelio::AvisoIngreso ingreso_anterior_;
};

// For its lifetime the engine's visible prompts are answered from the
// prepared list, in order, and its hidden prompt with the password; the
// console shows each prompt and answer, never the password. The previous
// entry points come back afterwards, also on failure.
class EntradasSimuladas {
 public:
  EntradasSimuladas(std::vector<std::string> respuestas, std::optional<std::string> password,
                    std::shared_ptr<Bitacora> bitacora);
  ~EntradasSimuladas();
  EntradasSimuladas(const EntradasSimuladas&) = delete;
  EntradasSimuladas& operator=(const EntradasSimuladas&) = delete;

 private:
  comun::Entrada visible_anterior_;
  comun::Entrada oculta_anterior_;
};

// Runs an engine entry as if a person sat at the console: the prepared
// answers, the password for the hidden prompt and both hooks in place for
// the call. A failure of the entry goes on to the caller unchanged.
template <class Funcion>
auto ejecutar_con_inputs_simulados_con_resultado(std::vector<std::string> respuestas_input, Funcion&& funcion_objetivo,
                                                 std::optional<std::string> password, const EnlaceTarea& enlace) {
  const GanchosDeInterfaz ganchos(enlace);
  const EntradasSimuladas entradas(std::move(respuestas_input), std::move(password), enlace.bitacora);
  return funcion_objetivo();
}

template <class Funcion>
void ejecutar_con_inputs_simulados(std::vector<std::string> respuestas_input, Funcion&& funcion_objetivo,
                                   std::optional<std::string> password, const EnlaceTarea& enlace) {
  ejecutar_con_inputs_simulados_con_resultado(std::move(respuestas_input), std::forward<Funcion>(funcion_objetivo),
                                              std::move(password), enlace);
}

// The failure's diagnostic trace: its kind and message, then the kind and
// message of each failure it was raised from.
std::string traza_de_error(const std::exception_ptr& error);
// The failure's message alone.
std::string mensaje_de_error(const std::exception_ptr& error);

}  // namespace interfaz_tramelio
