// One step of a locator's chain, in the form the page script resolves.
#pragma once

#include <optional>
#include <string>

#include "navegador/navegador.h"

namespace navegador::detalle {

struct Paso {
  enum class Tipo { css, texto, etiqueta, placeholder, rol, con_texto, nth, visibles };
  Tipo tipo;
  std::string valor;           // the CSS selector or the role
  std::optional<Texto> texto;  // what the text, label, placeholder or name must match
  int indice = 0;              // for nth; negative counts from the end

  // As the page script reads it (a role step is resolved outside the page).
  Json a_json() const;
  // "css=tr", "text=Ver", "nth=3", "role=button[name=/Consultar/i]".
  std::string describir() const;
};

}  // namespace navegador::detalle
