/*
 * Builds small styled widgets and layouts, handing each style name to con_estilo. Widgets belong
 * to the parent passed in, and cabecera_de_dialogo is itself put together from marco and etiqueta.
 */
#include "interfaz_tramelio/ventana/piezas.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "interfaz_tramelio/ventana/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr int kMargenCabeceraHorizontal = 18;
constexpr int kMargenCabeceraVertical = 14;
constexpr int kHuecoCabecera = 4;

}  // namespace

QFrame* marco(QWidget* padre, const char* estilo) { return con_estilo(new QFrame(padre), estilo); }

QLabel* etiqueta(const QString& texto, QWidget* padre, const char* estilo) {
  auto* e = con_estilo(new QLabel(texto, padre), estilo);
  e->setWordWrap(true);
  return e;
}

QVBoxLayout* columna(QWidget* widget, int margen, int hueco) {
  // The constructor installs the layout on `widget`, which must not have one yet: Qt refuses a
  // second.
  auto* capa = new QVBoxLayout(widget);
  capa->setContentsMargins(margen, margen, margen, margen);
  capa->setSpacing(hueco);
  return capa;
}

QFrame* cabecera_de_dialogo(QWidget* padre, const QString& titulo, const QString& subtitulo) {
  auto* cabecera = marco(padre, "Header.TFrame");
  auto* textos = new QVBoxLayout(cabecera);
  textos->setContentsMargins(kMargenCabeceraHorizontal, kMargenCabeceraVertical, kMargenCabeceraHorizontal,
                             kMargenCabeceraVertical);
  textos->setSpacing(kHuecoCabecera);
  textos->addWidget(etiqueta(titulo, cabecera, "HeaderTitle.TLabel"));
  textos->addWidget(etiqueta(subtitulo, cabecera, "HeaderSub.TLabel"));
  return cabecera;
}

QHBoxLayout* fila_de_botones(QPushButton* principal, QPushButton* otro) {
  // Created without a parent: the caller must add it to a layout, which then takes ownership of it
  // and places the buttons in its widget.
  auto* fila = new QHBoxLayout;
  fila->addWidget(principal);
  // The stretch takes the spare width, pushing the buttons to opposite edges.
  fila->addStretch(1);
  fila->addWidget(otro);
  return fila;
}

}  // namespace interfaz_tramelio
