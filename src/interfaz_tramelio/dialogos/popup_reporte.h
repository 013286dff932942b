// The summary pop-up a task ends with, "Resumen de control": its headline,
// the cards, the box of things to check, and the buttons that open the
// folder and the detailed report. Not modal: the main window stays usable,
// the next task may start, and several can be open at once. Enter and Esc
// close it like "Cerrar"; however it closes, `cerrado` is emitted once.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "comun/json.h"
#include "tramelio/reportes.h"

namespace interfaz_tramelio {

class PopupReporte : public QDialog {
  Q_OBJECT

 public:
  PopupReporte(QWidget* ventana, const std::string& nombre_accion, const comun::Registro& resumen_gui,
               const std::optional<tramelio::ReporteLeido>& reporte);

  // Over every other window, with the keyboard's focus.
  void mostrar();

 signals:
  void cerrado();
};

// Opens a report file with the program associated with its type; a file that
// is not there, or cannot be opened, is said in a box over `ventana`.
void abrir_archivo_reporte(QWidget* ventana, const std::string& ruta);

// Opens the folder in the system's file manager, only when it is a folder
// that exists now (a stored path may name a program). Answers whether it did.
bool abrir_carpeta(const std::string& carpeta);

}  // namespace interfaz_tramelio
