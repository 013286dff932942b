/*
 * Builds a dialog around a copy of the console text, with a note above it on how many lines the
 * console keeps and where the log file is. The text is set once in the constructor, so later
 * output does not appear in an open window, and scrolling to the end waits until the window is
 * shown.
 */
#include "interfaz_tramelio/dialogos/ventana_log_tecnico.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/consola/consola.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/piezas.h"

namespace interfaz_tramelio {
namespace {

constexpr int kAncho = 900;
constexpr int kAlto = 520;
constexpr int kLineasVisibles = 20;

}  // namespace

VentanaLogTecnico::VentanaLogTecnico(QWidget* ventana, const QString& texto_consola)
    : QDialog(ventana), area_(new QPlainTextEdit(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Log técnico");
  resize(kAncho, kAlto);
  auto* fondo = marco(this, "App.TFrame");
  columna(this, 0, 0)->addWidget(fondo);
  auto* filas = columna(fondo, 12, 0);
  filas->addWidget(con_estilo(new QLabel("Log técnico", fondo), "Title.TLabel"));
  filas->addSpacing(4);
  auto* nota = new QLabel(q("Las últimas " + std::to_string(Consola::kLineasGuardadas) +
                            " líneas de la consola. Lo que Quelvo anota queda entero en " + ruta_log_app() + "."),
                          fondo);
  // The note includes a file path, which has to appear literally and not be taken for markup.
  nota->setTextFormat(Qt::PlainText);
  nota->setWordWrap(true);
  nota->setStyleSheet(QString("color: %1;").arg(COLOR_TEXTO_SUAVE));
  filas->addWidget(nota);
  filas->addSpacing(6);
  area_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area_->setMinimumHeight(area_->fontMetrics().lineSpacing() * kLineasVisibles);
  area_->setPlainText(texto_consola);
  area_->setReadOnly(true);
  filas->addWidget(area_, 1);
}

void VentanaLogTecnico::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Done after the base handler and not in the constructor, where the area has no final size yet
  // and the wrapped text's scroll range is not settled.
  area_->verticalScrollBar()->setValue(area_->verticalScrollBar()->maximum());
}

}  // namespace interfaz_tramelio
