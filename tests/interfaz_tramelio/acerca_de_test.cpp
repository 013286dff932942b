// "Acerca de": the version the update check compares and the README's help,
// from the window's header or F1; and "--version" and "--help" of both
// programs, which print and end before they open or create anything.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <string>

#include "comun/archivos.h"
#include "comun/texto.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/dialogos/acerca_de.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "update_manager/update_manager.h"
#include "ventana_prueba.h"

namespace {

namespace fs = std::filesystem;
using interfaz_tramelio::RespondedorDeCajas;

// Held as a std::string so that it can be joined to literals, as in "Quelvo " + kVersion; the
// text, the box and the options are all compared with this one value.
const std::string kVersion(update_manager::APP_VERSION);

TEST(AcercaDe, ElEnlaceVaAlReadmeInstaladoJuntoAlProgramaOAlSitio) {
  const std::string raiz = pruebas::carpeta_temporal_nueva("instalado");
  // The link is worked out from the program's folder: from usr/bin, the README is expected at
  // usr/share/doc/quelvo under the same root.
  const std::string bin = raiz + "/usr/bin";
  fs::create_directories(bin);
  // Run from where it was built: no README beside it.
  EXPECT_EQ(interfaz_tramelio::enlace_ayuda(bin), "https://quelvo.com.ar");
  // An empty program folder also falls back to the site.
  EXPECT_EQ(interfaz_tramelio::enlace_ayuda(""), "https://quelvo.com.ar");
  // Same folder as in the first call, but now with a README, so the answer has to change from the
  // site to a local file.
  fs::create_directories(raiz + "/usr/share/doc/quelvo");
  comun::escribir_archivo_atomico(raiz + "/usr/share/doc/quelvo/README.md", "# Quelvo\n");
  const QUrl enlace(interfaz_tramelio::enlace_ayuda(bin));
  EXPECT_TRUE(enlace.isLocalFile()) << enlace.toString().toStdString();
  // Both sides go through canonical because the link may spell the same file another way, with
  // ".." or through a symbolic link.
  EXPECT_EQ(fs::canonical(enlace.toLocalFile().toStdString()), fs::canonical(raiz + "/usr/share/doc/quelvo/README.md"));
}

TEST(AcercaDe, ElTextoDiceLaVersionYEnlazaLaAyuda) {
  const QString texto = interfaz_tramelio::texto_acerca_de("file:///usr/share/doc/quelvo/README.md");
  EXPECT_TRUE(texto.contains(QString::fromStdString("<b>Quelvo " + kVersion + "</b>"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains("<a href=\"file:///usr/share/doc/quelvo/README.md\">README</a>")) << texto.toStdString();
}

// Adds nothing to the fixture: TEST_F takes the suite's name from the class.
class AcercaDeEnLaVentana : public pruebas_ventana::VentanaConMotorFalso {};

TEST_F(AcercaDeEnLaVentana, ElBotonDeLaCabeceraYF1AbrenLaCajaConLaVersion) {
  abrir();
  QPushButton* boton = pruebas_ventana::boton_de(ventana.get(), "Acerca de");
  ASSERT_NE(boton, nullptr);
  // Has to exist before the click, since it collects the boxes that the button and F1 open.
  RespondedorDeCajas cajas;
  boton->click();
  // A shortcut needs its window active, so the key is sent only after the activation has been
  // confirmed.
  ventana->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
  QTest::keyClick(ventana.get(), Qt::Key_F1);
  // One title comes from the click and the other from F1. The assertion also guards the index used
  // below.
  ASSERT_EQ(cajas.titulos(), (std::vector<std::string>{"Acerca de Quelvo", "Acerca de Quelvo"}));
  EXPECT_TRUE(cajas.vistas()[0].texto.contains(QString::fromStdString("Quelvo " + kVersion)));
  EXPECT_TRUE(cajas.vistas()[0].texto.contains("README"));
  EXPECT_FALSE(ventana->en_ejecucion());
}

// ---- The programs' options ---------------------------------------------------------

struct CasoOpcion {
  const char* caso;
  const char* programa;
  const char* opcion;
  // Owns its text because two rows are joined at run time; a pointer into that temporary would
  // dangle.
  std::string salida;  // its first line
};

TEST(OpcionesDeLosProgramas, VersionYAyudaImprimenYSalenSinAbrirNada) {
  const CasoOpcion casos[] = {
      {"ventana --version", QUELVO_PROGRAMA_VENTANA, "--version", "Quelvo " + kVersion},
      {"ventana --help", QUELVO_PROGRAMA_VENTANA, "--help", "Uso: quelvo [--version] [--help]"},
      {"ventana -h", QUELVO_PROGRAMA_VENTANA, "-h", "Uso: quelvo [--version] [--help]"},
      {"consola --version", QUELVO_PROGRAMA_CONSOLA, "--version", "Quelvo " + kVersion},
      {"consola --help", QUELVO_PROGRAMA_CONSOLA, "--help", "Uso: tramelio [--version] [--help]"},
  };
  for (const CasoOpcion& c : casos) {
    SCOPED_TRACE(c.caso);
    // A new folder for each row, so that what one run leaves cannot fail the next.
    const std::string perfil = pruebas::carpeta_temporal_nueva("opciones");
    pruebas::OpcionesEjecucion o;
    o.entorno["HOME"] = perfil;
    // This folder is named but not created, so finding it afterwards means the program made it.
    o.entorno["LOCALAPPDATA"] = perfil + "/Local";
    // No display at all: an option that opened a window would fail here.
    o.sin_definir = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    o.tiempo_limite_s = 30;
    // Nothing on its input: a console menu that started would end with an error.
    const pruebas::Ejecucion e = pruebas::ejecutar({c.programa, c.opcion}, "", o);
    EXPECT_EQ(e.codigo, 0) << e.salida;
    // The added newline makes the whole first line count: with version 1.4, an output of "Quelvo
    // 1.41" would not pass. What follows that line is left free.
    EXPECT_TRUE(comun::empieza_con(e.salida, c.salida + "\n")) << e.salida;
    EXPECT_FALSE(fs::exists(perfil + "/Local")) << "creó la carpeta de datos";
    EXPECT_TRUE(fs::is_empty(perfil)) << "dejó algo en la carpeta personal";
  }
}

TEST(OpcionesDeLosProgramas, LaAyudaNombraLasOpcionesYDondeEstaElReadme) {
  for (const char* programa : {QUELVO_PROGRAMA_VENTANA, QUELVO_PROGRAMA_CONSOLA}) {
    SCOPED_TRACE(programa);
    const pruebas::Ejecucion e = pruebas::ejecutar({programa, "--help"}, "");
    // A failure here ends the test, so the second program is not tried if the first one fails.
    ASSERT_EQ(e.codigo, 0) << e.salida;
    for (const char* parte : {"--version   muestra la versión y sale", "--help, -h  muestra esta ayuda y sale",
                              "/usr/share/doc/quelvo/README.md"}) {
      // Does not stop at the first missing part, so one run reports each of them.
      EXPECT_TRUE(comun::contiene(e.salida, parte)) << parte << "\n" << e.salida;
    }
  }
}

}  // namespace
