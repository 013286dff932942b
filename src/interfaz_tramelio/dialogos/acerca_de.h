// "Acerca de Quelvo", from the button at the right of the window's header (or
// F1): the version the update check compares, and a link to the help, the
// README.
#pragma once

#include <QString>

#include <string>

class QPushButton;
class QWidget;

namespace interfaz_tramelio {

// The README installed with the program (share/doc/quelvo beside its bin
// folder) when it is there, as a file link; else the product's site, where
// the same help is published.
QString enlace_ayuda(const std::string& carpeta_del_programa);

// The box's text (rich text): "Quelvo {version}", what it is, the help link.
QString texto_acerca_de(const QString& enlace);

// The header's "Acerca de" button; F1 anywhere in `ventana` presses it.
QPushButton* boton_acerca_de(QWidget* padre, QWidget* ventana);

// The box itself, modal over `ventana`.
void mostrar_acerca_de(QWidget* ventana);

}  // namespace interfaz_tramelio
