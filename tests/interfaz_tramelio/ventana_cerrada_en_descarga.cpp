// The desktop program with the demo's user and cause in its fields: it presses
// "Descargar expediente" and, once its console shows that many documents
// saved (the first argument, 2 by default), closes its window as the close
// button does, in the middle of the download. The window's end-to-end test
// looks at what that leaves behind.
#include <QObject>
#include <QPlainTextEdit>

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/escritorio.h"

namespace {

using interfaz_tramelio::AppTramelio;

constexpr const char* kGuardado = "Guardado en:";
constexpr std::string_view kCerrando = "Cerrando la ventana con la descarga en curso.\n";

// The standard output the program started with: while a task runs the
// window takes the process's own into its console.
int salida_original = -1;

int guardados_en_consola(const AppTramelio& ventana) {
  return static_cast<int>(ventana.txt_consola->toPlainText().count(kGuardado));
}

void descargar_y_cerrar_tras(AppTramelio& ventana, int guardados) {
  ventana.var_usuario.poner("demo");
  ventana.var_contrasena.poner("demo");
  ventana.var_jurisdiccion.poner("CCC");
  ventana.var_numero.poner("16351");
  ventana.var_anio.poner("2025");
  if (!ventana.accion_descargar_expediente()) std::exit(1);
  QObject::connect(&ventana, &AppTramelio::cola_drenada, &ventana, [&ventana, guardados] {
    if (!ventana.isVisible() || guardados_en_consola(ventana) < guardados) return;
    if (::write(salida_original, kCerrando.data(), kCerrando.size()) < 0) std::exit(1);
    ventana.close();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int guardados = argc > 1 ? std::atoi(argv[1]) : 2;
  salida_original = ::dup(STDOUT_FILENO);
  interfaz_tramelio::ejecutar_escritorio(argc, argv,
                                         [guardados](AppTramelio& ventana) { descargar_y_cerrar_tras(ventana, guardados); });
}
