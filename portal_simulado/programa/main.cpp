// portal_simulado: serves one scenario of the simulated court portal on
// 127.0.0.1 until it is stopped (Ctrl+C or SIGTERM).
//
// The first line of standard output is the sign-on address, so that a
// script can start the portal and read where to send the browser.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "comun/salida.h"
#include "portal_simulado/portal.h"

namespace {

std::atomic<bool> g_terminar{false};

extern "C" void al_recibir_senal(int) { g_terminar = true; }

// How often the main thread looks at the stop flag and the request log.
constexpr std::chrono::milliseconds kIntervalo{100};

constexpr const char* kUso =
    "Uso: portal_simulado [--puerto N] [--etapa N] [--verboso] ESCENARIO\n"
    "     portal_simulado --listar\n"
    "ESCENARIO es el nombre de un escenario de portal_simulado/escenarios (por ejemplo demo)\n"
    "o la ruta de un archivo JSON. La primera línea de la salida es la dirección de ingreso.\n"
    "--etapa N sirve el escenario en su etapa N (0, la inicial, si no se indica).\n";

struct Opciones {
  std::string escenario;
  int puerto = 0;
  int etapa = 0;
  bool verboso = false;
  bool listar = false;
};

bool leer_opciones(int argc, char** argv, Opciones& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--puerto" && i + 1 < argc) {
      o.puerto = std::atoi(argv[++i]);
    } else if (a == "--etapa" && i + 1 < argc) {
      o.etapa = std::atoi(argv[++i]);
    } else if (a == "--verboso") {
      o.verboso = true;
    } else if (a == "--listar") {
      o.listar = true;
    } else if (!a.empty() && a[0] != '-' && o.escenario.empty()) {
      o.escenario = a;
    } else {
      return false;
    }
  }
  return o.listar || !o.escenario.empty();
}

void mostrar_nuevas(const portal_simulado::Portal& portal, std::size_t& vistas) {
  const auto todas = portal.solicitudes();
  for (; vistas < todas.size(); ++vistas) {
    const auto& s = todas[vistas];
    std::cerr << s.metodo << " " << s.ruta << " -> " << s.status << (s.con_sesion ? " (con sesión)" : "") << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  Opciones o;
  if (!leer_opciones(argc, argv, o)) {
    std::cerr << kUso;
    return 2;
  }
  try {
    if (o.listar) {
      for (const std::string& nombre : portal_simulado::escenarios_disponibles()) comun::imprimir(nombre);
      return 0;
    }
    portal_simulado::Portal portal(
        portal_simulado::escenario_en_etapa(portal_simulado::cargar_escenario(o.escenario), o.etapa));
    std::signal(SIGINT, al_recibir_senal);
    std::signal(SIGTERM, al_recibir_senal);
    portal.iniciar(o.puerto);
    comun::imprimir(portal.url_login());
    std::cerr << "Portal simulado (escenario " << portal.escenario().nombre << ") en " << portal.url_base()
              << ". Ctrl+C para terminar." << std::endl;
    std::size_t vistas = 0;
    while (!g_terminar) {
      std::this_thread::sleep_for(kIntervalo);
      if (o.verboso) mostrar_nuevas(portal, vistas);
    }
    portal.detener();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return 1;
  }
}
