// The automation window: the settings of both automatic checks, the last
// automatic starts, the agile mode of the window's tasks, and "Guardar",
// which checks and stores the settings.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace interfaz_tramelio {

// The agile mode's box, which is the main window's and not stored with the
// automation's settings: how it opens, and what "Guardar" does with it when
// the lawyer changed it (after the settings are stored).
struct CasillaModoAgil {
  bool marcada = false;
  std::function<void(bool)> al_cambiar;
};

// Opens it over the main window, modal; `al_guardar` runs once the settings
// are stored, before the window says so and closes. When the settings cannot
// be read an error box says so and nothing opens (answers null).
QDialog* abrir_dialogo_automatizacion(QWidget* ventana, CasillaModoAgil modo_agil, std::function<void()> al_guardar);

}  // namespace interfaz_tramelio
