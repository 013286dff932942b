// The engine's progress events as a test hears them: every event told while
// the recorder exists, in order, from whatever thread told it; and an action
// run on the telling thread when an event of interest arrives. For the tests
// of targets that link the engine.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "tramelio/progreso.h"

namespace pruebas {

class EventosDeProgreso {
 public:
  // `al_recibir`, when given, sees each event after it is recorded.
  explicit EventosDeProgreso(std::function<void(const tramelio::progreso::Evento&)> al_recibir = {})
      : al_recibir_(std::move(al_recibir)),
        anterior_(tramelio::progreso::instalar_receptor([this](const tramelio::progreso::Evento& e) {
          {
            std::lock_guard<std::mutex> bloqueo(m_);
            eventos_.push_back(e);
          }
          if (al_recibir_) al_recibir_(e);
        })) {}
  ~EventosDeProgreso() { tramelio::progreso::instalar_receptor(anterior_); }
  EventosDeProgreso(const EventosDeProgreso&) = delete;
  EventosDeProgreso& operator=(const EventosDeProgreso&) = delete;

  std::vector<tramelio::progreso::Evento> todos() const {
    std::lock_guard<std::mutex> bloqueo(m_);
    return eventos_;
  }

  template <class T>
  std::vector<T> de_tipo() const {
    std::vector<T> r;
    for (const tramelio::progreso::Evento& e : todos()) {
      if (const T* t = std::get_if<T>(&e)) r.push_back(*t);
    }
    return r;
  }

 private:
  mutable std::mutex m_;
  std::vector<tramelio::progreso::Evento> eventos_;
  std::function<void(const tramelio::progreso::Evento&)> al_recibir_;
  tramelio::progreso::Receptor anterior_;
};

}  // namespace pruebas
