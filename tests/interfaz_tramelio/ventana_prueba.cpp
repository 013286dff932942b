/*
 * Runs the real application window on an engine of replaceable functions, so a test scripts each
 * task and reads back what the window shows. SetUp empties the data folders and installs default
 * functions, abrir wraps them in a MotorVentana and shows the window, and TearDown lets a running
 * task end before destroying it. The wrappers look up the fixture's functions at each call, so a
 * test can also replace them after abrir, between tasks; agenda has to be set before it. The free
 * functions build engine data or read and drive the widgets.
 */
#include "ventana_prueba.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/consola/consola.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/reportes.h"

namespace pruebas_ventana {

MetadatosDescarga metadatos_de_ejemplo() {
  MetadatosDescarga m;
  m.resultado = {.opcion_elegida = 1, .fila_index = 3, .texto_resultado = "CCC 016351/2025 | PEREZ, JUAN s/ ROBO"};
  // Made by the engine's own folder function, so the path is that of the cause completar_campos
  // types in.
  m.carpeta_causa = tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025", ""});
  m.ultima_actuacion = {.fecha = "2025-03-05", .firma = "2025-03-05|AUTOS A SENTENCIA|FILA"};
  m.resumen_descarga = {.paginas_recorridas = 3, .multimedia_encolados = 17, .multimedia_descargados = 17, .errores = 1};
  return m;
}

tramelio::Credenciales preguntar_credenciales() {
  tramelio::Credenciales c;
  c.usuario = comun::pedir_linea("Usuario Lex: ");
  c.contrasena = comun::pedir_linea_oculta("Contraseña Lex: ");
  return c;
}

void ingresar(const tramelio::Credenciales& credenciales) {
  comun::imprimir("Login OK");
  // The hook may be unset, and then the login only prints its line.
  if (tramelio::_tramelio_ingreso_aceptado) tramelio::_tramelio_ingreso_aceptado(credenciales);
}

comun::Registro resultados(int cuantos) {
  comun::Registro lista = comun::Registro::array();
  for (int i = 0; i < cuantos; ++i) {
    // fila_index starts at 2 and the title at 1: resultados(3) gives rows 2, 3, 4 titled
    // EXPEDIENTE 1, 2, 3, so a position taken for a fila_index shows up.
    lista.push_back({{"fila_index", i + 2}, {"texto", "CCC 016351/2025 | EXPEDIENTE " + std::to_string(i + 1)}});
  }
  return lista;
}

tramelio::ReporteLeido escribir_reporte(std::string_view tipo, const char* resumen) {
  tramelio::Reporte reporte = tramelio::iniciar_reporte(tipo);
  tramelio::terminar_reporte(reporte, comun::desde_texto_json(resumen));
  // Reports are looked up by task title, not by kind; any other kind than kReporteCedulas falls to
  // the causes title.
  const bool de_cedulas = tipo == tramelio::kReporteCedulas;
  return *tramelio::obtener_ultimo_reporte(de_cedulas ? "Chequear cédulas" : "Chequear causas en seguimiento");
}

void VentanaConMotorFalso::SetUp() {
  const comun::RutasQuelvo& r = comun::rutas();
  std::error_code ec;
  // Has to come before asegurar_estructura, which sets the folders up again. With ec a failed
  // removal does not throw.
  for (const std::string& carpeta : {r.DATA_DIR, r.USER_DOCUMENTS_ROOT}) std::filesystem::remove_all(comun::ruta(carpeta), ec);
  tramelio::asegurar_estructura();
  descarga = [](const PedidoDescarga& p) {
    ingresar(p.credenciales);
    return metadatos_de_ejemplo();
  };
  const auto sin_reporte = [] {
    preguntar_credenciales();
    return ReporteDeLaCorrida();
  };
  chequeo_causas = sin_reporte;
  // Adapts the same default to the one check that receives an entry.
  chequeo_una_causa = [sin_reporte](const tramelio::EntradaSeguimiento&) { return sin_reporte(); };
  chequeo_cedulas = sin_reporte;
  revision_carpeta = tramelio::revisar_carpeta_causa;
  alta_manual = [] {
    preguntar_credenciales();
    return tramelio::AltaManual{};
  };
  agenda.primera_revision = agenda.chequeo_actualizacion = std::chrono::hours(1);
  agenda.version_url = "http://127.0.0.1:9/version.json";
}

void VentanaConMotorFalso::TearDown() {
  // Null when the test never called abrir or already called cerrar.
  if (!ventana) return;
  // What the test left open or about to open (a question after a download,
  // a summary) is answered, so that the task can end.
  const interfaz_tramelio::RespondedorDeCajas al_final(QMessageBox::No);
  // A DescargaRetenida must have been released by now, or this waits its full thirty seconds.
  esperar_fin_de_tarea();
  // Time for what the window opens just after the task ends, while al_final is still there to
  // answer it.
  dejar_correr(std::chrono::milliseconds(50));
  ventana.reset();
}

AppTramelio& VentanaConMotorFalso::abrir() {
  interfaz_tramelio::MotorVentana motor{
      .descargar_expediente =
          [this](const PedidoDescarga& p) {
            // Recorded before descarga runs, so a request whose download throws or blocks is
            // listed too.
            pedidos.push_back(p);
            return descarga(p);
          },
      .chequear_causas = [this] { return chequeo_causas(); },
      .chequear_una_causa = [this](const tramelio::EntradaSeguimiento& e) { return chequeo_una_causa(e); },
      .chequear_cedulas = [this] { return chequeo_cedulas(); },
      .agregar_causa = [this] { return alta_manual(); },
      .revisar_carpeta = [this](const std::string& carpeta) { return revision_carpeta(carpeta); }};
  ventana = std::make_unique<AppTramelio>(std::move(motor), agenda);
  ventana->show();
  return *ventana;
}

void VentanaConMotorFalso::cerrar() {
  // close() runs the window's own closing code first; afterwards ventana is null and the helpers
  // that use it can't be called until abrir.
  ventana->close();
  ventana.reset();
}

void VentanaConMotorFalso::completar_campos() {
  const interfaz_tramelio::CamposFormulario& c = ventana->campos();
  c.usuario->setText("demo");
  c.contrasena->setText("Clave-Secreta-1");
  c.jurisdiccion->setText("CCC");
  c.numero->setText("16351");
  c.anio->setText("2025");
}

std::string VentanaConMotorFalso::consola() {
  bool drenada = false;
  const auto conexion = QObject::connect(&ventana->consola(), &interfaz_tramelio::Consola::drenada, [&] { drenada = true; });
  esperar_que([&] { return drenada; });
  // The lambda writes to a local variable, so it must not outlive this call. The text is returned
  // even if the wait ran out.
  QObject::disconnect(conexion);
  return ventana->consola().texto().toStdString();
}

bool VentanaConMotorFalso::esperar_fin_de_tarea() {
  // Already true when no task is running, so true does not prove that one ran.
  return esperar_que([this] { return !ventana->en_ejecucion(); }, std::chrono::seconds(30));
}

// Shared by the test's object and the functions it hands out, so either may be destroyed first.
struct DescargaRetenida::Estado {
  std::atomic<bool> empezo{false};
  std::promise<void> suelta;
  // Initialised from suelta, so it must stay declared after it. Being shared, it can be waited on
  // by more than one download.
  std::shared_future<void> espera = suelta.get_future().share();
};

DescargaRetenida::DescargaRetenida() : estado_(std::make_shared<Estado>()) {}

std::function<MetadatosDescarga(const PedidoDescarga&)> DescargaRetenida::funcion() {
  return [estado = estado_](const PedidoDescarga&) {
    // Set before blocking, so a test that sees empezo() knows the download was entered and cannot
    // return until soltar.
    estado->empezo = true;
    estado->espera.wait();
    return metadatos_de_ejemplo();
  };
}

bool DescargaRetenida::empezo() const { return estado_->empezo; }
// Call it once: a second set_value throws std::future_error. Called before the download starts, it
// makes the wait return at once.
void DescargaRetenida::soltar() { estado_->suelta.set_value(); }

std::vector<QWidget*> resumenes_abiertos() {
  std::vector<QWidget*> abiertos;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // topLevelWidgets also lists hidden windows, such as a closed pop-up not yet deleted.
    if (w->isVisible() && w->windowTitle() == "Resumen de control") abiertos.push_back(w);
  }
  return abiertos;
}

std::vector<std::string> textos_de(const QWidget* ventana) {
  std::vector<std::string> textos;
  // findChildren goes down through all nested widgets and includes hidden labels.
  for (const QLabel* l : ventana->findChildren<QLabel*>()) textos.push_back(l->text().toStdString());
  return textos;
}

std::vector<std::string> botones_de(const QWidget* ventana) {
  std::vector<std::string> textos;
  for (const QPushButton* b : ventana->findChildren<QPushButton*>()) textos.push_back(b->text().toStdString());
  return textos;
}

QPushButton* boton_de(const QWidget* ventana, const QString& texto) {
  for (QPushButton* b : ventana->findChildren<QPushButton*>()) {
    if (b->text() == texto) return b;
  }
  return nullptr;
}

bool contiene(const std::vector<std::string>& textos, const std::string& texto) {
  return std::find(textos.begin(), textos.end(), texto) != textos.end();
}

::testing::AssertionResult lineas_en_orden(const std::string& texto, const std::vector<std::string>& lineas) {
  const std::vector<std::string> todas = comun::separar_lineas(texto);
  auto desde = todas.begin();
  for (const std::string& linea : lineas) {
    // Each search resumes after the previous match, so a line asked for twice must appear twice:
    // {"a", "a"} fails on "a", "b".
    desde = std::find(desde, todas.end(), linea);
    if (desde == todas.end()) return ::testing::AssertionFailure() << "falta, en orden, '" << linea << "' en:\n" << texto;
    ++desde;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> columna_de_la_vista(AppTramelio& ventana, int columna) {
  // This is the view's own model, so rows come sorted and filtered, not in the file's order.
  const QAbstractItemModel* filas = ventana.vista_seguimiento().vista()->model();
  std::vector<std::string> textos;
  for (int i = 0; i < filas->rowCount(); ++i) textos.push_back(filas->index(i, columna).data().toString().toStdString());
  return textos;
}

std::vector<std::string> causas_de_la_vista(AppTramelio& ventana) { return columna_de_la_vista(ventana, 0); }

void seleccionar_fila(AppTramelio& ventana, int fila) {
  QTreeView* vista = ventana.vista_seguimiento().vista();
  vista->setCurrentIndex(vista->model()->index(fila, 0));
}

// A missing file and an empty one give the same result.
std::string leer_si_existe(const std::string& ruta) { return comun::existe(ruta) ? comun::leer_archivo(ruta) : ""; }

}  // namespace pruebas_ventana
