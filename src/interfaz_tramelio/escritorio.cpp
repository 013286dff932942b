#include "interfaz_tramelio/escritorio.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <clocale>
#include <string>

#include "comun/interrupcion.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/plataforma/instancia_unica.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "tramelio/acceso.h"

namespace interfaz_tramelio {
namespace {

// A window is closed, so no task goes on: 0. Folders that cannot be made: 1.
constexpr int kSinCarpetas = 1;

QString texto_ya_abierto(const std::string& carpeta_datos) {
  return q("Quelvo ya está abierto con esta carpeta de datos (" + carpeta_datos +
           "): te traje su ventana al frente. No abro otra, para que la automatización no corra dos veces sobre "
           "las mismas causas.");
}

}  // namespace

void ejecutar_escritorio(int argc, char** argv, const std::function<void(AppTramelio&)>& al_abrir) {
  // First, before any thread exists to inherit another signal mask.
  comun::salir_limpio_al_interrumpir();
  tramelio::registrar_argumentos(argc, argv);
  // Qt sets the locale from the environment; the C functions that read and
  // write numbers (a wait scale "0.2") must keep reading the point.
  const std::string locale_anterior = std::setlocale(LC_ALL, nullptr);
  QApplication aplicacion(argc, argv);
  std::setlocale(LC_ALL, locale_anterior.c_str());
  // Qt's own words (a box's buttons, an entry's menu) in the lawyer's Spanish.
  QTranslator textos_de_qt;
  if (textos_de_qt.load(QLocale(QLocale::Spanish, QLocale::Argentina), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&textos_de_qt);
  }
  try {
    tramelio::asegurar_estructura();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Error", QString("No pude preparar la estructura de carpetas:\n%1").arg(e.what()));
    comun::terminar_deshaciendo_lo_registrado(kSinCarpetas);
  }
  InstanciaUnica instancia(comun::rutas().DATA_DIR);
  if (!instancia.es_la_primera()) {
    QMessageBox::information(nullptr, "Quelvo ya está abierto", texto_ya_abierto(comun::rutas().DATA_DIR));
    comun::terminar_deshaciendo_lo_registrado(0);
  }
  auto* ventana = new AppTramelio;
  QObject::connect(&instancia, &InstanciaUnica::traer_al_frente, ventana, [ventana] { mostrar_al_frente(ventana); });
  ventana->show();
  if (al_abrir) al_abrir(*ventana);
  const int codigo = QApplication::exec();
  // Whatever a task was doing ends here: the steps registered for an
  // interruption close its browser and remove its profile, and nothing that
  // still runs on another thread is pulled from under it by destructors.
  comun::terminar_deshaciendo_lo_registrado(codigo);
}

}  // namespace interfaz_tramelio
