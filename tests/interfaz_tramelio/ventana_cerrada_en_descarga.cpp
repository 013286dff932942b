// The desktop program with the demo's user and cause in its fields: it presses
// "Descargar expediente" and, once its console shows that many documents
// saved (the first argument, 2 by default), closes its window as the close
// button does, in the middle of the download, saying yes to the question
// whether to close during a task. The window's end-to-end test looks at what
// that leaves behind.
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "interfaz_tramelio/consola/consola.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "interfaz_tramelio/escritorio.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"

namespace {

using interfaz_tramelio::AppTramelio;

constexpr const char* kGuardado = "Guardado en:";
constexpr std::string_view kCerrando = "Cerrando la ventana con la descarga en curso.\n";

// The standard output the program started with: while a task runs the
// window takes the process's own into its console.
int salida_original = -1;

int guardados_en_consola(AppTramelio& ventana) {
  return static_cast<int>(ventana.consola().texto().count(kGuardado));
}

void descargar_y_cerrar_tras(AppTramelio& ventana, int guardados) {
  ventana.campos().usuario->setText("demo");
  ventana.campos().contrasena->setText("demo");
  ventana.campos().jurisdiccion->setText("CCC");
  ventana.campos().numero->setText("16351");
  ventana.campos().anio->setText("2025");
  if (!ventana.accion_descargar_expediente()) std::exit(1);
  QObject::connect(&ventana.consola(), &interfaz_tramelio::Consola::drenada, &ventana, [&ventana, guardados] {
    if (!ventana.isVisible() || guardados_en_consola(ventana) < guardados) return;
    if (::write(salida_original, kCerrando.data(), kCerrando.size()) < 0) std::exit(1);
    const interfaz_tramelio::RespondedorDeCajas si(QMessageBox::Yes);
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
