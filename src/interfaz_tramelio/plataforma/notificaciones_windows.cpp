// The balloon shows one message at a time: a new one replaces the one on
// screen, and with it what a click does.
#include <QSystemTrayIcon>

#include "interfaz_tramelio/plataforma/notificaciones.h"

namespace interfaz_tramelio {
namespace {

constexpr uint kGlobo = 0;
constexpr int kDuracionMs = 10000;

}  // namespace

Notificaciones::Notificaciones(QSystemTrayIcon* bandeja, QObject* padre) : QObject(padre), bandeja_(bandeja) {
  if (bandeja_ == nullptr) return;
  connect(bandeja_, &QSystemTrayIcon::messageClicked, this, [this] { al_invocar(kGlobo, kAccionPrincipal); });
}

void Notificaciones::mostrar(const Notificacion& n, std::function<void()> al_tocar) {
  if (bandeja_ == nullptr) return;
  al_tocar_[kGlobo] = std::move(al_tocar);
  bandeja_->showMessage(n.titulo, n.texto, QSystemTrayIcon::Information, kDuracionMs);
}

}  // namespace interfaz_tramelio
