// End-to-end tests: our engine drives real headless Chromium against the
// simulated portal on 127.0.0.1. Each test process starts one portal before
// the first test and points the engine's settings at it; a test picks the
// scenario it needs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/salida.h"
#include "portal_simulado/portal.h"
#include "soporte/proceso.h"
#include "tramelio/acceso.h"

namespace e2e {

portal_simulado::Portal& portal();

// Replaces the portal's whole scenario by a fixture, forgets the requests seen
// and ends every session.
void usar_escenario(const std::string& nombre);

// A browser signed on as demo/demo and showing the case query, as the
// watch-list checks have it when they fetch documents; closed when it goes.
struct ConsultaAbierta {
  ConsultaAbierta();
  ~ConsultaAbierta();
  ConsultaAbierta(const ConsultaAbierta&) = delete;
  ConsultaAbierta& operator=(const ConsultaAbierta&) = delete;

  std::unique_ptr<tramelio::SesionPortal> sesion;
  std::unique_ptr<navegador::Pagina> pagina;
};

// How the console program runs as a child in a throw-away profile folder:
// its home and LOCALAPPDATA there, started in it, a few minutes at the most.
pruebas::OpcionesEjecucion opciones_de_consola(const std::string& perfil);

// The documents in a folder, as a lawyer sees them: no pending logs, no
// index of the folder, no hidden files.
std::set<std::string> documentos_en(const std::string& carpeta);

// Every file of the folder, hidden ones (documents in progress) included.
std::set<std::string> archivos_en(const std::string& carpeta);

// Every file under a final document name in the case folder holds a whole
// document of the portal (a failure names each one that does not); answers
// how many there are.
std::size_t documentos_completos(const std::string& carpeta_causa);

// How many answers the portal has given so far that its random delays made
// longer than `ms`: a test under those delays says it met some.
int respuestas_demoradas_mas_de(int ms);

// Slow documents, so that a cut or a close comes while several are on their way.
void documentos_lentos();

// For OpcionesEjecucion::matar_si: true once the portal has served that many documents.
std::function<bool(const std::string&)> tras_documentos(int cuantos);

// The file's content, or empty text when there is no such file.
std::string leer_si_existe(const std::string& ruta);

// Ends every Chrome this test process started, as a crash would (their own
// children go with them).
void matar_chrome();

// Runs an action once, on the walk's own thread, when a line starting with
// `prefijo` is printed for the `vez`-th time (an empty prefix never matches).
class VigiaDeLinea {
 public:
  VigiaDeLinea(std::string prefijo, std::function<void()> accion, int vez = 1);
  ~VigiaDeLinea();
  VigiaDeLinea(const VigiaDeLinea&) = delete;
  VigiaDeLinea& operator=(const VigiaDeLinea&) = delete;

 private:
  std::string prefijo_;
  std::function<void()> accion_;
  comun::Sumidero anterior_;
  int faltan_;
};

// True when `esperadas` appear among `lineas` in this order (others may stand between).
::testing::AssertionResult contiene_en_orden(const std::vector<std::string>& lineas,
                                             const std::vector<std::string>& esperadas);

}  // namespace e2e
