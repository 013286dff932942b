// The console program: prepares the folders and runs the menu.
#include "comun/salida.h"
#include "tramelio/acceso.h"
#include "tramelio/seguimiento.h"

int main(int argc, char** argv) {
  tramelio::registrar_argumentos(argc, argv);
  return comun::ejecutar_programa([] {
    tramelio::asegurar_estructura();
    tramelio::menu_principal();
  });
}
