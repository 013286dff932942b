/*
 * Turns watch-list entries into rows of finished strings: poner builds a Fila for each entry
 * through fila_de_entrada, and data only hands out the string stored for the role asked. A row
 * holds what is shown, what it sorts by and what the filter searches, so a proxy on top can sort
 * and filter without knowing the entries. Identity, not position, ties a row to its entry: poner
 * uses it to choose between updating and resetting, and fila_de and buscar_por_identidad search by
 * it.
 */
#include "interfaz_tramelio/ventana/modelo_seguimiento.h"

#include <algorithm>

#include "comun/texto.h"
#include "interfaz_tramelio/textos.h"

namespace interfaz_tramelio {
namespace {

// Sort keys are compared as text, character by character, so numbers need one common width.
constexpr int kDigitosOrden = 12;

const char* const kTitulos[ModeloSeguimiento::kColumnas] = {"Causa", "Referencia", "Último chequeo",
                                                            "Última actuación", "Estado"};

// A number as typed sorts by its value: "2" before "10".
QString rellenado(const std::string& numero) {
  const QString texto = q(comun::recortar(numero));
  const bool solo_digitos = !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
  // "2" becomes "000000000002" and "10" becomes "000000000010", so 2 sorts first. Padding never
  // cuts a longer number, and empty or mixed text is folded instead.
  return solo_digitos ? texto.rightJustified(kDigitosOrden, '0') : plegado(texto);
}

}  // namespace

IdentidadCausa identidad_de(const EntradaSeguimiento& entrada) {
  const tramelio::Causa& c = entrada.causa;
  return {c.jurisdiccion, c.numero, c.anio, entrada.resultado_texto.value_or("")};
}

std::optional<EntradaSeguimiento> buscar_por_identidad(const std::vector<EntradaSeguimiento>& lista,
                                                       const IdentidadCausa& identidad) {
  const auto entrada = std::find_if(lista.begin(), lista.end(),
                                    [&](const EntradaSeguimiento& e) { return identidad_de(e) == identidad; });
  if (entrada == lista.end()) return std::nullopt;
  // A copy, so the result does not depend on `lista` staying alive.
  return *entrada;
}

// Row text and typed filter must both pass through here, or a capital or an accent on one side
// alone would prevent a match.
QString plegado(const QString& texto) { return q(comun::sin_acentos(texto.toStdString())).toCaseFolded(); }

ModeloSeguimiento::Fila ModeloSeguimiento::fila_de_entrada(const EntradaSeguimiento& e) {
  Fila f;
  f.identidad = identidad_de(e);
  f.texto = texto_causa(e.causa);
  const std::string chequeo = e.ultimo_chequeo.value_or("");
  f.columnas[kCausa] = q(sin_referencia(e.causa));
  f.columnas[kReferencia] = q(e.causa.referencia);
  f.columnas[kUltimoChequeo] = chequeo.empty() ? "Nunca" : q(chequeo);
  // The newest proceeding the entry knows: news are looked for after it.
  const std::string fecha = e.ultima_actuacion.fecha.value_or("");
  const bool con_fecha = !fecha.empty() && fecha != "SIN_FECHA";
  // Not initialised wins over a date the entry may carry; "SIN_FECHA" counts as no date.
  f.columnas[kUltimaActuacion] = !e.seguimiento_inicializado ? "Sin inicializar" : con_fecha ? q(fecha) : "Sin fecha";
  f.columnas[kEstado] = e.activa ? "ACTIVA" : "PAUSADA";

  const tramelio::Causa& c = e.causa;
  // Number 2 of 2024 ends as "000000000002/000000002024": jurisdiction decides first, then number,
  // then year.
  f.orden[kCausa] = plegado(q(c.jurisdiccion)) + ' ' + rellenado(c.numero) + '/' + rellenado(c.anio);
  f.orden[kReferencia] = plegado(f.columnas[kReferencia]);
  // Never checked and not yet initialised come first; a reference without a date before every date.
  f.orden[kUltimoChequeo] = q(chequeo);
  // The empty string sorts before "-", and "-" before a digit; the words shown in the column would
  // land after the digits instead.
  f.orden[kUltimaActuacion] = !e.seguimiento_inicializado ? "" : con_fecha ? q(fecha) : "-";
  f.orden[kEstado] = f.columnas[kEstado];

  // The result row names the parties, which the columns leave out.
  f.ayuda = q(f.texto);
  if (!f.identidad.resultado_texto.empty()) f.ayuda += "\nExpediente: " + q(f.identidad.resultado_texto);
  QStringList textos(std::begin(f.columnas), std::end(f.columnas));
  textos << q(f.identidad.resultado_texto);
  // The line break keeps a filter typed on one line from matching across the end of one column and
  // the start of the next.
  f.filtro = plegado(textos.join('\n'));
  return f;
}

void ModeloSeguimiento::poner(const std::vector<EntradaSeguimiento>& lista) {
  std::vector<Fila> nuevas;
  nuevas.reserve(lista.size());
  for (const EntradaSeguimiento& e : lista) nuevas.push_back(fila_de_entrada(e));
  // An unchanged list emits no signal, so the view has nothing to redo.
  if (nuevas == filas_) return;
  // Also false when the lengths differ, so the branch below never changes the number of rows.
  const bool mismas_causas = std::equal(nuevas.begin(), nuevas.end(), filas_.begin(), filas_.end(),
                                        [](const Fila& a, const Fila& b) { return a.identidad == b.identidad; });
  if (mismas_causas) {
    filas_ = std::move(nuevas);
    // The last row exists: two empty lists are equal and have already returned above.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnas - 1));
    return;
  }
  // A reset clears the view's selection; VistaSeguimiento::mostrar finds the row again by
  // identity.
  beginResetModel();
  filas_ = std::move(nuevas);
  endResetModel();
}

std::optional<int> ModeloSeguimiento::fila_de(const IdentidadCausa& identidad) const {
  for (std::size_t i = 0; i < filas_.size(); ++i) {
    if (filas_[i].identidad == identidad) return static_cast<int>(i);
  }
  return std::nullopt;
}

int ModeloSeguimiento::rowCount(const QModelIndex& padre) const {
  // A table's cells have no children; a count here would show rows beneath rows in a tree view.
  return padre.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloSeguimiento::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : kColumnas; }

QVariant ModeloSeguimiento::data(const QModelIndex& indice, int rol) const {
  if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= kColumnas) return {};
  const Fila& f = filas_[static_cast<std::size_t>(indice.row())];
  switch (rol) {
    case Qt::DisplayRole:
      return f.columnas[indice.column()];
    case Qt::ToolTipRole:
      return f.ayuda;
    case kRolOrden:
      return f.orden[indice.column()];
    case kRolFiltro:
      // This must stay the column VistaSeguimiento gives its proxy as filter key.
      return indice.column() == 0 ? QVariant(f.filtro) : QVariant();
    default:
      return {};
  }
}

QVariant ModeloSeguimiento::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
  if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole || seccion < 0 || seccion >= kColumnas) return {};
  return QString(kTitulos[seccion]);
}

}  // namespace interfaz_tramelio
