// The watch list as a table model: one row per cause of the file, in the
// file's order, each row known by its entry's identity (jurisdiction, number,
// year and result text) and never by where it stood in the file. The file is
// shared with the console and the checks: entries come and go under the
// window, and a place in it names another cause a moment later.
//
// Threads: UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "interfaz_tramelio/tareas/motor_ventana.h"

namespace interfaz_tramelio {

// What tells one watched case file from every other: the cause and the text
// of the result row it was opened from (missing or null: "").
struct IdentidadCausa {
  std::string jurisdiccion;
  std::string numero;
  std::string anio;
  std::string resultado_texto;

  bool operator==(const IdentidadCausa&) const = default;
};

IdentidadCausa identidad_de(const EntradaSeguimiento& entrada);

// The first entry of `lista` with that identity; nothing when none has it.
std::optional<EntradaSeguimiento> buscar_por_identidad(const std::vector<EntradaSeguimiento>& lista,
                                                       const IdentidadCausa& identidad);

// The text as the filter compares it: case and accents left out ("Pérez" is "perez").
QString plegado(const QString& texto);

class ModeloSeguimiento : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Columna { kCausa, kReferencia, kUltimoChequeo, kUltimaActuacion, kEstado, kColumnas };
  // What a column sorts by: numbers by their value, texts without case or accents.
  static constexpr int kRolOrden = Qt::UserRole;
  // Column 0 only: the whole row's texts, the result text too, folded.
  static constexpr int kRolFiltro = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  // Shows the list. The same causes in the same order change in place, so
  // that the view keeps its selection and scroll; any other list resets the model.
  void poner(const std::vector<EntradaSeguimiento>& lista);

  const IdentidadCausa& identidad(int fila) const { return filas_[static_cast<std::size_t>(fila)].identidad; }
  // "{causa} | {referencia}", as the window names a cause.
  const std::string& texto(int fila) const { return filas_[static_cast<std::size_t>(fila)].texto; }
  std::optional<int> fila_de(const IdentidadCausa& identidad) const;

  int rowCount(const QModelIndex& padre = {}) const override;
  int columnCount(const QModelIndex& padre = {}) const override;
  QVariant data(const QModelIndex& indice, int rol) const override;
  QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override;

 private:
  struct Fila {
    IdentidadCausa identidad;
    std::string texto;
    QString columnas[kColumnas];
    QString orden[kColumnas];
    QString ayuda;
    QString filtro;

    bool operator==(const Fila&) const = default;
  };
  static Fila fila_de_entrada(const EntradaSeguimiento& entrada);

  std::vector<Fila> filas_;
};

}  // namespace interfaz_tramelio
