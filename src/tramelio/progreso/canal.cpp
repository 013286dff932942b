// The progress channel and the stop request.
#include <mutex>

#include "tramelio/progreso.h"

namespace tramelio::progreso {
namespace {

std::mutex& mutex_receptor() {
  static std::mutex m;
  return m;
}

Receptor& receptor_actual() {
  static Receptor r;
  return r;
}

std::atomic<bool> detencion{false};

}  // namespace

Receptor instalar_receptor(Receptor receptor) {
  std::lock_guard<std::mutex> bloqueo(mutex_receptor());
  std::swap(receptor_actual(), receptor);
  return receptor;
}

void emitir(const Evento& evento) {
  std::lock_guard<std::mutex> bloqueo(mutex_receptor());
  if (receptor_actual()) receptor_actual()(evento);
}

void pedir_detencion() { detencion.store(true); }

void olvidar_detencion() { detencion.store(false); }

bool detencion_pedida() { return detencion.load(); }

void detener_si_se_pidio() {
  if (detencion_pedida()) throw TareaDetenida();
}

}  // namespace tramelio::progreso
