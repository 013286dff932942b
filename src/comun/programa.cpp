#include "comun/programa.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "comun/interrupcion.h"
#include "comun/salida.h"

namespace comun {

int ejecutar_programa(int argc, char** argv, const std::function<void()>& cuerpo) {
  // First, before any thread exists to inherit another signal mask.
  salir_limpio_al_interrumpir();
  // Qt sets the locale from the environment; the C functions that read and
  // write numbers (a wait scale "0.2") must keep reading the point.
  const std::string locale_anterior = std::setlocale(LC_ALL, nullptr);
  int argc_qt = argc;
  const QCoreApplication aplicacion(argc_qt, argv);
  std::setlocale(LC_ALL, locale_anterior.c_str());
  try {
    cuerpo();
  } catch (const FinDeEntrada& e) {
    imprimir();  // the prompt left its line open
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
  return 0;
}

std::optional<int> atender_version_o_ayuda(int argc, const char* const* argv, const Presentacion& p) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argumento = argv[i];
    if (argumento == "--version") {
      imprimir("Quelvo " + std::string(p.version));
      return 0;
    }
    if (argumento == "--help" || argumento == "-h") {
      imprimir("Uso: " + std::string(p.programa) + " [--version] [--help]\n\n" + std::string(p.descripcion) +
               "\n\n"
               "  --version   muestra la versión y sale\n"
               "  --help, -h  muestra esta ayuda y sale\n\n"
               "La ayuda completa está en el README (en Linux, /usr/share/doc/quelvo/README.md).");
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace comun
