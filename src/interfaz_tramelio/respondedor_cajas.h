// Answers the window's message boxes on the lawyer's behalf, for a run that
// nobody watches: the unattended demo, the screenshots, the tests. A modal
// box runs a loop of its own, so the answer comes from a timer of the UI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>

class QTimer;

namespace interfaz_tramelio {

struct CajaVista {
  QString titulo;
  QString texto;
  QMessageBox::Icon icono;
};

class RespondedorDeCajas {
 public:
  // Every box that opens while this exists is recorded and answered with
  // `boton` (the box's default when it has no such button). `al_ver` runs
  // first with the box, shown.
  explicit RespondedorDeCajas(QMessageBox::StandardButton boton = QMessageBox::Ok,
                              std::function<void(QMessageBox&)> al_ver = {});
  ~RespondedorDeCajas();
  RespondedorDeCajas(const RespondedorDeCajas&) = delete;
  RespondedorDeCajas& operator=(const RespondedorDeCajas&) = delete;

  void responder_con(QMessageBox::StandardButton boton) { boton_ = boton; }
  const std::vector<CajaVista>& vistas() const { return vistas_; }
  // The titles seen, in order.
  std::vector<std::string> titulos() const;

 private:
  void revisar();
  QMessageBox::StandardButton boton_;
  std::function<void(QMessageBox&)> al_ver_;
  std::vector<CajaVista> vistas_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace interfaz_tramelio
