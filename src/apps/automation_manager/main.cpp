// The automation rules' own console test: shows the status text for the
// current files and offers to record simulated automatic starts, so that the
// rules can be watched changing their answers without the desktop.
#include <string>

#include "automation_manager/automation_manager.h"
#include "comun/programa.h"
#include "comun/salida.h"
#include "comun/texto.h"

namespace {

void mostrar_estado() {
  comun::imprimir(automation_manager::obtener_estado_automatizacion_para_mostrar());
  comun::imprimir();
}

// Answers whether to go on.
bool ofrecer_registro() {
  comun::imprimir("1. Registrar un inicio simulado del chequeo de cédulas");
  comun::imprimir("2. Registrar un inicio simulado del chequeo de causas");
  comun::imprimir("3. Registrar ambos");
  comun::imprimir("0. Salir");
  const std::string opcion = comun::recortar(comun::pedir_linea("Elegí una opción: "));
  if (opcion == "1" || opcion == "3") automation_manager::registrar_chequeo_cedulas();
  if (opcion == "2" || opcion == "3") automation_manager::registrar_chequeo_causas();
  if (opcion == "1" || opcion == "2" || opcion == "3") {
    comun::imprimir("Inicio simulado registrado.");
    comun::imprimir();
    return true;
  }
  if (opcion != "0") comun::imprimir("Opción inválida.");
  return opcion != "0";
}

}  // namespace

int main(int argc, char** argv) {
  return comun::ejecutar_programa(argc, argv, [] {
    automation_manager::ensure_automation_files();
    do {
      mostrar_estado();
    } while (ofrecer_registro());
  });
}
