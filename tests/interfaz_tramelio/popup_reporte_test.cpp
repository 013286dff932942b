// The summary pop-up as a window: its size and header, at most four cards,
// the "Estado" or "Qué revisar" box, the buttons each kind of task gets and
// what they open, and the close action that refreshes the watch list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/dialogos/popup_reporte.h"
#include "tramelio/seguimiento.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::ReporteLeido;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::boton_de;
using pruebas_ventana::botones_de;
using pruebas_ventana::contiene;
using pruebas_ventana::esperar_que;
using pruebas_ventana::resumenes_abiertos;
using pruebas_ventana::textos_de;

// Catches every "file" address the pop-up opens, so a test reads in receptor_ what would have gone
// to the desktop, and leaves a text and a JSON report on disk for the rows that need them.
class Popup : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  void SetUp() override {
    VentanaConMotorFalso::SetUp();
    // Qt calls the slot named "abrir" for each file address from here on. It has to be set before
    // a button is pressed, or the press would start a real program on the machine running the
    // tests.
    QDesktopServices::setUrlHandler("file", &receptor_, "abrir");
    const std::string carpeta = comun::rutas().REPORTES_SEGUIMIENTO_DIR;
    txt_ = comun::unir_ruta(carpeta, "reporte_seguimiento_2026-03-02_10-00-00.txt");
    json_ = comun::unir_ruta(carpeta, "reporte_seguimiento_2026-03-02_10-00-00.json");
    // Both files have to exist: a path with no file behind it gets the "Sin reporte" box and opens
    // nothing. Their content is not read back by these tests.
    comun::escribir_archivo_atomico(txt_, "REPORTE");
    comun::escribir_archivo_atomico(json_, "{}");
  }
  void TearDown() override {
    // The handler is registered for the whole process while receptor_ lives only as long as this
    // test, so it is withdrawn before the fixture goes.
    QDesktopServices::unsetUrlHandler("file");
    VentanaConMotorFalso::TearDown();
  }

  // Shows a summary and answers its window, expecting it to be the only one open; a test that
  // shows a second one must wait for the first to go. The check is an EXPECT because a fatal
  // assertion cannot stand in a function that returns a value, so callers must check for nullptr
  // themselves.
  QWidget* mostrar(const comun::Registro& resumen, const std::optional<ReporteLeido>& reporte) {
    ventana->mostrar_popup_reporte("Chequear causas en seguimiento", resumen, reporte);
    EXPECT_EQ(resumenes_abiertos().size(), 1u);
    return resumenes_abiertos().empty() ? nullptr : resumenes_abiertos().back();
  }

  pruebas_ventana::ReceptorDeDirecciones receptor_;
  std::string txt_;
  std::string json_;
};

// ---- Box and buttons by kind ----------------------------------------------------------

struct CasoPopup {
  const char* caso;
  const char* resumen;
  int rutas;  // 0: no report; 1: only the JSON file; 2: both files
  // Compared whole: a button too many, one missing or another order fails the row.
  std::vector<std::string> botones;
  // Also decides the rest of the row: "Estado" demands the all-done sentence and no text area, and
  // anything else demands the reverse.
  const char* caja;
  std::size_t tarjetas;
};

// GoogleTest finds this by the argument's type and names the row in its messages, instead of
// dumping the struct's bytes.
void PrintTo(const CasoPopup& c, std::ostream* os) { *os << c.caso; }

class PorTipo : public Popup, public ::testing::WithParamInterface<CasoPopup> {};

TEST_P(PorTipo, CajaBotonesYTarjetas) {
  const CasoPopup& c = GetParam();
  abrir();
  comun::Registro resumen = comun::desde_texto_json(c.resumen);
  // The table is built before any test has its folders, so "EXISTE" stands for a real path that is
  // put in here. "/no/existe" is left as it is and must cost the pop-up its folder button.
  if (comun::texto_de(resumen, "carpeta_causa") == "EXISTE") {
    resumen["carpeta_causa"] = pruebas_ventana::metadatos_de_ejemplo().carpeta_causa;
  }
  std::optional<ReporteLeido> reporte;
  // With 0 the report stays empty, which is not the same as a report with empty paths. Only the
  // "chequeo" row carries an error, so it is the only one that expects "Qué revisar".
  if (c.rutas > 0) {
    reporte = ReporteLeido{};
    reporte->ruta_json = json_;
    if (c.rutas > 1) reporte->ruta_txt = txt_;
    reporte->errores = comun::texto_de(resumen, "tipo") == "chequeo" ? std::vector<std::string>{"Falló algo"}
                                                                     : std::vector<std::string>{};
  }
  QWidget* popup = mostrar(resumen, reporte);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->size(), QSize(860, 560));
  EXPECT_EQ(botones_de(popup), c.botones);
  const std::vector<std::string> textos = textos_de(popup);
  EXPECT_TRUE(contiene(textos, c.caja)) << testing::PrintToString(textos);
  EXPECT_TRUE(contiene(textos, "Chequear causas en seguimiento"));
  const bool todo_listo = std::string(c.caja) == "Estado";
  EXPECT_EQ(contiene(textos, "Todo listo. No hay acciones pendientes."), todo_listo);
  const auto* area = popup->findChild<QPlainTextEdit*>();
  ASSERT_EQ(area != nullptr, !todo_listo);
  if (area != nullptr) {
    EXPECT_TRUE(area->isReadOnly());
    // The summary itself has no error in it: the line comes from the report's own list, each entry
    // with its bullet, the "Error general" prefix and a line break.
    EXPECT_EQ(area->toPlainText().toStdString(), "• Error general: Falló algo\n");
  }
  // Each card is a value and its label.
  std::size_t tarjetas = 0;
  // A card is recognised by the 18pt in its value label's style. Changing that size in the pop-up
  // brings this count to 0, and another label in 18pt would be counted as a card.
  for (const QLabel* l : popup->findChildren<QLabel*>()) tarjetas += l->styleSheet().contains("18pt") ? 1 : 0;
  EXPECT_EQ(tarjetas, c.tarjetas);
}

// The last row has six members besides "tipo" and still expects 4 cards, which is the upper limit;
// the first expects 3, so the limit is not a fixed number.
const CasoPopup kCasos[] = {
    {"cedulas_sin_nada",
     R"({"tipo": "cedulas", "cedulas_revisadas": 3})",
     2,
     {"Abrir carpeta de cédulas", "Abrir informe detallado", "Cerrar"},
     "Estado",
     3},
    {"chequeo_con_error_general_solo_json",
     R"({"tipo": "chequeo", "causas_revisadas": 2, "carpeta_causa": "EXISTE"})",
     1,
     {"Abrir carpeta de causa", "Abrir informe detallado", "Cerrar"},
     "Qué revisar",
     4},
    {"descarga_con_carpeta",
     R"({"tipo": "descarga_expediente", "carpeta_causa": "EXISTE", "errores": 0})",
     0,
     {"Abrir carpeta de causa", "Cerrar"},
     "Estado",
     4},
    {"carpeta_que_no_existe",
     R"({"tipo": "descarga_expediente", "carpeta_causa": "/no/existe", "errores": 0})",
     0,
     {"Cerrar"},
     "Estado",
     4},
    {"mensaje_con_seis_miembros",
     R"({"tipo": "mensaje_simple", "a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6})",
     0,
     {"Cerrar"},
     "Estado",
     4},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, PorTipo, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- What the buttons open and the close action ------------------------------------------

TEST_F(Popup, ElInformeAbreElTextoOElJsonYLaCarpetaDeCedulas) {
  abrir();
  // Only the JSON path is filled in: with no text file to prefer, the report button has to fall
  // back to it.
  ReporteLeido reporte;
  reporte.ruta_json = json_;
  QWidget* popup = mostrar({{"tipo", "cedulas"}}, reporte);
  ASSERT_NE(popup, nullptr);
  boton_de(popup, "Abrir informe detallado")->click();
  boton_de(popup, "Abrir carpeta de cédulas")->click();
  ASSERT_EQ(receptor_.abiertas.size(), 2u);
  EXPECT_EQ(receptor_.abiertas[0], QUrl::fromLocalFile(QString::fromStdString(json_)));
  EXPECT_EQ(receptor_.abiertas[1], QUrl::fromLocalFile(QString::fromStdString(comun::rutas().CEDULAS_DIR)));
}

// The folder is looked at again at the press: a path that stopped being a
// folder (an edited list can name a program) is never handed to the system.
TEST_F(Popup, LaCarpetaSeAbreSoloSiAunEsUnaCarpeta) {
  abrir();
  const std::string carpeta = pruebas_ventana::metadatos_de_ejemplo().carpeta_causa;
  QWidget* popup = mostrar({{"tipo", "descarga_expediente"}, {"carpeta_causa", carpeta}}, std::nullopt);
  ASSERT_NE(popup, nullptr);
  QPushButton* abrir_carpeta = boton_de(popup, "Abrir carpeta de causa");
  ASSERT_NE(abrir_carpeta, nullptr);
  std::filesystem::remove_all(comun::ruta(carpeta));
  // Something still exists at the path, so a check for mere existence would pass; only asking
  // whether it is a folder stops the press.
  comun::escribir_archivo_atomico(carpeta, "MZ");
  abrir_carpeta->click();
  EXPECT_TRUE(receptor_.abiertas.empty());
  std::filesystem::remove(comun::ruta(carpeta));
  // The same button works again once the folder is back, which shows that the check is made at
  // each press and its answer is not kept.
  comun::crear_carpetas(carpeta);
  abrir_carpeta->click();
  ASSERT_EQ(receptor_.abiertas.size(), 1u);
  EXPECT_EQ(receptor_.abiertas[0], QUrl::fromLocalFile(QString::fromStdString(carpeta)));
}

TEST_F(Popup, UnReporteQueNoEstaLoDiceSinAbrirNada) {
  abrir();
  RespondedorDeCajas cajas;
  // An empty path, a file that is not there and a folder: the last one exists, but it is no report
  // file either.
  for (const std::string& ruta : {std::string(), json_ + ".borrado", comun::rutas().REPORTES_DIR}) {
    interfaz_tramelio::abrir_archivo_reporte(ventana.get(), ruta);
  }
  ASSERT_EQ(cajas.vistas().size(), 3u);
  for (const auto& c : cajas.vistas()) {
    EXPECT_EQ(c.titulo, "Sin reporte");
    EXPECT_EQ(c.texto, "No encontré el archivo del reporte.");
    EXPECT_EQ(c.icono, QMessageBox::Warning);
  }
  EXPECT_TRUE(receptor_.abiertas.empty());
}

TEST_F(Popup, CerrarloRefrescaLaListaYLoDestruyeTambienDesdeElControlDeLaVentana) {
  abrir();
  for (const bool desde_el_boton : {true, false}) {
    SCOPED_TRACE(desde_el_boton);
    // QPointer turns null when the widget is destroyed, so the wait below tells a pop-up that was
    // deleted from one that was only hidden.
    QPointer<QWidget> popup = mostrar({{"tipo", "chequeo"}}, std::nullopt);
    ASSERT_FALSE(popup.isNull());
    // A cause the task added while the pop-up was open.
    tramelio::EntradaSeguimiento e;
    e.causa = {"CIV", desde_el_boton ? "7" : "8", "2024", ""};
    e.resultado_texto = "CIV";
    // Written straight to the saved list, past the window: its view can learn of the new cause
    // only through the refresh on closing. The list is kept between rounds, hence 1 cause after
    // the first and 2 after the second.
    std::vector<tramelio::EntradaSeguimiento> lista = tramelio::cargar_lista_seguimiento();
    lista.push_back(e);
    tramelio::guardar_lista_seguimiento(lista);
    if (desde_el_boton) {
      boton_de(popup, "Cerrar")->click();
    } else {
      popup->close();
    }
    EXPECT_TRUE(esperar_que([&] { return popup.isNull(); }));
    EXPECT_EQ(pruebas_ventana::causas_de_la_vista(*ventana).size(), desde_el_boton ? 1u : 2u);
  }
}

TEST_F(Popup, NoEsModalYVariosPuedenEstarAbiertos) {
  abrir();
  ventana->mostrar_popup_reporte("Uno", {{"tipo", "cedulas"}}, std::nullopt);
  ventana->mostrar_popup_reporte("Dos", {{"tipo", "chequeo"}}, std::nullopt);
  ASSERT_EQ(resumenes_abiertos().size(), 2u);
  for (QWidget* p : resumenes_abiertos()) EXPECT_FALSE(p->isModal());
  // Checked besides each pop-up's own flag, so that no other modal window is holding the
  // application either.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
