// The interrupted download: looked for when the window opens and after every
// failed task, and offered to resume or to discard.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/estilo.h"

namespace interfaz_tramelio {
namespace {

constexpr const char* kTitulo = "Descarga interrumpida";
constexpr int kAncho = 620;

QString q(const std::string& texto) { return QString::fromStdString(texto); }

std::string pagina_de(const Checkpoint& checkpoint) {
  return checkpoint.pagina_logica ? std::to_string(*checkpoint.pagina_logica) : "?";
}

std::string causa_de(const Checkpoint& checkpoint) {
  const tramelio::Causa& c = checkpoint.causa;
  return c.jurisdiccion + " " + c.numero + "/" + c.anio + (c.referencia.empty() ? "" : " | " + c.referencia);
}

QLabel* etiqueta(const QString& texto, QWidget* padre, const char* estilo) {
  auto* e = con_estilo(new QLabel(texto, padre), estilo);
  e->setWordWrap(true);
  return e;
}

}  // namespace

void AppTramelio::detectar_descarga_incompleta() {
  try {
    const std::optional<Checkpoint> checkpoint = tramelio::cargar_checkpoint();
    if (checkpoint && checkpoint->de_descarga_expediente()) mostrar_popup_recuperacion(*checkpoint);
  } catch (const std::exception& e) {
    log(std::string("Error verificando descarga incompleta: ") + e.what());
  }
}

// Modal over the main window, so that the lawyer decides before starting
// anything else; its own close button leaves the decision for later: the
// checkpoint stays and the offer comes back.
void AppTramelio::mostrar_popup_recuperacion(const Checkpoint& checkpoint) {
  auto* dialogo = new QDialog(this);
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->setWindowTitle(kTitulo);
  dialogo->setMinimumWidth(kAncho);
  auto* raiz = new QVBoxLayout(dialogo);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  auto* cabecera = con_estilo(new QFrame(dialogo), "Header.TFrame");
  auto* textos = new QVBoxLayout(cabecera);
  textos->setContentsMargins(18, 14, 18, 14);
  textos->setSpacing(4);
  textos->addWidget(etiqueta(kTitulo, cabecera, "HeaderTitle.TLabel"));
  textos->addWidget(
      etiqueta("Una descarga de expediente quedó sin terminar. Podés retomarla donde quedó o descartarla.", cabecera,
               "HeaderSub.TLabel"));
  raiz->addWidget(cabecera);

  auto* cuerpo = con_estilo(new QFrame(dialogo), "App.TFrame");
  auto* filas = new QVBoxLayout(cuerpo);
  filas->setContentsMargins(16, 16, 16, 16);
  filas->setSpacing(10);
  auto* tarjeta = con_estilo(new QFrame(cuerpo), "Card.TFrame");
  tarjeta->setStyleSheet(QString("QFrame#Card\\.TFrame { border: 1px solid %1; }").arg(COLOR_BORDE));
  auto* datos = new QVBoxLayout(tarjeta);
  datos->setContentsMargins(14, 10, 14, 10);
  datos->setSpacing(4);
  auto* causa = etiqueta(q("Causa: " + causa_de(checkpoint)), tarjeta, "Card.TLabel");
  causa->setStyleSheet("font-size: 11pt; font-weight: bold;");
  datos->addWidget(causa);
  datos->addWidget(etiqueta(q("Había llegado a la página " + pagina_de(checkpoint) + " de actuaciones."), tarjeta,
                            "Card.TLabel"));
  datos->addWidget(etiqueta(checkpoint.excluir_cedulas ? "Dejaba afuera las cédulas." : "Incluía las cédulas.", tarjeta,
                            "Card.TLabel"));
  if (!checkpoint.fecha.empty()) {
    datos->addWidget(etiqueta(q("Última página guardada: " + checkpoint.fecha), tarjeta, "Card.TLabel"));
  }
  filas->addWidget(tarjeta);
  filas->addWidget(new QLabel("Los documentos que ya están en la carpeta de la causa no se vuelven a descargar.", cuerpo));
  auto* botones = new QHBoxLayout;
  auto* retomar = con_estilo(new QPushButton("Retomar descarga", cuerpo), "Primary.TButton");
  auto* descartar = new QPushButton("Descartar", cuerpo);
  botones->addWidget(retomar);
  botones->addStretch(1);
  botones->addWidget(descartar);
  filas->addSpacing(4);
  filas->addLayout(botones);
  raiz->addWidget(cuerpo);

  connect(retomar, &QPushButton::clicked, this, [this, checkpoint, dialogo] { reanudar_descarga(checkpoint, dialogo); });
  connect(descartar, &QPushButton::clicked, this, [this, dialogo] { descartar_recuperacion(dialogo); });
  dialogo->open();
}

void AppTramelio::reanudar_descarga(const Checkpoint& checkpoint, QDialog* ventana) {
  ventana->close();
  const tramelio::Causa& c = checkpoint.causa;
  var_jurisdiccion.poner(q(c.jurisdiccion));
  var_numero.poner(q(c.numero));
  var_anio.poner(q(c.anio));
  var_referencia.poner(q(c.referencia));
  var_excluir_cedulas.poner(checkpoint.excluir_cedulas);
  log("Reanudando descarga pendiente: " + c.jurisdiccion + " " + c.numero + "/" + c.anio + " desde página " +
      pagina_de(checkpoint) + " | excluir cédulas: " + (checkpoint.excluir_cedulas ? "sí" : "no"));
  opcion_expediente_reanudacion = checkpoint.resultado_opcion;
  accion_descargar_expediente();
  // A download that started took it; one refused (a missing field, another
  // task running) must not leave it for someone else's choice.
  opcion_expediente_reanudacion.reset();
}

void AppTramelio::descartar_recuperacion(QDialog* ventana) {
  const std::string& archivo = comun::rutas().CHECKPOINT_FILE;
  try {
    // The engine's delete never fails: it says why on a line of its own and
    // leaves the file. Only a file that is gone is a discarded download.
    tramelio::limpiar_checkpoint();
    if (comun::existe(archivo)) throw std::runtime_error("sigue en " + archivo + ".");
    log("Se descartó la descarga pendiente.");
  } catch (const std::exception& e) {
    log(std::string("No pude limpiar el checkpoint: ") + e.what());
  }
  ventana->close();
}

}  // namespace interfaz_tramelio
