// The main window on a fake engine: each test says what the case-file
// download does (print, choose among results, fail, wait), so that the
// window's side of a task is seen without a browser. The profile's folders
// start empty for every test.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/respondedor_cajas.h"

namespace pruebas_ventana {

using interfaz_tramelio::AppTramelio;
using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;

// What the fake download returns when the test says nothing else: the demo
// cause's folder, a first result and a newest proceeding.
MetadatosDescarga metadatos_de_ejemplo();

// Results of a search as the engine hands them to the chooser.
comun::Registro resultados(int cuantos);

class VentanaConMotorFalso : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds and shows the window (and with it whatever it opens while it is built).
  AppTramelio& abrir();
  // Closes the window as its close button does, and destroys it.
  void cerrar();
  // User, password and cause of the demo in the fields.
  void completar_campos();
  // The console text once what is queued has been drained.
  std::string consola();
  bool esperar_fin_de_tarea();

  // What the fake engine's download does; by default it returns metadatos_de_ejemplo().
  std::function<MetadatosDescarga(const PedidoDescarga&)> descarga;
  std::vector<PedidoDescarga> pedidos;  // what it was asked, in order
  std::unique_ptr<AppTramelio> ventana;
};

// A download that waits until the test lets it go.
class DescargaRetenida {
 public:
  DescargaRetenida();
  std::function<MetadatosDescarga(const PedidoDescarga&)> funcion();
  bool empezo() const;
  void soltar();

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

// The file's text, or "" when there is none.
std::string leer_si_existe(const std::string& ruta);

}  // namespace pruebas_ventana
