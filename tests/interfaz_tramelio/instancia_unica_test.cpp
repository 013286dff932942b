// One window per data folder: a second start on the same folder is told it
// is not the first and the first is asked to the front; another folder is
// another window; a window that went frees its folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include "entorno_qt.h"
#include "interfaz_tramelio/plataforma/instancia_unica.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::InstanciaUnica;
using pruebas_ventana::esperar_que;

TEST(InstanciaUnica, LaSegundaEnLaMismaCarpetaNoEsLaPrimeraYTraeALaPrimeraAlFrente) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("instancia");
  InstanciaUnica primera(carpeta);
  ASSERT_TRUE(primera.es_la_primera());
  int llamadas = 0;
  QObject::connect(&primera, &InstanciaUnica::traer_al_frente, [&llamadas] { ++llamadas; });

  const InstanciaUnica segunda(carpeta);
  EXPECT_FALSE(segunda.es_la_primera());
  EXPECT_TRUE(esperar_que([&] { return llamadas == 1; }));

  // The same folder written another way is the same folder.
  const InstanciaUnica tercera(carpeta + "/./");
  EXPECT_FALSE(tercera.es_la_primera());
  EXPECT_TRUE(esperar_que([&] { return llamadas == 2; }));
}

TEST(InstanciaUnica, OtraCarpetaDeDatosEsOtraVentana) {
  const InstanciaUnica una(pruebas::carpeta_temporal_nueva("instancia_una"));
  const InstanciaUnica otra(pruebas::carpeta_temporal_nueva("instancia_otra"));
  EXPECT_TRUE(una.es_la_primera());
  EXPECT_TRUE(otra.es_la_primera());
}

TEST(InstanciaUnica, CuandoLaPrimeraSeCierraLaCarpetaQuedaLibre) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("instancia_libre");
  auto primera = std::make_unique<InstanciaUnica>(carpeta);
  ASSERT_TRUE(primera->es_la_primera());
  primera.reset();
  InstanciaUnica siguiente(carpeta);
  EXPECT_TRUE(siguiente.es_la_primera());
  // And it answers the starts that come after it.
  int llamadas = 0;
  QObject::connect(&siguiente, &InstanciaUnica::traer_al_frente, [&llamadas] { ++llamadas; });
  const InstanciaUnica otra(carpeta);
  EXPECT_FALSE(otra.es_la_primera());
  EXPECT_TRUE(esperar_que([&] { return llamadas == 1; }));
}

// A window in another process holds the folder (as a first start of the
// program does): this one is not the first, and the other hears of it.
TEST(InstanciaUnica, EntreDosProcesosSoloUnoEsElPrimero) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("instancia_procesos");
  const std::string aviso = carpeta + "/la_primera_oyo";
  const std::string lista = carpeta + "/la_primera_escucha";
  const bool bien = pruebas::en_dos_procesos([&](const std::string& quien) {
    if (quien == "hijo") {
      InstanciaUnica primera(carpeta);
      if (!primera.es_la_primera()) std::_Exit(2);
      bool oyo = false;
      QObject::connect(&primera, &InstanciaUnica::traer_al_frente, [&oyo] { oyo = true; });
      QFile(QString::fromStdString(lista)).open(QIODevice::WriteOnly);
      if (!esperar_que([&] { return oyo; })) std::_Exit(3);
      QFile(QString::fromStdString(aviso)).open(QIODevice::WriteOnly);
      return;
    }
    ASSERT_TRUE(esperar_que([&] { return QFile::exists(QString::fromStdString(lista)); }));
    const InstanciaUnica segunda(carpeta);
    EXPECT_FALSE(segunda.es_la_primera());
  });
  EXPECT_TRUE(bien);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(aviso)));
}

// A window that crashed or was killed leaves its lock file behind: the next
// start must not take it for an open window, or Quelvo never opens again on
// that folder until someone deletes the file by hand.
TEST(InstanciaUnica, ElCandadoDeUnaVentanaQueMurioNoCierraLaCarpeta) {
  struct Caso {
    const char* nombre;
    const char* pid;  // of the window that left the lock
  };
  const Caso casos[] = {
      {"proceso que ya no existe", "2147483600"},
      // The number was given to another program after the crash.
      {"numero reusado por otro programa", "1"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const std::string carpeta = pruebas::carpeta_temporal_nueva("instancia_vieja");
    QFile candado(QString::fromStdString(carpeta + "/ventana.lock"));
    ASSERT_TRUE(candado.open(QIODevice::WriteOnly));
    candado.write(QByteArray(caso.pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                  QSysInfo::machineHostName().toUtf8() + '\n');
    candado.close();
    const InstanciaUnica nueva(carpeta);
    EXPECT_TRUE(nueva.es_la_primera());
  }
}

TEST(InstanciaUnica, LaVentanaVuelveAlFrenteAunqueEsteMinimizadaUOculta) {
  QWidget ventana;
  ventana.showMinimized();
  interfaz_tramelio::mostrar_al_frente(&ventana);
  EXPECT_TRUE(ventana.isVisible());
  EXPECT_FALSE(ventana.isMinimized());
  ventana.hide();
  interfaz_tramelio::mostrar_al_frente(&ventana);
  EXPECT_TRUE(ventana.isVisible());
}

}  // namespace
