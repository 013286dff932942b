// The real window on real headless Chromium against the simulated portal:
// "Descargar expediente" pressed as the lawyer presses it, the status line
// following the download to its end and the summary arriving; the chooser
// when the search finds several case files; the window closed in the middle
// of a download, which ends the program cleanly, and opened again, which
// offers to resume the download and finishes it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "e2e/entorno_e2e.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "soporte/procesos_linux.h"
#include "tramelio/acceso.h"
#include "ventana_prueba.h"

namespace fs = std::filesystem;

namespace {

using interfaz_tramelio::AppTramelio;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::esperar_que;

constexpr auto kUnaDescarga = std::chrono::seconds(120);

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

// The test program's own profile, emptied for each test; the window's
// boxes answered "No" (the watch list); the summary windows closed after each.
class VentanaReal : public ::testing::Test {
 protected:
  void SetUp() override {
    const comun::RutasQuelvo& r = comun::rutas();
    for (const std::string& carpeta : {r.DATA_DIR, r.USER_DOCUMENTS_ROOT}) fs::remove_all(comun::ruta(carpeta));
    // As the program does before its window.
    tramelio::asegurar_estructura();
  }

  // A task left running holds the process's output (a failure's message
  // goes to the window's console): it ends before the next test.
  void TearDown() override {
    if (ventana_) esperar_que([&] { return !ventana_->en_ejecucion(); }, kUnaDescarga);
    for (QWidget* resumen : pruebas_ventana::resumenes_abiertos()) resumen->close();
  }

  // Opened as the program opens it, with the demo's user and cause in its fields.
  AppTramelio& abrir() {
    ventana_ = std::make_unique<AppTramelio>();
    ventana_->show();
    ventana_->campos().usuario->setText("demo");
    ventana_->campos().contrasena->setText("demo");
    ventana_->campos().jurisdiccion->setText("CCC");
    ventana_->campos().numero->setText("16351");
    ventana_->campos().anio->setText("2025");
    return *ventana_;
  }

  bool esperar_resumen() {
    const bool llego = esperar_que([] { return !pruebas_ventana::resumenes_abiertos().empty(); }, kUnaDescarga);
    return llego && esperar_que([&] { return !ventana_->en_ejecucion(); });
  }

  std::string consola() const { return ventana_->consola().texto().toStdString(); }

  // The desktop program on this profile, closed by its close button once two
  // documents are saved, with its browser's temporary files in `temporales`.
  static pruebas::Ejecucion cerrar_a_mitad_de_descarga(const std::string& temporales) {
    e2e::documentos_lentos();
    pruebas::OpcionesEjecucion opciones;
    opciones.entorno = {{"TMPDIR", temporales}};
    // Never the user's desktop session: keep-awake and the secret store stay out.
    opciones.sin_definir = {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"};
    opciones.tiempo_limite_s = 240;
    return pruebas::ejecutar({QUELVO_VENTANA_CERRADA_EN_DESCARGA, "2"}, "", opciones);
  }

  static std::string carpeta_causa() { return comun::unir_ruta(comun::rutas().SEGUIMIENTO_DIR, "Ccc_16351_2025"); }

  RespondedorDeCajas cajas_{QMessageBox::No};
  std::unique_ptr<AppTramelio> ventana_;
};

TEST_F(VentanaReal, DescargarExpedienteSigueElEstadoHastaElFinYLlegaElResumen) {
  e2e::usar_escenario("demo");
  AppTramelio& ventana = abrir();
  std::vector<std::string> estados;
  QObject::connect(&ventana.progreso(), &interfaz_tramelio::PanelProgreso::estado_cambiado,
                   [&](const QString& e) { estados.push_back(e.toStdString()); });
  QTest::mouseClick(ventana.boton_descargar(), Qt::LeftButton);
  ASSERT_TRUE(ventana.en_ejecucion());
  ASSERT_TRUE(esperar_resumen()) << consola();

  EXPECT_TRUE(e2e::contiene_en_orden(estados, {"Abriendo Lex", "Login realizado", "Buscando causa",
                                               "Consultando expediente", "Descargando expediente",
                                               "Recorriendo expediente", "Archivo guardado", "Recorrido terminado",
                                               "Descargas finalizadas", "Tarea finalizada"}))
      << comun::unir(estados, " | ");
  EXPECT_EQ(ventana.progreso().detalle(), "El proceso terminó. Revisá el resumen emergente.");
  EXPECT_EQ(cajas_.vista("Proceso con error"), nullptr);
  EXPECT_EQ(e2e::documentos_completos(carpeta_causa()), 17u);
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

// A wrong password with "Recordar credenciales" ticked: the status never
// says the login went well, the task ends with the sign-on page's own
// message, and no password is remembered.
TEST_F(VentanaReal, UnaContrasenaIncorrectaNoDaIngresoCorrectoNiSeRecuerda) {
  e2e::usar_escenario("demo");
  AppTramelio& ventana = abrir();
  ventana.campos().contrasena->setText("incorrecta");
  ventana.campos().recordar->setChecked(true);
  std::vector<std::string> estados;
  std::vector<std::string> detalles;
  QObject::connect(&ventana.progreso(), &interfaz_tramelio::PanelProgreso::estado_cambiado,
                   [&](const QString& e) { estados.push_back(e.toStdString()); });
  QObject::connect(&ventana.progreso(), &interfaz_tramelio::PanelProgreso::detalle_cambiado,
                   [&](const QString& d) { detalles.push_back(d.toStdString()); });
  QTest::mouseClick(ventana.boton_descargar(), Qt::LeftButton);
  ASSERT_TRUE(ventana.en_ejecucion());
  ASSERT_TRUE(esperar_que([&] { return !ventana.en_ejecucion(); }, kUnaDescarga)) << consola();

  EXPECT_TRUE(e2e::contiene_en_orden(estados, {"Abriendo Lex", "Tarea finalizada"})) << comun::unir(estados, " | ");
  EXPECT_EQ(std::count(estados.begin(), estados.end(), "Login realizado"), 0) << comun::unir(estados, " | ");
  for (const std::string& d : detalles) EXPECT_FALSE(comun::empieza_con(d, "Ingreso correcto")) << d;
  const interfaz_tramelio::CajaVista* error = cajas_.vista("Proceso con error");
  ASSERT_NE(error, nullptr) << consola();
  EXPECT_TRUE(error->texto.contains("El portal no aceptó el ingreso: Usuario o contraseña incorrectos."))
      << error->texto.toStdString();
  ventana.cerrar_app();
  const comun::Registro guardadas =
      tramelio::desencriptar_credenciales(comun::leer_archivo(comun::rutas().CREDENCIALES_GUI_FILE));
  EXPECT_EQ(guardadas, (comun::Registro{{"usuario", "demo"}, {"contrasena", ""}, {"recordar", true}}));
}

// Two matching results (the search's third row is another cause): the chooser
// opens over the window, a double click on the second (the incident)
// downloads that case file and no other.
TEST_F(VentanaReal, ConVariosResultadosElDobleClickEligeElExpedienteQueSeDescarga) {
  e2e::usar_escenario("resultados_varios");
  AppTramelio& ventana = abrir();
  QTest::mouseClick(ventana.boton_descargar(), Qt::LeftButton);
  QDialog* eleccion = nullptr;
  ASSERT_TRUE(esperar_que(
      [&] { return (eleccion = qobject_cast<QDialog*>(pruebas_ventana::ventana_visible("Elegir expediente"))); },
      kUnaDescarga))
      << consola();
  EXPECT_TRUE(eleccion->isModal());
  auto* lista = eleccion->findChild<QTreeWidget*>();
  ASSERT_NE(lista, nullptr);
  ASSERT_EQ(lista->topLevelItemCount(), 2);
  QTreeWidgetItem* segunda = lista->topLevelItem(1);
  EXPECT_NE(segunda->text(1).indexOf("INCIDENTE DE EXCARCELACION"), -1) << segunda->text(1).toStdString();
  const QPoint centro = lista->visualItemRect(segunda).center();
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centro);
  QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, centro);
  ASSERT_TRUE(esperar_resumen()) << consola();
  EXPECT_EQ(cajas_.vista("Proceso con error"), nullptr) << consola();
  EXPECT_NE(consola().find("Se rechaza la excarcelación"), std::string::npos) << consola();
  EXPECT_EQ(consola().find("Autos a sentencia"), std::string::npos) << consola();
}

// The close button in the middle of a download: the program ends by itself
// (no signal, no time limit), every document under its final name is whole,
// the checkpoint stays for the next start, and no browser is left running nor
// its profile on disk.
TEST_F(VentanaReal, CerrarlaDuranteUnaDescargaTerminaElProgramaLimpioYConservaElCheckpoint) {
  e2e::usar_escenario("demo");
  const std::string temporales = pruebas::carpeta_temporal_nueva("tmp-ventana");
  const pruebas::Ejecucion e = cerrar_a_mitad_de_descarga(temporales);

  ASSERT_NE(e.salida.find("Cerrando la ventana con la descarga en curso."), std::string::npos)
      << e.codigo << " " << e.salida;
  EXPECT_EQ(e.codigo, 0) << e.salida;
  EXPECT_TRUE(comun::existe(comun::rutas().CHECKPOINT_FILE));
  const std::size_t completos = e2e::documentos_completos(carpeta_causa());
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

// Opened again after that close: the window offers to resume, "Retomar
// descarga" fills the fields and the download ends with every document.
TEST_F(VentanaReal, AbiertaTrasCerrarlaAMitadRetomaLaDescargaYLaTermina) {
  e2e::usar_escenario("demo");
  ASSERT_EQ(cerrar_a_mitad_de_descarga(pruebas::carpeta_temporal_nueva("tmp-ventana")).codigo, 0);
  ASSERT_TRUE(comun::existe(comun::rutas().CHECKPOINT_FILE));

  ventana_ = std::make_unique<AppTramelio>();
  ventana_->show();
  QWidget* recuperacion = pruebas_ventana::ventana_visible("Descarga interrumpida");
  ASSERT_NE(recuperacion, nullptr);
  ventana_->campos().usuario->setText("demo");
  ventana_->campos().contrasena->setText("demo");
  QPushButton* retomar = nullptr;
  for (auto* b : recuperacion->findChildren<QPushButton*>()) {
    if (b->text() == "Retomar descarga") retomar = b;
  }
  ASSERT_NE(retomar, nullptr);
  QTest::mouseClick(retomar, Qt::LeftButton);
  EXPECT_EQ(ventana_->campos().numero->text(), "16351");
  ASSERT_TRUE(esperar_resumen()) << consola();
  EXPECT_NE(consola().find("Reanudando descarga pendiente: CCC 16351/2025 desde página "), std::string::npos)
      << consola();
  EXPECT_EQ(cajas_.vista("Proceso con error"), nullptr) << consola();
  EXPECT_EQ(e2e::documentos_completos(carpeta_causa()), 17u);
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

}  // namespace
