#include "interfaz_tramelio/ventana/formulario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "comun/texto.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/datos_causa.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/piezas.h"

namespace interfaz_tramelio {
namespace {

constexpr int kHuecoFilas = 10;
// An entry's frame and inner margin beside its characters (the style sheet's padding and border).
constexpr int kBordeEntrada = 10;

// An entry as wide as its characters when the window has room; in a narrow
// window (or with a wider font than the one it was drawn for) it gives way
// down to a part of that rather than push the window wider.
class EntradaDeAncho : public QLineEdit {
 public:
  EntradaDeAncho(QWidget* padre, int caracteres)
      : QLineEdit(padre), ancho_(ancho_en_caracteres(this, caracteres) + kBordeEntrada) {
    setMinimumWidth(ancho_ * 2 / 3);
    setMaximumWidth(ancho_);
  }
  QSize sizeHint() const override { return {ancho_, QLineEdit::sizeHint().height()}; }

 private:
  int ancho_;
};

// Captions in row 0, entries in row 1, a box across every column in row 3
// after a gap.
QGroupBox* grupo(const QString& titulo, QWidget* padre, const std::vector<std::pair<QString, QWidget*>>& campos,
                 QCheckBox* casilla) {
  auto* caja = new QGroupBox(titulo, padre);
  auto* grilla = new QGridLayout(caja);
  grilla->setContentsMargins(kHuecoFilas, kHuecoFilas, kHuecoFilas, kHuecoFilas);
  grilla->setHorizontalSpacing(kHuecoFilas);
  grilla->setVerticalSpacing(0);
  const int columnas = static_cast<int>(campos.size());
  for (int c = 0; c < columnas; ++c) {
    auto* rotulo = new QLabel(campos[c].first, caja);
    rotulo->setBuddy(campos[c].second);
    grilla->addWidget(rotulo, 0, c, Qt::AlignLeft);
    grilla->addWidget(campos[c].second, 1, c, Qt::AlignLeft);
  }
  grilla->setRowMinimumHeight(2, kHuecoFilas);
  grilla->addWidget(casilla, 3, 0, 1, columnas, Qt::AlignLeft);
  grilla->setColumnStretch(columnas, 1);
  return caja;
}

std::string recortado(const QLineEdit* campo) { return comun::recortar(campo->text().toStdString()); }

// The portal's codes to choose from or type, completed as typed whatever the
// case; the portal's name of each as its tooltip.
QComboBox* lista_jurisdicciones(QWidget* padre) {
  auto* lista = new QComboBox(padre);
  lista->setEditable(true);
  lista->setInsertPolicy(QComboBox::NoInsert);
  for (const JurisdiccionPortal& j : jurisdicciones_del_portal()) {
    lista->addItem(j.codigo);
    lista->setItemData(lista->count() - 1, j.nombre, Qt::ToolTipRole);
  }
  lista->setCurrentIndex(-1);
  lista->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  lista->completer()->setCompletionMode(QCompleter::PopupCompletion);
  lista->setMinimumContentsLength(6);
  return lista;
}

bool falta(QWidget* ventana, const std::string& valor, const char* mensaje) {
  if (!valor.empty()) return false;
  QMessageBox::critical(ventana, "Falta dato", mensaje);
  return true;
}

}  // namespace

Formulario::Formulario(QWidget* padre) : QWidget(padre) {
  campos_ = {.usuario = new EntradaDeAncho(this, 35),
             .contrasena = new EntradaDeAncho(this, 35),
             .recordar = new QCheckBox("Recordar credenciales", this),
             .jurisdicciones = lista_jurisdicciones(this),
             .numero = new EntradaDeAncho(this, 15),
             .anio = new EntradaDeAncho(this, 10),
             .referencia = new EntradaDeAncho(this, 30),
             .excluir_cedulas = new QCheckBox("Excluir cédulas al descargar expediente", this)};
  campos_.jurisdiccion = campos_.jurisdicciones->lineEdit();
  campos_.contrasena->setEchoMode(QLineEdit::Password);
  auto* fila = new QHBoxLayout(this);
  fila->setContentsMargins(0, 0, 0, 0);
  fila->setSpacing(kHuecoFilas);
  fila->addWidget(grupo("Credenciales", this,
                        {{"Usuario Lex", campos_.usuario}, {"Contraseña Lex", campos_.contrasena}}, campos_.recordar),
                  1);
  fila->addWidget(grupo("Datos de causa", this,
                        {{"Jurisdicción", campos_.jurisdicciones},
                         {"Número", campos_.numero},
                         {"Año", campos_.anio},
                         {"Referencia (opcional)", campos_.referencia}},
                        campos_.excluir_cedulas),
                  1);
  // Left to right, top to bottom, as the lawyer reads them.
  setTabOrder(campos_.usuario, campos_.contrasena);
  setTabOrder(campos_.contrasena, campos_.recordar);
  setTabOrder(campos_.recordar, campos_.jurisdicciones);
  setTabOrder(campos_.jurisdicciones, campos_.numero);
  setTabOrder(campos_.numero, campos_.anio);
  setTabOrder(campos_.anio, campos_.referencia);
  setTabOrder(campos_.referencia, campos_.excluir_cedulas);
}

tramelio::Credenciales Formulario::credenciales() const {
  return {recortado(campos_.usuario), campos_.contrasena->text().toStdString()};
}

tramelio::Causa Formulario::causa() const {
  return {comun::a_mayusculas(recortado(campos_.jurisdiccion)), recortado(campos_.numero), recortado(campos_.anio),
          recortado(campos_.referencia)};
}

bool Formulario::excluir_cedulas() const { return campos_.excluir_cedulas->isChecked(); }

bool Formulario::recordar() const { return campos_.recordar->isChecked(); }

bool Formulario::validar_credenciales(QWidget* ventana) const {
  return !falta(ventana, recortado(campos_.usuario), "Completá el usuario Lex.") &&
         !falta(ventana, recortado(campos_.contrasena), "Completá la contraseña Lex.");
}

bool Formulario::validar_datos_causa(QWidget* ventana) const {
  if (falta(ventana, recortado(campos_.jurisdiccion), "Completá la jurisdicción.") ||
      falta(ventana, recortado(campos_.numero), "Completá el número de causa.") ||
      falta(ventana, recortado(campos_.anio), "Completá el año de la causa.")) {
    return false;
  }
  const std::optional<std::string> error = revisar_datos_causa(causa(), QDate::currentDate().year());
  if (error) QMessageBox::critical(ventana, "Dato inválido", q(*error));
  return !error;
}

void Formulario::poner_credenciales(const std::string& usuario, const std::string& contrasena, bool recordar) {
  campos_.usuario->setText(q(usuario));
  campos_.contrasena->setText(q(contrasena));
  campos_.recordar->setChecked(recordar);
}

void Formulario::poner_causa(const tramelio::Causa& causa, bool excluir_cedulas) {
  campos_.jurisdiccion->setText(q(causa.jurisdiccion));
  campos_.numero->setText(q(causa.numero));
  campos_.anio->setText(q(causa.anio));
  campos_.referencia->setText(q(causa.referencia));
  campos_.excluir_cedulas->setChecked(excluir_cedulas);
}

}  // namespace interfaz_tramelio
