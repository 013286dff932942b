// The automation window: the settings of both automatic checks, the last
// automatic starts, and "Guardar", which checks and stores the settings.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace interfaz_tramelio {

// Opens it over the main window, modal; `al_guardar` runs once the settings
// are stored, before the window says so and closes. When the settings cannot
// be read an error box says so and nothing opens (answers null).
QDialog* abrir_dialogo_automatizacion(QWidget* ventana, std::function<void()> al_guardar);

}  // namespace interfaz_tramelio
