// The result chooser: the modal list and its ways out, the resume option, and
// a task that waits for a list that can never be shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "entorno_qt.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/dialogos/dialogo_elegir_expediente.h"
#include "interfaz_tramelio/tareas/selector_tarea.h"
#include "interfaz_tramelio/tareas/entrega_ui.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "ventana_prueba.h"

namespace {

using namespace std::chrono_literals;
using interfaz_tramelio::Bitacora;
using interfaz_tramelio::EntregaUi;
using interfaz_tramelio::SelectorDeTarea;
using pruebas_ventana::boton_de;
using pruebas_ventana::esperar_que;

// The first two share their case number, so the text after the bar tells them apart. The third
// carries a line break, a run of spaces, a tab and a trailing space, to check that a row is
// reduced to one line.
const std::vector<std::string> kTres = {"CCC 016351/2025 | PEREZ, JUAN s/ ROBO", "CCC 016351/2025 | INCIDENTE",
                                        "CCC 016351/2025\n      | LEGAJO   DE\tCOPIAS "};

// Finds the dialog by its title among the visible windows. Null when none is showing, which the
// tests poll for to learn that it has opened or gone.
QDialog* dialogo_abierto() {
  return qobject_cast<QDialog*>(pruebas_ventana::ventana_visible("Elegir expediente"));
}

QTreeWidget* lista_de(QDialog* d) { return d->findChild<QTreeWidget*>(); }

// The dialog on its own, as the UI thread opens it.
class DialogoElegir : public ::testing::Test {
 protected:
  // Opening returns at once and the answer comes later through the callback, so the tests can
  // drive the dialog from the same thread. `llamadas_` counts the answers, to catch one given
  // twice.
  void abrir() {
    interfaz_tramelio::abrir_dialogo_elegir_expediente(&ventana_, kTres, [this](std::optional<int> v) {
      ++llamadas_;
      elegida_ = v;
    });
    dialogo_ = dialogo_abierto();
    ASSERT_NE(dialogo_, nullptr);
    // Mouse and key events need a window that is already exposed, with its rows laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo_));
  }

  void doble_click_en_fila(int fila) {
    QTreeWidget* lista = lista_de(dialogo_);
    QTreeWidgetItem* item = lista->topLevelItem(fila);
    // visualItemRect is in the viewport's coordinates, so the events below go to the viewport and
    // not to the tree.
    const QPoint centro = lista->visualItemRect(item).center();
    // A user's double click begins with a plain click, which selects the row; sending both checks
    // that together they give a single answer.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, centro);
  }

  QWidget ventana_;
  // Not owned here. abrir() sets it anew, and it should not be used once the dialog has been
  // answered and closed.
  QDialog* dialogo_ = nullptr;
  int llamadas_ = 0;
  std::optional<int> elegida_;
};

// The first column counts from 1, the second holds the text with its blanks collapsed: the line
// break, spaces and tab of the third entry become single spaces. Nothing starts selected, so
// accepting at once can't pick a row by accident.
TEST_F(DialogoElegir, MuestraCadaResultadoEnUnaLineaConSuNumeroYNadaSeleccionado) {
  abrir();
  QTreeWidget* lista = lista_de(dialogo_);
  ASSERT_EQ(lista->topLevelItemCount(), 3);
  EXPECT_EQ(lista->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(lista->topLevelItem(2)->text(0), "3");
  EXPECT_EQ(lista->topLevelItem(2)->text(1), "CCC 016351/2025 | LEGAJO DE COPIAS");
  EXPECT_TRUE(lista->selectedItems().isEmpty());
  EXPECT_TRUE(dialogo_->isModal());
  EXPECT_EQ(dialogo_->size(), QSize(980, 520));
  dialogo_->reject();
}

TEST_F(DialogoElegir, UnDobleClickEnLaTerceraFilaEligeLaTres) {
  abrir();
  doble_click_en_fila(2);
  EXPECT_EQ(llamadas_, 1);
  // Rows count from 0 and answers from 1: row 2 gives 3.
  EXPECT_EQ(elegida_, 3);
  // The answer has already arrived by now, but the dialog may need the event loop to run before it
  // disappears.
  EXPECT_TRUE(esperar_que([] { return dialogo_abierto() == nullptr; }));
}

TEST_F(DialogoElegir, SeleccionarSinFilaAvisaYElDialogoSigueEsperando) {
  abrir();
  {
    // Has to exist before the click, since the warning is shown and answered within click(): the
    // next line already finds it in vistas(). The block ends its life before the second attempt,
    // which expects no box.
    const interfaz_tramelio::RespondedorDeCajas cajas;
    boton_de(dialogo_, "Seleccionar expediente")->click();
    ASSERT_EQ(cajas.vistas().size(), 1u);
    EXPECT_EQ(cajas.vistas()[0].titulo, "Sin selección");
    EXPECT_EQ(cajas.vistas()[0].texto, "Primero seleccioná un expediente.");
  }
  EXPECT_EQ(llamadas_, 0);
  // Still the same dialog, not a second one opened after the warning.
  EXPECT_EQ(dialogo_abierto(), dialogo_);
  lista_de(dialogo_)->topLevelItem(1)->setSelected(true);
  boton_de(dialogo_, "Seleccionar expediente")->click();
  EXPECT_EQ(llamadas_, 1);
  EXPECT_EQ(elegida_, 2);
}

// Enter presses "Seleccionar expediente".
TEST_F(DialogoElegir, EnterEligeLaFilaSeleccionada) {
  abrir();
  lista_de(dialogo_)->topLevelItem(2)->setSelected(true);
  // Sent to the dialog and not to the list, so it is the default button that responds.
  QTest::keyClick(dialogo_, Qt::Key_Return);
  EXPECT_EQ(llamadas_, 1);
  EXPECT_EQ(elegida_, 3);
}

// Runs the three ways out through one fixture, which is why the counter and the answer are set
// again on each pass.
TEST_F(DialogoElegir, CancelarElBotonDeCerrarYEscNoEligenNada) {
  enum class Salida { cancelar, cerrar, esc };
  for (const Salida salida : {Salida::cancelar, Salida::cerrar, Salida::esc}) {
    SCOPED_TRACE(static_cast<int>(salida));
    llamadas_ = 0;
    // A value no row could give. Finding it empty afterwards proves that the callback ran and
    // passed no choice.
    elegida_ = 7;
    abrir();
    // With a row selected, leaving must still answer nothing; otherwise a selection could pass for
    // a choice.
    lista_de(dialogo_)->topLevelItem(0)->setSelected(true);
    if (salida == Salida::cerrar) {
      dialogo_->close();
    } else if (salida == Salida::esc) {
      QTest::keyClick(dialogo_, Qt::Key_Escape);
    } else {
      boton_de(dialogo_, "Cancelar")->click();
    }
    EXPECT_EQ(llamadas_, 1);
    EXPECT_EQ(elegida_, std::nullopt);
    // The next pass looks for the dialog by title and could find this one if it were still
    // visible.
    EXPECT_TRUE(esperar_que([] { return dialogo_abierto() == nullptr; }));
  }
}

// The chooser as the engine calls it, on a task's thread.
class Selector : public ::testing::Test {
 protected:
  // Shared by the task's thread and the test. The thread fills it under `m`, so once terminada()
  // has returned true the other fields can be read without the lock.
  struct Resultado {
    std::mutex m;
    bool terminada = false;
    std::optional<int> opcion;
    std::string error;
  };

  // Built in order of need: the delivery takes the window and the log takes the delivery.
  void SetUp() override {
    ventana_ = std::make_unique<QWidget>();
    ui_ = std::make_shared<EntregaUi>(ventana_.get());
    bitacora_ = std::make_shared<Bitacora>(ui_, [](const interfaz_tramelio::EstadoTarea&) {});
  }

  // Starts the choice on a thread of its own; a choice that never ends is left behind.
  std::shared_ptr<Resultado> elegir_en_hilo(const std::vector<std::string>& textos,
                                            std::optional<std::int64_t> reanudacion = std::nullopt) {
    // Held by shared pointers because the thread is detached: a choice still waiting when the test
    // ends keeps its selector and result alive.
    auto resultado = std::make_shared<Resultado>();
    auto selector = std::make_shared<SelectorDeTarea>(bitacora_, ui_, reanudacion);
    selector_ = selector;
    std::thread([selector, textos, resultado] {
      std::optional<int> opcion;
      std::string error;
      // An exception leaving a std::thread would end the whole test program, so its message is
      // kept for the test to check.
      try {
        opcion = selector->elegir_resultado_expediente(textos);
      } catch (const std::exception& e) {
        error = e.what();
      }
      // Locked after the choice has ended and not during it; otherwise terminada() would block the
      // UI thread that has to show the list.
      std::lock_guard<std::mutex> bloqueo(resultado->m);
      resultado->opcion = opcion;
      resultado->error = error;
      resultado->terminada = true;
    }).detach();
    return resultado;
  }

  // Meant to be polled through esperar_que, whose event loop lets the UI thread open the dialog
  // the task is waiting for.
  static bool terminada(const std::shared_ptr<Resultado>& r) {
    std::lock_guard<std::mutex> bloqueo(r->m);
    return r->terminada;
  }

  std::string consola() {
    std::string todo;
    for (const std::string& t : bitacora_->tomar_todo()) todo += t;
    return todo;
  }

  std::unique_ptr<QWidget> ventana_;
  std::shared_ptr<EntregaUi> ui_;
  std::shared_ptr<Bitacora> bitacora_;
  std::shared_ptr<SelectorDeTarea> selector_;
};

// No results give no choice and a single one gives 1, in both cases without a dialog.
TEST_F(Selector, SinResultadosONadaOUnoSinPreguntar) {
  for (const auto& [textos, esperada] : {std::pair{std::vector<std::string>{}, std::optional<int>()},
                                         std::pair{std::vector<std::string>{"uno"}, std::optional<int>(1)}}) {
    const auto r = elegir_en_hilo(textos);
    ASSERT_TRUE(esperar_que([&] { return terminada(r); }));
    EXPECT_EQ(r->opcion, esperada);
    EXPECT_EQ(dialogo_abierto(), nullptr);
  }
}

// The saved option serves once: 2 is answered and logged without a dialog, and a second call on
// the same selector opens the list.
TEST_F(Selector, LaOpcionDeReanudacionValidaRespondeSolaUnaVez) {
  const auto r = elegir_en_hilo(kTres, 2);
  ASSERT_TRUE(esperar_que([&] { return terminada(r); }));
  EXPECT_EQ(r->opcion, 2);
  EXPECT_EQ(dialogo_abierto(), nullptr);
  EXPECT_EQ(consola(), "Retomando expediente previamente elegido: opción 2\n");
  // The same task's next choice asks.
  std::thread([s = selector_] { s->elegir_resultado_expediente(kTres); }).detach();
  ASSERT_TRUE(esperar_que([] { return dialogo_abierto() != nullptr; }));
  // Answers the second choice, so its thread isn't left waiting.
  dialogo_abierto()->reject();
}

// With three results the valid options are 1 to 3, so 5 is refused with a message and the list
// opens as if nothing had been saved.
TEST_F(Selector, LaOpcionDeReanudacionFueraDeRangoLoDiceYSePregunta) {
  const auto r = elegir_en_hilo(kTres, 5);
  ASSERT_TRUE(esperar_que([] { return dialogo_abierto() != nullptr; }));
  EXPECT_EQ(consola(), "La opción guardada para reanudar ya no parece válida. Vuelvo a pedir selección.\n");
  EXPECT_FALSE(terminada(r));
  QDialog* d = dialogo_abierto();
  lista_de(d)->topLevelItem(0)->setSelected(true);
  boton_de(d, "Seleccionar expediente")->click();
  ASSERT_TRUE(esperar_que([&] { return terminada(r); }));
  EXPECT_EQ(r->opcion, 1);
}

// The window is gone before the task asks. The choice must fail with a message instead of waiting
// for an answer nobody can give.
TEST_F(Selector, ConLaVentanaYaCerradaLaTareaNoQuedaEsperandoYFallaDiciendoPorQue) {
  ventana_.reset();
  ui_->cerrar();
  const auto r = elegir_en_hilo(kTres);
  ASSERT_TRUE(esperar_que([&] { return terminada(r); }, 5s)) << "la tarea quedó esperando una lista que nunca se abrió";
  // The streamed text is evaluated just when the check fails, that is, when there is a value to
  // dereference.
  EXPECT_FALSE(r->opcion.has_value()) << *r->opcion << " / " << r->error;
  EXPECT_NE(r->error.find("No pude mostrar la lista de expedientes para elegir"), std::string::npos) << r->error;
}

// Here the list is already open and the task is blocked on it. Destroying the window removes the
// dialog without a user's answer, and that must wake the task with the same error.
TEST_F(Selector, SiLaVentanaSeCierraConLaListaAbiertaLaTareaNoQuedaEsperando) {
  const auto r = elegir_en_hilo(kTres);
  ASSERT_TRUE(esperar_que([] { return dialogo_abierto() != nullptr; }));
  ui_->cerrar();
  ventana_.reset();  // takes its dialog with it
  ASSERT_TRUE(esperar_que([&] { return terminada(r); }, 5s)) << "la tarea quedó esperando una lista que ya no existe";
  EXPECT_NE(r->error.find("No pude mostrar la lista de expedientes para elegir"), std::string::npos) << r->error;
}

}  // namespace
