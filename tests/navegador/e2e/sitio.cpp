#include "sitio.h"

namespace pruebas {

Sitio::Sitio(std::map<std::string, std::string> paginas, const std::function<void(httplib::Server&)>& mas) {
  for (auto& [ruta, html] : paginas) {
    servidor_.Get(ruta, [contenido = html](const httplib::Request&, httplib::Response& r) {
      r.set_content(contenido, "text/html; charset=utf-8");
    });
  }
  if (mas) mas(servidor_);
  puerto_ = servidor_.bind_to_any_port("127.0.0.1");
  if (puerto_ <= 0) throw std::runtime_error("no pude abrir un puerto en 127.0.0.1");
  hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
}

Sitio::~Sitio() {
  servidor_.stop();
  hilo_.join();
}

std::string Sitio::url(const std::string& ruta) const { return "http://127.0.0.1:" + std::to_string(puerto_) + ruta; }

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
