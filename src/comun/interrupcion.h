// What an interrupted program undoes before it ends: a browser that holds the
// lawyer's session in its profile, a terminal left without echo at the
// password prompt.
//
// Threads: steps are added and removed from any thread. When the program is
// interrupted they run on a thread of their own (POSIX: the one that waits
// for the signals; Windows: the one the system starts for the console event)
// while the other threads still run; so a step touches only what stays valid
// until it is removed, and never waits for another thread.
#pragma once

#include <cstdint>
#include <functional>

namespace comun {

// A step registered for the object's lifetime. Removing it while it runs
// waits for it (the program is ending then).
class LimpiezaAlInterrumpir {
 public:
  explicit LimpiezaAlInterrumpir(std::function<void()> paso);
  ~LimpiezaAlInterrumpir();
  LimpiezaAlInterrumpir(const LimpiezaAlInterrumpir&) = delete;
  LimpiezaAlInterrumpir& operator=(const LimpiezaAlInterrumpir&) = delete;

 private:
  std::uint64_t id_;
};

// Called once by a program's main before it starts any thread. From then on
// SIGTERM, SIGINT and SIGHUP (Windows: Ctrl-C, Ctrl-Break, the console window
// closed, log-off and shutdown) run every registered step, newest first, and
// end the process at once with 128 + the signal's number, as a shell reports
// a program ended by that signal.
void salir_limpio_al_interrumpir();

// Runs every registered step, as an interruption does, and ends the process
// at once with `codigo`: for a program that must end while its work may still
// be under way on other threads (the desktop's window closed during a task).
// Nothing else runs: no destructor, no exit handler; standard output and
// error are flushed first.
[[noreturn]] void terminar_deshaciendo_lo_registrado(int codigo);

}  // namespace comun
