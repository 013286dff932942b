/*
 * A press of the button, or the help key that clicks it, reaches mostrar_acerca_de, which finds
 * the help link from the program's folder, puts it into the rich text and runs the box until it is
 * left. Nothing is kept between calls, so the link is looked up anew each time.
 */
#include "interfaz_tramelio/dialogos/acerca_de.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include "comun/archivos.h"
#include "interfaz_tramelio/textos.h"
#include "update_manager/update_manager.h"

namespace interfaz_tramelio {
namespace {

constexpr const char* kTitulo = "Acerca de Quelvo";
constexpr const char* kSitio = "https://quelvo.com.ar";

}  // namespace

QString enlace_ayuda(const std::string& carpeta_del_programa) {
  if (!carpeta_del_programa.empty()) {
    const QFileInfo readme(QDir(q(carpeta_del_programa)).filePath(QUELVO_README_DESDE_PROGRAMA));
    // canonicalFilePath resolves any ".." and symbolic link in the joined path, and gives an empty
    // string for a file that does not exist, hence the isFile test first.
    if (readme.isFile()) return QUrl::fromLocalFile(readme.canonicalFilePath()).toString();
  }
  return kSitio;
}

QString texto_acerca_de(const QString& enlace) {
  const QString version = q(std::string(update_manager::APP_VERSION));
  // Both values go in through one arg call, so a "%2" inside the first is not taken for the link's
  // place. They are escaped because a quote or an ampersand in a path would break the href.
  return QString("<p><b>Quelvo %1</b></p>"
                 "<p>Descarga expedientes del portal del PJN, sigue causas y guarda cédulas, "
                 "en tu computadora y con tus credenciales.</p>"
                 "<p>La ayuda está en el <a href=\"%2\">README</a>.</p>")
      .arg(version.toHtmlEscaped(), enlace.toHtmlEscaped());
}

QPushButton* boton_acerca_de(QWidget* padre, QWidget* ventana) {
  auto* boton = new QPushButton("Acerca de", padre);
  boton->setFlat(true);
  boton->setToolTip("La versión de Quelvo y su ayuda (F1)");
  QObject::connect(boton, &QPushButton::clicked, ventana, [ventana] { mostrar_acerca_de(ventana); });
  auto* atajo = new QShortcut(QKeySequence::HelpContents, ventana);
  // The key goes through the button's click, so disabling the button silences the key as well.
  QObject::connect(atajo, &QShortcut::activated, boton, &QPushButton::click);
  return boton;
}

void mostrar_acerca_de(QWidget* ventana) {
  QMessageBox caja(QMessageBox::Information, kTitulo, texto_acerca_de(enlace_ayuda(comun::carpeta_del_programa())),
                   QMessageBox::Ok, ventana);
  caja.setTextFormat(Qt::RichText);
  caja.setTextInteractionFlags(Qt::TextBrowserInteraction);
  caja.exec();
}

}  // namespace interfaz_tramelio
