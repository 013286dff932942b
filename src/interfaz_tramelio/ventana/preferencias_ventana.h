// What the window remembers of itself between openings, in a file of its
// own in the data folder ("preferencias_ventana.json"), apart from the
// engine's and the automation's files: its size and place on the screen,
// and whether its tasks run in the agile mode. Each preference is a member of
// the file's object, so one added later is a member more, and a file written
// before it reads as that member's default.
//
// Nothing in it is the lawyer's work: a file that cannot be read is told in
// the log and the window opens as on its first day; the next close writes it anew.
#pragma once

#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace interfaz_tramelio {

struct PreferenciasVentana {
  // The window's last normal (not maximised) place and size, in the
  // screens' logical pixels: the corner of its title bar, and the size within its borders.
  std::optional<QRect> geometria;
  bool maximizada = false;
  // The lawyer's choice of the window's box for the agile mode, which the
  // window's tasks run in over QUELVO_AGIL; none: QUELVO_AGIL decides.
  std::optional<bool> modo_agil;
};

std::string ruta_preferencias_ventana();

// The stored preferences; the defaults when there is no file yet, and also
// when it cannot be read or holds something else, which `log` is told.
PreferenciasVentana leer_preferencias_ventana(const std::function<void(std::string_view)>& log);

// Written whole and atomically; a failure is told to `log` and loses only these preferences.
void guardar_preferencias_ventana(const PreferenciasVentana& preferencias,
                                  const std::function<void(std::string_view)>& log);

}  // namespace interfaz_tramelio
