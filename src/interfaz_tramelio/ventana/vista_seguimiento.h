// The watch-list view: a filter box over a sortable table of the causes of
// the watch-list file (modelo_seguimiento.h), active or not, which follows
// the file as the console, the checks or the lawyer's editor change it; and
// the entry the selected row stands for, found by its identity in the file
// as it is at the moment it is asked for.
//
// Threads: UI thread only; the file is short, and read whole each time.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "interfaz_tramelio/tareas/motor_ventana.h"
#include "interfaz_tramelio/ventana/modelo_seguimiento.h"

class QFileSystemWatcher;
class QLineEdit;
class QSortFilterProxyModel;
class QTimer;
class QTreeView;

namespace interfaz_tramelio {

class VistaSeguimiento : public QWidget {
  Q_OBJECT

 public:
  // `log` takes the lines the refill writes to the console.
  VistaSeguimiento(QWidget* padre, std::function<void(std::string_view)> log);

  // Normalises the file and refills the rows; a file that cannot be read is
  // said in a box over the window, and the rows stay as they were.
  void actualizar();

  bool hay_seleccion() const;
  // The selected entry as the file holds it now. Nothing when no row is
  // selected; nothing too when the file no longer has it, which a box says
  // once the rows are refilled.
  std::optional<EntradaSeguimiento> seleccionada();

  QTreeView* vista() const { return vista_; }
  QLineEdit* filtro() const { return filtro_; }
  const ModeloSeguimiento& modelo() const { return *modelo_; }

 private:
  // The rows, the selected cause kept selected when it is still there.
  void mostrar(const std::vector<EntradaSeguimiento>& lista);
  // What the file holds now, after a change seen on disk: read without
  // normalising (a write of ours would be seen as one more change) and
  // without a box (an editor may be halfway through its save).
  void releer();
  // The file and its folder: a file replaced by a rename is a new file, seen only in its folder.
  void vigilar();
  std::optional<int> fila_seleccionada() const;

  std::function<void(std::string_view)> log_;
  ModeloSeguimiento* modelo_;
  QSortFilterProxyModel* orden_;
  QLineEdit* filtro_;
  QTreeView* vista_;
  QFileSystemWatcher* vigia_;
  QTimer* demora_;
  std::string ultimo_fallo_;  // the last re-read failure logged, not logged again
};

}  // namespace interfaz_tramelio
