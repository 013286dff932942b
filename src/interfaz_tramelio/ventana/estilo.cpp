#include "interfaz_tramelio/ventana/estilo.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QStyleFactory>

namespace interfaz_tramelio {
namespace {

// Fusion draws the same flat widgets on every system, so the style sheet
// below looks alike on Windows and Linux.
constexpr const char* kEstiloBase = "Fusion";

// The named styles first, then each kind's default. A name selector
// ("#Card\.TFrame") outranks a kind selector, whatever the order. The widget
// that has the keyboard's focus is marked (a darker, thicker border, or a
// tinted background), with the padding that keeps its size.
constexpr const char* kHoja = R"(
* { font-family: "@FUENTE@"; font-size: 9pt; }
QMainWindow, QDialog { background: @FONDO@; }

QFrame#App\.TFrame { background: @FONDO@; border: none; }
QFrame#Card\.TFrame { background: @TARJETA@; border: none; }
QFrame#Header\.TFrame { background: @AZUL@; border: none; }

QLabel { background: @FONDO@; color: @TEXTO@; font-size: 9pt; }
QLabel#Card\.TLabel { background: @TARJETA@; color: @TEXTO@; }
QLabel#HeaderTitle\.TLabel { background: @AZUL@; color: white; font-size: 18pt; font-weight: bold; }
QLabel#HeaderSub\.TLabel { background: @AZUL@; color: #E3F2FD; font-size: 10pt; }
QLabel#Title\.TLabel { background: @FONDO@; color: @TEXTO@; font-size: 16pt; font-weight: bold; }

QGroupBox {
  background: @TARJETA@; color: @TEXTO@; border: 1px solid @BORDE@;
  margin-top: 10px; padding-top: 8px; font-size: 10pt; font-weight: bold;
}
QGroupBox::title {
  subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 4px;
  background: @TARJETA@; color: @AZUL_OSCURO@;
}
QCheckBox { color: @TEXTO@; spacing: 6px; }
QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid @AZUL_OSCURO@; background: white; }
QCheckBox::indicator:checked { background: @AZUL@; border: 1px solid @AZUL_OSCURO@; }
QCheckBox:focus { background: #E3F2FD; }

QLineEdit {
  background: white; color: @TEXTO@; border: 1px solid @BORDE@; padding: 3px 4px;
  lineedit-password-character: 42;
}
QLineEdit:focus { border: 1px solid @AZUL@; }

QPushButton {
  font-size: 9pt; font-weight: bold; padding: 7px 10px;
  background: #E8F1FC; color: @AZUL_OSCURO@; border: 1px solid @BORDE@;
}
QPushButton:hover { background: #D2E7FB; color: @AZUL_OSCURO@; }
QPushButton:pressed { background: #BBD9F2; }
QPushButton#Primary\.TButton { padding: 8px 10px; background: @AZUL@; color: white; border: none; }
QPushButton#Primary\.TButton:hover { background: @AZUL_OSCURO@; color: white; }
QPushButton#Primary\.TButton:pressed { background: @AZUL_OSCURO@; }
QPushButton:disabled { background: #F0F3F7; color: #9AA5B1; }
QPushButton:focus { border: 2px solid @AZUL_OSCURO@; padding: 6px 9px; }
QPushButton#Primary\.TButton:focus { border: 2px solid @AZUL_OSCURO@; padding: 6px 8px; }

QTreeView {
  background: white; color: @TEXTO@; font-size: 9pt; border: 1px solid @BORDE@;
  selection-background-color: @AZUL@; selection-color: white; outline: 0;
}
QTreeView:focus { border: 1px solid @AZUL@; }
QTreeView::item { height: 28px; }
QTreeView::item:selected { background: @AZUL@; color: white; }
QHeaderView::section {
  background: #EAF2FB; color: @AZUL_OSCURO@; font-size: 9pt; font-weight: bold;
  border: none; border-right: 1px solid @BORDE@; padding: 4px 6px;
}

QPlainTextEdit { background: white; color: @TEXTO@; border: 1px solid @BORDE@; }
QPlainTextEdit:focus { border: 1px solid @AZUL@; }
QProgressBar { background: white; border: 1px solid @BORDE@; height: 14px; text-align: center; }
QProgressBar::chunk { background: @AZUL@; }
)";

}  // namespace

QString hoja_de_estilo() {
  QString hoja = QString::fromUtf8(kHoja);
  hoja.replace("@FUENTE@", FUENTE)
      .replace("@FONDO@", COLOR_FONDO)
      .replace("@TARJETA@", COLOR_TARJETA)
      .replace("@BORDE@", COLOR_BORDE)
      .replace("@AZUL_OSCURO@", COLOR_AZUL_OSCURO)
      .replace("@AZUL@", COLOR_AZUL)
      .replace("@TEXTO@", COLOR_TEXTO);
  return hoja;
}

void aplicar_estilo_a_la_aplicacion() {
  QFont::insertSubstitutions(FUENTE, {"Liberation Sans", "Noto Sans", "DejaVu Sans", "Arial"});
  QApplication::setStyle(QStyleFactory::create(kEstiloBase));
  QFont fuente(FUENTE, 9);
  QApplication::setFont(fuente);
  qApp->setStyleSheet(hoja_de_estilo());
}

int ancho_en_caracteres(const QWidget* widget, int caracteres) {
  return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * caracteres;
}

}  // namespace interfaz_tramelio
