/*
 * Shows the watch list with a filter box and sortable columns, and keeps it in step with the file.
 * Data goes from the file through ModeloSeguimiento and a sorting and filtering proxy to the tree
 * view, so view rows and model rows differ and must be mapped. A change on disk starts a short
 * timer that ends in releer, which reports failures to the log; actualizar is the explicit refresh
 * and reports them in a dialog. Both pass through mostrar, which carries the selection over by
 * identity.
 */
#include "interfaz_tramelio/ventana/vista_seguimiento.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "comun/rutas.h"
#include "interfaz_tramelio/textos.h"

namespace interfaz_tramelio {
namespace {

constexpr int kFilasVisibles = 6;
constexpr int kAltoFila = 28;  // the style sheet's row height
// Narrow enough that every column shows on a 1366×768 laptop; the reference
// is whole in its tooltip.
constexpr int kAnchos[ModeloSeguimiento::kColumnas] = {130, 140, 140, 110, 80};
// A check rewrites the file once per cause, and a save is a write and a
// rename: one re-read for what comes together.
constexpr int kDemoraRelectura = 100;

std::vector<EntradaSeguimiento> lista_normalizada() {
  // Normalising comes first so that the load sees its result; releer and seleccionada load without
  // it.
  tramelio::normalizar_lista_seguimiento();
  return tramelio::cargar_lista_seguimiento();
}

}  // namespace

VistaSeguimiento::VistaSeguimiento(QWidget* padre, std::function<void(std::string_view)> log)
    : QWidget(padre),
      log_(std::move(log)),
      modelo_(new ModeloSeguimiento(this)),
      orden_(new QSortFilterProxyModel(this)),
      filtro_(new QLineEdit(this)),
      vista_(new QTreeView(this)),
      vigia_(new QFileSystemWatcher(this)),
      demora_(new QTimer(this)) {
  orden_->setSourceModel(modelo_);
  orden_->setSortRole(ModeloSeguimiento::kRolOrden);
  orden_->setFilterRole(ModeloSeguimiento::kRolFiltro);
  orden_->setFilterKeyColumn(0);

  filtro_->setPlaceholderText("Filtrar…");
  filtro_->setClearButtonEnabled(true);
  connect(filtro_, &QLineEdit::textChanged, this,
          [this](const QString& texto) { orden_->setFilterFixedString(plegado(texto.trimmed())); });

  vista_->setModel(orden_);
  vista_->setRootIsDecorated(false);
  vista_->setUniformRowHeights(true);
  vista_->setSelectionMode(QAbstractItemView::SingleSelection);
  vista_->setSelectionBehavior(QAbstractItemView::SelectRows);
  vista_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // One height more than the rows, for the header: 28 × 7 = 196 pixels.
  vista_->setMinimumHeight(kAltoFila * (kFilasVisibles + 1));
  // The file's order until the lawyer sorts, and again when a third click clears the sort.
  vista_->header()->setSortIndicatorClearable(true);
  // This must precede setSortingEnabled, which sorts at once by the indicator's column; -1 leaves
  // the file's order.
  vista_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  vista_->setSortingEnabled(true);
  for (int c = 0; c < ModeloSeguimiento::kColumnas; ++c) vista_->header()->resizeSection(c, kAnchos[c]);

  auto* capas = new QVBoxLayout(this);
  capas->setContentsMargins(0, 0, 0, 0);
  capas->addWidget(filtro_);
  capas->addWidget(vista_, 1);
  setFocusProxy(vista_);

  demora_->setSingleShot(true);
  demora_->setInterval(kDemoraRelectura);
  connect(demora_, &QTimer::timeout, this, &VistaSeguimiento::releer);
  // Starting a running timer begins its wait again: changes at 0, 40 and 90 ms give one re-read at
  // about 190 ms.
  connect(vigia_, &QFileSystemWatcher::fileChanged, demora_, qOverload<>(&QTimer::start));
  connect(vigia_, &QFileSystemWatcher::directoryChanged, demora_, qOverload<>(&QTimer::start));
  vigilar();
}

// The watcher drops a file that is removed or replaced by a rename, so its path has to be added
// again after such a save. The folder is watched too, to notice the file when it appears. Paths
// already watched or not there yet are skipped.
void VistaSeguimiento::vigilar() {
  const QString archivo = q(comun::rutas().LISTA_SEGUIMIENTO_FILE);
  const QString carpeta = QFileInfo(archivo).absolutePath();
  if (!vigia_->directories().contains(carpeta) && QFileInfo::exists(carpeta)) vigia_->addPath(carpeta);
  if (!vigia_->files().contains(archivo) && QFileInfo::exists(archivo)) vigia_->addPath(archivo);
}

void VistaSeguimiento::actualizar() {
  std::vector<EntradaSeguimiento> lista;
  std::vector<tramelio::EntradaIlegible> ilegibles;
  try {
    // Both reads finish before anything is shown, so a failure leaves the view as it was.
    lista = lista_normalizada();
    ilegibles = tramelio::entradas_ilegibles_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(window(), "Error", QString("No pude cargar la lista de seguimiento:\n%1").arg(e.what()));
    return;
  }
  mostrar(lista);
  for (const tramelio::EntradaIlegible& e : ilegibles) log_(tramelio::aviso_entrada_ilegible(e));
  log_("Lista de seguimiento actualizada.");
}

void VistaSeguimiento::releer() {
  // Watching resumes before the read, so that a write arriving during it is still noticed.
  vigilar();
  try {
    mostrar(tramelio::cargar_lista_seguimiento());
    ultimo_fallo_.clear();
  } catch (const std::exception& e) {
    // The same failure is logged once, however many changes repeat it; a good read clears it, so
    // it would be told again later.
    if (ultimo_fallo_ == e.what()) return;
    ultimo_fallo_ = e.what();
    log_("La lista de seguimiento cambió y no pude volver a leerla: " + ultimo_fallo_ +
         " La vista sigue mostrando la última lista que pude leer.");
  }
}

void VistaSeguimiento::mostrar(const std::vector<EntradaSeguimiento>& lista) {
  // The identity is copied before poner, which may replace the rows and clear the selection.
  const std::optional<int> antes = fila_seleccionada();
  const std::optional<IdentidadCausa> elegida = antes ? std::optional(modelo_->identidad(*antes)) : std::nullopt;
  modelo_->poner(lista);
  // Still selected means the model changed in place, and the scroll position is left alone.
  if (!elegida || fila_seleccionada()) return;
  const std::optional<int> fila = modelo_->fila_de(*elegida);
  if (!fila) return;
  const QModelIndex indice = orden_->mapFromSource(modelo_->index(*fila, 0));
  // The row exists but the current filter hides it, so nothing is selected.
  if (!indice.isValid()) return;
  vista_->selectionModel()->select(indice, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Moves the keyboard's starting point to the row without touching the selection just made.
  vista_->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::NoUpdate);
  vista_->scrollTo(indice);
}

std::optional<int> VistaSeguimiento::fila_seleccionada() const {
  const QModelIndexList filas = vista_->selectionModel()->selectedRows();
  if (filas.isEmpty()) return std::nullopt;
  // The view counts rows as sorted and filtered; the model needs its own row number.
  return orden_->mapToSource(filas.first()).row();
}

bool VistaSeguimiento::hay_seleccion() const { return fila_seleccionada().has_value(); }

std::optional<EntradaSeguimiento> VistaSeguimiento::seleccionada() {
  const std::optional<int> fila = fila_seleccionada();
  if (!fila) return std::nullopt;
  const IdentidadCausa identidad = modelo_->identidad(*fila);
  // A copy, not a reference: actualizar below may replace the rows before the message uses it.
  const std::string texto = modelo_->texto(*fila);
  std::vector<EntradaSeguimiento> lista;
  try {
    lista = tramelio::cargar_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(window(), "Error", QString("No pude cargar la lista de seguimiento:\n%1").arg(e.what()));
    return std::nullopt;
  }
  // The entry comes from the file as it is now, since the row on screen may be behind it.
  if (std::optional<EntradaSeguimiento> entrada = buscar_por_identidad(lista, identidad)) return entrada;
  actualizar();
  QMessageBox::warning(window(), "Lista de seguimiento",
                       q("La causa " + texto + " ya no está en la lista de seguimiento; actualicé la lista."));
  return std::nullopt;
}

}  // namespace interfaz_tramelio
