// Keeping the computer and its display awake while the program is open, so
// that a long download or an automatic check is not cut off by sleep.
//
// Windows: a thread that tells the system every 30 seconds that the system
// and the display are required. Linux: the desktop's own inhibitions over the
// session bus (the session manager's, or the screen saver's and the power
// manager's), asked once; they hold while the program's bus connection lives.
// Where none can be had, one log line says so and nothing else happens.
//
// Threads: a background thread of its own that never holds the process open
// and shares nothing but `log`. (anti_sueno_windows.cpp, anti_sueno_dbus.cpp)
#pragma once

#include <functional>
#include <string>

namespace interfaz_tramelio {

// Starts the thread; returns at once. On failure it logs
// "No pude mantener activa la computadora: {e}" and ends.
void iniciar_anti_sueno(std::function<void(const std::string&)> log);

}  // namespace interfaz_tramelio
