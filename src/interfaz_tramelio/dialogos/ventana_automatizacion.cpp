#include "interfaz_tramelio/dialogos/ventana_automatizacion.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "automation_manager/automation_manager.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/piezas.h"

namespace interfaz_tramelio {
namespace {

namespace am = automation_manager;

constexpr int kAncho = 760;
constexpr int kAlto = 700;
constexpr int kEntradaCorta = 10;  // characters
constexpr int kEntradaDias = 50;

// The window's fields, read when "Guardar" is pressed.
struct Campos {
  QCheckBox* activa;
  QCheckBox* informativo;
  QCheckBox* cedulas_activo;
  QLineEdit* cada_minutos;
  QLineEdit* hora_inicio;
  QLineEdit* hora_fin;
  QLineEdit* dias_cedulas;
  QCheckBox* causas_activo;
  QLineEdit* hora_diaria;
  QLineEdit* dias_causas;
};

am::FormularioAutomatizacion formulario_de(const Campos& c) {
  am::FormularioAutomatizacion f;
  f.automatizacion_activa = c.activa->isChecked();
  f.modo_informativo = c.informativo->isChecked();
  f.cedulas_activo = c.cedulas_activo->isChecked();
  f.cada_minutos = c.cada_minutos->text().toStdString();
  f.hora_inicio = c.hora_inicio->text().toStdString();
  f.hora_fin = c.hora_fin->text().toStdString();
  f.dias_cedulas = c.dias_cedulas->text().toStdString();
  f.causas_activo = c.causas_activo->isChecked();
  f.hora_diaria = c.hora_diaria->text().toStdString();
  f.dias_causas = c.dias_causas->text().toStdString();
  return f;
}

QGroupBox* grupo(const QString& titulo, QWidget* padre) {
  auto* caja = new QGroupBox(titulo, padre);
  auto* grilla = new QGridLayout(caja);
  grilla->setContentsMargins(12, 12, 12, 12);
  grilla->setHorizontalSpacing(10);
  grilla->setVerticalSpacing(8);
  return caja;
}

QGridLayout* grilla_de(QGroupBox* caja) { return static_cast<QGridLayout*>(caja->layout()); }

QCheckBox* casilla(QGroupBox* caja, const QString& texto, bool marcada, int fila) {
  auto* c = new QCheckBox(texto, caja);
  c->setChecked(marcada);
  grilla_de(caja)->addWidget(c, fila, 0, 1, 4, Qt::AlignLeft);
  return c;
}

// A caption and its entry at the row and column pair given; the entry spans
// the rest of the row when `hasta_el_final`.
QLineEdit* entrada(QGroupBox* caja, const QString& rotulo, const std::string& valor, int caracteres, int fila,
                   int columna, bool hasta_el_final = false) {
  grilla_de(caja)->addWidget(con_estilo(new QLabel(rotulo, caja), "Card.TLabel"), fila, columna);
  auto* e = new QLineEdit(q(valor), caja);
  e->setMinimumWidth(ancho_en_caracteres(e, caracteres));
  grilla_de(caja)->addWidget(e, fila, columna + 1, 1, hasta_el_final ? 3 - columna : 1, Qt::AlignLeft);
  return e;
}

QLabel* rotulo_estado(QGroupBox* caja, const QString& texto, int fila) {
  auto* l = con_estilo(new QLabel(texto, caja), "Card.TLabel");
  l->setTextFormat(Qt::PlainText);
  grilla_de(caja)->addWidget(l, fila, 0, 1, 4, Qt::AlignLeft);
  return l;
}

// A file the window's save replaces without having been able to read it is
// the lawyer's to give up: asked first, over the automation window.
bool acepta_reemplazar_ilegibles(QDialog& ventana) {
  const std::vector<std::string> ilegibles = am::archivos_ilegibles_automatizacion();
  if (ilegibles.empty()) return true;
  std::string texto;
  for (const std::string& aviso : ilegibles) texto += aviso + "\n\n";
  texto += "Si guardás, reemplazo lo que no pude leer por lo de esta ventana. ¿Querés guardar?";
  return QMessageBox::question(&ventana, "Confirmar", q(texto)) == QMessageBox::Yes;
}

// Modal: it takes all input of the application until it is closed. Enter
// saves, Esc closes without saving.
class DialogoAutomatizacion : public QDialog {
 public:
  DialogoAutomatizacion(QWidget* ventana, const comun::Registro& config, const am::FormularioAutomatizacion& f,
                        std::function<void()> al_guardar)
      : QDialog(ventana), anterior_(config), al_guardar_(std::move(al_guardar)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Automatización");
    resize(kAncho, kAlto);
    setWindowModality(Qt::ApplicationModal);
    construir(f);
  }

 private:
  void construir(const am::FormularioAutomatizacion& f) {
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(16, 16, 16, 16);
    columna->setSpacing(10);
    columna->addWidget(con_estilo(new QLabel("Configuración de automatización", this), "Title.TLabel"));
    columna->addSpacing(2);  // 12 with the spacing between items

    QGroupBox* general = grupo("General", this);
    QGroupBox* cedulas = grupo("Chequeo automático de cédulas", this);
    QGroupBox* causas = grupo("Chequeo automático de causas", this);
    QGroupBox* estado = grupo("Estado actual", this);
    campos_ = {
        .activa = casilla(general, "Activar automatización", f.automatizacion_activa, 0),
        .informativo = casilla(general, "Modo informativo (no ejecuta chequeos reales)", f.modo_informativo, 1),
        .cedulas_activo = casilla(cedulas, "Activar chequeo automático de cédulas", f.cedulas_activo, 0),
        .cada_minutos = entrada(cedulas, "Cada (minutos)", f.cada_minutos, kEntradaCorta, 1, 0),
        .hora_inicio = entrada(cedulas, "Hora inicio", f.hora_inicio, kEntradaCorta, 1, 2),
        .hora_fin = entrada(cedulas, "Hora fin", f.hora_fin, kEntradaCorta, 2, 0),
        .dias_cedulas = entrada(cedulas, "Días separados por coma", f.dias_cedulas, kEntradaDias, 3, 0, true),
        .causas_activo = casilla(causas, "Activar chequeo automático de causas", f.causas_activo, 0),
        .hora_diaria = entrada(causas, "Hora diaria", f.hora_diaria, kEntradaCorta, 1, 0),
        .dias_causas = entrada(causas, "Días separados por coma", f.dias_causas, kEntradaDias, 2, 0, true)};
    rotulo_estado(estado, q("Último chequeo de cédulas: " + f.ultimo_cedulas), 0);
    rotulo_estado(estado, q("Último chequeo de causas: " + f.ultimo_causas), 1);
    for (QGroupBox* g : {general, cedulas, causas, estado}) {
      grilla_de(g)->setColumnStretch(4, 1);
      columna->addWidget(g);
    }
    columna->addStretch(1);

    auto* guardar = con_estilo(new QPushButton("Guardar", this), "Primary.TButton");
    auto* cerrar = new QPushButton("Cerrar", this);
    guardar->setDefault(true);
    columna->addLayout(fila_de_botones(guardar, cerrar));
    connect(guardar, &QPushButton::clicked, this, &DialogoAutomatizacion::guardar_configuracion);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
  }

  void guardar_configuracion() {
    try {
      const comun::Registro config = am::configuracion_desde_formulario(formulario_de(campos_), anterior_);
      if (!acepta_reemplazar_ilegibles(*this)) return;
      am::save_config(config);
      am::reemplazar_estado_ilegible();
    } catch (const am::DatoInvalido& e) {
      QMessageBox::critical(this, "Dato inválido", e.what());
      return;
    } catch (const std::exception& e) {
      QMessageBox::critical(this, "Error", QString("No pude guardar la configuración:\n%1").arg(e.what()));
      return;
    }
    if (al_guardar_) al_guardar_();
    QMessageBox::information(this, "Guardado", "La configuración de automatización fue guardada correctamente.");
    accept();
  }

  comun::Registro anterior_;
  std::function<void()> al_guardar_;
  Campos campos_{};
};

}  // namespace

QDialog* abrir_dialogo_automatizacion(QWidget* ventana, std::function<void()> al_guardar) {
  comun::Registro config;
  am::FormularioAutomatizacion f;
  try {
    config = am::load_config();
    f = am::formulario_automatizacion(config, am::load_state());
  } catch (const std::exception& e) {
    QMessageBox::critical(ventana, "Error",
                          QString("No pude leer la configuración de automatización:\n%1").arg(e.what()));
    return nullptr;
  }
  auto* dialogo = new DialogoAutomatizacion(ventana, config, f, std::move(al_guardar));
  dialogo->show();
  return dialogo;
}

}  // namespace interfaz_tramelio
