/*
 * Keeps one portal and one headless browser alive for a suite and gives each test its own
 * signed-on session. ingresar replaces the scenario of the running portal, then opens a new
 * context and goes through the login form. A scenario therefore stays in force until the next
 * sign-on replaces it.
 */
#include "portal_en_navegador.h"

#include <thread>

namespace pruebas {

std::unique_ptr<portal_simulado::Portal> PortalEnNavegador::portal_;
std::unique_ptr<navegador::Navegador> PortalEnNavegador::navegador_;

void PortalEnNavegador::SetUpTestSuite() {
  portal_ = std::make_unique<portal_simulado::Portal>(portal_simulado::cargar_escenario("demo"));
  portal_->iniciar();
  navegador::OpcionesLanzamiento opciones;
  opciones.headless = true;
  navegador_ = navegador::Navegador::lanzar(opciones);
}

void PortalEnNavegador::TearDownTestSuite() {
  // The browser goes first, while the portal its pages talk to is still up.
  navegador_.reset();
  portal_.reset();
}

void PortalEnNavegador::TearDown() {
  if (contexto_) contexto_->cerrar();
}

navegador::Pagina& PortalEnNavegador::ingresar(const std::string& escenario,
                                               const std::function<void(portal_simulado::Escenario&)>& cambio) {
  portal_simulado::Escenario e = portal_simulado::cargar_escenario(escenario);
  cambio(e);
  portal_->modificar_escenario([&](portal_simulado::Escenario& actual) { actual = e; });
  contexto_ = navegador_->nuevo_contexto(true);
  pagina_ = contexto_->nueva_pagina();
  pagina_->ir_a(portal_->url_login());
  pagina_->localizar("#username").llenar("demo");
  pagina_->localizar("#password").llenar("demo");
  pagina_->localizar("#kc-login").click();
  esperar([&] { return pagina_->url() == portal_->url_base() + "/inicio"; });
  return *pagina_;
}

void PortalEnNavegador::esperar(const std::function<bool()>& condicion) {
  const auto limite = std::chrono::steady_clock::now() + kEspera;
  while (!condicion()) {
    // ASSERT_LT returns from this function only, which must therefore be void; the calling test
    // continues with the failure recorded.
    ASSERT_LT(std::chrono::steady_clock::now(), limite) << "no pasó a tiempo";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace pruebas
