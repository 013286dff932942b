// The desktop program: the main window and its UI loop, until the window closes.
#include "comun/programa.h"
#include "interfaz_tramelio/escritorio.h"
#include "update_manager/update_manager.h"

int main(int argc, char** argv) {
  const comun::Presentacion presentacion{
      .programa = "quelvo",
      .version = update_manager::APP_VERSION,
      .descripcion = "La ventana de Quelvo: descarga expedientes del portal del PJN, sigue causas,\n"
                     "guarda cédulas y chequea todo solo cuando activás la automatización.\n"
                     "Se abre una sola ventana por carpeta de datos."};
  if (const auto codigo = comun::atender_version_o_ayuda(argc, argv, presentacion)) return *codigo;
  interfaz_tramelio::ejecutar_escritorio(argc, argv);
}
