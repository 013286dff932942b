// The console program: prepares the folders and runs the menu.
#include "comun/programa.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga/pool_descargas.h"
#include "tramelio/seguimiento.h"
#include "update_manager/update_manager.h"

namespace {

constexpr const char* kAyuda =
    "Uso: tramelio [--version] [--help]\n"
    "\n"
    "Quelvo en la consola: un menú para descargar expedientes del portal del PJN,\n"
    "seguir causas y guardar cédulas. Pregunta el usuario, la contraseña y la causa.\n"
    "\n"
    "  --version   muestra la versión y sale\n"
    "  --help, -h  muestra esta ayuda y sale\n"
    "\n"
    "La ayuda completa está en el README (en Linux, /usr/share/doc/quelvo/README.md).";

}  // namespace

int main(int argc, char** argv) {
  if (const auto codigo = comun::atender_version_o_ayuda(argc, argv, update_manager::APP_VERSION, kAyuda)) {
    return *codigo;
  }
  tramelio::registrar_argumentos(argc, argv);
  return comun::ejecutar_programa(argc, argv, [] {
    tramelio::asegurar_estructura();
    tramelio::menu_principal();
    // Documents a failed walk left in flight finish before the program ends.
    tramelio::esperar_descargas_en_segundo_plano();
  });
}
