// The tray icon, where the desktop has a tray: the window's status in its
// tooltip, and a menu to show the window again or quit. While automation is
// on, closing the window only hides it there: the automatic checks, and a
// task that runs, go on. Where there is no tray, closing the window closes it.
//
// Threads: UI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace interfaz_tramelio {

class Bandeja : public QObject {
  Q_OBJECT

 public:
  // `salir`: what "Salir" does (the window's own close, which asks about a
  // running task); `automatizacion_activa`: whether automation is on now.
  Bandeja(QWidget* ventana, std::function<void()> salir, std::function<bool()> automatizacion_activa);

  // The icon, or null where the desktop has no tray.
  QSystemTrayIcon* icono() const { return icono_; }

  // "Quelvo · {estado}" in the icon's tooltip.
  void poner_estado(const QString& estado);

  // Asked as the window is closed: hides it in the tray instead, and
  // answers true, when there is a tray and automation is on.
  bool esconder_en_lugar_de_cerrar();
  // Told once the window did close: the program ends with it, as it does
  // without a tray.
  void ventana_cerrada();

  // Back on screen, in front, with the keyboard's focus.
  void mostrar_ventana();

 private:
  QWidget* ventana_;
  std::function<bool()> automatizacion_activa_;
  QSystemTrayIcon* icono_ = nullptr;
};

}  // namespace interfaz_tramelio
