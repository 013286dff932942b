// The desktop window as the demo shows it, against the simulated portal: the
// demo's user and cause already in its fields.
//
//   quelvo_demo                        the window; the lawyer presses the button
//   quelvo_demo --automatico [--captura RUTA.png]
//       presses "Descargar expediente" itself, says yes to the watch list,
//       saves the finished window and closes; exit status 1 when the download
//       did not end with its summary
//   quelvo_demo --capturas CARPETA
//       the same, then opens each dialog and saves one PNG per window
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/elegir_expediente.h"
#include "interfaz_tramelio/escritorio.h"
#include "interfaz_tramelio/respondedor_cajas.h"

namespace {

using interfaz_tramelio::AppTramelio;

constexpr int kCadaRevisionMs = 200;
// Time for the last boxes to be answered and the watch list to be refilled.
constexpr int kAntesDeLaCapturaMs = 1000;
constexpr int kUsoIncorrecto = 2;

struct Opciones {
  bool automatico = false;
  QString captura;   // the finished window's PNG
  QString carpeta;   // every window's PNG
};

std::optional<Opciones> leer_opciones(int argc, char** argv) {
  Opciones o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--automatico") {
      o.automatico = true;
    } else if ((a == "--captura" || a == "--capturas") && i + 1 < argc) {
      (a == "--captura" ? o.captura : o.carpeta) = QString::fromLocal8Bit(argv[++i]);
      o.automatico = true;
    } else {
      return std::nullopt;
    }
  }
  if (!o.carpeta.isEmpty() && o.captura.isEmpty()) o.captura = QDir(o.carpeta).filePath("ventana_principal.png");
  return o;
}

// "Agregar a seguimiento" -> "agregar_a_seguimiento".
QString nombre_de_archivo(const QString& titulo) {
  QString nombre;
  for (const QChar c : titulo.normalized(QString::NormalizationForm_D).toLower()) {
    if (c.isLetterOrNumber() && c.unicode() < 128) nombre += c;
    if (c.isSpace()) nombre += '_';
  }
  return nombre + ".png";
}

void guardar(QWidget& ventana, const QString& ruta) {
  QApplication::processEvents();
  if (!ventana.grab().save(ruta)) std::fprintf(stderr, "No pude guardar %s\n", qPrintable(ruta));
}

void guardar_ventana(const QString& titulo, const QString& carpeta) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowTitle() != titulo) continue;
    guardar(*w, QDir(carpeta).filePath(nombre_de_archivo(titulo)));
    w->close();
    return;
  }
}

// Each dialog the window opens by itself or from a button, one after another.
void capturar_dialogos(AppTramelio& ventana, const QString& carpeta) {
  ventana.abrir_ventana_log_tecnico();
  guardar_ventana("Log técnico", carpeta);
  QDialog* eleccion = interfaz_tramelio::abrir_dialogo_elegir_expediente(
      &ventana,
      {"CCC 016351/2025 | PEREZ, JUAN CARLOS s/ ROBO | JUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 12",
       "CCC 016351/2025/1 | INCIDENTE DE EXCARCELACIÓN DE PEREZ, JUAN CARLOS",
       "CCC 016351/2025/TO1 | PEREZ, JUAN CARLOS s/ ROBO | TRIBUNAL ORAL EN LO CRIMINAL Y CORRECCIONAL NRO. 3"},
      [](std::optional<int>) {});
  guardar(*eleccion, QDir(carpeta).filePath("elegir_expediente.png"));
  eleccion->reject();
  interfaz_tramelio::Checkpoint ejemplo;
  ejemplo.causa = {"CCC", "16351", "2025", "Pérez"};
  ejemplo.pagina_logica = 3;
  ejemplo.resultado_opcion = 1;
  ejemplo.fecha = "2026-03-02 10:41:07";
  ventana.mostrar_popup_recuperacion(ejemplo);
  guardar_ventana("Descarga interrumpida", carpeta);
  // A start with an empty user: the field check's box (saved as it is seen).
  ventana.var_usuario.poner({});
  ventana.boton_descargar->click();
}

void conducir(AppTramelio& ventana, const Opciones& opciones) {
  ventana.var_usuario.poner("demo");
  ventana.var_contrasena.poner("demo");
  ventana.var_jurisdiccion.poner("CCC");
  ventana.var_numero.poner("16351");
  ventana.var_anio.poner("2025");
  if (!opciones.automatico) return;

  const QString carpeta = opciones.carpeta;
  // Never destroyed: it answers boxes until the process ends.
  auto* respuestas = new interfaz_tramelio::RespondedorDeCajas(QMessageBox::Yes, [carpeta](QMessageBox& caja) {
    if (!carpeta.isEmpty()) guardar(caja, QDir(carpeta).filePath(nombre_de_archivo(caja.windowTitle())));
  });
  if (!ventana.accion_descargar_expediente()) QApplication::exit(1);
  auto* revision = new QTimer(&ventana);
  QObject::connect(revision, &QTimer::timeout, &ventana, [&ventana, revision, respuestas, opciones] {
    if (ventana.en_ejecucion()) return;
    revision->stop();
    QTimer::singleShot(kAntesDeLaCapturaMs, &ventana, [&ventana, respuestas, opciones] {
      if (!opciones.captura.isEmpty()) guardar(ventana, opciones.captura);
      if (!opciones.carpeta.isEmpty()) capturar_dialogos(ventana, opciones.carpeta);
      const auto vistas = respuestas->titulos();
      const bool con_resumen = std::find(vistas.begin(), vistas.end(), "Resumen de control") != vistas.end();
      const bool con_error = std::find(vistas.begin(), vistas.end(), "Proceso con error") != vistas.end();
      QApplication::exit(con_resumen && !con_error ? 0 : 1);
    });
  });
  revision->start(kCadaRevisionMs);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Opciones> opciones = leer_opciones(argc, argv);
  if (!opciones) {
    std::fprintf(stderr, "Uso: quelvo_demo [--automatico] [--captura RUTA.png] [--capturas CARPETA]\n");
    return kUsoIncorrecto;
  }
  interfaz_tramelio::ejecutar_escritorio(argc, argv, [&](AppTramelio& ventana) { conducir(ventana, *opciones); });
}
