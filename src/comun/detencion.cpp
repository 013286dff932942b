#include "comun/detencion.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace comun {
namespace {

struct Detencion {
  std::atomic<bool> pedida{false};
  std::mutex m;
  std::condition_variable aviso;
};

Detencion& detencion() {
  static Detencion d;
  return d;
}

}  // namespace

void pedir_detencion() {
  Detencion& d = detencion();
  {
    // Under the lock, so a sleeper between its look and its wait still hears it.
    const std::lock_guard<std::mutex> bloqueo(d.m);
    d.pedida.store(true);
  }
  d.aviso.notify_all();
}

void olvidar_detencion() { detencion().pedida.store(false); }

bool detencion_pedida() { return detencion().pedida.load(); }

void detener_si_se_pidio() {
  if (detencion_pedida()) throw TareaDetenida();
}

bool dormir_salvo_detencion(std::chrono::milliseconds duracion) {
  Detencion& d = detencion();
  std::unique_lock<std::mutex> bloqueo(d.m);
  return d.aviso.wait_for(bloqueo, duracion, [&d] { return d.pedida.load(); });
}

}  // namespace comun
