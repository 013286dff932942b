// bench_ventana: how long the window's UI thread can go without answering
// while a task runs, in the real window (offscreen platform) with the engine
// on headless Chromium against the simulated portal (the demo, run as a
// program of its own): a whole case-file download ("Descargar expediente"
// pressed) and a notices check ("Chequear cédulas"), each until its summary;
// and the check of a 2 GiB cause folder ("Revisar carpeta de causa": every
// file read and hashed), until its verdict. The automation's review and the
// update check are kept out of the way.
//
//   bench_ventana [REPETICIONES] [descarga|cedulas|carpeta]   (one task only)
//
// Two figures per task, from the press to the task's end:
//  - the drain's worst period: the log queue's drain re-arms itself every
//    100 ms on the UI thread, so the longest time between two drains, less
//    those 100 ms, is the longest the console and the status line stood still;
//  - the longest block of the event loop, seen by a 10 ms probe timer: its
//    longest interval less its own 10 ms.
// Goal for both: under 100 ms.
#include <QTreeView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "interfaz_tramelio/consola/consola.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/ventana/vista_seguimiento.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/indice.h"
#include "tramelio/seguimiento.h"

namespace {

using bench_tramelio::Reloj;

// The demo's own scale: the fixed pauses as the demo shows them.
constexpr const char* kEscalaEsperas = "0.2";
constexpr int kRepeticionesPorDefecto = 3;
constexpr double kPeriodoDrenajeMs = 100;
constexpr int kPeriodoSondaMs = 10;
constexpr double kObjetivoBloqueoMs = 100;
constexpr int kLimiteTareaMs = 180000;

// The cause folder: a few hearing videos and many scanned writs, 2 GiB in all.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kBytesCarpeta = 2048 * kMiB;
constexpr int kVideos = 6;
constexpr std::uint64_t kBytesEscrito = 2 * kMiB;
// Left free on the disk when it cannot take the whole folder.
constexpr std::uint64_t kMargenDisco = 1024 * kMiB;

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

// ---- The 2 GiB cause folder ---------------------------------------------------------

// Real bytes (not holes): a random MiB over and over, so that every read is
// as long as a real file's.
void escribir_archivo_de(const std::string& ruta, std::uint64_t bytes, const std::string& bloque) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("No pude crear " + ruta);
  for (std::uint64_t escritos = 0; escritos < bytes; escritos += bloque.size()) {
    const std::size_t ahora = static_cast<std::size_t>(std::min<std::uint64_t>(bloque.size(), bytes - escritos));
    if (std::fwrite(bloque.data(), 1, ahora, f) != ahora) {
      std::fclose(f);
      throw std::runtime_error("No pude escribir " + ruta);
    }
  }
  if (std::fclose(f) != 0) throw std::runtime_error("No pude escribir " + ruta);
}

// As large as asked, or as the disk can take leaving kMargenDisco free.
std::uint64_t bytes_posibles(const std::string& carpeta) {
  const std::uintmax_t libres = std::filesystem::space(carpeta).available;
  if (libres >= kBytesCarpeta + kMargenDisco) return kBytesCarpeta;
  const std::uint64_t posibles = libres > kMargenDisco ? libres - kMargenDisco : 0;
  std::fprintf(stderr, "El disco no da para %s: uso %s.\n", bench_tramelio::cifra(kBytesCarpeta / kMiB, "MiB", 0).c_str(),
               bench_tramelio::cifra(static_cast<double>(posibles / kMiB), "MiB", 0).c_str());
  return posibles;
}

// A cause folder whose index lists every file with its digest, as a download
// leaves it, and the watch list's entry that names it; made once for all runs.
class CarpetaGrande {
 public:
  CarpetaGrande() : temporal_("quelvo_bench_carpeta") {
    const std::string& carpeta = temporal_.ruta();
    bytes_ = bytes_posibles(carpeta);
    std::mt19937_64 azar(20250305);
    std::string bloque(kMiB, '\0');
    for (char& c : bloque) c = static_cast<char>(azar());
    const std::uint64_t bytes_videos = bytes_ * 3 / 4;
    const int escritos = static_cast<int>((bytes_ - bytes_videos) / kBytesEscrito);
    std::vector<tramelio::EntradaIndice> entradas;
    const auto agregar = [&](const std::string& nombre, std::uint64_t bytes, int numero) {
      escribir_archivo_de(comun::unir_ruta(carpeta, nombre), bytes, bloque);
      const std::optional<tramelio::DesenlaceDocumento> d = tramelio::desenlace_de_archivo_presente(carpeta, nombre);
      if (!d) throw std::runtime_error("No pude leer " + nombre);
      entradas.push_back(tramelio::entrada_de_documento(
          "05/03/2025\nDetalle:\nACTUACION " + std::to_string(numero), "", *d, "2025-03-05 10:00:00"));
    };
    for (int i = 0; i < kVideos; ++i) agregar("audiencia_" + std::to_string(i + 1) + ".mp4", bytes_videos / kVideos, i);
    for (int i = 0; i < escritos; ++i) agregar("escrito_" + std::to_string(i + 1) + ".pdf", kBytesEscrito, kVideos + i);
    archivos_ = static_cast<int>(entradas.size());
    tramelio::anotar_en_indice(carpeta, "CCC 16351/2025", entradas);
  }

  // On the list of this run's profile, once.
  void en_la_lista() const {
    if (!tramelio::cargar_lista_seguimiento().empty()) return;
    tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "16351", "2025", "Carpeta grande"},
                                               .carpeta_causa = temporal_.ruta()});
  }
  std::uint64_t bytes() const { return bytes_; }
  int archivos() const { return archivos_; }

 private:
  bench_tramelio::CarpetaTemporal temporal_;
  std::uint64_t bytes_ = 0;
  int archivos_ = 0;
};

// Made on its first use, so that a run of the other tasks makes none; gone with the program.
const CarpetaGrande& carpeta_grande() {
  static const auto carpeta = [] {
    std::fprintf(stderr, "Preparando la carpeta de causa grande...\n");
    auto c = std::make_unique<CarpetaGrande>();
    std::fprintf(stderr, "Carpeta: %d archivos, %s.\n", c->archivos(),
                 bench_tramelio::cifra(static_cast<double>(c->bytes() / kMiB), "MiB", 0).c_str());
    return c;
  }();
  return *carpeta;
}

void revisar_carpeta_grande(interfaz_tramelio::AppTramelio& v) {
  QTreeView& lista = *v.vista_seguimiento().vista();
  lista.setCurrentIndex(lista.model()->index(0, 0));
  for (QPushButton* b : v.findChildren<QPushButton*>()) {
    if (b->text() == "Revisar carpeta de causa") QTest::mouseClick(b, Qt::LeftButton);
  }
}

// ---- The tasks -----------------------------------------------------------------------

struct Tarea {
  const char* clave;  // the command line's name for it
  const char* nombre;
  std::function<void(interfaz_tramelio::AppTramelio&)> pulsar;
  // What the window has shown once the task has ended.
  std::function<bool(const interfaz_tramelio::RespondedorDeCajas&)> terminada =
      [](const interfaz_tramelio::RespondedorDeCajas&) { return hay_resumen(); };
  // Made before the window (which reads the watch list when it is built) and the clock start.
  std::function<void()> preparar = [] {};
};

const Tarea kTareas[] = {
    {"descarga", "descarga del expediente de la demostración",
     [](interfaz_tramelio::AppTramelio& v) {
       v.campos().jurisdiccion->setText("CCC");
       v.campos().numero->setText("16351");
       v.campos().anio->setText("2025");
       QTest::mouseClick(v.boton_descargar(), Qt::LeftButton);
     }},
    {"cedulas", "chequeo de cédulas", [](interfaz_tramelio::AppTramelio& v) { v.accion_chequear_cedulas(); }},
    {"carpeta", "revisión de una carpeta de causa de 2 GiB", revisar_carpeta_grande,
     [](const interfaz_tramelio::RespondedorDeCajas& cajas) {
       return cajas.vista("Carpeta completa") != nullptr || cajas.vista("Carpeta con diferencias") != nullptr ||
              cajas.vista("Error") != nullptr;
     },
     [] { carpeta_grande().en_la_lista(); }},
};

Corrida una_corrida(const Tarea& tarea) {
  tramelio::asegurar_estructura();
  tarea.preparar();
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
  const bool termino = QTest::qWaitFor([&] { return !ventana.en_ejecucion() && tarea.terminada(cajas); }, kLimiteTareaMs);
  const Reloj::time_point fin = Reloj::now();
  if (!termino || cajas.vista("Proceso con error") != nullptr || cajas.vista("Carpeta con diferencias") != nullptr ||
      cajas.vista("Error") != nullptr) {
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

  const std::string_view solo = argc > 2 ? argv[2] : "";
  for (const Tarea& tarea : kTareas) {
    if (solo.empty() || solo == tarea.clave) medir(tarea, repeticiones);
  }
  return 0;
}
