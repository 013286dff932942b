// What the portal's tests in headless Chromium share: one portal and one
// browser for a whole test suite, and for each test a fresh context (it
// accepts downloads) signed on as demo/demo on the scenario it picks.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "navegador/navegador.h"
#include "portal_simulado/portal.h"

namespace pruebas {

class PortalEnNavegador : public ::testing::Test {
 protected:
  // Long enough for Chrome to open a tab or start a download on a loaded machine.
  static constexpr navegador::Milisegundos kEspera{10000};

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void TearDown() override;

  // The portal now serves `escenario` changed by `cambio`; a fresh context
  // signed on, its page on the start page.
  navegador::Pagina& ingresar(const std::string& escenario,
                              const std::function<void(portal_simulado::Escenario&)>& cambio);

  // Waits until `condicion` holds, failing the test after kEspera.
  static void esperar(const std::function<bool()>& condicion);

  static std::unique_ptr<portal_simulado::Portal> portal_;
  static std::unique_ptr<navegador::Navegador> navegador_;
  std::optional<navegador::Contexto> contexto_;
  std::optional<navegador::Pagina> pagina_;
};

}  // namespace pruebas
