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
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace interfaz_tramelio {

struct CajaVista {
  QString titulo;
  QString texto;
  QMessageBox::Icon icono;
};

class RespondedorDeCajas : public QObject {
 public:
  // Every box that opens while this exists is recorded as it shows and
  // answered with `boton` (the box's default when it has no such button;
  // none at all while `boton` is NoButton). `al_ver` runs first with the box.
  explicit RespondedorDeCajas(QMessageBox::StandardButton boton = QMessageBox::Ok,
                              std::function<void(QMessageBox&)> al_ver = {});
  ~RespondedorDeCajas() override;
  RespondedorDeCajas(const RespondedorDeCajas&) = delete;
  RespondedorDeCajas& operator=(const RespondedorDeCajas&) = delete;

  void responder_con(QMessageBox::StandardButton boton) { boton_ = boton; }
  // In the order they showed.
  const std::vector<CajaVista>& vistas() const { return vistas_; }
  std::vector<std::string> titulos() const;
  // The first box seen with that title, or null.
  const CajaVista* vista(const QString& titulo) const;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void responder();
  QMessageBox::StandardButton boton_;
  std::function<void(QMessageBox&)> al_ver_;
  std::vector<CajaVista> vistas_;
  std::vector<QPointer<QMessageBox>> pendientes_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace interfaz_tramelio
