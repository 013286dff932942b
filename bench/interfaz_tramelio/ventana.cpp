// bench_ventana: how long the window's UI thread can go without answering
// while a task runs, in the real window (offscreen platform) with the engine
// on headless Chromium against the simulated portal (the demo, run as a
// program of its own): a whole case-file download ("Descargar expediente"
// pressed) and a notices check ("Chequear cédulas"), each until its summary.
// The automation's review and the update check are kept out of the way.
//
// Two figures per task, from the press to the task's end:
//  - the drain's worst period: the log queue's drain re-arms itself every
//    100 ms on the UI thread, so the longest time between two drains, less
//    those 100 ms, is the longest the console and the status line stood still;
//  - the longest block of the event loop, seen by a 10 ms probe timer: its
//    longest interval less its own 10 ms.
// Goal for both: under 100 ms.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "comun/ajustes.h"
#include "interfaz_tramelio/consola/consola.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "soporte.h"
#include "tramelio/acceso.h"

namespace {

using bench_tramelio::Reloj;

// The demo's own scale: the fixed pauses as the demo shows them.
constexpr const char* kEscalaEsperas = "0.2";
constexpr int kRepeticionesPorDefecto = 3;
constexpr double kPeriodoDrenajeMs = 100;
constexpr int kPeriodoSondaMs = 10;
constexpr double kObjetivoBloqueoMs = 100;
constexpr int kLimiteTareaMs = 180000;

// The longest interval between consecutive instants.
double mayor_intervalo_ms(const std::vector<Reloj::time_point>& instantes) {
  double mayor = 0;
  for (std::size_t i = 1; i < instantes.size(); ++i) {
    mayor = std::max(mayor, bench_tramelio::ms_entre(instantes[i - 1], instantes[i]));
  }
  return mayor;
}

struct Corrida {
  double peor_periodo_drenaje_ms = 0;
  double peor_bloqueo_sonda_ms = 0;
  double tarea_ms = 0;
  std::size_t drenajes = 0;
};

bool hay_resumen() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Resumen de control") return true;
  }
  return false;
}

void cerrar_resumenes() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Resumen de control") w->close();
  }
}

struct Tarea {
  const char* nombre;
  std::function<void(interfaz_tramelio::AppTramelio&)> pulsar;
};

const Tarea kTareas[] = {
    {"descarga del expediente de la demostración",
     [](interfaz_tramelio::AppTramelio& v) {
       v.campos().jurisdiccion->setText("CCC");
       v.campos().numero->setText("16351");
       v.campos().anio->setText("2025");
       QTest::mouseClick(v.boton_descargar(), Qt::LeftButton);
     }},
    {"chequeo de cédulas", [](interfaz_tramelio::AppTramelio& v) { v.accion_chequear_cedulas(); }},
};

Corrida una_corrida(const Tarea& tarea) {
  tramelio::asegurar_estructura();
  // "No" to the watch list.
  const interfaz_tramelio::RespondedorDeCajas cajas(QMessageBox::No);
  interfaz_tramelio::AgendaVentana agenda;
  agenda.primera_revision = agenda.chequeo_actualizacion = std::chrono::hours(1);
  interfaz_tramelio::AppTramelio ventana(interfaz_tramelio::motor_real(), agenda);
  ventana.show();
  ventana.campos().usuario->setText("demo");
  ventana.campos().contrasena->setText("demo");

  std::vector<Reloj::time_point> drenajes;
  std::vector<Reloj::time_point> sonda;
  QObject::connect(&ventana.consola(), &interfaz_tramelio::Consola::drenada, [&] {
    if (ventana.en_ejecucion()) drenajes.push_back(Reloj::now());
  });
  QTimer temporizador;
  temporizador.setTimerType(Qt::PreciseTimer);
  QObject::connect(&temporizador, &QTimer::timeout, [&] {
    if (ventana.en_ejecucion()) sonda.push_back(Reloj::now());
  });
  temporizador.start(kPeriodoSondaMs);

  const Reloj::time_point inicio = Reloj::now();
  tarea.pulsar(ventana);
  const bool termino = QTest::qWaitFor([&] { return !ventana.en_ejecucion() && hay_resumen(); }, kLimiteTareaMs);
  const Reloj::time_point fin = Reloj::now();
  if (!termino || cajas.vista("Proceso con error") != nullptr) {
    std::fprintf(stderr, "La tarea (%s) no terminó con su resumen.\n", tarea.nombre);
    std::exit(1);
  }
  cerrar_resumenes();
  return {mayor_intervalo_ms(drenajes) - kPeriodoDrenajeMs, mayor_intervalo_ms(sonda) - kPeriodoSondaMs,
          bench_tramelio::ms_entre(inicio, fin), drenajes.size()};
}

void medir(const Tarea& tarea, int repeticiones) {
  std::vector<double> drenaje;
  std::vector<double> sonda;
  std::vector<double> duracion;
  for (int i = 1; i <= repeticiones; ++i) {
    const Corrida c = una_corrida(tarea);
    drenaje.push_back(c.peor_periodo_drenaje_ms);
    sonda.push_back(c.peor_bloqueo_sonda_ms);
    duracion.push_back(c.tarea_ms);
    bench_tramelio::avisar_avance(tarea.nombre, i, repeticiones,
                                  bench_tramelio::cifra(c.tarea_ms, "ms") + ", " + std::to_string(c.drenajes) +
                                      " drenajes, peor drenaje +" + bench_tramelio::cifra(c.peor_periodo_drenaje_ms, "ms"));
  }
  const double peor_drenaje = *std::max_element(drenaje.begin(), drenaje.end());
  const double peor_sonda = *std::max_element(sonda.begin(), sonda.end());
  std::printf("\nbench_ventana: %s (escala de esperas %s)\n", tarea.nombre, std::getenv("QUELVO_ESCALA_ESPERAS"));
  bench_tramelio::imprimir_cifra("del clic al fin de la tarea", duracion, "ms", "sin objetivo");
  bench_tramelio::imprimir_cifra("peor período del drenaje menos sus 100 ms", drenaje, "ms",
                                 "peor " + bench_tramelio::cifra(peor_drenaje, "ms") + " < 100 ms: " +
                                     bench_tramelio::veredicto(peor_drenaje < kObjetivoBloqueoMs));
  bench_tramelio::imprimir_cifra("peor bloqueo del hilo de la ventana (sonda de 10 ms)", sonda, "ms",
                                 "peor " + bench_tramelio::cifra(peor_sonda, "ms") + " < 100 ms: " +
                                     bench_tramelio::veredicto(peor_sonda < kObjetivoBloqueoMs));
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticiones = argc > 1 ? std::max(1, std::atoi(argv[1])) : kRepeticionesPorDefecto;
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  const bench_tramelio::PortalExterno portal("demo");
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
  comun::definir_variable_entorno("QT_QPA_PLATFORM", "offscreen");
  int argc_qt = 1;
  QApplication aplicacion(argc_qt, argv);

  for (const Tarea& tarea : kTareas) medir(tarea, repeticiones);
  return 0;
}
