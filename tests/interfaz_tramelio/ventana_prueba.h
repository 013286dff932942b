// The main window on a fake engine: each test says what the case-file
// download does (print, choose among results, fail, wait), so that the
// window's side of a task is seen without a browser. The profile's folders
// start empty for every test.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "interfaz_tramelio/consola/consola.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/ventana/automatizacion.h"
#include "interfaz_tramelio/ventana/panel_automatizacion.h"
#include "interfaz_tramelio/ventana/panel_progreso.h"
#include "interfaz_tramelio/ventana/vista_seguimiento.h"

namespace pruebas_ventana {

using interfaz_tramelio::AppTramelio;
using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;
using interfaz_tramelio::ReporteDeLaCorrida;

// What the fake download returns when the test says nothing else: the demo
// cause's folder, a first result and a newest proceeding.
MetadatosDescarga metadatos_de_ejemplo();

// The engine's two credential prompts, answered as the window prepares them:
// the user and the password.
tramelio::Credenciales preguntar_credenciales();

// What the engine does once the portal has accepted its login: prints
// "Login OK" and tells the desktop.
void ingresar(const tramelio::Credenciales& credenciales);

// Results of a search as the engine hands them to the chooser.
comun::Registro resultados(int cuantos);

// A report of that kind written as a check's run writes it, with that
// summary (JSON text), read back as the run hands it to the window.
tramelio::ReporteLeido escribir_reporte(std::string_view tipo, const char* resumen);

class VentanaConMotorFalso : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds and shows the window (and with it whatever it opens while it is built).
  AppTramelio& abrir();
  // Closes the window as its close button does, and destroys it.
  void cerrar();
  // User, password and cause of the demo in the fields.
  void completar_campos();
  // The console text once what is queued has been drained.
  std::string consola();
  bool esperar_fin_de_tarea();

  // What the fake engine's download does; by default it logs in and returns metadatos_de_ejemplo().
  std::function<MetadatosDescarga(const PedidoDescarga&)> descarga;
  std::vector<PedidoDescarga> pedidos;  // what it was asked, in order
  // What its checks and its manual add do; by default they ask the user and
  // the password, as the engine's do, and write no report. A check answers
  // the report its run wrote.
  std::function<ReporteDeLaCorrida()> chequeo_causas;
  std::function<ReporteDeLaCorrida(const tramelio::EntradaSeguimiento&)> chequeo_una_causa;
  std::function<ReporteDeLaCorrida()> chequeo_cedulas;
  std::function<tramelio::AltaManual()> alta_manual;
  // The check of a cause folder; by default the engine's own.
  std::function<tramelio::RevisionCarpeta(const std::string&)> revision_carpeta;
  // By default the automation review and the update check never come during
  // a test, and the feed is a closed local port.
  interfaz_tramelio::AgendaVentana agenda;
  std::unique_ptr<AppTramelio> ventana;
};

// A download that waits until the test lets it go.
class DescargaRetenida {
 public:
  DescargaRetenida();
  std::function<MetadatosDescarga(const PedidoDescarga&)> funcion();
  bool empezo() const;
  void soltar();

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

// The summary pop-ups ("Resumen de control") open now.
std::vector<QWidget*> resumenes_abiertos();

// The texts of the window's labels, in the order they were made.
std::vector<std::string> textos_de(const QWidget* ventana);
// The texts of its buttons, in the same order.
std::vector<std::string> botones_de(const QWidget* ventana);
// Its first button that reads exactly `texto`; nullptr when none does.
QPushButton* boton_de(const QWidget* ventana, const QString& texto);
bool contiene(const std::vector<std::string>& textos, const std::string& texto);
// True when the text holds these whole lines in this order; lines that other
// threads logged meanwhile may stand between them.
::testing::AssertionResult lineas_en_orden(const std::string& texto, const std::vector<std::string>& lineas);

// Takes the addresses the window asks the system to open (a folder, a
// report, a download page) instead of the system: register it for a scheme
// with QDesktopServices::setUrlHandler(esquema, &receptor, "abrir").
class ReceptorDeDirecciones : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> abiertas;

 public slots:
  void abrir(const QUrl& url) { abiertas.push_back(url); }
};

// The texts of one column of the watch-list view, top to bottom as shown.
std::vector<std::string> columna_de_la_vista(AppTramelio& ventana, int columna);
// Its causes, as "CCC 1/2025".
std::vector<std::string> causas_de_la_vista(AppTramelio& ventana);
// Selects the view's row `fila`, counted from the top as shown.
void seleccionar_fila(AppTramelio& ventana, int fila);

// The file's text, or "" when there is none.
std::string leer_si_existe(const std::string& ruta);

}  // namespace pruebas_ventana
