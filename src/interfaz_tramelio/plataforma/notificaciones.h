// Desktop notifications, for what the lawyer should hear of while the window
// is out of sight: a check that found new proceedings or new notices.
//
// Linux: the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), with a default action that a click on the
// notification invokes. Windows: the tray icon's balloon. Where neither is
// there (no session bus, no service, no tray) nothing shows and nothing
// fails: a notification is an extra, the summary pop-up still comes.
//
// Threads: UI thread only; nothing here waits for the desktop.
// (notificaciones_dbus.cpp, notificaciones_windows.cpp)
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "comun/json.h"

class QSystemTrayIcon;

namespace interfaz_tramelio {

// The action a click on a notification's body invokes (freedesktop's name for it).
inline constexpr const char* kAccionPrincipal = "default";

struct Notificacion {
  QString titulo;
  QString texto;
  bool operator==(const Notificacion&) const = default;
};

// What a check's summary record tells the desktop: its new proceedings
// ("7 novedades · 3 archivos descargados") or its new notices ("1 cédula
// nueva"); nothing for a check that found nothing new, or for another task.
std::optional<Notificacion> notificacion_de_chequeo(const comun::Registro& resumen);

class Notificaciones : public QObject {
  Q_OBJECT

 public:
  // `bandeja`: the tray icon whose balloon shows them where the system has
  // no notification service of its own; null where there is no tray.
  Notificaciones(QSystemTrayIcon* bandeja, QObject* padre);

  // Shows it; a click on it calls `al_tocar`, once, on the UI thread.
  void mostrar(const Notificacion& notificacion, std::function<void()> al_tocar);

 private slots:
  void al_invocar(uint id, const QString& accion);
  void al_cerrarse(uint id, uint motivo);

 private:
  QSystemTrayIcon* bandeja_;
  // What each notification still on the desktop does when clicked, by the
  // id the desktop gave it (the balloon has one at a time: id 0).
  std::map<uint, std::function<void()>> al_tocar_;
};

}  // namespace interfaz_tramelio
