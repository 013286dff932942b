// Reading a fixture's later states ("etapas", escenario.h) and checking that
// each of them is a scenario the portal can serve.
#pragma once

#include <string>

#include "comun/json.h"
#include "portal_simulado/escenario.h"

namespace portal_simulado::detalle {

// `datos` is the fixture with its bases resolved, `etapas` its "etapas" value
// (null when absent). Throws ErrorEscenario for a stage that is not an object
// or that names a base or stages of its own.
Etapas leer_etapas(const comun::Registro& datos, const comun::Registro* etapas, const std::string& nombre);

// Reads every stage, so that a mistake in a later one fails when the fixture
// is loaded, naming the stage, and not in the middle of a test.
void verificar_etapas(const Escenario& escenario);

}  // namespace portal_simulado::detalle
