/*
 * Shows the stored automation settings as an editable form and writes them back on "Guardar". The
 * loaded configuration and state become a form of strings and flags, which the dialog turns into
 * widgets, and on saving the widgets are read back into a fresh form. That form is converted to a
 * configuration, with the one loaded at opening passed along, and stored. The callbacks run only
 * after storing succeeds, so a refused or failed save leaves the window open with what was typed.
 * The agile-mode box shares the window but leaves through its own callback, not through the
 * configuration.
 */
#include "interfaz_tramelio/dialogos/ventana_automatizacion.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <optional>

#include "automation_manager/automation_manager.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/piezas.h"

namespace interfaz_tramelio {
namespace {

namespace am = automation_manager;

constexpr int kAncho = 760;
constexpr int kAlto = 700;
// One format serves to parse the default times, to show the editors and to write the text handed
// back, so a change here alters all three together.
constexpr const char* kFormatoHora = "HH:mm";  // the stored "HH:MM"
constexpr int kCadaMinutosPorDefecto = 30;
constexpr int kCadaMinutosMaximo = 24 * 60;  // 0 keeps its meaning: every review

// The days as the lawyer reads them, Monday first like DIAS_SEMANA.
constexpr std::array<const char*, 7> kDiasVisibles = {"Lunes",   "Martes", "Miércoles", "Jueves",
                                                      "Viernes", "Sábado", "Domingo"};

using CasillasDias = std::array<QCheckBox*, 7>;

constexpr const char* kCasillaAgil = "Usar el modo ágil (esperar lo que hace la página en vez de pausas fijas)";
constexpr const char* kExplicacionAgil =
    "En lugar de cada pausa fija, Quelvo espera lo que esa pausa cuida: que esté la tabla, que cambie la página, "
    "que el control esté a la vista.\n"
    "Es seguro: nunca espera menos que la pausa que reemplaza; sólo sigue antes cuando la página ya está, y entre "
    "dos pedidos al portal deja siempre un respiro.\n"
    "Vale para las tareas de esta ventana desde la próxima que empiece, y manda sobre QUELVO_AGIL.";

// The window's fields, read when "Guardar" is pressed.
struct Campos {
  // The pointers do not own anything: each widget belongs to its group box and dies with the
  // dialog, so a Campos must not outlive the window.
  QCheckBox* activa;
  QCheckBox* informativo;
  QCheckBox* cedulas_activo;
  QSpinBox* cada_minutos;
  QTimeEdit* hora_inicio;
  QTimeEdit* hora_fin;
  CasillasDias dias_cedulas;
  QCheckBox* causas_activo;
  QTimeEdit* hora_diaria;
  CasillasDias dias_causas;
};

std::string hora_de(const QTimeEdit* editor) { return editor->time().toString(kFormatoHora).toStdString(); }

// Position i of the boxes is position i of the marks, Monday at 0: ticking boxes 0 and 4 marks
// Lunes and Viernes. Both arrays have to keep the same day order.
std::string dias_de(const CasillasDias& casillas) {
  am::DiasMarcados marcados{};
  for (std::size_t i = 0; i < casillas.size(); ++i) marcados[i] = casillas[i]->isChecked();
  return am::texto_de_dias(marcados);
}

// The inverse of construir for the editable settings. The texts of the last checks stay at their
// initial values, because the window shows them in labels and has nothing to read back.
am::FormularioAutomatizacion formulario_de(const Campos& c) {
  am::FormularioAutomatizacion f;
  f.automatizacion_activa = c.activa->isChecked();
  f.modo_informativo = c.informativo->isChecked();
  f.cedulas_activo = c.cedulas_activo->isChecked();
  f.cada_minutos = std::to_string(c.cada_minutos->value());
  f.hora_inicio = hora_de(c.hora_inicio);
  f.hora_fin = hora_de(c.hora_fin);
  f.dias_cedulas = dias_de(c.dias_cedulas);
  f.causas_activo = c.causas_activo->isChecked();
  f.hora_diaria = hora_de(c.hora_diaria);
  f.dias_causas = dias_de(c.dias_causas);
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

// The cast is unchecked, so this is only for boxes made by grupo, which installs a grid layout.
QGridLayout* grilla_de(QGroupBox* caja) { return static_cast<QGridLayout*>(caja->layout()); }

// Spans columns 0 to 3, so a long text does not widen the caption column that the rows below
// share.
QCheckBox* casilla(QGroupBox* caja, const QString& texto, bool marcada, int fila) {
  auto* c = new QCheckBox(texto, caja);
  c->setChecked(marcada);
  grilla_de(caja)->addWidget(c, fila, 0, 1, 4, Qt::AlignLeft);
  return c;
}

// A caption and its editor at the row and column pair given.
template <typename Editor>
Editor* junto_a(QGroupBox* caja, const QString& rotulo, Editor* editor, int fila, int columna) {
  auto* l = con_estilo(new QLabel(rotulo, caja), "Card.TLabel");
  l->setBuddy(editor);
  grilla_de(caja)->addWidget(l, fila, columna);
  grilla_de(caja)->addWidget(editor, fila, columna + 1, Qt::AlignLeft);
  return editor;
}

// A stored time the rules cannot read ("25:99") opens as the default: the
// editor holds only times of the day.
QTime hora_guardada(const std::string& guardada, const char* por_defecto) {
  // parse_hora is given a Registro, so the stored string is wrapped in one first.
  const std::optional<am::HoraDelDia> leida = am::parse_hora(comun::Registro(guardada));
  if (!leida) return QTime::fromString(por_defecto, kFormatoHora);
  const auto minutos = std::chrono::duration_cast<std::chrono::minutes>(*leida);
  // Whole minutes are counted from midnight: "07:30" read as 450 minutes becomes 27000 seconds,
  // which gives 07:30 again. Leftover seconds are dropped, as the editor's format has none.
  return QTime(0, 0).addSecs(static_cast<int>(minutos.count()) * 60);
}

QTimeEdit* hora(QGroupBox* caja, const QString& rotulo, const std::string& guardada, const char* por_defecto,
                int fila, int columna) {
  auto* editor = new QTimeEdit(hora_guardada(guardada, por_defecto), caja);
  editor->setDisplayFormat(kFormatoHora);
  return junto_a(caja, rotulo, editor, fila, columna);
}

// The rules cut a stored fraction off ("45.0" is every 45 minutes), so the
// box opens with what they run and a save keeps it.
int minutos_guardados(const std::string& guardado) {
  // A text that reads as a whole number is taken as it is, without a range check here; the box
  // applies its own limits.
  if (const auto entero = am::leer_numero_entero(guardado)) return static_cast<int>(*entero);
  bool es_numero = false;
  const double leido = QString::fromStdString(guardado).trimmed().toDouble(&es_numero);
  // The limit is one above the maximum because the fraction is cut afterwards: 1440.9 still opens
  // as 1440, while 1441.5 opens as the default 30. Text that is no number and negative fractions
  // get the default as well.
  if (!es_numero || leido < 0 || leido >= kCadaMinutosMaximo + 1) return kCadaMinutosPorDefecto;
  return static_cast<int>(leido);
}

QSpinBox* minutos(QGroupBox* caja, const QString& rotulo, const std::string& guardado, int fila, int columna) {
  auto* editor = new QSpinBox(caja);
  editor->setRange(0, kCadaMinutosMaximo);
  // The range has to be set first: setValue clamps to it, and a new spin box stops at 99, so 720
  // would be cut. A whole number such as 2000 shows as 1440.
  editor->setValue(minutos_guardados(guardado));
  return junto_a(caja, rotulo, editor, fila, columna);
}

// Seven boxes in a row after the caption "Días"; a stored day is marked
// whatever its case or accents.
CasillasDias dias(QGroupBox* caja, const std::string& guardados, int fila) {
  const am::DiasMarcados marcados = am::dias_marcados(guardados);
  auto* rotulo = con_estilo(new QLabel("Días", caja), "Card.TLabel");
  auto* hilera = new QHBoxLayout;
  hilera->setSpacing(8);
  // Filled in day order, since dias_de later reads the marks back by position.
  CasillasDias casillas{};
  for (std::size_t i = 0; i < casillas.size(); ++i) {
    casillas[i] = new QCheckBox(kDiasVisibles[i], caja);
    casillas[i]->setChecked(marcados[i]);
    hilera->addWidget(casillas[i]);
  }
  rotulo->setBuddy(casillas[0]);
  grilla_de(caja)->addWidget(rotulo, fila, 0);
  grilla_de(caja)->addLayout(hilera, fila, 1, 1, 3, Qt::AlignLeft);
  return casillas;
}

QLabel* rotulo_estado(QGroupBox* caja, const QString& texto, int fila) {
  auto* l = con_estilo(new QLabel(texto, caja), "Card.TLabel");
  // Plain text keeps the label from guessing at rich text, so a stored value containing markup
  // characters appears literally.
  l->setTextFormat(Qt::PlainText);
  grilla_de(caja)->addWidget(l, fila, 0, 1, 4, Qt::AlignLeft);
  return l;
}

// A file the window's save replaces without having been able to read it is
// the lawyer's to give up: asked first, over the automation window.
bool acepta_reemplazar_ilegibles(QDialog& ventana) {
  // Each entry is a ready-made notice that goes into the question as its own paragraph. With no
  // entries nothing is asked and the save goes on; any answer but Yes, closing the box included,
  // counts as a refusal.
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
  // The form is read only while the widgets are built, so the reference is not kept; the
  // configuration is copied because saving needs it long after the caller's variables are gone.
  DialogoAutomatizacion(QWidget* ventana, const comun::Registro& config, const am::FormularioAutomatizacion& f,
                        CasillaModoAgil modo_agil, std::function<void()> al_guardar)
      : QDialog(ventana), anterior_(config), modo_agil_(std::move(modo_agil)), al_guardar_(std::move(al_guardar)) {
    // The dialog deletes itself once closed, whether by accept or by reject, so nobody else may
    // delete it or use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Automatización");
    resize(kAncho, kAlto);
    // Set before the window is shown, because Qt applies a change of modality only at the next
    // show.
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
    // Rows and columns here are grid cells, and a caption with its editor takes two columns. In
    // the cédulas box, "Cada (minutos)" fills columns 0 and 1 of row 1 and "Hora inicio" columns 2
    // and 3, so a new field must not reuse a taken pair.
    campos_ = {
        .activa = casilla(general, "Activar automatización", f.automatizacion_activa, 0),
        .informativo = casilla(general, "Modo informativo (no ejecuta chequeos reales)", f.modo_informativo, 1),
        .cedulas_activo = casilla(cedulas, "Activar chequeo automático de cédulas", f.cedulas_activo, 0),
        .cada_minutos = minutos(cedulas, "Cada (minutos)", f.cada_minutos, 1, 0),
        .hora_inicio = hora(cedulas, "Hora inicio", f.hora_inicio, "07:30", 1, 2),
        .hora_fin = hora(cedulas, "Hora fin", f.hora_fin, "13:30", 2, 0),
        .dias_cedulas = dias(cedulas, f.dias_cedulas, 3),
        .causas_activo = casilla(causas, "Activar chequeo automático de causas", f.causas_activo, 0),
        .hora_diaria = hora(causas, "Hora diaria", f.hora_diaria, "08:00", 1, 0),
        .dias_causas = dias(causas, f.dias_causas, 2)};
    casilla_agil_ = casilla(general, kCasillaAgil, modo_agil_.marcada, 2);
    casilla_agil_->setToolTip(kExplicacionAgil);
    rotulo_estado(estado, q("Último chequeo de cédulas: " + f.ultimo_cedulas), 0);
    rotulo_estado(estado, q("Último chequeo de causas: " + f.ultimo_causas), 1);
    for (QGroupBox* g : {general, cedulas, causas, estado}) {
      // Column 4 holds no widget; giving it all the stretch packs the real columns to the left
      // when the window widens.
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
      // Converted before the question about unreadable files, so that data refused as invalid is
      // reported without first asking the lawyer to give anything up.
      const comun::Registro config = am::configuracion_desde_formulario(formulario_de(campos_), anterior_);
      if (!acepta_reemplazar_ilegibles(*this)) return;
      // The configuration goes first: if storing it throws, the step on the unreadable state does
      // not run, the error box appears and the window stays open.
      am::save_config(config);
      am::reemplazar_estado_ilegible();
    } catch (const am::DatoInvalido& e) {
      QMessageBox::critical(this, "Dato inválido", e.what());
      return;
    } catch (const std::exception& e) {
      QMessageBox::critical(this, "Error", QString("No pude guardar la configuración:\n%1").arg(e.what()));
      return;
    }
    // Compared with the value the window opened with, so ticking and unticking the box calls
    // nothing. The callback may be empty, and calling an empty std::function would throw.
    if (casilla_agil_->isChecked() != modo_agil_.marcada && modo_agil_.al_cambiar) {
      modo_agil_.al_cambiar(casilla_agil_->isChecked());
    }
    if (al_guardar_) al_guardar_();
    // This box blocks until it is dismissed; accept then closes the window and sets off its
    // deletion.
    QMessageBox::information(this, "Guardado", "La configuración de automatización fue guardada correctamente.");
    accept();
  }

  comun::Registro anterior_;
  CasillaModoAgil modo_agil_;
  std::function<void()> al_guardar_;
  // Null pointers until construir fills it, which the constructor does before the window can be
  // shown or "Guardar" pressed.
  Campos campos_{};
  QCheckBox* casilla_agil_ = nullptr;
};

}  // namespace

QDialog* abrir_dialogo_automatizacion(QWidget* ventana, CasillaModoAgil modo_agil, std::function<void()> al_guardar) {
  comun::Registro config;
  am::FormularioAutomatizacion f;
  // Both reads happen before any dialog exists, so a failure leaves nothing half-built to clean
  // up.
  try {
    config = am::load_config();
    f = am::formulario_automatizacion(config, am::load_state());
  } catch (const std::exception& e) {
    QMessageBox::critical(ventana, "Error",
                          QString("No pude leer la configuración de automatización:\n%1").arg(e.what()));
    return nullptr;
  }
  auto* dialogo = new DialogoAutomatizacion(ventana, config, f, std::move(modo_agil), std::move(al_guardar));
  // show returns at once, unlike exec, so the caller gets the dialog while it is still open and
  // has to treat the pointer as dead after it closes.
  dialogo->show();
  return dialogo;
}

}  // namespace interfaz_tramelio
