// The console program: prepares the folders and runs the menu.
#include "comun/programa.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga/pool_descargas.h"
#include "tramelio/seguimiento.h"

int main(int argc, char** argv) {
  tramelio::registrar_argumentos(argc, argv);
  return comun::ejecutar_programa(argc, argv, [] {
    tramelio::asegurar_estructura();
    tramelio::menu_principal();
    // Documents a failed walk left in flight finish before the program ends.
    tramelio::esperar_descargas_en_segundo_plano();
  });
}
