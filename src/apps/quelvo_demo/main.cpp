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
//   quelvo_demo --captura-pantalla RUTA.png
//       the same as --automatico, then saves the whole screen: the window as
//       it sits on it
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/ventana/automatizacion.h"
#include "interfaz_tramelio/dialogos/dialogo_elegir_expediente.h"
#include "interfaz_tramelio/escritorio.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"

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
  QString pantalla;  // the whole screen's PNG
};

std::optional<Opciones> leer_opciones(int argc, char** argv) {
  Opciones o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--automatico") {
      o.automatico = true;
    } else if (a == "--captura-pantalla" && i + 1 < argc) {
      o.pantalla = QString::fromLocal8Bit(argv[++i]);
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

void guardar_pantalla(const QString& ruta) {
  QApplication::processEvents();
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(ruta)) {
    std::fprintf(stderr, "No pude guardar %s\n", qPrintable(ruta));
  }
}

void guardar_ventana(const QString& titulo, const QString& carpeta) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowTitle() != titulo) continue;
    guardar(*w, QDir(carpeta).filePath(nombre_de_archivo(titulo)));
    w->close();
    return;
  }
}

bool hay_ventana(const QString& titulo) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == titulo) return true;
  }
  return false;
}

// The summary pop-up a finished task leaves open, under a name of its own.
void guardar_resumen(const QString& carpeta, const QString& nombre) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowTitle() != "Resumen de control") continue;
    guardar(*w, QDir(carpeta).filePath(nombre));
    w->close();
    return;
  }
}

void cerrar_resumenes() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Resumen de control") w->close();
  }
}

// A report read back, for the pop-ups of the kinds the demo's download does not show.
interfaz_tramelio::ReporteLeido reporte_de_ejemplo(const char* detalles, std::vector<std::string> errores = {}) {
  interfaz_tramelio::ReporteLeido r;
  for (const comun::Registro& d : comun::desde_texto_json(detalles)) r.detalles.push_back(d);
  r.errores = std::move(errores);
  r.ruta_json = "reporte.json";
  return r;
}

// Every kind of summary pop-up: the download just made, then a notices
// check, a check of the watch list, a plain message and a check with nothing to do.
void capturar_resumenes(AppTramelio& ventana, const QString& carpeta) {
  guardar_resumen(carpeta, "resumen_descarga.png");
  ventana.mostrar_popup_reporte("Chequear cédulas", {{"tipo", "cedulas"}, {"cedulas_revisadas", 25}, {"nuevas", 2}, {"errores", 1}},
                                reporte_de_ejemplo(R"([
      {"pagina": 1, "id_cedula": "20250105000151", "fecha": "2026-03-02", "expediente": "CCC 016351/2025", "estado": "descargada"},
      {"pagina": 1, "id_cedula": "20250105000150", "fecha": "2026-03-02", "expediente": "CIV 004512/2024", "estado": "descargada"},
      {"pagina": 2, "id_cedula": "20250104000093", "fecha": "2026-02-27", "expediente": "COM 001187/2023", "estado": "error",
       "error": "El visor de la cédula no mostró un PDF."}])"));
  guardar_resumen(carpeta, "resumen_cedulas.png");
  ventana.mostrar_popup_reporte("Chequear causas en seguimiento",
                                {{"tipo", "chequeo"}, {"causas_revisadas", 3}, {"novedades", 2}, {"archivos", 2}, {"errores", 1}},
                                reporte_de_ejemplo(R"([
      {"causa": "CCC 16351/2025", "referencia": "Pérez", "hubo_novedades": true, "cantidad_novedades": 2,
       "novedades": [{"omitido_multimedia": true}, {"omitido_multimedia": false}], "observaciones": []},
      {"causa": "CIV 4512/2024", "referencia": "", "hubo_novedades": false,
       "observaciones": ["La referencia guardada no se encontró en las páginas recorridas."]},
      {"causa": "COM 1187/2023", "referencia": "Sucesión", "hubo_novedades": false, "error": "No pude abrir el expediente."}])"));
  guardar_resumen(carpeta, "resumen_chequeo.png");
  ventana.mostrar_popup_reporte("Agregar causa a seguimiento",
                                {{"tipo", "mensaje_simple"}, {"titulo", "Agregar causa a seguimiento"},
                                 {"texto", "La causa fue agregada correctamente a la lista de seguimiento."}},
                                std::nullopt);
  guardar_resumen(carpeta, "resumen_mensaje.png");
  ventana.mostrar_popup_reporte("Chequear cédulas", {{"tipo", "cedulas"}, {"cedulas_revisadas", 12}},
                                reporte_de_ejemplo("[]"));
  guardar_resumen(carpeta, "resumen_sin_novedades.png");
}

// The automation window, and the update question (saved as it is seen and declined).
void capturar_automatizacion_y_actualizacion(AppTramelio& ventana, const QString& carpeta,
                                             interfaz_tramelio::RespondedorDeCajas& respuestas) {
  ventana.automatizacion().abrir_ventana_automatizacion();
  guardar_ventana("Automatización", carpeta);
  respuestas.responder_con(QMessageBox::No);
  ventana.mostrar_popup_actualizacion({{"distribution", "portable"},
                                       {"current_version", "1.3"},
                                       {"latest_version", "1.4"},
                                       {"download_url", "https://quelvo.com.ar/descargas/Quelvo-1.4.exe"},
                                       {"changelog", "Chequeo de cédulas más rápido y reportes más claros."},
                                       {"mandatory", false}});
  respuestas.responder_con(QMessageBox::Yes);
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
  ventana.campos().usuario->setText({});
  ventana.boton_descargar()->click();
}

void conducir(AppTramelio& ventana, const Opciones& opciones) {
  ventana.campos().usuario->setText("demo");
  ventana.campos().contrasena->setText("demo");
  ventana.campos().jurisdiccion->setText("CCC");
  ventana.campos().numero->setText("16351");
  ventana.campos().anio->setText("2025");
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
      const bool con_resumen = hay_ventana("Resumen de control");
      if (!opciones.pantalla.isEmpty()) {
        cerrar_resumenes();
        guardar_pantalla(opciones.pantalla);
      }
      if (!opciones.carpeta.isEmpty()) {
        capturar_resumenes(ventana, opciones.carpeta);
        capturar_automatizacion_y_actualizacion(ventana, opciones.carpeta, *respuestas);
        capturar_dialogos(ventana, opciones.carpeta);
      }
      const auto vistas = respuestas->titulos();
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
    std::fprintf(stderr, "Uso: quelvo_demo [--automatico] [--captura RUTA.png] [--capturas CARPETA] "
                         "[--captura-pantalla RUTA.png]\n");
    return kUsoIncorrecto;
  }
  interfaz_tramelio::ejecutar_escritorio(argc, argv, [&](AppTramelio& ventana) { conducir(ventana, *opciones); });
}
