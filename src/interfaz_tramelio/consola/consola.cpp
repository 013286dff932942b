#include "interfaz_tramelio/consola/consola.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include "interfaz_tramelio/consola/bitacora.h"

namespace interfaz_tramelio {
namespace {

constexpr int kCadaDrenajeMs = 100;

}  // namespace

Consola::Consola(std::shared_ptr<Bitacora> bitacora, QWidget* ventana)
    : QObject(ventana), bitacora_(std::move(bitacora)), texto_(new QPlainTextEdit(ventana)) {
  texto_->setReadOnly(true);
  texto_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  texto_->setMaximumBlockCount(kLineasGuardadas);
  texto_->hide();
}

void Consola::drenar() {
  const std::vector<std::string> textos = bitacora_->tomar_todo();
  if (!textos.empty()) {
    QString todo;
    for (const std::string& texto : textos) todo += QString::fromStdString(texto);
    QTextCursor final(texto_->document());
    final.movePosition(QTextCursor::End);
    final.insertText(todo);
    texto_->verticalScrollBar()->setValue(texto_->verticalScrollBar()->maximum());
    for (const std::string& texto : textos) {
      if (std::optional<EstadoTarea> estado = estado_por_texto_recibido(texto)) emit estado_leido(*estado);
    }
  }
  emit drenada();
  QTimer::singleShot(kCadaDrenajeMs, this, &Consola::drenar);
}

QString Consola::texto() const { return texto_->toPlainText(); }

}  // namespace interfaz_tramelio
