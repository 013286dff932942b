/*
 * Polls the application's top-level widgets from a timer, so a message box is found even while its
 * own modal loop runs. A visible box not yet marked is recorded, shown to the callback and then
 * closed through a button.
 */
#include "interfaz_tramelio/respondedor_cajas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace interfaz_tramelio {
namespace {

constexpr int kCadaRevisionMs = 20;
constexpr const char* kYaRespondida = "quelvo_respondida";

}  // namespace

RespondedorDeCajas::RespondedorDeCajas(QMessageBox::StandardButton boton, std::function<void(QMessageBox&)> al_ver)
    : boton_(boton), al_ver_(std::move(al_ver)), timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { revisar(); });
  timer_->start(kCadaRevisionMs);
}

// Defined here because the header only forward-declares QTimer, and destroying the unique_ptr
// needs the full type.
RespondedorDeCajas::~RespondedorDeCajas() = default;

void RespondedorDeCajas::revisar() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* caja = qobject_cast<QMessageBox*>(w);
    if (caja == nullptr || !caja->isVisible() || caja->property(kYaRespondida).toBool()) continue;
    // Marked before the callback and the click: either may run events, and a nested timer tick
    // would otherwise answer the same box twice.
    caja->setProperty(kYaRespondida, true);
    vistas_.push_back({caja->windowTitle(), caja->text(), caja->icon()});
    if (al_ver_) al_ver_(*caja);
    QAbstractButton* boton = caja->button(boton_);
    if (boton == nullptr) boton = caja->defaultButton();
    if (boton != nullptr) {
      boton->click();
    } else {
      caja->done(0);
    }
  }
}

std::vector<std::string> RespondedorDeCajas::titulos() const {
  std::vector<std::string> t;
  for (const CajaVista& c : vistas_) t.push_back(c.titulo.toStdString());
  return t;
}

}  // namespace interfaz_tramelio
