// Where and how large the main window opens, and what of it is remembered.
//
// It opens at its design's 1200×760 where the screen's available area
// allows it with its title bar, else filling that area (maximised: a
// 1366×768 laptop less its taskbar, or a 1920×1080 one at 150 % scaling,
// which leaves 1280×720 logical pixels), and never asks for a minimum
// larger than that: what does not fit scrolls inside the window. A
// remembered frame comes back where it was while some screen still shows it
// (a monitor unplugged since leaves it nowhere), and never larger than the
// area it opens in.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

#include "interfaz_tramelio/ventana/preferencias_ventana.h"

class QWidget;

namespace interfaz_tramelio {

inline constexpr QSize kTamanoPreferido{1200, 760};
// Below this the window would be of no use; it is still never more than the area.
inline constexpr QSize kTamanoMinimo{760, 480};
// What a desktop's title bar and borders add to the window, at most, as a
// window yet to be shown cannot ask.
inline constexpr QSize kReservaMarco{16, 48};

struct Apertura {
  // Where the title bar's corner goes, and the size within the borders.
  QRect geometria;
  bool maximizada = false;
};

// How the window opens: where it was remembered when one of the available
// `areas` shows enough of it to take it with the mouse, moved into that
// area; otherwise centred in `area_principal`. At the remembered size (or
// the preferred one), shrunk to leave room in the area for a title bar;
// maximised when it was, or when it had to shrink.
Apertura geometria_de_apertura(const PreferenciasVentana& recordadas, const QList<QRect>& areas,
                               const QRect& area_principal);

// kTamanoMinimo, no larger than the area.
QSize tamano_minimo_en(const QRect& area);

// Before the window is shown: its minimum, its frame and whether it opens
// maximised, from the preferences and the screens there are now.
void poner_geometria_de_apertura(QWidget& ventana, const PreferenciasVentana& preferencias);

// The preferences with the window's frame as it is now (its normal frame when maximised).
PreferenciasVentana con_geometria_de(const QWidget& ventana, PreferenciasVentana preferencias);

}  // namespace interfaz_tramelio
