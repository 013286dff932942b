#include "interfaz_tramelio/ventana/vista_seguimiento.h"

#include <QHeaderView>
#include <QMessageBox>

#include "interfaz_tramelio/textos.h"

namespace interfaz_tramelio {
namespace {

constexpr int kFilasVisibles = 6;
constexpr int kAltoFila = 28;  // the style sheet's row height
constexpr int kAnchoCausa = 170;
constexpr int kAnchoReferencia = 430;

}  // namespace

VistaSeguimiento::VistaSeguimiento(QWidget* padre, std::function<void(std::string_view)> log)
    : QTreeWidget(padre), log_(std::move(log)) {
  setColumnCount(2);
  setHeaderLabels({"Causa", "Referencia"});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  header()->resizeSection(0, kAnchoCausa);
  header()->resizeSection(1, kAnchoReferencia);
  setMinimumHeight(kAltoFila * (kFilasVisibles + 1));
}

void VistaSeguimiento::actualizar() {
  std::vector<EntradaSeguimiento> lista;
  std::vector<tramelio::EntradaIlegible> ilegibles;
  try {
    tramelio::normalizar_lista_seguimiento();
    lista = tramelio::cargar_lista_seguimiento();
    ilegibles = tramelio::entradas_ilegibles_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(window(), "Error", QString("No pude cargar la lista de seguimiento:\n%1").arg(e.what()));
    return;
  }
  clear();
  for (const EntradaSeguimiento& entrada : lista) {
    auto* fila = new QTreeWidgetItem(this, {q(sin_referencia(entrada.causa)), q(entrada.causa.referencia)});
    fila->setData(0, Qt::UserRole, QString::number(entrada.posicion.value_or(0)));
  }
  for (const tramelio::EntradaIlegible& e : ilegibles) log_(tramelio::aviso_entrada_ilegible(e));
  log_("Lista de seguimiento actualizada.");
}

std::optional<EntradaSeguimiento> VistaSeguimiento::seleccionada() {
  const QList<QTreeWidgetItem*> seleccionadas = selectedItems();
  if (seleccionadas.isEmpty()) return std::nullopt;
  const std::size_t posicion = seleccionadas.first()->data(0, Qt::UserRole).toString().toULongLong();
  std::vector<EntradaSeguimiento> lista;
  try {
    lista = tramelio::cargar_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(window(), "Error", QString("No pude cargar la lista de seguimiento:\n%1").arg(e.what()));
    return std::nullopt;
  }
  // The row keeps the entry's place in the file, which entries that are no causes take too.
  for (const EntradaSeguimiento& entrada : lista) {
    if (entrada.posicion == posicion) return entrada;
  }
  return std::nullopt;
}

}  // namespace interfaz_tramelio
