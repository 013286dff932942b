#include "interfaz_tramelio/tareas/entrega_ui.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace interfaz_tramelio {

EntregaUi::EntregaUi(QObject* destino) : destino_(destino) {}

bool EntregaUi::entregar(std::function<void()> funcion) {
  std::lock_guard<std::mutex> bloqueo(m_);
  if (destino_ == nullptr) return false;
  // Qt discards the events of an object that is deleted before they are
  // delivered, so a function queued just before the window goes never runs.
  return QMetaObject::invokeMethod(destino_, std::move(funcion), Qt::QueuedConnection);
}

bool EntregaUi::entregar_con_destino(std::function<void(QObject&)> funcion) {
  std::lock_guard<std::mutex> bloqueo(m_);
  if (destino_ == nullptr) return false;
  QObject* destino = destino_;
  // Whenever the call runs, its context (the window) still exists.
  return QMetaObject::invokeMethod(
      destino, [destino, f = std::move(funcion)] { f(*destino); }, Qt::QueuedConnection);
}

void EntregaUi::en_hilo_ui(std::function<void()> funcion) {
  if (en_el_hilo_ui()) {
    funcion();
    return;
  }
  entregar(std::move(funcion));
}

bool EntregaUi::en_el_hilo_ui() const {
  std::lock_guard<std::mutex> bloqueo(m_);
  return destino_ != nullptr && QThread::currentThread() == destino_->thread();
}

void EntregaUi::cerrar() {
  std::lock_guard<std::mutex> bloqueo(m_);
  destino_ = nullptr;
}

}  // namespace interfaz_tramelio
