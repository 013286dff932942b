/*
 * Runs the console menu over standard prompts until the user leaves. Before the first prompt it
 * completes stored watch-list entries and reports the unreadable ones. Each turn then prints the
 * options, reads one line, finds it in a table from option text to function and runs that function
 * to its end. An ordinary exception from a task is printed and the menu comes back, while the end
 * of input leaves the loop.
 */
#include <functional>
#include <map>
#include <string>

#include "comun/errores.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

// Keys are compared as text after trimming, so " 3 " runs option 3 and "03" is invalid. "0" is
// handled in the loop, and a new key needs its own line in mostrar_menu().
const std::map<std::string, std::function<void()>>& acciones() {
  static const std::map<std::string, std::function<void()>> a = {
      {"1", descargar_expediente_consola},
      {"2", ver_lista_seguimiento},
      {"3", [] { agregar_causa_manual_con_resolucion(); }},
      {"4", quitar_causa_lista_seguimiento},
      {"5", chequear_causas_lista_seguimiento},
      {"6", chequear_y_descargar_cedulas},
      {"7", revisar_carpeta_consola},
  };
  return a;
}

}  // namespace

void mostrar_menu() {
  const std::string regla(60, '=');
  comun::imprimir("\n" + regla);
  comun::imprimir("         Quelvo · Asistente judicial inteligente");
  comun::imprimir(regla);
  comun::imprimir("1. Descargar expediente");
  comun::imprimir("2. Ver lista de seguimiento");
  comun::imprimir("3. Agregar causa a lista de seguimiento");
  comun::imprimir("4. Quitar causa de la lista de seguimiento");
  comun::imprimir("5. Chequear causas en lista de seguimiento");
  comun::imprimir("6. Chequear cédulas de notificaciones");
  comun::imprimir("7. Revisar que la carpeta de una causa esté completa");
  comun::imprimir("0. Salir");
}

void menu_principal() {
  try {
    normalizar_lista_seguimiento();
    imprimir_entradas_ilegibles();
  } catch (const ArchivoEstadoIlegible& e) {
    // Said once here; the tasks that need the list refuse with the same
    // words, and the others (the download) still run.
    comun::imprimir(e.what());
  }
  while (true) {
    mostrar_menu();
    const std::string opcion = comun::recortar(comun::pedir_linea("\nElegí una opción: "));
    if (opcion == "0") {
      comun::imprimir("Saliendo de Quelvo.");
      return;
    }
    const auto accion = acciones().find(opcion);
    if (accion == acciones().end()) {
      comun::imprimir("Opción inválida.");
      continue;
    }
    try {
      // The end of input must pass through: printed like other errors, it would bring back a
      // prompt that nothing can answer.
      accion->second();
    } catch (const comun::FinDeEntrada&) {
      throw;
    } catch (const std::exception& e) {
      comun::imprimir(std::string("Error: ") + e.what());
    }
  }
}

}  // namespace tramelio
