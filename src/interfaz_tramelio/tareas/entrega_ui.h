// Handing work to the UI thread, from any thread, bound to the main window.
//
// A worker never holds the window itself: it holds this, shared. What it hands
// over runs on the UI thread as soon as the event loop gets to it (a 0 ms
// timer, in the window's own terms), and only while the window exists: once
// the window is gone (`cerrar`, called by the window as it goes) what is
// handed over is dropped, and so is what was handed over but had not run yet.
// A function that is dropped is destroyed without running, on whatever thread
// drops it, so what it holds is released either way.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace interfaz_tramelio {

class EntregaUi {
 public:
  // `destino` lives on the UI thread; the functions run in its event loop.
  explicit EntregaUi(QObject* destino);
  EntregaUi(const EntregaUi&) = delete;
  EntregaUi& operator=(const EntregaUi&) = delete;

  // Queues the function for the UI thread and returns at once, also when
  // called on the UI thread. False (the function dropped) when the window is gone.
  bool entregar(std::function<void()> funcion);

  // The same, for a function of the window itself: it runs with the window,
  // which exists whenever it runs.
  template <class Ventana>
  bool entregar_a(std::function<void(Ventana&)> funcion) {
    return entregar_con_destino([f = std::move(funcion)](QObject& destino) { f(static_cast<Ventana&>(destino)); });
  }

  // Runs the function now when called on the UI thread, else hands it over.
  void en_hilo_ui(std::function<void()> funcion);

  bool en_el_hilo_ui() const;

  // Called by the window as it goes: nothing runs from then on.
  void cerrar();

 private:
  bool entregar_con_destino(std::function<void(QObject&)> funcion);

  mutable std::mutex m_;
  QObject* destino_;
};

}  // namespace interfaz_tramelio
