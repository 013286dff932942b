/*
 * Puts an icon in the system tray that stands in for the window while it is hidden. The
 * constructor settles once whether there is an icon, and the status, hiding and closing methods
 * test `icono_` before they act. Hiding leaves the program running, so ending it falls to
 * `ventana_cerrada`.
 */
#include "interfaz_tramelio/plataforma/bandeja.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

namespace interfaz_tramelio {

Bandeja::Bandeja(QWidget* ventana, std::function<void()> salir, std::function<bool()> automatizacion_activa)
    : QObject(ventana), ventana_(ventana), automatizacion_activa_(std::move(automatizacion_activa)) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  const QIcon propio = QApplication::windowIcon();
  icono_ = new QSystemTrayIcon(propio.isNull() ? ventana->style()->standardIcon(QStyle::SP_DriveNetIcon) : propio,
                               this);
  // The tray icon does not own its context menu, so the window is made its parent and deletes it.
  auto* menu = new QMenu(ventana);
  connect(menu->addAction("Mostrar Quelvo"), &QAction::triggered, this, &Bandeja::mostrar_ventana);
  connect(menu->addAction("Salir"), &QAction::triggered, this, std::move(salir));
  icono_->setContextMenu(menu);
  connect(icono_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
    if (motivo == QSystemTrayIcon::Trigger || motivo == QSystemTrayIcon::DoubleClick) mostrar_ventana();
  });
  icono_->show();
  // A pop-up closed while the window is in the tray is no last window:
  // the program ends when the window does (ventana_cerrada).
  QApplication::setQuitOnLastWindowClosed(false);
}

void Bandeja::poner_estado(const QString& estado) {
  if (icono_ != nullptr) icono_->setToolTip("Quelvo · " + estado);
}

bool Bandeja::esconder_en_lugar_de_cerrar() {
  if (icono_ == nullptr || !automatizacion_activa_()) return false;
  ventana_->hide();
  return true;
}

void Bandeja::ventana_cerrada() {
  if (icono_ == nullptr) return;
  icono_->hide();
  // Closing the last window no longer ends the event loop once the constructor has run with a
  // tray, so it is ended here.
  QApplication::quit();
}

void Bandeja::mostrar_ventana() {
  // show() alone would leave a minimised window minimised.
  if (ventana_->isMinimized()) {
    ventana_->showNormal();
  } else {
    ventana_->show();
  }
  ventana_->raise();
  ventana_->activateWindow();
}

}  // namespace interfaz_tramelio
