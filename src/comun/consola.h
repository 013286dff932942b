// Terminal echo, the only platform-specific piece of the prompts
// (consola_posix.cpp, consola_windows.cpp).
#pragma once

#include <memory>

#include "comun/interrupcion.h"

namespace comun {

// Turns echo off on an interactive terminal for its lifetime and restores it,
// also when the program is interrupted meanwhile. When standard input is not
// a terminal it does nothing and lines are read as usual.
class EcoApagado {
 public:
  EcoApagado();
  ~EcoApagado();
  EcoApagado(const EcoApagado&) = delete;
  EcoApagado& operator=(const EcoApagado&) = delete;
  bool activo() const { return estado_ != nullptr; }

 private:
  struct Estado;  // the terminal settings to restore
  std::unique_ptr<Estado> estado_;
  std::unique_ptr<LimpiezaAlInterrumpir> al_interrumpir_;  // gone before estado_
};

}  // namespace comun
