// The interrupted download: the dialog at the start and after a failed task,
// resuming it (its fields, its log line, its result option) and discarding it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/dialogos/dialogo_recuperacion.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;

using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::esperar_que;

constexpr const char* kTitulo = "Descarga interrumpida";

// A pending download at page 5 whose search had been answered with option 2. The type is left at
// its default, which the window takes for a download; a test that wants another kind must set it.
tramelio::Checkpoint checkpoint_de_ejemplo(bool excluir_cedulas = true, std::optional<std::int64_t> opcion = 2) {
  tramelio::Checkpoint c;
  c.causa = {"CCC", "16351", "2025", "Pérez"};
  c.excluir_cedulas = excluir_cedulas;
  c.pagina_logica = 5;
  c.resultado_opcion = opcion;
  c.fecha = "2026-03-02 10:41:07";
  return c;
}

class Recuperacion : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  static const std::string& archivo() { return comun::rutas().CHECKPOINT_FILE; }

  // Looked up again on each call and null when no such window is visible, so it serves both to
  // reach the dialog and to wait for it to go.
  static QDialog* dialogo() { return qobject_cast<QDialog*>(pruebas_ventana::ventana_visible(kTitulo)); }

  // A missing button is recorded as a failure but does not stop the test, so what follows still
  // runs.
  static void presionar(const QString& texto) {
    if (QPushButton* b = pruebas_ventana::boton_de(dialogo(), texto)) return b->click();
    ADD_FAILURE() << "no hay botón " << texto.toStdString();
  }

  // A download whose search finds `cuantos` case files and asks the chooser.
  void descarga_que_elige_entre(int cuantos) {
    // elegida_ is written while the task runs, so tests read it only after esperar_fin_de_tarea().
    descarga = [this, cuantos](const PedidoDescarga&) {
      elegida_ = tramelio::_tramelio_selector_resultados(pruebas_ventana::resultados(cuantos));
      return pruebas_ventana::metadatos_de_ejemplo();
    };
  }

  // Empty both when the chooser was closed without a choice and when nobody asked, so a test that
  // expects it empty must also see the chooser open.
  std::optional<int> elegida_;
};

TEST_F(Recuperacion, AlAbrirConUnCheckpointDeDescargaSeOfreceRetomarla) {
  // Saved before the window opens, because the offer is made on opening.
  tramelio::guardar_checkpoint(checkpoint_de_ejemplo());
  abrir();
  ASSERT_NE(dialogo(), nullptr);
  EXPECT_TRUE(dialogo()->isModal());
  // All the labels are joined, so the checks do not depend on which one carries the cause or the
  // page.
  const QString texto = [] {
    QString t;
    for (auto* l : dialogo()->findChildren<QLabel*>()) t += l->text() + "\n";
    return t;
  }();
  EXPECT_TRUE(texto.contains("CCC 16351/2025 | Pérez")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("página 5")) << texto.toStdString();
}

TEST_F(Recuperacion, SinCheckpointOConUnoDeOtroTipoNoHayDialogo) {
  for (const bool otro_tipo : {false, true}) {
    SCOPED_TRACE(otro_tipo ? "otro tipo" : "sin checkpoint");
    if (otro_tipo) {
      tramelio::Checkpoint otro = checkpoint_de_ejemplo();
      otro.tipo = "chequeo_causas";
      tramelio::guardar_checkpoint(otro);
    }
    abrir();
    // An absence cannot be waited for: this gives a dialog that would open late the time to show
    // itself before the check.
    pruebas_ventana::dejar_correr(std::chrono::milliseconds(100));
    EXPECT_EQ(dialogo(), nullptr);
    cerrar();
  }
}

TEST_F(Recuperacion, DescartarBorraElCheckpointYNoVuelveAOfrecerse) {
  tramelio::guardar_checkpoint(checkpoint_de_ejemplo());
  abrir();
  presionar("Descartar");
  // The file must be gone as soon as the press returns; only the dialog's own closing is waited
  // for.
  EXPECT_FALSE(comun::existe(archivo()));
  EXPECT_NE(consola().find("Se descartó la descarga pendiente.\n"), std::string::npos);
  ASSERT_TRUE(esperar_que([] { return dialogo() == nullptr; }));
  cerrar();
  abrir();
  EXPECT_EQ(dialogo(), nullptr);
}

// A checkpoint that cannot be deleted is not reported as discarded.
TEST_F(Recuperacion, SiElCheckpointNoSePuedeBorrarNoDiceQueSeDescarto) {
  tramelio::guardar_checkpoint(checkpoint_de_ejemplo());
  abrir();
  ASSERT_NE(dialogo(), nullptr);
  // What stands at the checkpoint's path now is a folder with something in it.
  std::filesystem::remove(comun::ruta(archivo()));
  // The inner folder matters: a plain removal deletes an empty folder but fails on one with
  // content, so the discard fails without touching permissions.
  std::filesystem::create_directories(comun::ruta(archivo()) / "algo");
  presionar("Descartar");
  const std::string texto = consola();
  EXPECT_EQ(texto.find("Se descartó la descarga pendiente."), std::string::npos) << texto;
  EXPECT_NE(texto.find("No pude limpiar el checkpoint: "), std::string::npos) << texto;
  EXPECT_TRUE(esperar_que([] { return dialogo() == nullptr; }));
  // Takes the folder away so that nothing finds it where the checkpoint file belongs.
  std::filesystem::remove_all(comun::ruta(archivo()));
}

TEST_F(Recuperacion, RetomarLlenaLosCamposLoDiceYLaBusquedaUsaLaOpcionGuardada) {
  tramelio::guardar_checkpoint(checkpoint_de_ejemplo());
  descarga_que_elige_entre(3);
  abrir();
  completar_campos();
  // The credentials stay filled in, as resuming needs them, but the number is emptied so that the
  // 16351 seen below can only come from the checkpoint.
  ventana->campos().numero->setText("");
  RespondedorDeCajas cajas(QMessageBox::No);
  presionar("Retomar descarga");
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(ventana->campos().jurisdiccion->text(), "CCC");
  EXPECT_EQ(ventana->campos().numero->text(), "16351");
  EXPECT_EQ(ventana->campos().referencia->text(), "Pérez");
  EXPECT_TRUE(ventana->campos().excluir_cedulas->isChecked());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].causa, (tramelio::Causa{"CCC", "16351", "2025", "Pérez"}));
  EXPECT_TRUE(pedidos[0].excluir_cedulas);
  // The search found 3 case files and the saved option 2 answered for the user, which is also why
  // the chooser window must not be there at the end.
  EXPECT_EQ(elegida_, 2);
  const std::string texto = consola();
  EXPECT_NE(texto.find("Reanudando descarga pendiente: CCC 16351/2025 desde página 5 | excluir cédulas: sí\n"),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("Retomando expediente previamente elegido: opción 2\n"), std::string::npos) << texto;
  EXPECT_EQ(pruebas_ventana::ventana_visible("Elegir expediente"), nullptr);
}

// The option belongs to the resumed download: once that task is over (it
// found one case file, or went straight in) it answers no later choice.
TEST_F(Recuperacion, LaOpcionGuardadaNoRespondeLaEleccionDeUnaTareaPosterior) {
  tramelio::guardar_checkpoint(checkpoint_de_ejemplo());
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  // The option is handed over for this task and left unused. If it outlived the task, the next
  // download's search would take 2 without showing the chooser.
  presionar("Retomar descarga");  // its download never has to choose
  ASSERT_TRUE(esperar_fin_de_tarea());
  descarga_que_elige_entre(3);
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_que([] { return pruebas_ventana::ventana_visible("Elegir expediente") != nullptr; }))
      << "la elección la respondió la opción de una descarga anterior";
  pruebas_ventana::ventana_visible("Elegir expediente")->close();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // Closing the chooser is no choice; a leftover option would have left 2 here.
  EXPECT_EQ(elegida_, std::nullopt);
}

// Resumed with no credentials: the check says so, nothing starts, and the
// option does not linger to answer someone else's choice.
TEST_F(Recuperacion, RetomarSinCredencialesLoDiceNoEmpiezaYLaOpcionNoQueda) {
  tramelio::guardar_checkpoint(checkpoint_de_ejemplo());
  abrir();
  RespondedorDeCajas cajas(QMessageBox::No);
  presionar("Retomar descarga");
  ASSERT_EQ(cajas.titulos(), (std::vector<std::string>{"Falta dato"}));
  EXPECT_FALSE(ventana->en_ejecucion());
  // The fields are filled in before the credentials are checked, and the checkpoint stays on disk,
  // so the refused attempt loses nothing.
  EXPECT_EQ(ventana->campos().numero->text(), "16351");
  EXPECT_TRUE(comun::existe(archivo()));
  completar_campos();
  // Another case file, so this is a download of its own and not the pending one resumed.
  ventana->campos().numero->setText("777");
  descarga_que_elige_entre(3);
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_que([] { return pruebas_ventana::ventana_visible("Elegir expediente") != nullptr; }));
  pruebas_ventana::ventana_visible("Elegir expediente")->close();
  ASSERT_TRUE(esperar_fin_de_tarea());
}

TEST_F(Recuperacion, UnaTareaFallidaConCheckpointOfreceRetomarEnVezDelError) {
  // Plays an engine that loses its session halfway: the checkpoint is saved first and the error
  // thrown after, so the window finds it when it handles the failure.
  descarga = [](const PedidoDescarga& p) -> MetadatosDescarga {
    tramelio::Checkpoint c = checkpoint_de_ejemplo(false);
    c.causa = p.causa;
    tramelio::guardar_checkpoint(c);
    throw tramelio::ErrorTramelio("La sesión de Lex se perdió durante la descarga del expediente.");
  };
  abrir();
  completar_campos();
  RespondedorDeCajas cajas;
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([] { return dialogo() != nullptr; }));
  // No message box came up: the offer to resume takes the place of the error.
  EXPECT_TRUE(cajas.vistas().empty());
  presionar("Retomar descarga");
  // The resumed download runs the same function and fails again, which does not matter here: the
  // log line checked next tells of the resumption.
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_NE(consola().find("desde página 5 | excluir cédulas: no\n"), std::string::npos);
}

// The dialog names the page the download reached and the one it resumes at;
// a checkpoint without its page resumes at the first, and says so.
TEST_F(Recuperacion, ElDialogoNombraLaPaginaDondeQuedoYDesdeDondeSigue) {
  struct Caso {
    const char* caso;
    std::optional<std::int64_t> pagina;
    const char* texto;
  };
  const Caso casos[] = {
      {"en la página 5", 5, "Había llegado a la página 5 de actuaciones: se retoma desde la página 5."},
      {"en la primera", 1, "Había llegado a la página 1 de actuaciones: se retoma desde la página 1."},
      {"sin página", std::nullopt,
       "No quedó anotada la página: la descarga se retoma desde la primera página de actuaciones."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    tramelio::Checkpoint checkpoint = checkpoint_de_ejemplo();
    checkpoint.pagina_logica = c.pagina;
    // Built directly, with no window and never shown, since only its texts are looked at.
    interfaz_tramelio::DialogoRecuperacion dialogo(nullptr, checkpoint);
    std::vector<std::string> textos = pruebas_ventana::textos_de(&dialogo);
    EXPECT_TRUE(pruebas_ventana::contiene(textos, c.texto));
    // A missing page must not come out as a question mark; the row without a page is the one that
    // could show it.
    EXPECT_FALSE(pruebas_ventana::contiene(textos, "Había llegado a la página ? de actuaciones."));
  }
}

}  // namespace
