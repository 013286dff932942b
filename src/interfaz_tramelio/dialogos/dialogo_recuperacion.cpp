/*
 * Lays out what a checkpoint records of an unfinished download and reports the lawyer's choice as
 * a signal. The constructor reads the checkpoint only to fill the labels and keeps no copy, so
 * whoever connects to the signals needs its own. Nothing is resumed or deleted here: that is left
 * to the slots.
 */
#include "interfaz_tramelio/dialogos/dialogo_recuperacion.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/estilo.h"
#include "interfaz_tramelio/ventana/piezas.h"

namespace interfaz_tramelio {
namespace {

constexpr const char* kTitulo = "Descarga interrumpida";
constexpr int kAncho = 620;

}  // namespace

// The page is optional, so it is tested before it is read. The recorded number is used as it is,
// with nothing added: with 7, the text says that the download had reached page 7 and resumes from
// page 7.
std::string texto_pagina(const tramelio::Checkpoint& checkpoint) {
  if (!checkpoint.pagina_logica) {
    return "No quedó anotada la página: la descarga se retoma desde la primera página de actuaciones.";
  }
  const std::string pagina = std::to_string(*checkpoint.pagina_logica);
  return "Había llegado a la página " + pagina + " de actuaciones: se retoma desde la página " + pagina + ".";
}

std::string pagina_de(const tramelio::Checkpoint& checkpoint) {
  return checkpoint.pagina_logica ? std::to_string(*checkpoint.pagina_logica) : "?";
}

DialogoRecuperacion::DialogoRecuperacion(QWidget* ventana, const tramelio::Checkpoint& checkpoint)
    : QDialog(ventana) {
  // The dialog deletes itself when closed, so it has to be created with new, not on the stack.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitulo);
  setMinimumWidth(kAncho);
  auto* raiz = columna(this, 0, 0);
  raiz->addWidget(cabecera_de_dialogo(
      this, kTitulo, "Una descarga de expediente quedó sin terminar. Podés retomarla donde quedó o descartarla."));

  auto* cuerpo = marco(this, "App.TFrame");
  auto* filas = columna(cuerpo, 16, 10);
  auto* tarjeta = marco(cuerpo, "Card.TFrame");
  // The dot in the object name is escaped, or the style sheet would read what follows it as a
  // class. Naming the object also keeps the border off the labels inside, which are QFrames too.
  tarjeta->setStyleSheet(QString("QFrame#Card\\.TFrame { border: 1px solid %1; }").arg(COLOR_BORDE));
  auto* datos = new QVBoxLayout(tarjeta);
  datos->setContentsMargins(14, 10, 14, 10);
  datos->setSpacing(4);
  auto* causa = etiqueta(q("Causa: " + texto_causa(checkpoint.causa)), tarjeta, "Card.TLabel");
  causa->setStyleSheet("font-size: 11pt; font-weight: bold;");
  datos->addWidget(causa);
  datos->addWidget(etiqueta(q(texto_pagina(checkpoint)), tarjeta, "Card.TLabel"));
  datos->addWidget(etiqueta(checkpoint.excluir_cedulas ? "Dejaba afuera las cédulas." : "Incluía las cédulas.",
                            tarjeta, "Card.TLabel"));
  // The date is shown just as it was recorded; a checkpoint without one gets no line for it.
  if (!checkpoint.fecha.empty()) {
    datos->addWidget(etiqueta(q("Última página guardada: " + checkpoint.fecha), tarjeta, "Card.TLabel"));
  }
  filas->addWidget(tarjeta);
  filas->addWidget(
      new QLabel("Los documentos que ya están en la carpeta de la causa no se vuelven a descargar.", cuerpo));
  auto* boton_retomar = con_estilo(new QPushButton("Retomar descarga", cuerpo), "Primary.TButton");
  auto* boton_descartar = new QPushButton("Descartar", cuerpo);
  boton_retomar->setDefault(true);
  filas->addSpacing(4);
  filas->addLayout(fila_de_botones(boton_retomar, boton_descartar));
  raiz->addWidget(cuerpo);

  // close() hides the dialog and leaves its deletion for later, so the object is still there for
  // the emit, and the slots run with the dialog no longer over the window.
  connect(boton_retomar, &QPushButton::clicked, this, [this] {
    close();
    emit retomar();
  });
  connect(boton_descartar, &QPushButton::clicked, this, [this] {
    emit descartar();
    close();
  });
}

}  // namespace interfaz_tramelio
