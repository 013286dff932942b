// Three interfaces cover the desktops: GNOME's session manager inhibits both
// suspend and idle in one call; elsewhere (KDE, Xfce and others) the
// freedesktop screen saver keeps the display on and the freedesktop power
// manager keeps the system up.
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <thread>

#include "interfaz_tramelio/plataforma/anti_sueno.h"

namespace interfaz_tramelio {
namespace {

constexpr const char* kAplicacion = "Quelvo";
constexpr const char* kMotivo = "Quelvo descarga expedientes y chequea causas";
// org.gnome.SessionManager.Inhibit flags: 4 suspend, 8 idle.
constexpr unsigned int kSuspenderYReposo = 4 | 8;
// A desktop that does not answer in this time has no inhibition to give.
constexpr int kEsperaMs = 5000;

QDBusMessage llamar(QDBusConnection& bus, const char* servicio, const char* ruta, const char* interfaz,
                    const QVariantList& argumentos) {
  QDBusMessage pedido = QDBusMessage::createMethodCall(servicio, ruta, interfaz, "Inhibit");
  pedido.setArguments(argumentos);
  return bus.call(pedido, QDBus::Block, kEsperaMs);
}

bool respondio(const QDBusMessage& respuesta) { return respuesta.type() == QDBusMessage::ReplyMessage; }

// Empty when an inhibition holds; otherwise why none does.
std::string inhibir(QDBusConnection& bus) {
  const QDBusMessage gnome = llamar(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                    "org.gnome.SessionManager", {kAplicacion, 0u, kMotivo, kSuspenderYReposo});
  if (respondio(gnome)) return {};
  const QDBusMessage pantalla = llamar(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                       "org.freedesktop.ScreenSaver", {kAplicacion, kMotivo});
  const QDBusMessage energia =
      llamar(bus, "org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
             "org.freedesktop.PowerManagement.Inhibit", {kAplicacion, kMotivo});
  if (respondio(pantalla) || respondio(energia)) return {};
  return "el escritorio no ofrece cómo evitar la suspensión (" + pantalla.errorMessage().toStdString() + ")";
}

}  // namespace

void iniciar_anti_sueno(std::function<void(const std::string&)> log) {
  std::thread([log = std::move(log)] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const std::string problema =
        bus.isConnected() ? inhibir(bus)
                          : "no hay bus de sesión del escritorio (" + bus.lastError().message().toStdString() + ")";
    if (!problema.empty()) log("No pude mantener activa la computadora: " + problema);
  }).detach();
}

}  // namespace interfaz_tramelio
