// The call is asynchronous: a desktop that is slow to answer never holds the
// window, and the id it answers with is what its click signal names later.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "interfaz_tramelio/plataforma/notificaciones.h"

namespace interfaz_tramelio {
namespace {

constexpr const char* kServicio = "org.freedesktop.Notifications";
constexpr const char* kRuta = "/org/freedesktop/Notifications";
constexpr const char* kInterfaz = "org.freedesktop.Notifications";
// Let the desktop decide how long it stays.
constexpr int kDuracionDelEscritorio = -1;

}  // namespace

Notificaciones::Notificaciones(QSystemTrayIcon* bandeja, QObject* padre) : QObject(padre), bandeja_(bandeja) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(kServicio, kRuta, kInterfaz, "ActionInvoked", this, SLOT(al_invocar(uint, QString)));
  bus.connect(kServicio, kRuta, kInterfaz, "NotificationClosed", this, SLOT(al_cerrarse(uint, uint)));
}

void Notificaciones::mostrar(const Notificacion& n, std::function<void()> al_tocar) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage pedido = QDBusMessage::createMethodCall(kServicio, kRuta, kInterfaz, "Notify");
  pedido.setArguments({QString("Quelvo"), 0u, QString(), n.titulo, n.texto,
                       QStringList{kAccionPrincipal, "Ver resumen"}, QVariantMap(), kDuracionDelEscritorio});
  auto* espera = new QDBusPendingCallWatcher(bus.asyncCall(pedido), this);
  connect(espera, &QDBusPendingCallWatcher::finished, this,
          [this, al_tocar = std::move(al_tocar)](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> id = *w;
            if (id.isValid()) al_tocar_[id.value()] = al_tocar;
            w->deleteLater();
          });
}

}  // namespace interfaz_tramelio
