// End-to-end tests: our engine drives real headless Chromium against the
// simulated portal on 127.0.0.1. Each test process starts one portal before
// the first test and points the engine's settings at it; a test picks the
// scenario it needs.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "portal_simulado/portal.h"

namespace e2e {

portal_simulado::Portal& portal();

// Replaces the portal's whole scenario by a fixture, forgets the requests seen
// and ends every session.
void usar_escenario(const std::string& nombre);

// True when `esperadas` appear among `lineas` in this order (others may stand between).
::testing::AssertionResult contiene_en_orden(const std::vector<std::string>& lineas,
                                             const std::vector<std::string>& esperadas);

}  // namespace e2e
