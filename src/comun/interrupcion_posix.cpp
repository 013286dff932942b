// The signals are blocked in every thread and taken by one thread that waits
// for them: the undoing then runs as ordinary code, not inside a signal
// handler, where almost nothing may be called.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include "comun/interrupcion.h"
#include "comun/interrupcion_plataforma.h"

namespace comun {

void salir_limpio_al_interrumpir() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGTERM);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGHUP);
    // Threads started from here on inherit the mask; Chrome's process clears it.
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    std::thread([senales] {
      int senal = 0;
      while (sigwait(&senales, &senal) != 0) {
      }
      detalle::deshacer_lo_registrado();
      // Not exit(): the other threads still run, and destructors of statics
      // would pull their state from under them.
      ::_exit(128 + senal);
    }).detach();
  });
}

void terminar_deshaciendo_lo_registrado(int codigo) {
  std::fflush(stdout);
  std::fflush(stderr);
  detalle::deshacer_lo_registrado();
  ::_exit(codigo);
}

}  // namespace comun
