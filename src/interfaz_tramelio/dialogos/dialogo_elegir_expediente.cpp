/*
 * Shows the texts as numbered rows and hands back the number of the chosen one, or nothing. The
 * opening function returns as soon as the dialog is on screen; the answer comes later through the
 * callback. The button and the double click pass through seleccionar, which insists on a selected
 * row, while cancelling and closing go through reject. Both ways meet in done, the one place where
 * the answer is sent.
 */
#include "interfaz_tramelio/dialogos/dialogo_elegir_expediente.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "comun/texto.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/piezas.h"

namespace interfaz_tramelio {
namespace {

constexpr int kAncho = 980;
constexpr int kAlto = 520;
constexpr int kFilasVisibles = 10;
constexpr int kAnchoOpcion = 50;
constexpr int kAnchoDetalle = 850;
// The list's rows are 28 pixels tall (the style sheet); its heading about as much.
constexpr int kAltoFila = 28;

// The constructor builds every widget, and lista_ points at the list from then on; the selection
// methods read the choice from that widget, so no separate copy of it has to be kept in step.
class DialogoElegirExpediente : public QDialog {
 public:
  DialogoElegirExpediente(QWidget* ventana, const std::vector<std::string>& textos,
                          std::function<void(std::optional<int>)> al_terminar)
      : QDialog(ventana), al_terminar_(std::move(al_terminar)) {
    setWindowTitle("Elegir expediente");
    resize(kAncho, kAlto);
    setAttribute(Qt::WA_DeleteOnClose);
    construir(textos);
  }

  // Reads the selection before the dialog is hidden, and only when it was accepted: a row left
  // selected before "Cancelar" still answers with nothing. The callback runs last, with the dialog
  // already out of the way, so it can open another window.
  void done(int resultado) override {
    std::optional<int> elegida;
    if (resultado == Accepted) elegida = opcion_seleccionada();
    // Taken first: whichever way out comes second finds nothing to call.
    auto al_terminar = std::exchange(al_terminar_, nullptr);
    QDialog::done(resultado);  // hides it; it is deleted later
    if (al_terminar) al_terminar(elegida);
  }

 private:
  void construir(const std::vector<std::string>& textos) {
    auto* contenedor = marco(this, "App.TFrame");
    columna(this, 0, 0)->addWidget(contenedor);
    auto* partes = columna(contenedor, 0, 0);
    partes->addWidget(cabecera_de_dialogo(
        contenedor, "Elegir expediente",
        "Se encontraron varios expedientes para la misma causa. Seleccioná cuál querés usar."));

    auto* cuerpo = marco(contenedor, "App.TFrame");
    auto* filas = columna(cuerpo, 16, 0);
    auto* instruccion = new QLabel("Hacé click sobre el expediente correcto y luego presioná Seleccionar.", cuerpo);
    instruccion->setStyleSheet("font-size: 10pt;");
    filas->addWidget(instruccion);
    filas->addSpacing(10);
    filas->addWidget(lista(cuerpo, textos), 1);
    filas->addSpacing(14);

    auto* seleccionar = con_estilo(new QPushButton("Seleccionar expediente", cuerpo), "Primary.TButton");
    auto* cancelar = new QPushButton("Cancelar", cuerpo);
    seleccionar->setDefault(true);
    filas->addLayout(fila_de_botones(seleccionar, cancelar));
    partes->addWidget(cuerpo, 1);

    connect(seleccionar, &QPushButton::clicked, this, &DialogoElegirExpediente::seleccionar);
    // lista_ is null until lista() has run, so this connection has to come after the list is added
    // above.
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
    // Options count from 1: three texts give rows "1", "2" and "3", and choosing textos[0] answers
    // 1. A caller that indexes its own vector has to subtract 1. With no texts the list stays
    // empty and the dialog can only be cancelled.
    for (std::size_t i = 0; i < textos.size(); ++i) {
      const QString opcion = QString::number(i + 1);
      auto* fila = new QTreeWidgetItem(lista_, {opcion, QString::fromStdString(comun::normalizar_espacios(textos[i]))});
      // The number is also stored as data, so the answer does not depend on what the column
      // displays.
      fila->setData(0, Qt::UserRole, opcion);
      fila->setTextAlignment(0, Qt::AlignCenter);
    }
    // Room for ten rows and the heading: 28 × 11 = 308 pixels.
    lista_->setMinimumHeight(kAltoFila * (kFilasVisibles + 1));
    return lista_;
  }

  // Turns the stored text back into a number, "2" into 2; empty while no row is selected.
  std::optional<int> opcion_seleccionada() const {
    const QList<QTreeWidgetItem*> seleccionadas = lista_->selectedItems();
    if (seleccionadas.isEmpty()) return std::nullopt;
    return seleccionadas.first()->data(0, Qt::UserRole).toString().toInt();
  }

  // Without a selection it warns and leaves the dialog open, so accept is reached only when there
  // is an option to hand back.
  void seleccionar() {
    if (!opcion_seleccionada()) {
      QMessageBox::warning(this, "Sin selección", "Primero seleccioná un expediente.");
      return;
    }
    accept();
  }

  QTreeWidget* lista_ = nullptr;
  // Empty once done has taken it. An empty function passed in from the start is accepted too: the
  // dialog then closes without telling anyone.
  std::function<void(std::optional<int>)> al_terminar_;
};

void traer_adelante(QWidget* ventana) {
  // showNormal only for a minimised window, since it would also shrink a maximised one.
  if (ventana->isMinimized()) ventana->showNormal();
  ventana->raise();
}

}  // namespace

// `ventana` must not be null, as it is used before the dialog is created. The returned pointer is
// good only until the dialog is left, so a caller that keeps it must let go of it by then.
QDialog* abrir_dialogo_elegir_expediente(QWidget* ventana, const std::vector<std::string>& textos,
                                         std::function<void(std::optional<int>)> al_terminar) {
  traer_adelante(ventana);
  auto* dialogo = new DialogoElegirExpediente(ventana, textos, std::move(al_terminar));
  // Modality and the on-top flag are set before show: changing the modality of a visible window
  // has no effect until it is shown again, and changing its flags hides it.
  dialogo->setWindowModality(Qt::ApplicationModal);
  dialogo->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialogo->show();
  dialogo->raise();
  dialogo->activateWindow();
  return dialogo;
}

}  // namespace interfaz_tramelio
