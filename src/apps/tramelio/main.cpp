// The console program: prepares the folders and runs the menu.
#include <cstdio>
#include <exception>

#include "comun/salida.h"
#include "tramelio/acceso.h"
#include "tramelio/seguimiento.h"

int main(int argc, char** argv) {
  tramelio::registrar_argumentos(argc, argv);
  try {
    tramelio::asegurar_estructura();
    tramelio::menu_principal();
  } catch (const comun::FinDeEntrada&) {
    comun::imprimir();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
  return 0;
}
