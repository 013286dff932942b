/*
 * Creates message boxes on the heap, opens them without blocking and runs the caller's function
 * from their finished signal. A box deleted along with its window before it is answered does not
 * emit finished, so that function is then not run.
 */
#include "interfaz_tramelio/dialogos/cajas.h"

namespace interfaz_tramelio {
namespace {

QMessageBox* caja(QWidget* ventana, QMessageBox::Icon icono, const QString& titulo, const QString& texto,
                  QMessageBox::StandardButtons botones) {
  auto* c = new QMessageBox(icono, titulo, texto, botones, ventana);
  c->setAttribute(Qt::WA_DeleteOnClose);
  c->setWindowModality(Qt::WindowModal);
  return c;
}

}  // namespace

void avisar(QWidget* ventana, QMessageBox::Icon icono, const QString& titulo, const QString& texto,
            std::function<void()> despues) {
  QMessageBox* c = caja(ventana, icono, titulo, texto, QMessageBox::Ok);
  QObject::connect(c, &QMessageBox::finished, c, [despues = std::move(despues)](int) {
    // The default argument is an empty function, and calling one would throw.
    if (despues) despues();
  });
  c->open();
}

void preguntar(QWidget* ventana, const QString& titulo, const QString& texto, std::function<void(bool)> al_responder) {
  QMessageBox* c = caja(ventana, QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No);
  c->setDefaultButton(QMessageBox::Yes);
  c->setEscapeButton(QMessageBox::No);
  // The button decides, not the signal's number; Esc counts as the escape button and so answers
  // false. al_responder is called unchecked and must hold a function.
  QObject::connect(c, &QMessageBox::finished, c, [c, al_responder = std::move(al_responder)](int) {
    al_responder(c->clickedButton() == c->button(QMessageBox::Yes));
  });
  c->open();
}

}  // namespace interfaz_tramelio
