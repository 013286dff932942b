/*
 * Serves a set of HTML pages from a local server and gives each suite one browser and each test
 * its own context and page. A suite must call abrir() before its first test, because SetUp() uses
 * the browser stored there.
 */
#include "sitio.h"

namespace pruebas {

Sitio::Sitio(std::map<std::string, std::string> paginas, const std::function<void(httplib::Server&)>& mas) {
  for (auto& [ruta, html] : paginas) {
    // The handler keeps its own copy of the HTML, since `paginas` dies with the constructor.
    servidor_.rutas().Get(ruta, [contenido = html](const httplib::Request&, httplib::Response& r) {
      r.set_content(contenido, "text/html; charset=utf-8");
    });
  }
  if (mas) mas(servidor_.rutas());
  servidor_.iniciar();
}

std::string Sitio::url(const std::string& ruta) const { return servidor_.url(ruta); }

std::unique_ptr<navegador::Navegador> lanzar_sin_ventana(navegador::OpcionesLanzamiento opciones) {
  opciones.headless = true;
  return navegador::Navegador::lanzar(opciones);
}

std::unique_ptr<navegador::Navegador> ConNavegador::navegador_;
std::unique_ptr<Sitio> ConNavegador::sitio_;

void ConNavegador::abrir(std::unique_ptr<Sitio> sitio) {
  sitio_ = std::move(sitio);
  navegador_ = lanzar_sin_ventana();
}

void ConNavegador::TearDownTestSuite() {
  // The browser goes first, so its pages never outlive the server they load from.
  navegador_.reset();
  sitio_.reset();
}

void ConNavegador::SetUp() {
  contexto_ = navegador_->nuevo_contexto(true);
  pagina_ = contexto_->nueva_pagina();
}

void ConNavegador::TearDown() {
  if (navegador_->conectado()) contexto_->cerrar();
}

void ConUnaPagina::abrir_pagina(const char* html) {
  abrir(std::make_unique<Sitio>(std::map<std::string, std::string>{{"/", html}}));
}

void ConUnaPagina::SetUp() {
  ConNavegador::SetUp();
  pagina().ir_a(sitio().url("/"));
}

}  // namespace pruebas
