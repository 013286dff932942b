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
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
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
#include "interfaz_tramelio/ventana/panel_progreso.h"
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

// What the progress panel shows at one moment of a task: its note, or its
// bar once it moved (the note is empty then).
struct Vista {
  std::string nota;
  int maximo = 0;
  int valor = 0;
};

// Every note the panel shows, and every move of its bar, while the window lives.
void grabar_progreso(AppTramelio& ventana, std::vector<Vista>& vistas) {
  const QProgressBar* barra = ventana.progreso().barra();
  QObject::connect(&ventana.progreso(), &interfaz_tramelio::PanelProgreso::nota_cambiada,
                   [&vistas, barra](const QString& n) {
                     vistas.push_back({n.toStdString(), barra->maximum(), barra->value()});
                   });
  QObject::connect(barra, &QProgressBar::valueChanged, [&vistas, barra](int valor) {
    vistas.push_back({"", barra->maximum(), valor});
  });
}

// "Página 8 de 30 · 12 documentos guardados": 8; 0 for a note that names no page.
int pagina_de(const std::string& nota) {
  if (!comun::empieza_con(nota, "Página ")) return 0;
  return std::atoi(nota.c_str() + std::string("Página ").size());
}

// The documents a note counts as saved; -1 when it counts none.
int guardados_de(const std::string& nota) {
  for (const char* sustantivo : {" documento guardado", " documentos guardados"}) {
    const std::size_t fin = nota.find(sustantivo);
    if (fin == std::string::npos) continue;
    std::size_t inicio = fin;
    while (inicio > 0 && std::isdigit(static_cast<unsigned char>(nota[inicio - 1]))) --inicio;
    return std::atoi(nota.substr(inicio, fin - inicio).c_str());
  }
  return -1;
}

std::string en_lineas(const std::vector<Vista>& vistas) {
  std::string texto;
  for (const Vista& v : vistas) {
    texto += v.nota + " [" + std::to_string(v.valor) + "/" + std::to_string(v.maximo) + "]\n";
  }
  return texto;
}

// Thirty pages under a last-page control: from its first page the panel says
// which page of thirty it is on, the bar measures the pages, and the count
// of saved documents only grows, page after page, to every document.
TEST_F(VentanaReal, UnaDescargaDeTreintaPaginasDiceCadaPaginaDeTreintaYSusDocumentos) {
  e2e::usar_escenario("expediente_30_paginas");
  AppTramelio& ventana = abrir();
  std::vector<Vista> vistas;
  grabar_progreso(ventana, vistas);
  QTest::mouseClick(ventana.boton_descargar(), Qt::LeftButton);
  ASSERT_TRUE(esperar_resumen()) << consola();
  ASSERT_EQ(cajas_.vista("Proceso con error"), nullptr) << consola();

  std::vector<int> paginas;
  std::vector<int> barra;
  // The most documents the panel counted while it showed each page.
  std::vector<int> guardados_por_pagina(31, 0);
  int guardados = 0;
  for (const Vista& v : vistas) {
    if (v.nota.empty()) {
      if (v.maximo == 30 && (barra.empty() || barra.back() != v.valor)) barra.push_back(v.valor);
      continue;
    }
    const int pagina = pagina_de(v.nota);
    if (pagina == 0) continue;
    EXPECT_TRUE(comun::empieza_con(v.nota, "Página " + std::to_string(pagina) + " de 30")) << v.nota;
    if (paginas.empty() || paginas.back() != pagina) paginas.push_back(pagina);
    const int ahora = guardados_de(v.nota);
    if (ahora < 0) continue;
    EXPECT_GE(ahora, guardados) << "la cuenta bajó en: " << v.nota;
    guardados = std::max(guardados, ahora);
    guardados_por_pagina[pagina] = guardados;
  }
  std::vector<int> de_1_a_30;
  for (int i = 1; i <= 30; ++i) de_1_a_30.push_back(i);
  EXPECT_EQ(paginas, de_1_a_30) << en_lineas(vistas);
  EXPECT_EQ(barra, de_1_a_30) << en_lineas(vistas);
  for (int pagina = 2; pagina <= 30; ++pagina) {
    EXPECT_GT(guardados_por_pagina[pagina], guardados_por_pagina[pagina - 1])
        << "página " << pagina << "\n" << en_lineas(vistas);
  }
  EXPECT_EQ(guardados, 60) << en_lineas(vistas);
  EXPECT_EQ(ventana.progreso().nota(), "60 documentos guardados");
  EXPECT_EQ(e2e::documentos_completos(carpeta_causa()), 60u);
}

// "Detener" on the tenth page: the task ends as stopped with part of the
// documents and its checkpoint; "Descargar expediente" again resumes it, says
// so, and ends with every document, counting those of the pages it passed over.
TEST_F(VentanaReal, DetenidaAMitadYRetomadaDesdeLaVentanaTerminaConTodosLosDocumentos) {
  e2e::usar_escenario("expediente_30_paginas");
  AppTramelio& ventana = abrir();
  std::vector<Vista> vistas;
  grabar_progreso(ventana, vistas);
  bool pedida = false;
  QObject::connect(&ventana.progreso(), &interfaz_tramelio::PanelProgreso::nota_cambiada, [&](const QString& n) {
    if (pedida || pagina_de(n.toStdString()) < 10) return;
    pedida = true;
    QTimer::singleShot(0, ventana.progreso().boton_detener(), &QPushButton::click);
  });
  QTest::mouseClick(ventana.boton_descargar(), Qt::LeftButton);
  ASSERT_TRUE(esperar_que([&] { return pedida && !ventana.en_ejecucion(); }, kUnaDescarga)) << consola();
  EXPECT_EQ(ventana.progreso().estado(), "Tarea detenida") << consola();
  EXPECT_TRUE(comun::empieza_con(ventana.progreso().nota().toStdString(), "Se detuvo a pedido: "))
      << ventana.progreso().nota().toStdString();
  EXPECT_EQ(cajas_.vista("Proceso con error"), nullptr) << consola();
  ASSERT_TRUE(comun::existe(comun::rutas().CHECKPOINT_FILE));
  const std::size_t antes = e2e::documentos_completos(carpeta_causa());
  EXPECT_LT(antes, 60u);
  for (const std::string& archivo : e2e::archivos_en(carpeta_causa())) {
    EXPECT_FALSE(comun::contiene(archivo, ".tmp-")) << "quedó a medias: " << archivo;
  }

  vistas.clear();
  QTest::mouseClick(ventana.boton_descargar(), Qt::LeftButton);
  ASSERT_TRUE(esperar_resumen()) << consola();
  EXPECT_EQ(cajas_.vista("Proceso con error"), nullptr) << consola();
  EXPECT_EQ(ventana.progreso().estado(), "Tarea finalizada");
  EXPECT_TRUE(std::any_of(vistas.begin(), vistas.end(), [](const Vista& v) {
    return comun::empieza_con(v.nota, "Retomada desde la página ");
  })) << en_lineas(vistas);
  const std::string cierre = ventana.progreso().nota().toStdString();
  const std::size_t de_antes = cierre.find(" documentos de páginas anteriores");
  ASSERT_NE(de_antes, std::string::npos) << cierre;
  std::size_t inicio = cierre.rfind(' ', de_antes - 1) + 1;
  EXPECT_EQ(guardados_de(cierre) + std::atoi(cierre.substr(inicio, de_antes - inicio).c_str()), 60) << cierre;
  EXPECT_EQ(e2e::documentos_completos(carpeta_causa()), 60u);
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
