// bench_ventana: the window stays responsive while a check runs. A 10 ms
// timer on the UI thread notes every interval between two of its ticks; the
// longest one is the longest the window went without answering. Measured
// idle first (the window alone), then during a notices check started from its
// button ("Chequear cédulas") against the simulated portal, each run on a
// fresh profile, until its summary pop-up shows. Goal: no gap over 100 ms, the
// log drain's own period.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "comun/ajustes.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/respondedor_cajas.h"
#include "portal_simulado/portal.h"
#include "tramelio/acceso.h"

namespace {

constexpr int kTickMs = 10;
constexpr int kReposoMs = 3000;
constexpr int kCorridas = 3;
// Compared with the raw longest interval, the timer's own 10 ms included.
constexpr double kObjetivoMs = 100;
constexpr int kLimiteCorridaMs = 120000;

// The intervals between ticks of a 10 ms timer while `hasta` is false.
std::vector<double> intervalos_mientras(const std::function<bool()>& hasta, int limite_ms) {
  std::vector<double> intervalos;
  QElapsedTimer reloj;
  reloj.start();
  // The first interval runs from here, before the timer starts, to its first tick.
  qint64 anterior = reloj.nsecsElapsed();
  QTimer tick;
  // The handler captures the locals by reference; the timer, declared after them, is destroyed
  // first, so no tick can reach a dead one.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 ahora = reloj.nsecsElapsed();
    intervalos.push_back(static_cast<double>(ahora - anterior) / 1e6);
    anterior = ahora;
  });
  tick.start(kTickMs);
  while (!hasta() && reloj.elapsed() < limite_ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Reaching limite_ms also ends here, with the same kind of result, so the caller must check for
  // itself whether its condition was met.
  return intervalos;
}

// Takes a copy, since it sorts. p goes from 0 to 1 and the rank is truncated, without
// interpolation: for 300 values and p = 0.99, 0.99 × 299 = 296.01 picks index 296.
double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

bool hay_resumen() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Resumen de control") return true;
  }
  return false;
}

// A summary left visible would make hay_resumen() true in the next run before that run shows its
// own.
void cerrar_resumenes() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Resumen de control") w->close();
  }
}

void imprimir(const char* que, const std::vector<double>& v) {
  // max_element gives end() for an empty vector, which must not be dereferenced.
  const double maximo = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
  std::printf("%-44s máximo %7.1f ms   p99 %6.1f ms   mediana %5.1f ms   (%zu ticks)\n", que, maximo,
              percentil(v, 0.99), percentil(v, 0.5), v.size());
}

}  // namespace

int main(int argc, char** argv) {
  // The process id keeps simultaneous benches out of each other's profile.
  const std::filesystem::path perfil =
      std::filesystem::temp_directory_path() / ("bench_ventana_" + std::to_string(::getpid()));
  comun::definir_variable_entorno("HOME", perfil.string());
  comun::definir_variable_entorno("LOCALAPPDATA", (perfil / "Local").string());
  // Must be set before the QApplication is built, which picks its platform plugin then.
  comun::definir_variable_entorno("QT_QPA_PLATFORM", "offscreen");
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("demo"));
  portal.iniciar();
  comun::definir_variable_entorno("QUELVO_LEX_URL", portal.url_login());
  comun::definir_variable_entorno("QUELVO_HEADLESS", "1");
  comun::definir_variable_entorno("QUELVO_ESCALA_ESPERAS", "0.1");
  QApplication aplicacion(argc, argv);

  std::vector<double> reposo;
  std::vector<double> chequeo;
  double maximo_por_corrida = 0;
  for (int corrida = 0; corrida < kCorridas; ++corrida) {
    // The previous run's window has already been destroyed at the end of its iteration, so nothing
    // of it still uses the profile being deleted.
    std::filesystem::remove_all(perfil);
    tramelio::asegurar_estructura();
    portal.cerrar_sesiones();
    interfaz_tramelio::AgendaVentana agenda;
    // An hour is far beyond the 3 s at rest plus the 120 s limit, so neither falls inside a
    // measurement.
    agenda.primera_revision = agenda.chequeo_actualizacion = std::chrono::hours(1);
    interfaz_tramelio::AppTramelio ventana(interfaz_tramelio::motor_real(), agenda);
    ventana.show();
    ventana.var_usuario.poner("demo");
    ventana.var_contrasena.poner("demo");
    const interfaz_tramelio::RespondedorDeCajas cajas(QMessageBox::No);
    // The condition is never true, so this lasts the full 3 s; at rest is measured once, before
    // any check has run.
    if (corrida == 0) reposo = intervalos_mientras([] { return false; }, kReposoMs);
    if (!ventana.accion_chequear_cedulas()) return EXIT_FAILURE;
    const std::vector<double> v =
        intervalos_mientras([&] { return !ventana.en_ejecucion() && hay_resumen(); }, kLimiteCorridaMs);
    if (!hay_resumen()) {
      std::fprintf(stderr, "La corrida %d no terminó en su resumen.\n", corrida + 1);
      return EXIT_FAILURE;
    }
    // Despite its name, this keeps the longest gap over all the runs.
    maximo_por_corrida = std::max(maximo_por_corrida, *std::max_element(v.begin(), v.end()));
    // Pooled, so the percentiles cover the ticks of every run together.
    chequeo.insert(chequeo.end(), v.begin(), v.end());
    cerrar_resumenes();
  }
  std::filesystem::remove_all(perfil);

  std::printf("Hilo de la ventana, intervalos de un timer de %d ms:\n", kTickMs);
  imprimir("ventana sola", reposo);
  imprimir("durante \"Chequear cédulas\" (3 corridas)", chequeo);
  const double maximo_reposo = *std::max_element(reposo.begin(), reposo.end());
  // With 60 ms during the check and 12 ms at rest, this prints 5.00 and 0.60, "cumple"; exactly
  // 100 ms still passes.
  std::printf("hueco máximo durante el chequeo / en reposo: %.2f   hueco máximo / objetivo %.0f ms: %.2f  %s\n",
              maximo_por_corrida / maximo_reposo, kObjetivoMs, maximo_por_corrida / kObjetivoMs,
              maximo_por_corrida <= kObjetivoMs ? "cumple" : "NO CUMPLE");
  // The verdict is only printed: a missed goal does not change the exit status, which fails when a
  // check does not start or ends without its summary.
  return EXIT_SUCCESS;
}
