#include "interfaz_tramelio/dialogos/respondedor_cajas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

namespace interfaz_tramelio {
namespace {

constexpr int kCadaRespuestaMs = 20;

}  // namespace

RespondedorDeCajas::RespondedorDeCajas(QMessageBox::StandardButton boton, std::function<void(QMessageBox&)> al_ver)
    : boton_(boton), al_ver_(std::move(al_ver)), timer_(std::make_unique<QTimer>()) {
  qApp->installEventFilter(this);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { responder(); });
  timer_->start(kCadaRespuestaMs);
}

RespondedorDeCajas::~RespondedorDeCajas() { qApp->removeEventFilter(this); }

// Recorded as it shows, so that the order is the order the lawyer would see.
bool RespondedorDeCajas::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::Show) {
    if (auto* caja = qobject_cast<QMessageBox*>(objeto)) {
      vistas_.push_back({caja->windowTitle(), caja->text(), caja->icon()});
      pendientes_.emplace_back(caja);
    }
  }
  return false;
}

// Answered from a timer: a modal box runs a loop of its own, which is where
// the answer must arrive. The press itself is queued, so that what it opens in
// turn (another box) is answered too: a timer does not fire again while its
// own call is still running.
void RespondedorDeCajas::responder() {
  if (boton_ == QMessageBox::NoButton) return;
  std::vector<QPointer<QMessageBox>> cajas;
  cajas.swap(pendientes_);
  for (const QPointer<QMessageBox>& caja : cajas) {
    if (caja.isNull() || !caja->isVisible()) continue;
    if (al_ver_) al_ver_(*caja);
    QAbstractButton* boton = caja->button(boton_);
    if (boton == nullptr) boton = caja->defaultButton();
    if (boton != nullptr) {
      QMetaObject::invokeMethod(boton, &QAbstractButton::click, Qt::QueuedConnection);
    } else {
      QMetaObject::invokeMethod(caja.data(), [c = caja.data()] { c->done(0); }, Qt::QueuedConnection);
    }
  }
}

std::vector<std::string> RespondedorDeCajas::titulos() const {
  std::vector<std::string> t;
  for (const CajaVista& c : vistas_) t.push_back(c.titulo.toStdString());
  return t;
}

const CajaVista* RespondedorDeCajas::vista(const QString& titulo) const {
  for (const CajaVista& c : vistas_) {
    if (c.titulo == titulo) return &c;
  }
  return nullptr;
}

}  // namespace interfaz_tramelio
