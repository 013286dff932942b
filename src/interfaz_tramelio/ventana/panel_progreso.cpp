/*
 * Shows how the running task is going and passes on the two requests its buttons make. The labels
 * themselves hold the status, detail and note: the poner_ methods compare with the label's text,
 * change it and emit a signal only when it differs, and the getters read it back. The panel
 * neither starts nor stops a task; its owner answers the signals and calls en_tarea and
 * poner_barra.
 */
#include "interfaz_tramelio/ventana/panel_progreso.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "interfaz_tramelio/ventana/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr int kMargen = 12;

QLabel* linea(QWidget* padre, const char* fuente, const QString& inicial) {
  auto* e = con_estilo(new QLabel(inicial, padre), "Card.TLabel");
  e->setStyleSheet(fuente);
  e->setWordWrap(true);
  // Without this Qt guesses the format, and a message containing tags could be drawn as rich text.
  e->setTextFormat(Qt::PlainText);
  return e;
}

}  // namespace

PanelProgreso::PanelProgreso(QWidget* padre)
    : QGroupBox("Progreso de la tarea", padre),
      estado_(linea(this, "font-size: 12pt; font-weight: bold;", "Listo para ejecutar una tarea.")),
      detalle_(linea(this, "font-size: 10pt;", "Esperando acción del usuario.")),
      nota_(linea(this, "font-size: 9pt;", {})),
      barra_(new QProgressBar(this)),
      detener_(new QPushButton("Detener", this)) {
  auto* lineas = new QVBoxLayout(this);
  lineas->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
  lineas->setSpacing(0);
  lineas->addWidget(estado_);
  lineas->addSpacing(4);
  lineas->addWidget(detalle_);
  lineas->addSpacing(4);
  lineas->addWidget(nota_);
  lineas->addSpacing(8);
  barra_->setTextVisible(false);
  quieta();
  // The bar and the buttons that act on the task share one row: on a laptop
  // at 150 % every line of height goes to the watch list.
  auto* fila = new QHBoxLayout;
  fila->setSpacing(8);
  // The stretch gives the bar the width the two buttons leave over.
  fila->addWidget(barra_, 1);
  detener_->setToolTip("Termina la tarea en curso; lo ya guardado queda y una descarga se retoma desde donde quedó.");
  // Stays disabled until en_tarea(true).
  detener_->setEnabled(false);
  auto* ver_log = new QPushButton("Ver log técnico", this);
  fila->addWidget(detener_);
  fila->addWidget(ver_log);
  lineas->addLayout(fila);
  lineas->addSpacing(4);
  lineas->addStretch(1);
  // A click only emits the request; the button stays enabled until en_tarea(false).
  connect(detener_, &QPushButton::clicked, this, &PanelProgreso::detener_pedido);
  connect(ver_log, &QPushButton::clicked, this, &PanelProgreso::log_tecnico_pedido);
}

void PanelProgreso::poner_estado(const QString& estado, const QString& detalle) {
  // The label changes before the signal goes out, so a slot that calls estado() reads the new
  // text. Status and detail are compared separately: a new detail under the same status emits only
  // detalle_cambiado.
  if (estado != estado_->text()) {
    estado_->setText(estado);
    emit estado_cambiado(estado);
  }
  if (detalle != detalle_->text()) {
    detalle_->setText(detalle);
    emit detalle_cambiado(detalle);
  }
}

void PanelProgreso::poner_nota(const QString& nota) {
  if (nota == nota_->text()) return;
  nota_->setText(nota);
  emit nota_cambiada(nota);
}

void PanelProgreso::poner_barra(const Barra& barra) {
  // The range goes first because QProgressBar ignores a value outside its current one: from the
  // idle 0 to 1, a 5 of 10 would be lost. A maximum of 0 gives Qt's moving busy bar.
  barra_->setRange(0, barra.maximo);
  barra_->setValue(barra.valor);
}

void PanelProgreso::quieta() {
  // A range of 0 to 1 at value 0 draws an empty, still bar; 0 to 0 would animate it.
  barra_->setRange(0, 1);
  barra_->setValue(0);
}

void PanelProgreso::en_tarea(bool corre) { detener_->setEnabled(corre); }

QString PanelProgreso::estado() const { return estado_->text(); }
QString PanelProgreso::detalle() const { return detalle_->text(); }
QString PanelProgreso::nota() const { return nota_->text(); }

}  // namespace interfaz_tramelio
