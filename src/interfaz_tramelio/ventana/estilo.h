// The look every window of the desktop shares: the colour constants and the
// named styles, as one style sheet keyed by object names.
//
// A widget takes a named style by carrying the style's name as its object
// name ("Card.TFrame", "Primary.TButton"); a widget without one takes its
// kind's default. The names are those of the window's design, which speaks of
// the widget kinds of a Tk desktop; the Qt widget that plays each role:
//
//   frame               QFrame             App.TFrame, Card.TFrame, Header.TFrame
//   label               QLabel             Card.TLabel, HeaderTitle.TLabel, HeaderSub.TLabel, Title.TLabel
//   labelled frame      QGroupBox          (its caption is the group box's title)
//   button              QPushButton        Primary.TButton
//   entry               QLineEdit          (the masked one shows every character as "*")
//   check box           QCheckBox
//   list view           QTreeView          headings only: no root decoration, one level of rows (a QTreeWidget where the rows are fixed)
//   list view heading   QHeaderView
//   scroll bar          the view's own vertical QScrollBar, always shown
//   separator           QFrame drawn as a horizontal line
//   progress bar        QProgressBar       indeterminate: an empty range draws a moving block
//   text area           QPlainTextEdit
//   main window         QMainWindow        child windows: QDialog; message boxes: QMessageBox
//   timer ("after")     QTimer::singleShot on the UI thread; from another thread, a queued call (entrega_ui.h)
#pragma once

#include <QString>
#include <QWidget>

namespace interfaz_tramelio {

inline constexpr const char* COLOR_AZUL = "#1976D2";
inline constexpr const char* COLOR_AZUL_OSCURO = "#0D47A1";
inline constexpr const char* COLOR_FONDO = "#F4F7FB";
inline constexpr const char* COLOR_TARJETA = "#FFFFFF";
inline constexpr const char* COLOR_TEXTO = "#1F2933";
inline constexpr const char* COLOR_TEXTO_SUAVE = "#607080";
inline constexpr const char* COLOR_BORDE = "#D9E2EC";

// The font of every text. Where it is not installed (any system but
// Windows) the closest sans-serif the system has takes its place.
inline constexpr const char* FUENTE = "Segoe UI";

// The whole style sheet, for the application object.
QString hoja_de_estilo();

// Installs the style sheet and the font on the running application, once
// for all its windows.
void aplicar_estilo_a_la_aplicacion();

// Gives the widget a named style; answers the widget, for building in one line.
template <class W>
W* con_estilo(W* widget, const char* estilo) {
  widget->setObjectName(QString::fromLatin1(estilo));
  return widget;
}

// The width of `caracteres` digits in the widget's font: entry and button
// widths are given in characters.
int ancho_en_caracteres(const QWidget* widget, int caracteres);

}  // namespace interfaz_tramelio
