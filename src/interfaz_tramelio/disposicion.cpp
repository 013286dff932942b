// The main window's layout: header band, the credentials and the cause's
// data, the actions beside the watch list, and the task's progress.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/estilo.h"
#include "interfaz_tramelio/piezas.h"

namespace interfaz_tramelio {
namespace {

constexpr int kHuecoFilas = 10;
constexpr int kAnchoBotones = 30;  // characters
constexpr int kFilasLista = 6;
constexpr int kAltoFila = 28;  // the style sheet's row height
// An entry's frame and inner margin beside its characters (the style sheet's padding and border).
constexpr int kBordeEntrada = 10;
// A button's inner margin on both sides plus its border.
constexpr int kBordeBoton = 22;

QGroupBox* grupo(const QString& titulo, QWidget* padre, int margen) {
  auto* caja = new QGroupBox(titulo, padre);
  caja->setContentsMargins(0, 0, 0, 0);
  columna(caja, margen, 0);
  return caja;
}

// An entry as wide as its characters when the window has room; in a narrow
// window (or with a wider font than the one it was drawn for) it gives way
// down to a part of that rather than push the window wider.
class EntradaDeAncho : public QLineEdit {
 public:
  EntradaDeAncho(QWidget* padre, int caracteres) : QLineEdit(padre), ancho_(ancho_en_caracteres(this, caracteres) + kBordeEntrada) {
    setMinimumWidth(ancho_ * 2 / 3);
    setMaximumWidth(ancho_);
  }
  QSize sizeHint() const override { return {ancho_, QLineEdit::sizeHint().height()}; }

 private:
  int ancho_;
};

QLineEdit* entrada(QWidget* padre, VariableTexto& variable, int caracteres) {
  auto* e = new EntradaDeAncho(padre, caracteres);
  vincular(variable, e);
  return e;
}

QCheckBox* casilla(const QString& texto, QWidget* padre, VariableBooleana& variable) {
  auto* c = new QCheckBox(texto, padre);
  vincular(variable, c);
  return c;
}

QLabel* etiqueta_de_estado(QWidget* padre, VariableTexto& variable, const char* fuente) {
  auto* e = con_estilo(new QLabel(padre), "Card.TLabel");
  e->setStyleSheet(fuente);
  e->setWordWrap(true);
  vincular(variable, e);
  return e;
}

QFrame* separador(QWidget* padre) {
  auto* linea = new QFrame(padre);
  linea->setFrameShape(QFrame::HLine);
  linea->setFrameShadow(QFrame::Plain);
  linea->setStyleSheet(QString("color: %1;").arg(COLOR_BORDE));
  return linea;
}

// Captions in row 0, entries in row 1, a box across every column in row 3
// after a gap.
void llenar_grilla(QGroupBox* caja, const std::vector<std::pair<QString, QLineEdit*>>& campos, QCheckBox* casilla) {
  auto* grilla = new QGridLayout;
  grilla->setContentsMargins(0, 0, 0, 0);
  grilla->setHorizontalSpacing(kHuecoFilas);
  grilla->setVerticalSpacing(0);
  const int columnas = static_cast<int>(campos.size());
  for (int c = 0; c < columnas; ++c) {
    grilla->addWidget(new QLabel(campos[c].first, caja), 0, c, Qt::AlignLeft);
    grilla->addWidget(campos[c].second, 1, c, Qt::AlignLeft);
  }
  grilla->setRowMinimumHeight(2, kHuecoFilas);
  grilla->addWidget(casilla, 3, 0, 1, columnas, Qt::AlignLeft);
  grilla->setColumnStretch(columnas, 1);
  static_cast<QVBoxLayout*>(caja->layout())->addLayout(grilla);
}

}  // namespace

void AppTramelio::crear_interfaz() {
  auto* contenedor = marco(this, "App.TFrame");
  setCentralWidget(contenedor);
  auto* partes = columna(contenedor, 0, 0);

  auto* cabecera = marco(contenedor, "Header.TFrame");
  auto* fila_cabecera = new QHBoxLayout(cabecera);
  fila_cabecera->setContentsMargins(18, 12, 18, 12);
  fila_cabecera->setSpacing(0);
  fila_cabecera->addWidget(con_estilo(new QLabel("Quelvo", cabecera), "HeaderTitle.TLabel"));
  fila_cabecera->addSpacing(8);
  fila_cabecera->addWidget(con_estilo(new QLabel("  | Tramelio", cabecera), "HeaderSub.TLabel"));
  fila_cabecera->addStretch(1);
  partes->addWidget(cabecera);

  auto* cuerpo = marco(contenedor, "App.TFrame");
  auto* filas = columna(cuerpo, 12, 0);
  partes->addWidget(cuerpo, 1);

  // Top row: credentials and the cause's data, sharing the width.
  auto* arriba = new QHBoxLayout;
  arriba->setSpacing(10);
  auto* credenciales = grupo("Credenciales", cuerpo, 10);
  llenar_grilla(credenciales,
                {{"Usuario Lex", entrada(credenciales, var_usuario, 35)},
                 {"Contraseña Lex", entrada(credenciales, var_contrasena, 35)}},
                casilla("Recordar credenciales", credenciales, var_recordar_credenciales));
  credenciales->findChildren<QLineEdit*>().at(1)->setEchoMode(QLineEdit::Password);
  auto* causa = grupo("Datos de causa", cuerpo, 10);
  llenar_grilla(causa,
                {{"Jurisdicción", entrada(causa, var_jurisdiccion, 15)},
                 {"Número", entrada(causa, var_numero, 15)},
                 {"Año", entrada(causa, var_anio, 10)},
                 {"Referencia (opcional)", entrada(causa, var_referencia, 30)}},
                casilla("Excluir cédulas al descargar expediente", causa, var_excluir_cedulas));
  arriba->addWidget(credenciales, 1);
  arriba->addWidget(causa, 1);
  filas->addLayout(arriba);
  filas->addSpacing(kHuecoFilas);

  // Middle row: the actions, the watch list and the automation's summary; it does not grow in height.
  auto* medio = new QHBoxLayout;
  medio->setSpacing(10);
  auto* acciones = grupo("Acciones", cuerpo, 10);
  auto* botones = static_cast<QVBoxLayout*>(acciones->layout());
  const auto boton = [&](const QString& texto, const char* estilo, auto accion) {
    auto* b = new QPushButton(texto, acciones);
    if (estilo != nullptr) con_estilo(b, estilo);
    b->setFixedWidth(ancho_en_caracteres(b, kAnchoBotones) + kBordeBoton);
    botones->addSpacing(4);
    botones->addWidget(b);
    botones->addSpacing(4);
    connect(b, &QPushButton::clicked, this, [this, accion] { (this->*accion)(); });
    return b;
  };
  const auto linea = [&] {
    botones->addSpacing(8);
    botones->addWidget(separador(acciones));
    botones->addSpacing(8);
  };
  boton_descargar = boton("Descargar expediente", "Primary.TButton", &AppTramelio::accion_descargar_expediente);
  boton("Chequear causas", "Primary.TButton", &AppTramelio::accion_chequear_causas);
  boton("Chequear causa seleccionada", "Primary.TButton", &AppTramelio::accion_chequear_causa_seleccionada);
  boton("Chequear cédulas", "Primary.TButton", &AppTramelio::accion_chequear_cedulas);
  linea();
  boton("Agregar a seguimiento", nullptr, &AppTramelio::accion_agregar_causa);
  boton("Quitar causa seleccionada", nullptr, &AppTramelio::accion_quitar_causa);
  boton("Abrir carpeta de causa", nullptr, &AppTramelio::accion_abrir_carpeta_causa);
  linea();
  boton("Automatización", nullptr, &AppTramelio::abrir_ventana_automatizacion);
  medio->addWidget(acciones, 0);

  auto* seguimiento = grupo("Lista de seguimiento", cuerpo, 10);
  tree = new QTreeWidget(seguimiento);
  tree->setColumnCount(2);
  tree->setHeaderLabels({"Causa", "Referencia"});
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tree->header()->resizeSection(0, 170);
  tree->header()->resizeSection(1, 430);
  tree->setMinimumHeight(kAltoFila * (kFilasLista + 1));
  seguimiento->layout()->addWidget(tree);
  // Under the list it acts on: the actions' column keeps the window's height.
  auto* revisar = new QPushButton("Revisar carpeta de causa", seguimiento);
  revisar->setFixedWidth(ancho_en_caracteres(revisar, kAnchoBotones) + kBordeBoton);
  connect(revisar, &QPushButton::clicked, this, &AppTramelio::accion_revisar_carpeta_causa);
  seguimiento->layout()->addWidget(revisar);
  medio->addWidget(seguimiento, 1);
  // The automation's summary beside the list: what is on, and the last automatic starts.
  medio->addWidget(crear_panel_automatizacion(cuerpo), 0);
  filas->addLayout(medio, 0);
  filas->addSpacing(kHuecoFilas);

  // Bottom: the task's progress, growing with the window.
  auto* progreso = grupo("Progreso de la tarea", cuerpo, 12);
  auto* lineas = static_cast<QVBoxLayout*>(progreso->layout());
  lineas->addWidget(etiqueta_de_estado(progreso, var_estado_tarea, "font-size: 12pt; font-weight: bold;"));
  lineas->addSpacing(4);
  lineas->addWidget(etiqueta_de_estado(progreso, var_detalle_tarea, "font-size: 10pt;"));
  lineas->addSpacing(4);
  lineas->addWidget(etiqueta_de_estado(progreso, var_progreso_tarea, "font-size: 9pt;"));
  lineas->addSpacing(10);
  barra_progreso = new QProgressBar(progreso);
  barra_progreso->setTextVisible(false);
  barra_progreso->setRange(0, 1);
  barra_progreso->setValue(0);
  lineas->addWidget(barra_progreso);
  lineas->addSpacing(10);
  auto* ver_log = new QPushButton("Ver log técnico", progreso);
  connect(ver_log, &QPushButton::clicked, this, &AppTramelio::abrir_ventana_log_tecnico);
  lineas->addWidget(ver_log, 0, Qt::AlignLeft);
  lineas->addSpacing(4);
  lineas->addStretch(1);
  // The console keeps the text the technical-log window shows; the main
  // window never shows it.
  txt_consola = new QPlainTextEdit(progreso);
  txt_consola->setReadOnly(true);
  txt_consola->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txt_consola->hide();
  filas->addWidget(progreso, 1);
}

}  // namespace interfaz_tramelio
