// Runs a program of the build as a child process, as a user would: with the
// given environment additions, feeding its standard input and collecting its
// output. With `terminal`, the child's standard streams are a pseudo-terminal.
#pragma once

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pruebas {

struct Ejecucion {
  std::string salida;  // standard output and error together
  int codigo = -1;     // exit status, or -signal when it was killed
  // With `terminal` and `matar_si`: whether the terminal echoed what is typed
  // when the signal was sent, and once the program had ended.
  bool eco_al_cortar = false;
  bool eco_al_terminar = false;
};

struct OpcionesEjecucion {
  std::map<std::string, std::string> entorno;  // added to (or replacing in) the parent's
  std::vector<std::string> sin_definir;        // removed from the environment
  std::string directorio;                      // working folder; empty = the current one
  bool terminal = false;
  int tiempo_limite_s = 120;
  // Polled while the child runs; when it answers true the child gets
  // `senal`: SIGKILL ends it as a crash or a power cut would, SIGTERM as the
  // system does, SIGINT as Ctrl-C does.
  std::function<bool(const std::string& salida)> matar_si;
  int senal = SIGKILL;
};

Ejecucion ejecutar(const std::vector<std::string>& argumentos, const std::string& entrada,
                   const OpcionesEjecucion& opciones = {});

// Runs `trabajo("hijo")` in a copy of this test process and `trabajo("padre")`
// here, at once, as two programs writing the same files would; returns once
// both are done, whether the copy ended without an error.
bool en_dos_procesos(const std::function<void(const std::string& quien)>& trabajo);

}  // namespace pruebas
