// The window's tests: one QApplication for the whole test program, on the
// offscreen platform (no display needed), made on the main thread before the
// first test; and a hand to the message boxes the window opens.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QTimer>

class QWidget;

namespace pruebas_ventana {

// Runs the event loop until `condicion` holds; false when `tiempo` passes first.
bool esperar_que(const std::function<bool()>& condicion,
                 std::chrono::milliseconds tiempo = std::chrono::seconds(10));

// Runs the event loop for a while.
void dejar_correr(std::chrono::milliseconds tiempo);

// The visible top-level widget of that type whose title is `titulo`, or null.
QWidget* ventana_visible(const QString& titulo);

struct CajaVista {
  QString titulo;
  QString texto;
  QMessageBox::Icon icono;
};

// Answers every message box that opens while it exists (a modal box runs a
// loop of its own, so the answer comes from a timer): records its title and
// text and presses `boton` (the box's default when it has no such button).
class RespondedorDeCajas {
 public:
  explicit RespondedorDeCajas(QMessageBox::StandardButton boton = QMessageBox::Ok);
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
  std::vector<CajaVista> vistas_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace pruebas_ventana
