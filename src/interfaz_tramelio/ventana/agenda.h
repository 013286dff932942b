// When the window's own timers act and what clock and feed they use: the
// automation review (first 5 s after the window is built, then a minute after
// the end of each review) and the update check (8 s after). The window's
// tests give a fixed clock, shorter delays and a feed of their own.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "comun/tiempo.h"

namespace interfaz_tramelio {

struct AgendaVentana {
  std::chrono::milliseconds primera_revision{5000};
  std::chrono::milliseconds cada_revision{60000};
  std::chrono::milliseconds chequeo_actualizacion{8000};
  // The automation rules' "now".
  std::function<comun::Instante()> ahora = [] { return comun::Reloj::now(); };
  // The version feed; empty: the setting's (QUELVO_VERSION_URL).
  std::string version_url;
};

}  // namespace interfaz_tramelio
