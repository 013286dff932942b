/*
 * Shows the automation's texts in a fixed-width column of labels, five summary lines above three
 * review lines. The two mostrar overloads may come in either order: one fills the summary and sets
 * activa_, the other fills the review lines, and both end up in mostrar_revision, which decides
 * from activa_ and the labels' own texts what is visible.
 */
#include "interfaz_tramelio/ventana/panel_automatizacion.h"

#include <QLabel>
#include <QVBoxLayout>

#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/estilo.h"

namespace interfaz_tramelio {
namespace {

// Wide enough for "Cédulas: cada 30 min, 07:30 a 13:30" without wrapping.
constexpr int kAnchoPanel = 34;  // characters
constexpr int kMargen = 10;

// Plain text keeps markup characters in a message as they are written. Only lines given a font
// wrap; the summary lines stay on one line, which kAnchoPanel has to allow for.
QLabel* linea(QWidget* padre, const QString& inicial, const char* fuente = nullptr) {
  auto* l = con_estilo(new QLabel(inicial, padre), "Card.TLabel");
  l->setTextFormat(Qt::PlainText);
  if (fuente != nullptr) {
    l->setStyleSheet(fuente);
    l->setWordWrap(true);
  }
  return l;
}

}  // namespace

PanelAutomatizacion::PanelAutomatizacion(QWidget* padre) : QGroupBox("Automatización", padre) {
  lineas_ = {.estado = linea(this, "Automatización: sin cargar"),
             .modo = linea(this, "Modo: -"),
             .cedulas = linea(this, "Cédulas: -"),
             .causas = linea(this, "Causas: -"),
             .ultimos = linea(this, "Últimos chequeos: -"),
             .revision = linea(this, {}, "font-weight: bold;"),
             .revision_detalle = linea(this, {}, "font-size: 9pt;"),
             .revision_nota = linea(this, {}, "font-size: 8pt;")};
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
  columna->setSpacing(4);
  for (QLabel* l : {lineas_.estado, lineas_.modo, lineas_.cedulas, lineas_.causas, lineas_.ultimos}) {
    columna->addWidget(l);
  }
  columna->addSpacing(6);
  for (QLabel* l : {lineas_.revision, lineas_.revision_detalle, lineas_.revision_nota}) columna->addWidget(l);
  columna->addStretch(1);
  setFixedWidth(ancho_en_caracteres(this, kAnchoPanel));
  // The review lines start empty and activa_ false, so this hides them until there is something to
  // say.
  mostrar_revision();
}

void PanelAutomatizacion::mostrar(const automation_manager::TextosPanel& t) {
  lineas_.estado->setText(q(t.estado));
  lineas_.modo->setText(q(t.modo));
  activa_ = t.activa || t.error;
  mostrar_revision();
  // The last three summary lines keep the texts they had before the error.
  if (t.error) return;
  lineas_.cedulas->setText(q(t.cedulas));
  lineas_.causas->setText(q(t.causas));
  lineas_.ultimos->setText(q(t.ultimos));
}

void PanelAutomatizacion::mostrar(const automation_manager::EstadoVisible& e) {
  lineas_.revision->setText(q(e.estado));
  lineas_.revision_detalle->setText(q(e.detalle));
  lineas_.revision_nota->setText(q(e.progreso));
  // The texts are stored even while automation is off, and appear once a later summary turns
  // activa_ on.
  mostrar_revision();
}

void PanelAutomatizacion::mostrar_revision() {
  for (QLabel* l : {lineas_.revision, lineas_.revision_detalle, lineas_.revision_nota}) {
    // Hiding an empty label also takes it out of the layout, so it leaves no blank line.
    l->setVisible(activa_ && !l->text().isEmpty());
  }
}

}  // namespace interfaz_tramelio
