// The status line read from text: two tables of fixed phrases.
//
// The engine reports its progress by printing lines, and the window's status
// and detail follow it by the phrases those lines carry: the engine's printed
// phrases are part of its interface. One table reads the window's own log
// lines as they are logged; the other reads every text the console receives,
// the engine's output included, as it is drained. In both the first rule whose
// phrase the lower-cased text contains wins; a text that matches none changes
// nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace interfaz_tramelio {

struct EstadoTarea {
  std::string estado;
  std::string detalle;
  bool operator==(const EstadoTarea&) const = default;
};

// The window's own log line, as passed to `log`.
std::optional<EstadoTarea> estado_por_linea_propia(std::string_view mensaje);

// A text taken from the log queue: one printed line, or a single write of
// several lines, which is judged as one line once its white space runs are
// blanks.
std::optional<EstadoTarea> estado_por_texto_recibido(std::string_view texto);

}  // namespace interfaz_tramelio
