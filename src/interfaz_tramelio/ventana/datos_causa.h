// What the cause's fields must hold before anything logs in: a jurisdiction
// code the portal's search form offers, a number of digits, a year from 1900
// to this one. A mistyped field is said at once, naming the field, instead
// of after Chrome started, the login went through and the search found
// nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tramelio/tipos.h"

namespace interfaz_tramelio {

struct JurisdiccionPortal {
  const char* codigo;  // what the lawyer types, "CCC"
  const char* nombre;  // the portal's name of it
};

// The codes of the portal's jurisdiction list, in its order.
const std::vector<JurisdiccionPortal>& jurisdicciones_del_portal();

// The first field of a complete cause (as Formulario::causa reads it:
// trimmed, the jurisdiction in capitals) the portal could not take, as the
// lawyer is told it ("Revisá el año: …"); nothing when all three are fine.
std::optional<std::string> revisar_datos_causa(const tramelio::Causa& causa, int anio_actual);

}  // namespace interfaz_tramelio
