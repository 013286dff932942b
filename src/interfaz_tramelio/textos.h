// How the window shows a cause, and text handed to Qt.
#pragma once

#include <QString>

#include <string>

#include "comun/texto.h"
#include "tramelio/tipos.h"

namespace interfaz_tramelio {

inline QString q(const std::string& texto) { return QString::fromStdString(texto); }

// "{jurisdiccion} {numero}/{anio}".
inline std::string sin_referencia(const tramelio::Causa& c) { return c.jurisdiccion + " " + c.numero + "/" + c.anio; }

// The same, and " | {referencia}" when it has one.
inline std::string texto_causa(const tramelio::Causa& c) {
  std::string texto = sin_referencia(c);
  if (!comun::recortar(c.referencia).empty()) texto += " | " + c.referencia;
  return texto;
}

}  // namespace interfaz_tramelio
