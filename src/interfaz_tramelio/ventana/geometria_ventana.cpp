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

// The frame moved the least that puts it whole inside the area; one larger
// than the area keeps its top-left corner on the area's.
QRect metido_en(QRect marco, const QRect& area) {
  marco.moveLeft(std::clamp(marco.left(), area.left(), std::max(area.left(), area.right() - marco.width() + 1)));
  marco.moveTop(std::clamp(marco.top(), area.top(), std::max(area.top(), area.bottom() - marco.height() + 1)));
  return marco;
}

}  // namespace

Apertura geometria_de_apertura(const PreferenciasVentana& recordadas, const QList<QRect>& areas,
                               const QRect& area_principal) {
  const std::optional<QRect>& recordada = recordadas.geometria;
  QRect area = area_principal;
  bool en_su_lugar = false;
  if (recordada) {
    for (const QRect& a : areas) {
      if (se_ve_en(*recordada, a)) {
        area = a;
        en_su_lugar = true;
        break;
      }
    }
  }
  const QSize pedido = recordada ? recordada->size() : kTamanoPreferido;
  const QSize tamano = pedido.boundedTo(area.size() - kReservaMarco).expandedTo(QSize(1, 1));
  QRect con_marco({}, tamano + kReservaMarco);
  if (en_su_lugar) {
    con_marco.moveTopLeft(recordada->topLeft());
  } else {
    con_marco.moveCenter(area.center());
  }
  return {{metido_en(con_marco, area).topLeft(), tamano}, recordadas.maximizada || tamano != pedido};
}

QSize tamano_minimo_en(const QRect& area) { return kTamanoMinimo.boundedTo(area.size()); }

void poner_geometria_de_apertura(QWidget& ventana, const PreferenciasVentana& preferencias) {
  QList<QRect> areas;
  for (const QScreen* pantalla : QGuiApplication::screens()) areas.push_back(pantalla->availableGeometry());
  const QRect area_principal = QGuiApplication::primaryScreen()->availableGeometry();
  const Apertura apertura = geometria_de_apertura(preferencias, areas, area_principal);
  const QScreen* pantalla = QGuiApplication::screenAt(apertura.geometria.center());
  ventana.setMinimumSize(tamano_minimo_en(pantalla != nullptr ? pantalla->availableGeometry() : area_principal));
  ventana.resize(apertura.geometria.size());
  ventana.move(apertura.geometria.topLeft());
  if (apertura.maximizada) ventana.setWindowState(ventana.windowState() | Qt::WindowMaximized);
}

PreferenciasVentana con_geometria_de(const QWidget& ventana, PreferenciasVentana preferencias) {
  preferencias.maximizada = ventana.isMaximized();
  // Maximised, Qt keeps the normal place as the window was given it (the
  // title bar's corner when it opened maximised); once the lawyer maximised
  // it, some desktops give the inside's corner: it comes back a title bar lower.
  preferencias.geometria =
      ventana.isMaximized() ? ventana.normalGeometry() : QRect(ventana.pos(), ventana.size());
  return preferencias;
}

}  // namespace interfaz_tramelio
