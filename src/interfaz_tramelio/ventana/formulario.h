// The top row of the main window: the lawyer's Lex credentials and one
// cause's data, with their checks before a start ("Falta dato") and the
// reading of what they hold at the press.
//
// Threads: UI thread only; a task works on the copies read at the press.
#pragma once

#include <QWidget>

#include <string>

#include "tramelio/acceso.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace interfaz_tramelio {

struct CamposFormulario {
  QLineEdit* usuario = nullptr;
  QLineEdit* contrasena = nullptr;  // every character shown as "*"
  QCheckBox* recordar = nullptr;    // "Recordar credenciales"
  QLineEdit* jurisdiccion = nullptr;  // the entry of `jurisdicciones`
  QComboBox* jurisdicciones = nullptr;  // the portal's codes, editable, completing what is typed
  QLineEdit* numero = nullptr;
  QLineEdit* anio = nullptr;
  QLineEdit* referencia = nullptr;
  QCheckBox* excluir_cedulas = nullptr;  // "Excluir cédulas al descargar expediente"
};

class Formulario : public QWidget {
 public:
  explicit Formulario(QWidget* padre);

  const CamposFormulario& campos() const { return campos_; }

  // The user trimmed and the password as typed.
  tramelio::Credenciales credenciales() const;
  // Each field trimmed, the jurisdiction in capitals.
  tramelio::Causa causa() const;
  bool excluir_cedulas() const;
  bool recordar() const;

  // True when the fields are complete (and the cause's hold what the portal
  // takes: datos_causa.h); otherwise the first missing or wrong one is said
  // in a box over `ventana`.
  bool validar_credenciales(QWidget* ventana) const;
  bool validar_datos_causa(QWidget* ventana) const;

  void poner_credenciales(const std::string& usuario, const std::string& contrasena, bool recordar);
  void poner_causa(const tramelio::Causa& causa, bool excluir_cedulas);

 private:
  CamposFormulario campos_;
};

}  // namespace interfaz_tramelio
