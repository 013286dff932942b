// The window's tests: one QApplication for the whole test program, on the
// offscreen platform (no display needed), made on the main thread before the
// first test; and waits that keep the event loop running.
#pragma once

#include <chrono>
#include <functional>

#include <QString>

class QWidget;

namespace pruebas_ventana {

// Runs the event loop until `condicion` holds; false when `tiempo` passes first.
bool esperar_que(const std::function<bool()>& condicion,
                 std::chrono::milliseconds tiempo = std::chrono::seconds(10));

// Runs the event loop for a while.
void dejar_correr(std::chrono::milliseconds tiempo);

// The visible top-level window titled `titulo`, or null.
QWidget* ventana_visible(const QString& titulo);

}  // namespace pruebas_ventana
