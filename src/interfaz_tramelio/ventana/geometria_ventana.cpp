#include "interfaz_tramelio/ventana/geometria_ventana.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace interfaz_tramelio {
namespace {

// How much of a remembered frame a screen must show for it to count as there:
// a piece of its top the lawyer can take with the mouse.
constexpr int kAnchoVisible = 100;
constexpr int kAltoVisible = 40;

bool se_ve_en(const QRect& marco, const QRect& area) {
  const QRect parte_de_arriba(marco.x(), marco.y(), marco.width(), std::min(marco.height(), kAltoVisible));
  const QRect visible = parte_de_arriba.intersected(area);
  return visible.width() >= std::min(kAnchoVisible, marco.width()) &&
         visible.height() >= std::min(kAltoVisible, marco.height());
}

QSize dentro_de(const QSize& tamano, const QRect& area) { return tamano.boundedTo(area.size()); }

// The frame moved the least that puts it whole inside the area (it already fits in size).
QRect metido_en(QRect marco, const QRect& area) {
  marco.moveLeft(std::clamp(marco.left(), area.left(), area.right() - marco.width() + 1));
  marco.moveTop(std::clamp(marco.top(), area.top(), area.bottom() - marco.height() + 1));
  return marco;
}

}  // namespace

Apertura geometria_de_apertura(const PreferenciasVentana& recordadas, const QList<QRect>& areas,
                               const QRect& area_principal) {
  const std::optional<QRect>& recordada = recordadas.geometria;
  if (recordada) {
    for (const QRect& area : areas) {
      if (!se_ve_en(*recordada, area)) continue;
      const QSize tamano = dentro_de(recordada->size(), area);
      return {metido_en({recordada->topLeft(), tamano}, area), recordadas.maximizada || tamano != recordada->size()};
    }
  }
  const QSize pedido = recordada ? recordada->size() : kTamanoPreferido;
  const QSize con_marco = recordada ? pedido : pedido + kReservaMarco;
  QRect marco({}, dentro_de(pedido, area_principal));
  marco.moveCenter(area_principal.center());
  return {metido_en(marco, area_principal),
          recordadas.maximizada || con_marco != dentro_de(con_marco, area_principal)};
}

QSize tamano_minimo_en(const QRect& area) { return kTamanoMinimo.boundedTo(area.size()); }

void poner_geometria_de_apertura(QWidget& ventana, const PreferenciasVentana& preferencias) {
  QList<QRect> areas;
  for (const QScreen* pantalla : QGuiApplication::screens()) areas.push_back(pantalla->availableGeometry());
  const QRect area_principal = QGuiApplication::primaryScreen()->availableGeometry();
  const Apertura apertura = geometria_de_apertura(preferencias, areas, area_principal);
  const QScreen* pantalla = QGuiApplication::screenAt(apertura.geometria.center());
  ventana.setMinimumSize(tamano_minimo_en(pantalla != nullptr ? pantalla->availableGeometry() : area_principal));
  ventana.setGeometry(apertura.geometria);
  if (apertura.maximizada) ventana.setWindowState(ventana.windowState() | Qt::WindowMaximized);
}

PreferenciasVentana con_geometria_de(const QWidget& ventana, PreferenciasVentana preferencias) {
  preferencias.maximizada = ventana.isMaximized();
  preferencias.geometria = ventana.isMaximized() ? ventana.normalGeometry() : ventana.geometry();
  return preferencias;
}

}  // namespace interfaz_tramelio
