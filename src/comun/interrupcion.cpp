#include "comun/interrupcion.h"

#include <map>
#include <mutex>
#include <utility>

#include "comun/interrupcion_plataforma.h"

namespace comun {
namespace {

struct Registro {
  std::mutex m;
  std::uint64_t ultimo = 0;
  std::map<std::uint64_t, std::function<void()>> pasos;
};

// Never destroyed: an interruption during the program's exit may still read it.
Registro& registro() {
  static Registro* const r = new Registro;
  return *r;
}

}  // namespace

LimpiezaAlInterrumpir::LimpiezaAlInterrumpir(std::function<void()> paso) {
  Registro& r = registro();
  std::lock_guard<std::mutex> bloqueo(r.m);
  id_ = ++r.ultimo;
  r.pasos.emplace(id_, std::move(paso));
}

LimpiezaAlInterrumpir::~LimpiezaAlInterrumpir() {
  Registro& r = registro();
  std::lock_guard<std::mutex> bloqueo(r.m);
  r.pasos.erase(id_);
}

namespace detalle {

void deshacer_lo_registrado() {
  Registro& r = registro();
  // Held until the process ends: a step is never removed while, or after, it
  // runs, so what it touches stays valid.
  r.m.lock();
  for (auto it = r.pasos.rbegin(); it != r.pasos.rend(); ++it) {
    try {
      it->second();
    } catch (...) {
      // The next step still runs.
    }
  }
}

}  // namespace detalle
}  // namespace comun
