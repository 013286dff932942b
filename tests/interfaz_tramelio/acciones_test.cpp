// The window's actions: the field checks, the download and the question
// after it, the watch-list view, removing a cause and opening its folder;
// and the window itself: its variables bound to its widgets, its look, the
// technical log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "comun/cripto.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "tramelio/indice.h"
#include "tramelio/seguimiento.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;

using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::esperar_que;
using pruebas_ventana::resumenes_abiertos;
using pruebas_ventana::textos_de;
using tramelio::EntradaSeguimiento;

// Fixture for the tests that act on the window over the fake engine. A test usually sets up the
// list file or the fake download, calls abrir(), acts, and then compares two sides:
// causas_guardadas() reads the saved file, filas() reads what the view shows. The two can differ
// until the view is refreshed.
class Acciones : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  // The list of the file, as the view should show it.
  static void escribir_lista(const std::vector<tramelio::Causa>& causas, const std::string& carpeta = "") {
    // Builds the whole list anew and saves it over the old one. All entries get the same folder,
    // empty by default, and the fields not set here keep their defaults.
    std::vector<EntradaSeguimiento> lista;
    for (const tramelio::Causa& c : causas) {
      EntradaSeguimiento e;
      e.causa = c;
      // {"CCC", "1", "2025"} gives "CCC 1/2025", the form that the view's first column and the
      // boxes are expected to show.
      e.resultado_texto = c.jurisdiccion + " " + c.numero + "/" + c.anio;
      e.carpeta_causa = carpeta;
      lista.push_back(e);
    }
    tramelio::guardar_lista_seguimiento(lista);
  }

  // Reads the file, not the view, and keeps just the numbers, so a test that uses it must give
  // each cause a different number.
  static std::vector<std::string> causas_guardadas() {
    std::vector<std::string> c;
    for (const EntradaSeguimiento& e : tramelio::cargar_lista_seguimiento()) c.push_back(e.causa.numero);
    return c;
  }

  // Pairs column 0 (cause) with column 1 (reference), row by row. Both columns must have the same
  // number of rows, as referencias[i] is read without a check.
  std::vector<std::pair<std::string, std::string>> filas() const {
    const std::vector<std::string> causas = pruebas_ventana::columna_de_la_vista(*ventana, 0);
    const std::vector<std::string> referencias = pruebas_ventana::columna_de_la_vista(*ventana, 1);
    std::vector<std::pair<std::string, std::string>> f;
    for (std::size_t i = 0; i < causas.size(); ++i) f.emplace_back(causas[i], referencias[i]);
    return f;
  }

  // Rows count from 0: seleccionar_fila(1) picks the second cause.
  void seleccionar_fila(int fila) { pruebas_ventana::seleccionar_fila(*ventana, fila); }

  QPushButton* boton(const QString& texto) const { return pruebas_ventana::boton_de(ventana.get(), texto); }
};

// ---- Field checks ---------------------------------------------------------------

struct CampoFaltante {
  // Becomes the last part of the test's name, where gtest takes only letters, digits and
  // underscores and wants no duplicates; hence "contrasena" and "anio" without their Spanish
  // letters.
  const char* nombre;
  // A pointer to member, because the table is built before any window exists. Each test applies it
  // to the fields of its own window.
  QLineEdit* interfaz_tramelio::CamposFormulario::*campo;
  const char* mensaje;
};

// gtest finds this by the argument's type and prints the case's name in its messages instead of
// the raw bytes of the struct. It must stay in the same namespace as CampoFaltante to be found.
void PrintTo(const CampoFaltante& c, std::ostream* os) { *os << c.nombre; }

// WithParamInterface adds the parameter to a fixture that already exists, so these tests keep all
// the helpers of Acciones.
class FaltaDato : public Acciones, public ::testing::WithParamInterface<CampoFaltante> {};

// Fills in every field and then blanks a single one, so that field is the only cause for the
// refusal. It is blanked with spaces, not emptied: a value that is empty once trimmed must count
// as missing too.
TEST_P(FaltaDato, LoDiceYNoEmpiezaNada) {
  abrir();
  completar_campos();
  (ventana->campos().*GetParam().campo)->setText("   ");
  RespondedorDeCajas cajas;
  EXPECT_FALSE(ventana->accion_descargar_expediente());
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Falta dato");
  EXPECT_EQ(cajas.vistas()[0].texto, GetParam().mensaje);
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Critical);
  EXPECT_FALSE(ventana->en_ejecucion());
  // The download requests are collected in pedidos; none there means that the check stopped the
  // action before the engine was asked for anything.
  EXPECT_TRUE(pedidos.empty());
}

using Campos = interfaz_tramelio::CamposFormulario;
// One test runs per row. A new required field needs a row here with its exact message, since the
// text is compared whole.
const CampoFaltante kCampos[] = {
    {"usuario", &Campos::usuario, "Completá el usuario Lex."},
    {"contrasena", &Campos::contrasena, "Completá la contraseña Lex."},
    {"jurisdiccion", &Campos::jurisdiccion, "Completá la jurisdicción."},
    {"numero", &Campos::numero, "Completá el número de causa."},
    {"anio", &Campos::anio, "Completá el año de la causa."},
};

INSTANTIATE_TEST_SUITE_P(Campos, FaltaDato, ::testing::ValuesIn(kCampos),
                         [](const ::testing::TestParamInfo<CampoFaltante>& f) { return std::string(f.param.nombre); });

// ---- The download and the question after it --------------------------------------

TEST_F(Acciones, LaDescargaRecibeLosCamposLimpiosConLosGanchosPuestosYLuegoLosDevuelve) {
  // Both flags are written inside the download and read once the task is over, so
  // esperar_fin_de_tarea() must come before their checks.
  bool gui_durante = false;
  bool con_selector = false;
  descarga = [&](const PedidoDescarga&) {
    // The two hooks are global state of the engine, so they are sampled here, while the download
    // runs; the end of the test looks at the same two again and expects them cleared.
    gui_durante = tramelio::ejecutando_desde_interfaz();
    con_selector = static_cast<bool>(tramelio::_tramelio_selector_resultados);
    return pruebas_ventana::metadatos_de_ejemplo();
  };
  abrir();
  completar_campos();
  // The spaces around each value must go and the jurisdiction must turn to upper case: " ccc "
  // arrives as "CCC". The number stays text, so " 016351 " arrives as "016351", with its leading
  // zero. The year comes from completar_campos().
  ventana->campos().usuario->setText("  demo ");
  ventana->campos().jurisdiccion->setText(" ccc ");
  ventana->campos().numero->setText(" 016351 ");
  ventana->campos().referencia->setText(" Pérez ");
  ventana->campos().excluir_cedulas->setChecked(true);
  RespondedorDeCajas cajas(QMessageBox::No);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].credenciales.usuario, "demo");
  EXPECT_EQ(pedidos[0].causa, (tramelio::Causa{"CCC", "016351", "2025", "Pérez"}));
  EXPECT_TRUE(pedidos[0].excluir_cedulas);
  EXPECT_TRUE(gui_durante);
  EXPECT_TRUE(con_selector);
  EXPECT_FALSE(tramelio::ejecutando_desde_interfaz());
  EXPECT_FALSE(tramelio::_tramelio_selector_resultados);
}

// The saved entry joins two sources: the reference typed in the form, and the folder, result text,
// row index and newest proceeding that the download returned.
TEST_F(Acciones, TrasLaDescargaPreguntaYAlAceptarAgregaLaCausaConLoQueLaDescargaLeyo) {
  abrir();
  completar_campos();
  ventana->campos().referencia->setText("Pérez");
  RespondedorDeCajas cajas(QMessageBox::Yes);
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // The end of the task is not enough to wait for, as the question comes after it. An open summary
  // means that the question was answered, so the list file can be read from here on.
  ASSERT_TRUE(esperar_que([&] { return resumenes_abiertos().size() == 1; }));
  EXPECT_EQ(cajas.titulos(), (std::vector<std::string>{"Agregar a seguimiento"}));
  EXPECT_EQ(cajas.vistas()[0].texto,
            "Terminó la descarga de CCC 16351/2025.\n\n¿Querés agregar esta causa a la lista de seguimiento?");
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Question);
  const std::vector<EntradaSeguimiento> lista = tramelio::cargar_lista_seguimiento();
  ASSERT_EQ(lista.size(), 1u);
  // A second call to the sample function, compared with what the first one put in the entry; it
  // has to return equal values each time.
  const MetadatosDescarga m = pruebas_ventana::metadatos_de_ejemplo();
  EXPECT_EQ(lista[0].causa, (tramelio::Causa{"CCC", "16351", "2025", "Pérez"}));
  EXPECT_EQ(lista[0].modo_alta, "descarga_completa");
  EXPECT_EQ(lista[0].carpeta_causa, m.carpeta_causa);
  EXPECT_EQ(lista[0].resultado_texto, m.resultado.texto_resultado);
  EXPECT_EQ(lista[0].resultado_fila_index, 3);
  EXPECT_EQ(lista[0].ultima_actuacion, m.ultima_actuacion);
  // True because the sample has a newest proceeding to start from; the test with an empty one
  // expects false.
  EXPECT_TRUE(lista[0].seguimiento_inicializado);
  EXPECT_NE(consola().find("Causa agregada a seguimiento desde la interfaz: CCC 16351/2025\n"), std::string::npos);
  EXPECT_EQ(filas(), (std::vector<std::pair<std::string, std::string>>{{"CCC 16351/2025", "Pérez"}}));
  // std::find compares whole texts, so "17" must be a text of its own in the summary; "117" or "17
  // archivos" would not do.
  const std::vector<std::string> resumen = textos_de(resumenes_abiertos()[0]);
  EXPECT_NE(std::find(resumen.begin(), resumen.end(), "Archivos descargados correctamente"), resumen.end());
  EXPECT_NE(std::find(resumen.begin(), resumen.end(), "17"), resumen.end());
}

// The question comes first, alone; the summary opens once it is answered.
// Enter gives the question its default ("Sí") and Esc its "No"; both close a summary.
TEST_F(Acciones, LaPreguntaTrasLaDescargaVieneAntesQueElResumenYElTecladoLosResponde) {
  struct Caso {
    Qt::Key en_la_pregunta;
    Qt::Key en_el_resumen;
    std::size_t causas_en_la_lista;
  };
  // The order matters. Esc goes first and leaves the list with 0 causes, then Enter brings it to
  // 1; the other way round, the cause added first would still be there when 0 is expected.
  const Caso casos[] = {{Qt::Key_Escape, Qt::Key_Return, 0}, {Qt::Key_Return, Qt::Key_Escape, 1}};
  abrir();
  completar_campos();
  // With NoButton the responder leaves the question open, so that the keys sent below are what
  // answers it.
  const RespondedorDeCajas cajas(QMessageBox::NoButton);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.causas_en_la_lista);
    ASSERT_TRUE(ventana->accion_descargar_expediente());
    ASSERT_TRUE(esperar_fin_de_tarea());
    QWidget* pregunta = nullptr;
    // The condition also stores the window it finds, so pregunta is set once the wait succeeds.
    ASSERT_TRUE(esperar_que([&] { return (pregunta = pruebas_ventana::ventana_visible("Agregar a seguimiento")); }));
    // Gives a summary that opens too early the time to appear. Without this pause the next check
    // could pass just because the event loop had not run yet.
    pruebas_ventana::dejar_correr(std::chrono::milliseconds(100));
    EXPECT_TRUE(resumenes_abiertos().empty()) << "el resumen tapa la pregunta";
    QTest::keyClick(pregunta, caso.en_la_pregunta);
    ASSERT_TRUE(esperar_que([] { return resumenes_abiertos().size() == 1; }));
    EXPECT_EQ(pruebas_ventana::ventana_visible("Agregar a seguimiento"), nullptr);
    EXPECT_EQ(tramelio::cargar_lista_seguimiento().size(), caso.causas_en_la_lista);
    QTest::keyClick(resumenes_abiertos()[0], caso.en_el_resumen);
    // The summary must be gone before the next turn, whose wait for exactly one open summary would
    // otherwise count this one.
    EXPECT_TRUE(esperar_que([] { return resumenes_abiertos().empty(); }));
  }
}

// Two downloads in one window: the first is answered No and must leave the list empty, the second
// Yes. The first summary is left open, which is why the second wait expects 2.
TEST_F(Acciones, SinActuacionesLaCausaSeAgregaSinInicializarYAlRechazarNoSeAgrega) {
  descarga = [](const PedidoDescarga&) {
    MetadatosDescarga m = pruebas_ventana::metadatos_de_ejemplo();
    m.ultima_actuacion = {};
    return m;
  };
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([&] { return resumenes_abiertos().size() == 1; }));
  EXPECT_TRUE(tramelio::cargar_lista_seguimiento().empty());
  EXPECT_NE(consola().find("El usuario eligió no agregar la causa a seguimiento.\n"), std::string::npos);
  cajas.responder_con(QMessageBox::Yes);
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([&] { return resumenes_abiertos().size() == 2; }));
  const std::vector<EntradaSeguimiento> lista = tramelio::cargar_lista_seguimiento();
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_FALSE(lista[0].seguimiento_inicializado);
}

// The entry gets the downloaded case file's folder, result and newest
// proceeding: it must be that cause, whatever the fields were changed to
// while the download ran.
TEST_F(Acciones, CambiarLaCausaDuranteLaDescargaNoAgregaOtraCausaConEsteExpediente) {
  // Keeps the download running until soltar() is called, which gives the test a moment to edit the
  // form halfway through. Waiting for the end of the task before that call would time out.
  pruebas_ventana::DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::Yes);
  ventana->accion_descargar_expediente();
  // The fields may change only after the download has begun; edited sooner, "999" could become
  // part of the request itself and the test would prove nothing.
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  ventana->campos().numero->setText("999");
  ventana->campos().referencia->setText("Otra referencia");
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([&] { return !resumenes_abiertos().empty(); }));
  ASSERT_NE(cajas.vista("Agregar a seguimiento"), nullptr);
  EXPECT_EQ(cajas.vista("Agregar a seguimiento")->texto,
            "Terminó la descarga de CCC 16351/2025.\n\n¿Querés agregar esta causa a la lista de seguimiento?");
  const std::vector<EntradaSeguimiento> lista = tramelio::cargar_lista_seguimiento();
  ASSERT_EQ(lista.size(), 1u);
  // The number is the one requested, 16351, and not the "999" typed meanwhile. The reference does
  // come from the form as it stands at the end, since it is the lawyer's note and does not
  // identify the case file.
  EXPECT_EQ(lista[0].causa, (tramelio::Causa{"CCC", "16351", "2025", "Otra referencia"}));
}

// The question is answered after the task has ended; what the engine says
// then still reaches the window's console.
TEST_F(Acciones, UnaCausaQueYaEstabaLoDiceEnLaConsolaAunqueSeRespondaTrasLaTarea) {
  abrir();
  completar_campos();
  {
    // The first round puts the cause in the list, so that the second finds it there. The block
    // ends this responder before the next one is created.
    RespondedorDeCajas cajas(QMessageBox::Yes);
    ventana->accion_descargar_expediente();
    ASSERT_TRUE(esperar_fin_de_tarea());
    ASSERT_TRUE(esperar_que([&] { return resumenes_abiertos().size() == 1; }));
  }
  // The question is modal: it is answered from a timer once the task is over.
  RespondedorDeCajas tarde(QMessageBox::NoButton);
  QTimer cuando_termine;
  QObject::connect(&cuando_termine, &QTimer::timeout, [&] {
    // Both conditions are needed: the question has been seen, and the task is no longer running.
    // Only then does the answer change from none to Yes, which places the engine's message after
    // the end of the task.
    if (!ventana->en_ejecucion() && tarde.vista("Agregar a seguimiento") != nullptr) tarde.responder_con(QMessageBox::Yes);
  });
  cuando_termine.start(20);
  ventana->accion_descargar_expediente();
  EXPECT_TRUE(esperar_que([&] {
    return ventana->consola().texto().contains("La causa ya está en la lista de seguimiento.\n");
  })) << consola();
  // The second Yes adds no duplicate.
  EXPECT_EQ(tramelio::cargar_lista_seguimiento().size(), 1u);
}

// ---- The watch-list view, removal and folders ---------------------------------------

TEST_F(Acciones, LaVistaMuestraCadaCausaDelArchivoEnSuOrdenConSuIdentidad) {
  // The middle cause has no reference, so its cell must be empty and the row must still be there.
  escribir_lista({{"CCC", "1", "2025", "Uno"}, {"CIV", "2", "2024", ""}, {"COM", "3", "2023", "Tres"}});
  abrir();
  EXPECT_EQ(filas(), (std::vector<std::pair<std::string, std::string>>{
                         {"CCC 1/2025", "Uno"}, {"CIV 2/2024", ""}, {"COM 3/2023", "Tres"}}));
  // Row 2 is the third one. Its identity is made of jurisdiction, number, year and result text;
  // the reference "Tres" is not part of it.
  EXPECT_EQ(ventana->vista_seguimiento().modelo().identidad(2),
            (interfaz_tramelio::IdentidadCausa{"COM", "3", "2023", "COM 3/2023"}));
  EXPECT_NE(consola().find("Lista de seguimiento actualizada.\n"), std::string::npos);
}

TEST_F(Acciones, SinCausaSeleccionadaQuitarYAbrirAvisan) {
  escribir_lista({{"CCC", "1", "2025", ""}});
  abrir();
  RespondedorDeCajas cajas;
  ventana->accion_quitar_causa();
  ventana->accion_abrir_carpeta_causa();
  ASSERT_EQ(cajas.vistas().size(), 2u);
  for (const auto& c : cajas.vistas()) {
    EXPECT_EQ(c.titulo, "Sin selección");
    EXPECT_EQ(c.texto, "Primero seleccioná una causa de la lista.");
    EXPECT_EQ(c.icono, QMessageBox::Warning);
  }
  // A selection that the file, shortened by hand, no longer has is said as
  // such, and the list shown anew.
  seleccionar_fila(0);
  // Empties the file behind the window's back: the view still shows the row selected above, so the
  // action has to notice the difference on its own. The boxes add up in the same responder, which
  // makes this one the third.
  tramelio::guardar_lista_seguimiento({});
  ventana->accion_quitar_causa();
  ASSERT_EQ(cajas.vistas().size(), 3u);
  EXPECT_EQ(cajas.vistas()[2].texto, "La causa CCC 1/2025 ya no está en la lista de seguimiento; actualicé la lista.");
  EXPECT_TRUE(filas().empty());
}

// Answers No and then Yes to the same question. No must leave the file as it was; Yes must take
// out only the middle cause, from both the file and the view.
TEST_F(Acciones, QuitarLaSegundaDeTresLaSacaDelArchivoYDeLaVista) {
  escribir_lista({{"CCC", "1", "2025", ""}, {"CIV", "2", "2024", "Dos"}, {"COM", "3", "2023", ""}});
  abrir();
  seleccionar_fila(1);
  RespondedorDeCajas cajas(QMessageBox::No);
  ventana->accion_quitar_causa();
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Confirmar");
  // The cause is named by its result text and its reference with " | " between them; the console
  // line checked at the end uses the same form.
  EXPECT_EQ(cajas.vistas()[0].texto, "¿Querés quitar esta causa?\n\nCIV 2/2024 | Dos");
  EXPECT_EQ(causas_guardadas(), (std::vector<std::string>{"1", "2", "3"}));
  cajas.responder_con(QMessageBox::Yes);
  seleccionar_fila(1);
  ventana->accion_quitar_causa();
  EXPECT_EQ(causas_guardadas(), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(filas(), (std::vector<std::pair<std::string, std::string>>{{"CCC 1/2025", ""}, {"COM 3/2023", ""}}));
  EXPECT_NE(consola().find("Causa quitada: CIV 2/2024 | Dos\n"), std::string::npos);
}

// While the lawyer confirms, another program removes the first cause: the
// one confirmed goes, not the one that now stands at its old position.
TEST_F(Acciones, QuitarSacaLaCausaConfirmadaAunqueLaListaCambieMientrasSeConfirma) {
  escribir_lista({{"CCC", "1", "2025", ""}, {"CIV", "2", "2024", ""}, {"COM", "3", "2023", ""}});
  abrir();
  seleccionar_fila(1);
  // This runs while the confirmation is open. The file goes from 1, 2, 3 to 2, 3, and the removal
  // of the confirmed CIV 2 leaves 3. Removing by the old position, row 1, would take COM 3 and
  // leave 2.
  RespondedorDeCajas cajas(QMessageBox::Yes, [](QMessageBox&) {
    std::vector<EntradaSeguimiento> lista = tramelio::cargar_lista_seguimiento();
    lista.erase(lista.begin());
    tramelio::guardar_lista_seguimiento(lista);
  });
  ventana->accion_quitar_causa();
  EXPECT_EQ(causas_guardadas(), (std::vector<std::string>{"3"}));
}

}  // namespace

namespace {

class CarpetaDeCausa : public Acciones {
 protected:
  void SetUp() override {
    Acciones::SetUp();
    QDesktopServices::setUrlHandler("file", &receptor_, "abrir");
  }
  void TearDown() override {
    // The handler is registered for the whole process and points to receptor_, so it has to be
    // removed before the fixture is destroyed.
    QDesktopServices::unsetUrlHandler("file");
    Acciones::TearDown();
  }
  pruebas_ventana::ReceptorDeDirecciones receptor_;
};

TEST_F(CarpetaDeCausa, AbreSoloUnaCarpetaQueExiste) {
  const std::string carpeta = pruebas_ventana::metadatos_de_ejemplo().carpeta_causa;
  // A path that exists but is not a folder. It is the third case below, and a check for mere
  // existence would let it through and hand a program to the desktop.
  const std::string archivo = comun::unir_ruta(carpeta, "programa.exe");
  comun::escribir_archivo_atomico(archivo, "MZ");
  struct Caso {
    std::string carpeta;
    std::string titulo;
    std::string texto;
  };
  const Caso casos[] = {
      {"  ", "Sin carpeta", "La causa seleccionada no tiene carpeta asociada."},
      {carpeta + "/no-esta", "No existe", "La carpeta no existe:\n" + carpeta + "/no-esta"},
      {archivo, "No existe", "La carpeta no existe:\n" + archivo},
  };
  abrir();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.carpeta);
    escribir_lista({{"CCC", "1", "2025", ""}}, caso.carpeta);
    // The window is already open, so the list just written has to be loaded again before its row
    // can be selected.
    ventana->actualizar_lista_seguimiento();
    seleccionar_fila(0);
    RespondedorDeCajas cajas;
    ventana->accion_abrir_carpeta_causa();
    ASSERT_EQ(cajas.vistas().size(), 1u);
    EXPECT_EQ(cajas.vistas()[0].titulo.toStdString(), caso.titulo);
    EXPECT_EQ(cajas.vistas()[0].texto.toStdString(), caso.texto);
  }
  // None of the three refused paths reached the desktop. Checked here, it also makes the count of
  // 1 below belong to the valid folder alone.
  EXPECT_TRUE(receptor_.abiertas.empty());
  escribir_lista({{"CCC", "1", "2025", ""}}, carpeta);
  ventana->actualizar_lista_seguimiento();
  seleccionar_fila(0);
  ventana->accion_abrir_carpeta_causa();
  ASSERT_EQ(receptor_.abiertas.size(), 1u);
  EXPECT_EQ(receptor_.abiertas[0], QUrl::fromLocalFile(QString::fromStdString(carpeta)));
}

// The button's check of the selected cause's folder against its index: whole,
// then a document changed by hand named in the box; without a selection it says so.
TEST_F(CarpetaDeCausa, RevisarDiceSiLaCarpetaEstaCompletaYNombraLoQueCambio) {
  const std::string carpeta = pruebas_ventana::metadatos_de_ejemplo().carpeta_causa;
  const std::string nombre = "2025-03-05 Autos A Sentencia.pdf";
  comun::crear_carpetas(carpeta);
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, nombre), "%PDF-1.4 autos");
  tramelio::DesenlaceDocumento d{.guardado = true, .archivo = nombre};
  // Takes the hash and, through the pointer, the size from the file just written, so the index
  // entry matches the disk. The file must be written first and then left alone until the
  // deliberate change further down.
  d.sha256 = comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, nombre), &d.tamano);
  tramelio::anotar_en_indice(carpeta, "CCC 1/2025",
                             {tramelio::entrada_de_documento("05/03/2025\nDetalle:\nAUTOS A SENTENCIA", "", d, "ahora")});
  escribir_lista({{"CCC", "1", "2025", ""}}, carpeta);
  std::vector<QThread*> hilos;
  // Notes which thread the check runs on and then does the real check. The vector needs no lock,
  // as the test reads it after both tasks have ended.
  revision_carpeta = [&hilos](const std::string& c) {
    hilos.push_back(QThread::currentThread());
    return tramelio::revisar_carpeta_causa(c);
  };
  abrir();
  {
    RespondedorDeCajas cajas;
    EXPECT_FALSE(ventana->accion_revisar_carpeta_causa());
    ASSERT_EQ(cajas.vistas().size(), 1u);
    EXPECT_EQ(cajas.vistas()[0].titulo, "Sin selección");
  }
  seleccionar_fila(0);
  // A task: the window is busy while the folder is read, and says what it found once it ends.
  const auto revisar = [this](RespondedorDeCajas& cajas) {
    ASSERT_TRUE(ventana->accion_revisar_carpeta_causa());
    EXPECT_TRUE(ventana->en_ejecucion());
    EXPECT_TRUE(cajas.vistas().empty());
    ASSERT_TRUE(esperar_fin_de_tarea());
    ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
  };
  {
    RespondedorDeCajas cajas;
    revisar(cajas);
    ASSERT_EQ(cajas.vistas().size(), 1u);
    EXPECT_EQ(cajas.vistas()[0].titulo, "Carpeta completa");
    EXPECT_NE(cajas.vistas()[0].texto.toStdString().find("La carpeta está completa"), std::string::npos);
  }
  // Changes the document but not its index entry. Both the size, from 14 to 18 bytes, and the hash
  // now differ from what was noted.
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, nombre), "%PDF-1.4 otra cosa");
  RespondedorDeCajas cajas;
  revisar(cajas);
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Carpeta con diferencias");
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Warning);
  EXPECT_NE(cajas.vistas()[0].texto.toStdString().find("Cambió (no es el que se guardó): " + nombre), std::string::npos)
      << cajas.vistas()[0].texto.toStdString();
  EXPECT_TRUE(receptor_.abiertas.empty());
  // Two runs, not three: the attempt without a selection never reached the check.
  ASSERT_EQ(hilos.size(), 2u);
  // The folder is read off the interface's thread, so the window does not freeze. The pointers are
  // only compared, never followed, because those threads may have ended by now.
  for (QThread* hilo : hilos) EXPECT_NE(hilo, QApplication::instance()->thread());
}

// An index that cannot be read is said as before, in its own box.
TEST_F(CarpetaDeCausa, UnIndiceIlegibleLoDiceSinErrorDeTarea) {
  const std::string carpeta = pruebas_ventana::metadatos_de_ejemplo().carpeta_causa;
  escribir_lista({{"CCC", "1", "2025", ""}}, carpeta);
  // The return type has to be written out: a lambda that only throws would be deduced as void and
  // could not be assigned here.
  revision_carpeta = [](const std::string&) -> tramelio::RevisionCarpeta {
    throw tramelio::ErrorTramelio("el índice de la carpeta está dañado");
  };
  abrir();
  seleccionar_fila(0);
  RespondedorDeCajas cajas;
  ASSERT_TRUE(ventana->accion_revisar_carpeta_causa());
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
  // Comparing the whole list of titles proves that there is a single box, with no second one for a
  // failed task.
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Error"});
  EXPECT_EQ(cajas.vistas()[0].texto, "No pude revisar la carpeta:\nel índice de la carpeta está dañado");
}

TEST_F(Acciones, UnaListaRotaLoDiceYLaVistaConservaSusFilas) {
  escribir_lista({{"CCC", "1", "2025", ""}});
  abrir();
  // JSON cut off in the middle, written after abrir() so that the view already holds the row it
  // has to keep when the reload fails.
  comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, "[{\"numero\": ");
  RespondedorDeCajas cajas;
  ventana->actualizar_lista_seguimiento();
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Error");
  EXPECT_TRUE(cajas.vistas()[0].texto.startsWith("No pude cargar la lista de seguimiento:\n"));
  EXPECT_EQ(filas().size(), 1u);
}

// ---- The window itself ---------------------------------------------------------------

TEST_F(Acciones, LosCamposSonLosDeLaVentanaYElEstadoSeMuestra) {
  abrir();
  // findChildren follows the order of the widget tree, so the indexes 0, 1 and 6 used below depend
  // on the order in which the window builds its fields.
  auto entradas = ventana->findChildren<QLineEdit*>();
  // The six fields, and the watch list's filter.
  ASSERT_EQ(entradas.size(), 7);
  EXPECT_EQ(entradas[6], ventana->vista_seguimiento().filtro());
  EXPECT_EQ(entradas[6]->placeholderText(), "Filtrar…");
  EXPECT_EQ(entradas[0], ventana->campos().usuario);
  EXPECT_EQ(entradas[1], ventana->campos().contrasena);
  EXPECT_EQ(ventana->campos().contrasena->echoMode(), QLineEdit::Password);
  QCheckBox* recordar = ventana->findChildren<QCheckBox*>()[0];
  EXPECT_EQ(recordar, ventana->campos().recordar);
  EXPECT_EQ(recordar->text(), "Recordar credenciales");
  ventana->progreso().poner_estado("Recorriendo expediente", "=== Página de actuaciones 3 ===");
  bool mostrada = false;
  for (auto* l : ventana->findChildren<QLabel*>()) mostrada = mostrada || l->text() == "Recorriendo expediente";
  EXPECT_TRUE(mostrada);
}

TEST_F(Acciones, LaVentanaTieneSuTituloTamanoBotonesYEstilosConNombre) {
  abrir();
  EXPECT_EQ(ventana->windowTitle(), "Quelvo");
  EXPECT_EQ(ventana->size(), QSize(1200, 760));
  std::vector<std::string> textos;
  for (auto* b : ventana->findChildren<QPushButton*>()) textos.push_back(b->text().toStdString());
  // The whole list in tree order: adding, renaming or moving a button in the window means changing
  // it here as well.
  EXPECT_EQ(textos, (std::vector<std::string>{"Acerca de", "Descargar expediente", "Chequear causas",
                                              "Chequear causa seleccionada",
                                              "Chequear cédulas", "Agregar a seguimiento", "Quitar causa seleccionada",
                                              "Abrir carpeta de causa", "Automatización", "Revisar carpeta de causa",
                                              "Detener", "Ver log técnico"}));
  EXPECT_EQ(boton("Descargar expediente")->objectName(), "Primary.TButton");
  EXPECT_EQ(boton("Quitar causa seleccionada")->objectName(), "");
  EXPECT_EQ(ventana->panel_automatizacion().lineas().estado->text(), "Automatización: desactivada");
  // The text areas exist but stay hidden; the console's content is shown through "Ver log
  // técnico".
  for (const QPlainTextEdit* texto : ventana->findChildren<QPlainTextEdit*>()) EXPECT_FALSE(texto->isVisible());
  const QAbstractItemModel* columnas = ventana->vista_seguimiento().vista()->model();
  std::vector<std::string> titulos;
  for (int c = 0; c < columnas->columnCount(); ++c) {
    titulos.push_back(columnas->headerData(c, Qt::Horizontal).toString().toStdString());
  }
  EXPECT_EQ(titulos, (std::vector<std::string>{"Causa", "Referencia", "Último chequeo", "Última actuación", "Estado"}));
}

// It says so in its own panel; the task's status stays the idle one.
TEST_F(Acciones, AlAbrirseLaAutomatizacionArrancaYSuPanelLoDice) {
  abrir();
  const interfaz_tramelio::PanelAutomatizacion::Lineas& panel = ventana->panel_automatizacion().lineas();
  EXPECT_EQ(panel.revision->text(), "Automatización iniciada");
  EXPECT_EQ(panel.revision_detalle->text(),
            "Quelvo revisará periódicamente si corresponde ejecutar chequeos automáticos.");
  EXPECT_EQ(ventana->progreso().estado(), "Listo para ejecutar una tarea.");
  EXPECT_EQ(ventana->progreso().detalle(), "Esperando acción del usuario.");
  EXPECT_NE(consola().find("Automatización iniciada.\n"), std::string::npos);
  // Opening the window is enough to leave the configuration file on disk.
  EXPECT_TRUE(comun::existe(comun::rutas().CONFIG_PATH));
}

TEST_F(Acciones, CuandoLaAutomatizacionNoArrancaElEstadoQuedaComoEstabaYLosBotonesAndan) {
  // A file where the data folder should be: no automation file can be made
  // (nor anything else read there, which the window reports on its way).
  const std::string datos = comun::rutas().DATA_DIR;
  std::filesystem::remove_all(comun::ruta(datos));
  comun::escribir_archivo_atomico(datos, "");
  // It has to exist before abrir(), because opening the window with this folder already brings up
  // boxes. Its No also answers the question after the download below.
  RespondedorDeCajas cajas(QMessageBox::No);
  abrir();
  EXPECT_EQ(ventana->progreso().estado(), "Listo para ejecutar una tarea.");
  EXPECT_NE(consola().find("No se pudo iniciar la automatización: "), std::string::npos) << consola();
  completar_campos();
  EXPECT_TRUE(ventana->accion_descargar_expediente());
  EXPECT_TRUE(esperar_fin_de_tarea());
}

// Tab goes through the fields as the lawyer reads them; the focused widget
// looks different from the others; Ctrl+1 to Ctrl+4 press the four main
// actions.
TEST_F(Acciones, ElTecladoRecorreLosCamposMarcaElFocoYLosAtajosPulsanLasAccionesPrincipales) {
  escribir_lista({{"CCC", "1", "2025", ""}});
  abrir();
  // Qt gives keyboard focus only within the active window, so the test waits for that before it
  // sends any key.
  ventana->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
  const interfaz_tramelio::CamposFormulario& c = ventana->campos();
  c.usuario->setFocus();
  // The combo box jurisdicciones is the stop for the jurisdiction, not its inner line edit, which
  // is what campos().jurisdiccion gives.
  for (QWidget* siguiente : std::vector<QWidget*>{c.contrasena, c.recordar, c.jurisdicciones, c.numero, c.anio,
                                                  c.referencia, c.excluir_cedulas}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), siguiente) << siguiente->metaObject()->className();
  }
  for (QWidget* w : std::vector<QWidget*>{boton("Chequear causas"), boton("Quitar causa seleccionada"), c.recordar,
                                          c.numero, &ventana->vista_seguimiento()}) {
    SCOPED_TRACE(w->metaObject()->className());
    // Moving the focus to the user field, which is not in the list, takes it away from w for the
    // first picture. Any difference in pixels between the two pictures is enough.
    c.usuario->setFocus();
    const QImage sin_foco = w->grab().toImage();
    w->setFocus();
    ASSERT_TRUE(w->hasFocus());
    EXPECT_NE(w->grab().toImage(), sin_foco);
  }

  // Ctrl+1 starts the download, which is refused while a required field is blank.
  completar_campos();
  struct Atajo {
    Qt::Key tecla;
    const char* tarea;
  };
  const Atajo atajos[] = {{Qt::Key_1, "Descargar expediente"},
                          {Qt::Key_2, "Chequear causas en seguimiento"},
                          {Qt::Key_3, "Chequear causa seleccionada: CCC 1/2025"},
                          {Qt::Key_4, "Chequear cédulas"}};
  // No keeps the cause downloaded by Ctrl+1 out of the list, so row 0 is still CCC 1/2025, the
  // name that the task of Ctrl+3 must show.
  RespondedorDeCajas cajas(QMessageBox::No);
  for (const Atajo& a : atajos) {
    SCOPED_TRACE(a.tarea);
    // Each summary's close refills the list.
    seleccionar_fila(0);
    // The summary of the previous turn was the active window; the shortcut works only once the
    // main one is active again.
    ventana->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    QTest::keyClick(ventana.get(), a.tecla, Qt::ControlModifier);
    EXPECT_TRUE(ventana->en_ejecucion());
    ASSERT_TRUE(esperar_fin_de_tarea());
    EXPECT_NE(consola().find(std::string("INICIO MANUAL: ") + a.tarea + "\n"), std::string::npos);
    ASSERT_TRUE(esperar_que([] { return !resumenes_abiertos().empty(); }));
    // An open summary left over would satisfy the next turn's wait before its own had appeared.
    for (QWidget* r : resumenes_abiertos()) r->close();
  }
}

TEST_F(Acciones, ElLogTecnicoEsUnaFotoDeLaConsolaDeSoloLecturaUnaVentanaPorVez) {
  abrir();
  ventana->log("Primera línea");
  // The returned text is not used; the call stands here so that the logged line is in the console
  // before the click takes its snapshot.
  consola();
  boton("Ver log técnico")->click();
  ventana->log("Después");
  consola();
  boton("Ver log técnico")->click();
  std::vector<QPlainTextEdit*> areas;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Log técnico") areas.push_back(w->findChild<QPlainTextEdit*>());
  }
  ASSERT_EQ(areas.size(), 2u);
  int con_despues = 0;
  for (QPlainTextEdit* area : areas) {
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_TRUE(area->toPlainText().contains("Primera línea"));
    con_despues += area->toPlainText().contains("Después") ? 1 : 0;
  }
  // The first window was opened before "Después" was logged and the second after it, so exactly
  // one contains it; a live view would give 2. Adding up avoids relying on the order of
  // topLevelWidgets(), which Qt leaves open.
  EXPECT_EQ(con_despues, 1);
}

// Weeks of automation do not grow the console without end: it keeps its
// newest lines, and the log file keeps every line of the window's own.
TEST_F(Acciones, LaConsolaGuardaSusUltimasLineasYElArchivoLasGuardaTodas) {
  abrir();
  // 500 lines over the limit, so the oldest, from "Línea 0" on, must have been dropped from the
  // console.
  const int lineas = interfaz_tramelio::Consola::kLineasGuardadas + 500;
  for (int i = 0; i < lineas; ++i) ventana->log("Línea " + std::to_string(i));
  const std::string texto = consola();
  EXPECT_LE(ventana->findChild<QPlainTextEdit*>()->blockCount(), interfaz_tramelio::Consola::kLineasGuardadas);
  // The line break is part of the search, so that only the complete line counts as found.
  EXPECT_EQ(texto.find("Línea 0\n"), std::string::npos);
  EXPECT_NE(texto.find("Línea " + std::to_string(lineas - 1) + "\n"), std::string::npos);
  const std::string archivo = pruebas_ventana::leer_si_existe(interfaz_tramelio::ruta_log_app());
  // The log file puts a prefix and " | " before each line; finding both the first and the last one
  // there shows that the console's limit does not apply to it.
  EXPECT_NE(archivo.find(" | Línea 0"), std::string::npos);
  EXPECT_NE(archivo.find(" | Línea " + std::to_string(lineas - 1)), std::string::npos);
}

}  // namespace

