// The watch-list view: one row per entry of the watch-list file, in file
// order, active or not, refilled from the file, and the entry the selected
// row stands for, as the file holds it at the moment it is asked for.
//
// Threads: UI thread only; the file is short, and read whole each time.
#pragma once

#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string_view>

#include "interfaz_tramelio/tareas/motor_ventana.h"

namespace interfaz_tramelio {

class VistaSeguimiento : public QTreeWidget {
 public:
  // `log` takes the lines the refill writes to the console.
  VistaSeguimiento(QWidget* padre, std::function<void(std::string_view)> log);

  // Normalises the file and refills the rows; a file that cannot be read is
  // said in a box over the window, and the rows stay as they were.
  void actualizar();

  // The selected entry; nothing when no row is selected or the file no longer has it.
  std::optional<EntradaSeguimiento> seleccionada();

 private:
  std::function<void(std::string_view)> log_;
};

}  // namespace interfaz_tramelio
