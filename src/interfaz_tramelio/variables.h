// The window's variables: observable values bound to widgets. Setting one
// changes what every bound widget shows; editing a bound entry or ticking a
// bound box sets the variable.
//
// Threads: UI thread only. Another thread changes a variable by handing the
// change to the UI thread (entrega_ui.h).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace interfaz_tramelio {

template <class T>
class Variable {
 public:
  explicit Variable(T inicial = T{}) : valor_(std::move(inicial)) {}
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  const T& valor() const { return valor_; }

  void poner(T nuevo) {
    if (nuevo == valor_) return;
    valor_ = std::move(nuevo);
    for (const auto& observador : observadores_) observador(valor_);
  }

  // Called after every change, with the new value.
  void observar(std::function<void(const T&)> observador) { observadores_.push_back(std::move(observador)); }

 private:
  T valor_;
  std::vector<std::function<void(const T&)>> observadores_;
};

using VariableTexto = Variable<QString>;
using VariableBooleana = Variable<bool>;

// Both ways: the entry shows the variable, typing sets it.
void vincular(VariableTexto& variable, QLineEdit* entrada);
// One way: the label shows the variable.
void vincular(VariableTexto& variable, QLabel* etiqueta);
// Both ways: the box shows the variable, ticking sets it.
void vincular(VariableBooleana& variable, QCheckBox* casilla);

}  // namespace interfaz_tramelio
