// The real window on real headless Chromium against the simulated portal:
// "Descargar expediente" pressed as the lawyer presses it, the status line
// following the download to its end and the summary arriving; and the window
// closed in the middle of a download, which ends the program cleanly.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "e2e/entorno_e2e.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/respondedor_cajas.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "soporte/procesos_linux.h"
#include "tramelio/acceso.h"

namespace fs = std::filesystem;

namespace {

using interfaz_tramelio::AppTramelio;
using interfaz_tramelio::RespondedorDeCajas;

constexpr auto kUnaDescarga = std::chrono::seconds(120);

TEST(VentanaReal, DescargarExpedienteSigueElEstadoHastaElFinYLlegaElResumen) {
  e2e::usar_escenario("demo");
  // As the program does before its window.
  tramelio::asegurar_estructura();
  // "No" to the watch list; the summary has only its "OK".
  const RespondedorDeCajas cajas(QMessageBox::No);
  AppTramelio ventana;
  ventana.show();
  std::vector<std::string> estados;
  ventana.var_estado_tarea.observar([&](const QString& e) { estados.push_back(e.toStdString()); });
  ventana.var_usuario.poner("demo");
  ventana.var_contrasena.poner("demo");
  ventana.var_jurisdiccion.poner("CCC");
  ventana.var_numero.poner("16351");
  ventana.var_anio.poner("2025");
  QTest::mouseClick(ventana.boton_descargar, Qt::LeftButton);
  ASSERT_TRUE(ventana.en_ejecucion());
  ASSERT_TRUE(pruebas_ventana::esperar_que([&] { return cajas.vista("Resumen de control") != nullptr; }, kUnaDescarga))
      << ventana.txt_consola->toPlainText().toStdString();
  ASSERT_TRUE(pruebas_ventana::esperar_que([&] { return !ventana.en_ejecucion(); }));

  EXPECT_TRUE(e2e::contiene_en_orden(estados, {"Abriendo Lex", "Login realizado", "Buscando causa",
                                               "Consultando expediente", "Descargando expediente",
                                               "Recorriendo expediente", "Archivo guardado", "Recorrido terminado",
                                               "Descargas finalizadas", "Tarea finalizada"}))
      << comun::unir(estados, " | ");
  EXPECT_EQ(ventana.var_detalle_tarea.valor(), "El proceso terminó. Revisá el resumen emergente.");
  EXPECT_EQ(cajas.vista("Proceso con error"), nullptr);
  EXPECT_EQ(e2e::documentos_completos(comun::unir_ruta(comun::rutas().SEGUIMIENTO_DIR, "Ccc_16351_2025")), 17u);
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

// Every process whose command line names the folder.
std::vector<std::string> procesos_que_nombran(const std::string& carpeta) {
  std::vector<std::string> encontrados;
  for (const auto& entrada : fs::directory_iterator("/proc")) {
    const std::string nombre = entrada.path().filename().string();
    if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<std::string> argumentos = pruebas::argumentos_de_proceso(std::stoi(nombre));
    for (const std::string& a : argumentos) {
      if (a.find(carpeta) != std::string::npos) {
        encontrados.push_back(nombre + " " + argumentos.front());
        break;
      }
    }
  }
  return encontrados;
}

// The close button in the middle of a download: the program ends by itself
// (no signal, no time limit), every document under its final name is whole,
// the checkpoint stays for the next start, and no browser is left running nor
// its profile on disk.
TEST(VentanaReal, CerrarlaDuranteUnaDescargaTerminaElProgramaLimpioYConservaElCheckpoint) {
  e2e::usar_escenario("demo");
  e2e::documentos_lentos();
  const std::string perfil = pruebas::carpeta_temporal_nueva("ventana-cerrada");
  const std::string temporales = pruebas::carpeta_temporal_nueva("tmp-ventana");
  pruebas::OpcionesEjecucion opciones = e2e::opciones_de_consola(perfil);
  opciones.entorno["TMPDIR"] = temporales;
  // Never the user's desktop session: keep-awake and the secret store stay out.
  opciones.sin_definir = {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"};
  const pruebas::Ejecucion e = pruebas::ejecutar({QUELVO_VENTANA_CERRADA_EN_DESCARGA, "2"}, "", opciones);

  ASSERT_NE(e.salida.find("Cerrando la ventana con la descarga en curso."), std::string::npos)
      << e.codigo << " " << e.salida;
  EXPECT_EQ(e.codigo, 0) << e.salida;
  EXPECT_TRUE(comun::existe(perfil + "/Local/Quelvo/data/checkpoint.json"));
  const std::string carpeta_causa = perfil + "/Documents/Quelvo/descargas/seguimiento/Ccc_16351_2025";
  const std::size_t completos = e2e::documentos_completos(carpeta_causa);
  EXPECT_GE(completos, 2u);
  EXPECT_LT(completos, 17u);
  // Chrome's crash reporter leaves on its own once the browser is gone, a
  // moment after the program: it gets that moment.
  std::vector<std::string> quedan = procesos_que_nombran(temporales);
  for (int i = 0; i < 50 && !quedan.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    quedan = procesos_que_nombran(temporales);
  }
  EXPECT_EQ(quedan, std::vector<std::string>{});
  for (const auto& entrada : fs::directory_iterator(temporales)) {
    EXPECT_FALSE(comun::empieza_con(entrada.path().filename().string(), "quelvo-chrome-"))
        << "quedó el perfil " << entrada.path();
  }
}

}  // namespace
