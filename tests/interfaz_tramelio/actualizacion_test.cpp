// The update question over the main window: the download address opened
// only when it is a web address; a mandatory update declined closes the
// application through the ordinary close, also while a task runs, without
// tearing the window down under the task; and the check the window starts
// by itself from its feed.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "soporte/servidor_http.h"
#include "tramelio/descarga.h"
#include "ventana_prueba.h"

namespace pruebas_ventana {

// Counts the close events the window receives.
class ContadorDeCierres : public QObject {
 public:
  int cierres = 0;

 protected:
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::Close) ++cierres;
    return false;
  }
};

}  // namespace pruebas_ventana

namespace {

using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::esperar_que;

comun::Registro actualizacion(const std::string& url, bool obligatoria) {
  return {{"distribution", "portable"}, {"current_version", "1.3"}, {"latest_version", "1.4"},
          {"download_url", url},        {"changelog", ""},          {"mandatory", obligatoria}};
}

// A feed, started, that offers version 99.0 of the portable build.
void ofrecer_version_nueva(pruebas::ServidorHttp& feed) {
  feed.rutas().Get("/version.json", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(R"({"latest": {"portable": {"version": "99.0", "download_url": "https://quelvo.com.ar/q.exe"}}})",
                  "application/json");
  });
  feed.iniciar();
}

class Actualizacion : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  void SetUp() override {
    VentanaConMotorFalso::SetUp();
    for (const char* esquema : {"https", "http", "file", "javascript"}) {
      QDesktopServices::setUrlHandler(esquema, &web_, "abrir");
    }
  }
  void TearDown() override {
    for (const char* esquema : {"https", "http", "file", "javascript"}) QDesktopServices::unsetUrlHandler(esquema);
    VentanaConMotorFalso::TearDown();
  }
  pruebas_ventana::ReceptorDeDirecciones web_;
};

TEST_F(Actualizacion, AlAceptarSeAbreSoloUnaDireccionWeb) {
  abrir();
  RespondedorDeCajas cajas(QMessageBox::Yes);
  const std::string buena = "https://quelvo.com.ar/descargas/Quelvo-1.4.exe";
  for (const std::string& url : {buena, std::string("file:///etc/passwd"), std::string("javascript:alert(1)")}) {
    ventana->mostrar_popup_actualizacion(actualizacion(url, false));
  }
  ASSERT_EQ(cajas.vistas().size(), 3u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Actualización disponible");
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Question);
  ASSERT_EQ(web_.abiertas.size(), 1u);
  EXPECT_EQ(web_.abiertas[0], QUrl(QString::fromStdString(buena)));
  EXPECT_NE(consola().find("Actualizaciones: abriendo URL de descarga: " + buena + "\n"), std::string::npos);
  EXPECT_TRUE(ventana->isVisible());
}

TEST_F(Actualizacion, UnaOpcionalRechazadaNoHaceNada) {
  abrir();
  RespondedorDeCajas cajas(QMessageBox::No);
  ventana->mostrar_popup_actualizacion(actualizacion("https://quelvo.com.ar/q.exe", false));
  EXPECT_EQ(cajas.titulos(), (std::vector<std::string>{"Actualización disponible"}));
  EXPECT_TRUE(web_.abiertas.empty());
  EXPECT_TRUE(ventana->isVisible());
}

// The window is closed as its close button does (the close event, so the
// remembered credentials are kept or forgotten first), never destroyed under
// the running task; the task goes on to its end and its checkpoint stays.
TEST_F(Actualizacion, UnaObligatoriaRechazadaDuranteUnaTareaCierraPorElCierreDeSiempre) {
  pruebas_ventana::DescargaRetenida retenida;
  const auto retener = retenida.funcion();
  descarga = [&](const interfaz_tramelio::PedidoDescarga& p) {
    tramelio::Checkpoint punto;
    punto.causa = p.causa;
    punto.pagina_logica = 2;
    tramelio::guardar_checkpoint(punto);
    return retener(p);
  };
  abrir();
  completar_campos();
  pruebas_ventana::ContadorDeCierres cierres;
  ventana->installEventFilter(&cierres);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  const QPointer<interfaz_tramelio::AppTramelio> viva(ventana.get());
  RespondedorDeCajas cajas(QMessageBox::No);
  ventana->mostrar_popup_actualizacion(actualizacion("https://quelvo.com.ar/q.exe", true));
  EXPECT_EQ(cajas.titulos(), (std::vector<std::string>{"Actualización obligatoria", "Actualización requerida"}));
  ASSERT_NE(cajas.vista("Actualización requerida"), nullptr);
  EXPECT_EQ(cajas.vista("Actualización requerida")->texto,
            "Esta versión quedó desactualizada. Para continuar usando Quelvo, instalá la última versión.");
  EXPECT_EQ(cierres.cierres, 1);
  EXPECT_FALSE(viva.isNull());
  EXPECT_FALSE(ventana->isVisible());
  EXPECT_TRUE(ventana->en_ejecucion());
  retenida.soltar();
  EXPECT_TRUE(esperar_fin_de_tarea());
  EXPECT_TRUE(tramelio::cargar_checkpoint().has_value());
}

TEST_F(Actualizacion, LaVentanaChequeaSuAvisoDeVersionesYPregunta) {
  pruebas::ServidorHttp feed;
  ofrecer_version_nueva(feed);
  agenda.chequeo_actualizacion = std::chrono::milliseconds(0);
  agenda.version_url = feed.url("/version.json");
  RespondedorDeCajas cajas(QMessageBox::No);
  abrir();
  ASSERT_TRUE(esperar_que([&] { return cajas.vista("Actualización disponible") != nullptr; }));
  EXPECT_TRUE(cajas.vista("Actualización disponible")->texto.contains("Nueva versión: 99.0"));
}

// The memory of the last check cannot be read: the window names it, checks
// all the same, and leaves the file as it was.
TEST_F(Actualizacion, ConLaMemoriaIlegibleLaVentanaLaNombraChequeaYNoLaToca) {
  pruebas::ServidorHttp feed;
  ofrecer_version_nueva(feed);
  const std::string& memoria = comun::rutas().UPDATE_STATE_FILE;
  comun::escribir_archivo_atomico(memoria, R"({"fecha": 1e400})");
  agenda.chequeo_actualizacion = std::chrono::milliseconds(0);
  agenda.version_url = feed.url("/version.json");
  RespondedorDeCajas cajas(QMessageBox::No);
  abrir();
  // The question comes after the check has passed the memory by.
  ASSERT_TRUE(esperar_que([&] { return cajas.vista("Actualización disponible") != nullptr; }));
  EXPECT_NE(consola().find("No pude leer la fecha del último chequeo de actualizaciones (" + memoria +
                           "): tiene un número demasiado grande (línea 1, columna 11). La dejé como estaba y, mientras "
                           "tanto, busco actualizaciones cada vez que se abre Quelvo.\n"),
            std::string::npos)
      << consola();
  EXPECT_EQ(comun::leer_archivo(memoria), R"({"fecha": 1e400})");
}

}  // namespace
