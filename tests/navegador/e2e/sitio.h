// What the browser tests stand on: a small site served on 127.0.0.1 from a
// free port, and a headless Chrome launched for a test suite.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "navegador/navegador.h"
#include "soporte/servidor_http.h"

namespace pruebas {

class Sitio {
 public:
  // `paginas`: path -> HTML (served as UTF-8); `mas` may add handlers of its own.
  explicit Sitio(std::map<std::string, std::string> paginas,
                 const std::function<void(httplib::Server&)>& mas = nullptr);
  Sitio(const Sitio&) = delete;
  Sitio& operator=(const Sitio&) = delete;
  std::string url(const std::string& ruta) const;

 private:
  ServidorHttp servidor_;
};

std::unique_ptr<navegador::Navegador> lanzar_sin_ventana(navegador::OpcionesLanzamiento opciones = {});

// One headless Chrome and one site per test suite (a suite run in one
// process shares them), a fresh context that accepts downloads and a page
// per test. A suite's SetUpTestSuite calls abrir(its site).
class ConNavegador : public ::testing::Test {
 protected:
  static void abrir(std::unique_ptr<Sitio> sitio);
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static navegador::Navegador& navegador() { return *navegador_; }
  static const Sitio& sitio() { return *sitio_; }
  navegador::Contexto& contexto() { return *contexto_; }
  navegador::Pagina& pagina() { return *pagina_; }

 private:
  static std::unique_ptr<navegador::Navegador> navegador_;
  static std::unique_ptr<Sitio> sitio_;
  std::optional<navegador::Contexto> contexto_;
  std::optional<navegador::Pagina> pagina_;
};

// A suite on a single page, served at "/" and opened before each test.
class ConUnaPagina : public ConNavegador {
 protected:
  static void abrir_pagina(const char* html);
  void SetUp() override;
};

}  // namespace pruebas
