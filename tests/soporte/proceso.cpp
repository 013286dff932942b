/*
 * Starts a child on pipes or on a pseudo-terminal, talks to it in one polling loop, and turns its
 * end into one number. `ejecutar` forks; the child goes into `ejecutar_hijo` and never comes back,
 * while the parent runs `conversar` and then collects the child with `esperar_hijo`. Reading comes
 * before waiting because a child blocked on a full pipe would never exit. `en_dos_procesos` shares
 * only the wait: its child runs a function, not a program.
 */
#include "soporte/proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace pruebas {
namespace {

// Status 126 means the working folder could not be entered, 127 that the program could not be
// executed. `_exit` skips the exit handlers copied from the parent, such as the one that removes
// the temporary folders.
[[noreturn]] void ejecutar_hijo(const std::vector<std::string>& argumentos, const OpcionesEjecucion& o) {
  for (const auto& [k, v] : o.entorno) ::setenv(k.c_str(), v.c_str(), 1);
  for (const auto& k : o.sin_definir) ::unsetenv(k.c_str());
  if (!o.directorio.empty() && ::chdir(o.directorio.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int esperar_hijo(pid_t pid) {
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  if (WIFEXITED(estado)) return WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) return -WTERMSIG(estado);
  return -1;
}

// "a\nb" gives "a\n" and "b\n": a terminal in line mode hands over a line only at its line end.
std::vector<std::string> lineas_de(const std::string& entrada) {
  std::vector<std::string> lineas;
  std::istringstream in(entrada);
  for (std::string l; std::getline(in, l);) lineas.push_back(l + "\n");
  return lineas;
}

bool con_eco(int terminal) {
  termios t{};
  return ::tcgetattr(terminal, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// The child's side of the pseudo-terminal, opened by us so that its settings
// outlive the child.
int abrir_esclavo(int maestro) {
  char nombre[128];
  if (::ptsname_r(maestro, nombre, sizeof nombre) != 0) return -1;
  return ::open(nombre, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// Reads everything the child writes until it closes; in terminal mode, sends
// the next input line each time the output ends in a prompt (": ").
// `esclavo` receives the terminal's side when the child is signalled.
std::string conversar(int fd_lectura, int fd_escritura, const std::string& entrada, bool terminal, pid_t pid,
                      const OpcionesEjecucion& o, Ejecucion& e, int& esclavo) {
  std::string salida;
  std::vector<std::string> pendientes = lineas_de(entrada);
  std::size_t siguiente = 0;
  if (!terminal) {
    // `ejecutar` ignores SIGPIPE, so a child already gone makes this return -1 instead of ending
    // the tests.
    if (::write(fd_escritura, entrada.data(), entrada.size()) < 0) {
      // the child may have exited without reading; its output tells why
    }
    ::close(fd_escritura);
  }
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(o.tiempo_limite_s);
  // The output length at the last answered prompt. Without it, the next round would see the same
  // ": " and send a second line.
  std::size_t visto_en_prompt = std::string::npos;
  while (std::chrono::steady_clock::now() < fin) {
    pollfd p{fd_lectura, POLLIN, 0};
    // The 100 ms limit lets `matar_si` and the deadline be checked while the child is silent.
    if (::poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = ::read(fd_lectura, buf, sizeof buf);
      // A closed pipe reads as 0; on Linux a pseudo-terminal whose other side has closed gives -1.
      if (n <= 0) break;
      salida.append(buf, static_cast<std::size_t>(n));
    }
    if (o.matar_si && o.matar_si(salida)) {
      if (terminal) {
        esclavo = abrir_esclavo(fd_lectura);
        e.eco_al_cortar = con_eco(esclavo);
      }
      ::kill(pid, o.senal);
      break;
    }
    const bool en_prompt = salida.size() >= 2 && salida.compare(salida.size() - 2, 2, ": ") == 0;
    if (terminal && en_prompt && visto_en_prompt != salida.size() && siguiente < pendientes.size()) {
      visto_en_prompt = salida.size();
      const std::string& l = pendientes[siguiente++];
      if (::write(fd_escritura, l.data(), l.size()) < 0) break;
    }
  }
  if (std::chrono::steady_clock::now() >= fin) ::kill(pid, SIGKILL);
  return salida;
}

}  // namespace

Ejecucion ejecutar(const std::vector<std::string>& argumentos, const std::string& entrada,
                   const OpcionesEjecucion& opciones) {
  Ejecucion e;
  if (opciones.terminal) {
    int maestro = -1;
    const pid_t pid = ::forkpty(&maestro, nullptr, nullptr, nullptr);
    if (pid == 0) ejecutar_hijo(argumentos, opciones);
    int esclavo = -1;
    e.salida = conversar(maestro, maestro, entrada, true, pid, opciones, e, esclavo);
    e.codigo = esperar_hijo(pid);
    if (esclavo >= 0) {
      e.eco_al_terminar = con_eco(esclavo);
      ::close(esclavo);
    }
    ::close(maestro);
    return e;
  }
  int a_hijo[2];
  int de_hijo[2];
  // O_CLOEXEC drops the original ends at `execv`; a child still holding the write end of its own
  // input would never see it end.
  if (::pipe2(a_hijo, O_CLOEXEC) != 0 || ::pipe2(de_hijo, O_CLOEXEC) != 0) return e;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(a_hijo[0], 0);
    ::dup2(de_hijo[1], 1);
    ::dup2(de_hijo[1], 2);
    ejecutar_hijo(argumentos, opciones);
  }
  ::close(a_hijo[0]);
  ::close(de_hijo[1]);
  ::signal(SIGPIPE, SIG_IGN);
  int sin_terminal = -1;
  e.salida = conversar(de_hijo[0], a_hijo[1], entrada, false, pid, opciones, e, sin_terminal);
  ::close(de_hijo[0]);
  e.codigo = esperar_hijo(pid);
  return e;
}

bool en_dos_procesos(const std::function<void(const std::string& quien)>& trabajo) {
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    try {
      trabajo("hijo");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  try {
    trabajo("padre");
  } catch (...) {
    // Collects the copy before the exception leaves, so it does not outlive the call.
    esperar_hijo(hijo);
    throw;
  }
  return esperar_hijo(hijo) == 0;
}

}  // namespace pruebas
