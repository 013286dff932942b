// The technical-log window: a snapshot of the console text, one more window
// at every press of "Ver log técnico".
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr int kAncho = 900;
constexpr int kAlto = 520;
constexpr int kLineasVisibles = 20;

QString texto_de_consola(const QPlainTextEdit* consola) {
  try {
    return consola->toPlainText();
  } catch (const std::exception& e) {
    return QString("No pude cargar el log técnico: %1").arg(e.what());
  }
}

}  // namespace

void AppTramelio::abrir_ventana_log_tecnico() {
  // Not modal; a child of the main window, so it stays in front of it.
  auto* ventana = new QDialog(this);
  ventana->setAttribute(Qt::WA_DeleteOnClose);
  ventana->setWindowTitle("Log técnico");
  ventana->resize(kAncho, kAlto);
  auto* raiz = new QVBoxLayout(ventana);
  raiz->setContentsMargins(0, 0, 0, 0);
  auto* marco = con_estilo(new QFrame(ventana), "App.TFrame");
  raiz->addWidget(marco);
  auto* columna = new QVBoxLayout(marco);
  columna->setContentsMargins(12, 12, 12, 12);
  columna->setSpacing(0);
  columna->addWidget(con_estilo(new QLabel("Log técnico", marco), "Title.TLabel"));
  columna->addSpacing(10);
  auto* area = new QPlainTextEdit(marco);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setMinimumHeight(area->fontMetrics().lineSpacing() * kLineasVisibles);
  area->setPlainText(texto_de_consola(txt_consola));
  area->setReadOnly(true);
  columna->addWidget(area, 1);
  ventana->show();
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

}  // namespace interfaz_tramelio
