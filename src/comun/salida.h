// The process-wide output channel and the two line prompts.
//
// Every printed line of the engine goes through `imprimir`, which writes the
// line and its line end as one piece under a lock: lines from the download
// pool and from the task's thread never mix inside a line. The console writes
// to standard output; the desktop installs its own sink for a task.
//
// The prompts are reached through two replaceable entry points (visible and
// hidden), so that the desktop can answer them from its fields.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace comun {

// Receives whole pieces of output: a line with its line end, or a prompt text.
using Sumidero = std::function<void(std::string_view)>;

void imprimir(std::string_view linea = "");

// Installs a sink and returns the one it replaces (an empty function restores standard output).
Sumidero instalar_sumidero(Sumidero sumidero);

// While one lives, the lines its thread prints are held instead of written:
// work done at once on several threads is shown whole, one piece of work
// after the other, in the order its caller chooses. Lines of other threads go
// out as usual. A prompt on the thread (and anything that asks the person,
// through antes_de_preguntar) first runs `al_preguntar`, so that the holder
// can wait for its turn and `soltar` what it holds before the question shows.
class LineasRetenidas {
 public:
  using AlPreguntar = std::function<void(LineasRetenidas&)>;
  explicit LineasRetenidas(AlPreguntar al_preguntar = {});
  ~LineasRetenidas();
  LineasRetenidas(const LineasRetenidas&) = delete;
  LineasRetenidas& operator=(const LineasRetenidas&) = delete;

  // The pieces held so far (each a line with its line end), no longer held.
  std::vector<std::string> tomar();
  // Writes what is held; from now on the thread's lines go out at once.
  void soltar();

 private:
  friend void imprimir(std::string_view);
  friend void antes_de_preguntar();
  AlPreguntar al_preguntar_;
  std::vector<std::string> piezas_;
  bool reteniendo_ = true;
  LineasRetenidas* anterior_;
};

// Writes held pieces as they were printed, each whole.
void escribir_retenidas(const std::vector<std::string>& piezas);

// For whatever is about to ask the person something from this thread (a
// chooser of the desktop, say): runs the hook of the thread's LineasRetenidas.
void antes_de_preguntar();

// Asks for one line (without its line end). A visible prompt echoes the answer,
// a hidden one does not.
using Entrada = std::function<std::string(const std::string& prompt)>;

std::string pedir_linea(const std::string& prompt);
std::string pedir_linea_oculta(const std::string& prompt);

// Install replacements and return the previous ones (an empty function restores the console).
Entrada instalar_entrada_visible(Entrada entrada);
Entrada instalar_entrada_oculta(Entrada entrada);

// Standard input ended before a line could be read.
class FinDeEntrada : public std::runtime_error {
 public:
  FinDeEntrada() : std::runtime_error("Se terminó la entrada antes de recibir una respuesta") {}
};

}  // namespace comun
