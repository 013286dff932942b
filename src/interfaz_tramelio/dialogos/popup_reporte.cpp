/*
 * Turns a task's summary and its optional report into a window. The constructor gets a model from
 * construir_popup_operativo and lays it out from top to bottom: heading, introduction, cards,
 * state box and the buttons that suit the summary. Nothing is visible until mostrar is called. The
 * path of the case's folder and that of the report are copied into their buttons, so the window
 * does not depend on the caller's data once built.
 */
#include "interfaz_tramelio/dialogos/popup_reporte.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr int kAncho = 860;
constexpr int kAlto = 560;
constexpr int kAnchoIntro = 800;
constexpr int kLineasCaja = 9;
constexpr int kTarjetas = 4;
// A window manager may take the focus back once the pop-up shows: it is
// raised again twice, shortly after.
constexpr int kReintentosFoco[] = {200, 700};

// A bordered white frame with its own inner margins.
QFrame* recuadro(QWidget* padre, int margen_h, int margen_v) {
  auto* f = new QFrame(padre);
  f->setObjectName("Recuadro");
  // The first rule is tied to the object name so that the border does not reach other frames
  // inside, such as the text area; the labels, which are frames as well, get a rule of their own.
  f->setStyleSheet(
      QString("QFrame#Recuadro { background: %1; border: 1px solid %2; } QLabel { background: %1; border: none; }")
          .arg(COLOR_TARJETA, COLOR_BORDE));
  auto* capa = new QVBoxLayout(f);
  capa->setContentsMargins(margen_h, margen_v, margen_h, margen_v);
  capa->setSpacing(0);
  return f;
}

QLabel* texto(QWidget* padre, const std::string& contenido, const QString& estilo) {
  auto* l = new QLabel(q(contenido), padre);
  l->setStyleSheet(estilo);
  // Plain text, because a label left to guess would render markup found in the content instead of
  // showing it as written.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QFrame* tarjeta(QWidget* padre, const tramelio::TarjetaPopup& t) {
  QFrame* f = recuadro(padre, 14, 10);
  // The cast holds because recuadro gives its frame a QVBoxLayout; another layout there means
  // changing this line and the same one in caja_de_estado.
  auto* capa = static_cast<QVBoxLayout*>(f->layout());
  capa->addWidget(texto(f, t.valor, QString("font-size: 18pt; font-weight: bold; color: %1;").arg(COLOR_AZUL_OSCURO)));
  capa->addSpacing(2);
  capa->addWidget(texto(f, t.etiqueta, QString("font-size: 9pt; color: %1;").arg(COLOR_TEXTO_SUAVE)));
  return f;
}

QFrame* caja_de_estado(QWidget* padre, const tramelio::CajaEstadoPopup& caja) {
  QFrame* f = recuadro(padre, 16, 14);
  auto* capa = static_cast<QVBoxLayout*>(f->layout());
  capa->addWidget(
      texto(f, caja.titulo, QString("font-size: 11pt; font-weight: bold; color: %1;").arg(COLOR_AZUL_OSCURO)));
  capa->addSpacing(8);
  if (caja.todo_listo) {
    capa->addWidget(texto(f, caja.texto, QString("font-size: 10pt; color: %1;").arg(COLOR_TEXTO)));
    capa->addStretch(1);
    return f;
  }
  auto* area = new QPlainTextEdit(f);
  area->setPlainText(q(caja.texto));
  area->setReadOnly(true);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setStyleSheet(
      QString("QPlainTextEdit { font-size: 9pt; color: %1; background: %2; border: none; padding: 2px; }")
          .arg(COLOR_TEXTO, COLOR_TARJETA));
  // Space for at least nine lines: with a line spacing of 15 pixels, 15 × 9 = 135. The stretch
  // below lets the area grow with the window.
  area->setMinimumHeight(area->fontMetrics().lineSpacing() * kLineasCaja);
  capa->addWidget(area, 1);
  return f;
}

// With the error code, a path that cannot be examined answers false instead of throwing.
bool es_carpeta(const std::string& ruta) {
  std::error_code ec;
  return !ruta.empty() && std::filesystem::is_directory(comun::ruta(ruta), ec);
}

// Raising only changes the stacking; activateWindow asks for the keyboard, and setFocus puts it on
// the window itself.
void traer_y_enfocar(QWidget* ventana) {
  ventana->raise();
  ventana->activateWindow();
  ventana->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

// Checked again at the press: what stood there when the pop-up opened may
// have been replaced since.
bool abrir_carpeta(const std::string& carpeta) {
  if (!es_carpeta(carpeta)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(q(carpeta)));
}

// Create it with new, since it deletes itself on closing. Being a Qt::Window it is a window of its
// own, yet `ventana` still owns it and takes it down when destroyed.
PopupReporte::PopupReporte(QWidget* ventana, const std::string& nombre_accion, const comun::Registro& resumen_gui,
                           const std::optional<tramelio::ReporteLeido>& reporte)
    : QDialog(ventana, Qt::Window | Qt::WindowStaysOnTopHint) {
  const tramelio::PopupOperativo modelo = tramelio::construir_popup_operativo(resumen_gui, reporte);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Resumen de control");
  resize(kAncho, kAlto);
  // Tied to finished and not to the "Cerrar" button, because Esc and the window's own close button
  // end there too.
  connect(this, &QDialog::finished, this, &PopupReporte::cerrado);

  auto* fondo = new QVBoxLayout(this);
  fondo->setContentsMargins(0, 0, 0, 0);
  auto* contenedor = con_estilo(new QFrame(this), "App.TFrame");
  fondo->addWidget(contenedor);
  auto* columna = new QVBoxLayout(contenedor);
  columna->setContentsMargins(0, 0, 0, 0);
  columna->setSpacing(0);

  auto* cabecera = con_estilo(new QFrame(contenedor), "Header.TFrame");
  auto* titulos = new QVBoxLayout(cabecera);
  titulos->setContentsMargins(20, 16, 20, 16);
  titulos->setSpacing(4);
  auto* titular = con_estilo(new QLabel(q(modelo.titulo), cabecera), "HeaderTitle.TLabel");
  titular->setTextFormat(Qt::PlainText);
  titulos->addWidget(titular);
  auto* accion = con_estilo(new QLabel(q(nombre_accion), cabecera), "HeaderSub.TLabel");
  accion->setTextFormat(Qt::PlainText);
  titulos->addWidget(accion);
  columna->addWidget(cabecera);

  auto* cuerpo = new QVBoxLayout;
  cuerpo->setContentsMargins(18, 18, 18, 18);
  cuerpo->setSpacing(0);
  columna->addLayout(cuerpo, 1);
  auto* intro = texto(contenedor, modelo.intro,
                      QString("font-size: 10pt; color: %1; background: %2;").arg(COLOR_TEXTO, COLOR_FONDO));
  intro->setWordWrap(true);
  intro->setMaximumWidth(kAnchoIntro);
  cuerpo->addWidget(intro);
  cuerpo->addSpacing(16);

  auto* tarjetas = new QHBoxLayout;
  tarjetas->setSpacing(10);
  // Shows the first four lines at most: a model with six loses the last two, and one with none
  // leaves the row empty. The equal stretch gives the cards an even share of the width.
  for (std::size_t i = 0; i < modelo.lineas_resumen.size() && i < kTarjetas; ++i) {
    tarjetas->addWidget(tarjeta(contenedor, modelo.lineas_resumen[i]), 1);
  }
  cuerpo->addLayout(tarjetas);
  cuerpo->addSpacing(18);
  cuerpo->addWidget(caja_de_estado(contenedor, tramelio::caja_estado_popup(modelo)), 1);
  cuerpo->addSpacing(14);

  auto* botones = new QHBoxLayout;
  botones->setSpacing(8);
  // Adds a button at the end of the row, so the order of the calls is the order on screen. A null
  // estilo leaves the button's plain look.
  const auto boton = [&](const QString& etiqueta, const char* estilo, auto al_pulsar) {
    auto* b = new QPushButton(etiqueta, contenedor);
    if (estilo != nullptr) con_estilo(b, estilo);
    // Only "Cerrar" answers Enter.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, al_pulsar);
    botones->addWidget(b);
    return b;
  };
  // A failure to open a folder from the pop-up is not shown.
  const std::string carpeta_causa = comun::texto_de(resumen_gui, "carpeta_causa");
  // One folder button at most. A "cedulas" summary gets its button whether or not that folder
  // exists yet, as abrir_carpeta looks at the press; any other gets one only if the case's folder
  // exists now, so an empty carpeta_causa adds none.
  if (comun::texto_de(resumen_gui, "tipo") == "cedulas") {
    boton("Abrir carpeta de cédulas", "Primary.TButton", [] { abrir_carpeta(comun::rutas().CEDULAS_DIR); });
  } else if (es_carpeta(carpeta_causa)) {
    boton("Abrir carpeta de causa", "Primary.TButton", [carpeta_causa] { abrir_carpeta(carpeta_causa); });
  }
  if (const std::optional<std::string> informe = tramelio::informe_detallado(reporte)) {
    // The path is copied into the lambda because `informe` ends with this block, long before the
    // press.
    boton("Abrir informe detallado", nullptr, [this, ruta = *informe] { abrir_archivo_reporte(this, ruta); });
  }
  botones->addStretch(1);
  QPushButton* cerrar = boton("Cerrar", nullptr, [this] { accept(); });
  // Automatic defaults were turned off for this button too, so without this line Enter would press
  // nothing.
  cerrar->setDefault(true);
  cuerpo->addLayout(botones);
}

void PopupReporte::mostrar() {
  show();
  traer_y_enfocar(this);
  // The pop-up is the context of each timer, so a call still pending when it is destroyed is
  // dropped and does not reach a deleted window.
  for (const int ms : kReintentosFoco) QTimer::singleShot(ms, this, [this] { traer_y_enfocar(this); });
}

void abrir_archivo_reporte(QWidget* ventana, const std::string& ruta) {
  std::error_code ec;
  // A folder is turned away here as well, since only a regular file, or a link to one, passes; an
  // unreadable path counts as missing and does not throw.
  if (ruta.empty() || !std::filesystem::is_regular_file(comun::ruta(ruta), ec)) {
    QMessageBox::warning(ventana, "Sin reporte", "No encontré el archivo del reporte.");
    return;
  }
  // fromLocalFile keeps a "#" or "?" in the file's name as part of the path, where reading the
  // text as a URL would cut it short. A true answer means only that the system took the request.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(q(ruta)))) {
    QMessageBox::critical(
        ventana, "Error", "No pude abrir el reporte:\nel sistema no tiene un programa para abrir este tipo de archivo.");
  }
}

}  // namespace interfaz_tramelio
