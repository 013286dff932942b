/*
 * Lets a worker thread ask which of several search results to use, and blocks it until an answer
 * comes. Cases that need no person are settled first: no result, a single one, or a saved option
 * still in range. Otherwise a promise travels inside a queued function to the UI thread, where the
 * callback of a modal dialog takes it over. Leaving the dialog goes through `done`, which fulfils
 * the promise; a promise destroyed unfulfilled reaches the waiting thread as an exception.
 */
#include "interfaz_tramelio/elegir_expediente.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <future>
#include <stdexcept>
#include <utility>

#include "comun/texto.h"
#include "interfaz_tramelio/bitacora.h"
#include "interfaz_tramelio/entrega_ui.h"
#include "interfaz_tramelio/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr int kAncho = 980;
constexpr int kAlto = 520;
// Sets the list's minimum height, not a limit on its rows: further results are reached by
// scrolling.
constexpr int kFilasVisibles = 10;
constexpr int kAnchoOpcion = 50;
constexpr int kAnchoDetalle = 850;
// The list's rows are 28 pixels tall (the style sheet); its heading about as much.
constexpr int kAltoFila = 28;

QFrame* marco(QWidget* padre, const char* estilo) { return con_estilo(new QFrame(padre), estilo); }

QLabel* etiqueta(const QString& texto, QWidget* padre, const char* estilo) {
  return con_estilo(new QLabel(texto, padre), estilo);
}

class DialogoElegirExpediente : public QDialog {
 public:
  // The callback is stored before the widgets are built. If building throws, it is destroyed with
  // the half-made dialog and the exception goes on to the caller.
  DialogoElegirExpediente(QWidget* ventana, const std::vector<std::string>& textos,
                          std::function<void(std::optional<int>)> al_terminar)
      : QDialog(ventana), al_terminar_(std::move(al_terminar)) {
    setWindowTitle("Elegir expediente");
    resize(kAncho, kAlto);
    setAttribute(Qt::WA_DeleteOnClose);
    construir(textos);
  }

  // `accept` and `reject` both end here, so overriding this one method covers the buttons, the
  // double click and the close button. Only an accepted dialog reads the selection: cancelling
  // answers nothing even while a row is highlighted.
  void done(int resultado) override {
    std::optional<int> elegida;
    if (resultado == Accepted) elegida = opcion_seleccionada();
    // Taken first: whichever way out comes second finds nothing to call.
    auto al_terminar = std::exchange(al_terminar_, nullptr);
    QDialog::done(resultado);  // hides it; it is deleted later
    // Works on locals alone, after the dialog is hidden, so the callback does not depend on the
    // dialog's state.
    if (al_terminar) al_terminar(elegida);
  }

 private:
  void construir(const std::vector<std::string>& textos) {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* contenedor = marco(this, "App.TFrame");
    raiz->addWidget(contenedor);
    auto* columna = new QVBoxLayout(contenedor);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);

    auto* cabecera = marco(contenedor, "Header.TFrame");
    auto* textos_cabecera = new QVBoxLayout(cabecera);
    textos_cabecera->setContentsMargins(18, 14, 18, 14);
    textos_cabecera->setSpacing(4);
    textos_cabecera->addWidget(etiqueta("Elegir expediente", cabecera, "HeaderTitle.TLabel"));
    textos_cabecera->addWidget(etiqueta(
        "Se encontraron varios expedientes para la misma causa. Seleccioná cuál querés usar.", cabecera,
        "HeaderSub.TLabel"));
    columna->addWidget(cabecera);

    auto* cuerpo = marco(contenedor, "App.TFrame");
    auto* filas = new QVBoxLayout(cuerpo);
    filas->setContentsMargins(16, 16, 16, 16);
    filas->setSpacing(0);
    auto* instruccion = new QLabel("Hacé click sobre el expediente correcto y luego presioná Seleccionar.", cuerpo);
    instruccion->setStyleSheet("font-size: 10pt;");
    filas->addWidget(instruccion);
    filas->addSpacing(10);
    // This call also sets `lista_`, so it must come before the connections below, which use it as
    // a sender. The stretch of 1 gives the list the spare height when the dialog grows.
    filas->addWidget(lista(cuerpo, textos), 1);
    filas->addSpacing(14);

    auto* botones = new QHBoxLayout;
    auto* seleccionar = con_estilo(new QPushButton("Seleccionar expediente", cuerpo), "Primary.TButton");
    auto* cancelar = new QPushButton("Cancelar", cuerpo);
    botones->addWidget(seleccionar);
    botones->addStretch(1);
    botones->addWidget(cancelar);
    filas->addLayout(botones);
    columna->addWidget(cuerpo, 1);

    connect(seleccionar, &QPushButton::clicked, this, &DialogoElegirExpediente::seleccionar);
    // The signal's item and column are dropped; the slot reads the selection, which the click has
    // already moved to that row.
    connect(lista_, &QTreeWidget::itemDoubleClicked, this, &DialogoElegirExpediente::seleccionar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
  }

  QTreeWidget* lista(QWidget* padre, const std::vector<std::string>& textos) {
    lista_ = new QTreeWidget(padre);
    lista_->setColumnCount(2);
    lista_->setHeaderLabels({"#", "Expediente encontrado"});
    lista_->setRootIsDecorated(false);
    lista_->setUniformRowHeights(true);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* cabecera = lista_->header();
    cabecera->setStretchLastSection(true);
    cabecera->setSectionResizeMode(0, QHeaderView::Fixed);
    cabecera->resizeSection(0, kAnchoOpcion);
    cabecera->resizeSection(1, kAnchoDetalle);
    cabecera->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lista_->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    for (std::size_t i = 0; i < textos.size(); ++i) {
      // Options count from 1, as the callers expect: the third text, at i = 2, becomes "3". The
      // number is also kept as the row's data, so reading the choice back does not depend on the
      // visible text.
      const QString opcion = QString::number(i + 1);
      auto* fila = new QTreeWidgetItem(lista_, {opcion, QString::fromStdString(comun::normalizar_espacios(textos[i]))});
      fila->setData(0, Qt::UserRole, opcion);
      fila->setTextAlignment(0, Qt::AlignCenter);
    }
    // One row more than the visible ones leaves room for the heading: 28 * (10 + 1) = 308 pixels.
    lista_->setMinimumHeight(kAltoFila * (kFilasVisibles + 1));
    return lista_;
  }

  // Single selection mode allows at most one row, so the first is the choice. The stored "3" comes
  // back as the integer 3.
  std::optional<int> opcion_seleccionada() const {
    const QList<QTreeWidgetItem*> seleccionadas = lista_->selectedItems();
    if (seleccionadas.isEmpty()) return std::nullopt;
    return seleccionadas.first()->data(0, Qt::UserRole).toString().toInt();
  }

  // Without a selection the dialog stays open after the warning, so an accepted dialog normally
  // carries an option.
  void seleccionar() {
    if (!opcion_seleccionada()) {
      QMessageBox::warning(this, "Sin selección", "Primero seleccioná un expediente.");
      return;
    }
    accept();
  }

  QTreeWidget* lista_ = nullptr;
  // Through its captures this keeps the waiting task's promise alive. It is empty once `done` has
  // run; if the dialog is destroyed before that, the promise breaks and the task wakes up.
  std::function<void(std::optional<int>)> al_terminar_;
};

// Raising changes only the stacking order, so a minimized window has to be restored first.
void traer_adelante(QWidget* ventana) {
  if (ventana->isMinimized()) ventana->showNormal();
  ventana->raise();
}

// Whoever holds the hand-over last gives it up: when the list could not be
// built, or was destroyed without being left (the window went first), the
// waiting task learns it instead of waiting for ever.
constexpr const char* kSinLista = "No pude mostrar la lista de expedientes para elegir";

using Entrega = std::promise<std::optional<int>>;

}  // namespace

// Returns at once with the dialog on screen, and the answer arrives later through the callback.
// The caller must not delete the dialog, nor keep the pointer past the moment it is left.
QDialog* abrir_dialogo_elegir_expediente(QWidget* ventana, const std::vector<std::string>& textos,
                                         std::function<void(std::optional<int>)> al_terminar) {
  traer_adelante(ventana);
  auto* dialogo = new DialogoElegirExpediente(ventana, textos, std::move(al_terminar));
  // Modality and flags are set before `show`: Qt ignores a change of modality on a visible window,
  // and changing its flags hides it.
  dialogo->setWindowModality(Qt::ApplicationModal);
  dialogo->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialogo->show();
  dialogo->raise();
  dialogo->activateWindow();
  return dialogo;
}

SelectorDeTarea::SelectorDeTarea(std::shared_ptr<Bitacora> bitacora, std::shared_ptr<EntregaUi> ui,
                                 std::optional<std::int64_t> opcion_reanudacion)
    : bitacora_(std::move(bitacora)), ui_(std::move(ui)), opcion_reanudacion_(opcion_reanudacion) {}

std::optional<int> SelectorDeTarea::elegir_resultado_expediente(const std::vector<std::string>& textos) {
  // These early answers leave the saved option untouched, so it still serves the first choice
  // among several results.
  if (textos.empty()) return std::nullopt;
  if (textos.size() == 1) return 1;
  std::optional<std::int64_t> guardada;
  {
    std::lock_guard<std::mutex> bloqueo(m_);
    // Taken out whether or not it proves valid, so it is tried once. The lock ends with this block
    // and is not held during the long wait below.
    guardada = std::exchange(opcion_reanudacion_, std::nullopt);
  }
  // A saved 0 counts as no saved option and is passed over without a log line. With 5 results, a
  // saved 3 is returned directly, while a saved 7 is logged and the dialog opens. The range is
  // checked in 64 bits, before the narrowing to int.
  if (guardada && *guardada != 0) {
    if (*guardada >= 1 && *guardada <= static_cast<std::int64_t>(textos.size())) {
      bitacora_->log("Retomando expediente previamente elegido: opción " + std::to_string(*guardada));
      return static_cast<int>(*guardada);
    }
    bitacora_->log("La opción guardada para reanudar ya no parece válida. Vuelvo a pedir selección.");
  }
  // Shared because a promise cannot be copied, while the `std::function` objects that carry it
  // need copyable captures.
  auto entrega = std::make_shared<Entrega>();
  std::future<std::optional<int>> elegida = entrega->get_future();
  // The texts are copied into the function, which runs later on another thread. If the window is
  // already gone the function is dropped together with its share of the promise, so the false
  // result needs no separate check.
  ui_->entregar_a<QWidget>([entrega, textos](QWidget& ventana) {
    try {
      abrir_dialogo_elegir_expediente(&ventana, textos, [entrega](std::optional<int> v) { entrega->set_value(v); });
    } catch (...) {
      entrega->set_exception(std::current_exception());
    }
  });
  // Without this the worker's own share would keep the promise alive, and `get` would never return
  // when the UI side dropped the others.
  entrega.reset();  // from here on only the UI thread holds it
  try {
    // Blocks until the dialog is left. On the UI thread this would wait for ever, since the queued
    // function could not run.
    return elegida.get();
  } catch (const std::future_error&) {
    throw std::runtime_error(std::string(kSinLista) + ": la ventana de Quelvo se cerró.");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(kSinLista) + ": " + e.what());
  }
}

}  // namespace interfaz_tramelio
