// The request to stop the task that runs, and the pauses it cuts short.
//
// The lawyer asks from the window's thread; the task's thread sees it at its
// next pause or the next place it looks, and the download pool's threads in
// their transfers. One flag for the process: one task runs at a time.
#pragma once

#include <chrono>
#include <stdexcept>

namespace comun {

// Thrown where a task looks once a stop was asked (a pause, a transfer,
// between pages, causes or notices).
class TareaDetenida : public std::runtime_error {
 public:
  TareaDetenida() : std::runtime_error("La tarea se detuvo a pedido.") {}
};

void pedir_detencion();
void olvidar_detencion();
bool detencion_pedida();
// Throws TareaDetenida when a stop was asked. Also at the start of a handler
// that would record a failure as such: a failure while a stop was asked (a
// wait cut short and reported in other words) is the stop.
void detener_si_se_pidio();

// Sleeps `duracion`, or less when a stop is asked meanwhile (or was before);
// true when the stop cut it short.
bool dormir_salvo_detencion(std::chrono::milliseconds duracion);

}  // namespace comun
