/*
 * Copies a variable's value into its widget and then registers the callbacks that carry later
 * changes; observers are never removed, so a widget must last as long as its variable can change.
 */
#include "interfaz_tramelio/variables.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace interfaz_tramelio {

void vincular(VariableTexto& variable, QLineEdit* entrada) {
  entrada->setText(variable.valor());
  // The widget is the context: once it is gone its end of the binding goes too.
  QObject::connect(entrada, &QLineEdit::textChanged, entrada, [&variable](const QString& t) { variable.poner(t); });
  variable.observar([entrada](const QString& t) {
    // Typing comes back here through `poner` with the text the entry already shows; setting it
    // again would move the cursor to the end.
    if (entrada->text() != t) entrada->setText(t);
  });
}

void vincular(VariableTexto& variable, QLabel* etiqueta) {
  etiqueta->setText(variable.valor());
  variable.observar([etiqueta](const QString& t) { etiqueta->setText(t); });
}

void vincular(VariableBooleana& variable, QCheckBox* casilla) {
  casilla->setChecked(variable.valor());
  QObject::connect(casilla, &QCheckBox::toggled, casilla, [&variable](bool marcada) { variable.poner(marcada); });
  variable.observar([casilla](bool marcada) { casilla->setChecked(marcada); });
}

}  // namespace interfaz_tramelio
