// The system runs the console handler on a thread of its own; the process is
// ended from there as soon as the steps are done.
#include <windows.h>

#include <cstdio>
#include <mutex>

#include "comun/interrupcion.h"
#include "comun/interrupcion_plataforma.h"

namespace comun {
namespace {

// The POSIX numbers of the signals these events stand for, so both platforms
// end with the same status: SIGINT (2), SIGHUP (1), SIGTERM (15).
int senal_de(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return 2;
    case CTRL_CLOSE_EVENT:
      return 1;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return 15;
    default:
      return 0;
  }
}

BOOL WINAPI al_evento_de_consola(DWORD evento) {
  const int senal = senal_de(evento);
  if (senal == 0) return FALSE;
  detalle::deshacer_lo_registrado();
  // Not ExitProcess(): the other threads still run, and the libraries'
  // detach code would pull their state from under them.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(128 + senal));
  return TRUE;
}

}  // namespace

void salir_limpio_al_interrumpir() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { ::SetConsoleCtrlHandler(al_evento_de_consola, TRUE); });
}

void terminar_deshaciendo_lo_registrado(int codigo) {
  std::fflush(stdout);
  std::fflush(stderr);
  detalle::deshacer_lo_registrado();
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(codigo));
  // TerminateProcess does not return for the calling process.
  for (;;) ::Sleep(INFINITE);
}

}  // namespace comun
