/*
 * Switches console echo off by clearing one mode bit, and restores the saved mode on destruction
 * or interruption.
 */
#include <windows.h>

#include "comun/consola.h"

namespace comun {

struct EcoApagado::Estado {
  HANDLE entrada = INVALID_HANDLE_VALUE;
  DWORD modo_anterior = 0;
};

EcoApagado::EcoApagado() {
  auto estado = std::make_unique<Estado>();
  estado->entrada = ::GetStdHandle(STD_INPUT_HANDLE);
  // GetConsoleMode fails when standard input is a pipe or a file.
  if (estado->entrada == INVALID_HANDLE_VALUE || !::GetConsoleMode(estado->entrada, &estado->modo_anterior)) return;
  const DWORD sin_eco = estado->modo_anterior & ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
  if (!::SetConsoleMode(estado->entrada, sin_eco)) return;
  // Handle and mode are captured by value, so the step needs nothing from this object.
  al_interrumpir_ = std::make_unique<LimpiezaAlInterrumpir>(
      [entrada = estado->entrada, modo = estado->modo_anterior] { ::SetConsoleMode(entrada, modo); });
  // Set last: a non-null estado_ is what tells activo() and the destructor that echo was really
  // changed.
  estado_ = std::move(estado);
}

EcoApagado::~EcoApagado() {
  if (estado_) ::SetConsoleMode(estado_->entrada, estado_->modo_anterior);
}

}  // namespace comun
