// The pieces the window and its dialogs are built of, each with its named
// style: a frame, a label, a column, a dialog's header band (a QFrame playing
// the Tk header frame, its title and its subtitle) and a row of two buttons
// (the main one on the left, the other on the right).
#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace interfaz_tramelio {

QFrame* marco(QWidget* padre, const char* estilo);

// Wraps at the width its layout gives it.
QLabel* etiqueta(const QString& texto, QWidget* padre, const char* estilo);

// A vertical layout on `widget` with the same margin on all four sides.
QVBoxLayout* columna(QWidget* widget, int margen, int hueco);

QFrame* cabecera_de_dialogo(QWidget* padre, const QString& titulo, const QString& subtitulo);

QHBoxLayout* fila_de_botones(QPushButton* principal, QPushButton* otro);

}  // namespace interfaz_tramelio
