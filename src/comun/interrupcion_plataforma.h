// The shared half of the interruption, for the platform halves
// (interrupcion_posix.cpp, interrupcion_windows.cpp).
#pragma once

namespace comun::detalle {

// Runs every registered step, newest first, and keeps them from changing
// afterwards: the caller ends the process next.
void deshacer_lo_registrado();

}  // namespace comun::detalle
