// The operating-system half of the launch: starting Chrome with the debugging
// pipe, watching and ending its process, and where Chrome is usually
// installed. One implementation per platform (proceso_posix.cpp,
// proceso_windows.cpp), nothing else.
//
// Threads: the process object owns one thread that drains Chrome's standard
// error (an undrained pipe would block Chrome), keeping only its tail.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "navegador/cdp/transporte.h"

namespace navegador::cdp {

class ProcesoChrome {
 public:
  virtual ~ProcesoChrome() = default;
  virtual int pid() const = 0;
  // Waits up to `tiempo` for the process to exit; true once it has (and has been reaped).
  virtual bool esperar_salida(std::chrono::milliseconds tiempo) = 0;
  // Kills the whole process tree (group or job) and reaps it.
  virtual void matar() = 0;
  // The last lines Chrome wrote on its standard error.
  virtual std::string cola_errores() = 0;
  // Kills the whole process tree at once, from any thread, without waiting
  // for it or reaping it (the owner's thread may be doing either).
  virtual void matar_sin_esperar() = 0;
};

// How Chrome's environment differs from ours.
struct CambiosEntorno {
  std::vector<std::string> prefijos_a_quitar;
  std::vector<std::pair<std::string, std::string>> a_definir;
};

// The child's environment: `actual` ("NAME=value" entries) without the names
// that start with a prefix to remove, with the definitions set (each
// replacing an entry of the same name). `sin_mayusculas`: names compare
// ignoring ASCII case, as they do on Windows.
std::vector<std::string> entorno_del_hijo(const std::vector<std::string>& actual, const CambiosEntorno& cambios,
                                          bool sin_mayusculas);

struct ChromeIniciado {
  std::unique_ptr<ProcesoChrome> proceso;
  std::unique_ptr<CanalBytes> canal;
};

// Starts `ejecutable` with `argumentos` (which do not name the pipe), in our
// environment changed by `entorno`, and connects the debugging pipe. Throws
// ErrorLanzamiento when it cannot start.
ChromeIniciado iniciar_chrome(const std::string& ejecutable, const std::vector<std::string>& argumentos,
                              const CambiosEntorno& entorno);

// The platform's own pipe argument (--remote-debugging-pipe, or the Windows
// form that names the handles) is added by iniciar_chrome.

// Where Chrome is usually installed, most likely first; only existing files.
std::vector<std::string> ubicaciones_chrome();

// Profiles carry the id of the process that made them, so that what a dead
// process left behind can be told apart from what one still uses.
unsigned long id_de_este_proceso();
unsigned long long id_proceso_maximo();
// Whether a process with that id still runs (under any user).
bool proceso_vivo(unsigned long pid);

// Whether the process runs with administrator rights that make Chrome refuse
// its sandbox (root on POSIX; never on Windows).
bool es_superusuario();

}  // namespace navegador::cdp
