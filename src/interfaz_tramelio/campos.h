// How the actions read the window's fields and show a cause.
#pragma once

#include <QString>

#include <string>

#include "comun/texto.h"
#include "interfaz_tramelio/variables.h"
#include "tramelio/tipos.h"

namespace interfaz_tramelio {

// The field's text without white space around it.
inline std::string recortado(const VariableTexto& v) { return comun::recortar(v.valor().toStdString()); }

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
