// The desktop program: the main window and its UI loop, until the window closes.
#include "comun/programa.h"
#include "interfaz_tramelio/escritorio.h"
#include "update_manager/update_manager.h"

namespace {

constexpr const char* kAyuda =
    "Uso: quelvo [--version] [--help]\n"
    "\n"
    "La ventana de Quelvo: descarga expedientes del portal del PJN, sigue causas,\n"
    "guarda cédulas y chequea todo solo cuando activás la automatización.\n"
    "Se abre una sola ventana por carpeta de datos.\n"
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
  interfaz_tramelio::ejecutar_escritorio(argc, argv);
}
