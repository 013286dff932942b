// The dialog "Elegir expediente": the case files a search found, for the
// lawyer to pick the one to open (tareas/selector_tarea.h asks it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace interfaz_tramelio {

// The dialog "Elegir expediente" over the main window, modal and in front of
// every other window (UI thread). `al_terminar` runs exactly once, with the
// chosen option or with nothing, whichever way the dialog is left: the
// "Seleccionar expediente" button or a double click on a row, "Cancelar" or
// the dialog's close button. The dialog deletes itself once left.
QDialog* abrir_dialogo_elegir_expediente(QWidget* ventana, const std::vector<std::string>& textos,
                                         std::function<void(std::optional<int>)> al_terminar);

}  // namespace interfaz_tramelio
