// The console program: prepares the folders and runs the menu.
#include "comun/programa.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga/pool_descargas.h"
#include "tramelio/seguimiento.h"
#include "update_manager/update_manager.h"

int main(int argc, char** argv) {
  const comun::Presentacion presentacion{
      .programa = "tramelio",
      .version = update_manager::APP_VERSION,
      .descripcion = "Quelvo en la consola: un menú para descargar expedientes del portal del PJN,\n"
                     "seguir causas y guardar cédulas. Pregunta el usuario, la contraseña y la causa."};
  if (const auto codigo = comun::atender_version_o_ayuda(argc, argv, presentacion)) return *codigo;
  tramelio::registrar_argumentos(argc, argv);
  return comun::ejecutar_programa(argc, argv, [] {
    tramelio::asegurar_estructura();
    tramelio::menu_principal();
    // Documents a failed walk left in flight finish before the program ends.
    tramelio::esperar_descargas_en_segundo_plano();
  });
}
