/*
 * Switches terminal echo off through termios and puts the saved settings back on destruction or
 * interruption.
 */
#include <termios.h>
#include <unistd.h>

#include "comun/consola.h"

namespace comun {

struct EcoApagado::Estado {
  termios anterior{};
};

EcoApagado::EcoApagado() {
  if (!::isatty(STDIN_FILENO)) return;
  auto estado = std::make_unique<Estado>();
  if (::tcgetattr(STDIN_FILENO, &estado->anterior) != 0) return;
  termios sin_eco = estado->anterior;
  sin_eco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sin_eco) != 0) return;
  // The step holds its own copy of the settings, so it does not depend on estado, which is moved
  // just below.
  al_interrumpir_ = std::make_unique<LimpiezaAlInterrumpir>(
      [anterior = estado->anterior] { ::tcsetattr(STDIN_FILENO, TCSANOW, &anterior); });
  estado_ = std::move(estado);
}

EcoApagado::~EcoApagado() {
  if (estado_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &estado_->anterior);
}

}  // namespace comun
