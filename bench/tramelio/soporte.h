// What the engine benchmarks share: a throw-away profile and the settings
// that point the engine at a simulated portal, the portal run as a program of
// its own, the engine's output kept out of the figures, the process's memory,
// and the summary of repeated measurements.
//
// The figures are written with std::printf, apart from comun::imprimir: that
// channel carries the engine's own lines, which the benchmarks capture.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "comun/json.h"
#include "comun/salida.h"

namespace bench_tramelio {

using Reloj = std::chrono::steady_clock;

// Milliseconds between two instants.
double ms_entre(Reloj::time_point desde, Reloj::time_point hasta);

// The processor time this thread has used so far, in milliseconds: the part
// of a wall time that is this process's own work and not a wait for Chrome.
double ms_de_cpu_de_este_hilo();
// The same for the whole process (every thread of it).
double ms_de_cpu_del_proceso();

// ---- Profile and settings --------------------------------------------------------

// A fresh folder under the system's temporary area, removed with everything
// in it when the object goes.
class CarpetaTemporal {
 public:
  explicit CarpetaTemporal(const std::string& prefijo);
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

// The engine's environment for a benchmark, set before the engine reads any
// setting or path: HOME and LOCALAPPDATA in a throw-away folder (a real
// profile is never touched), no browser window, and the wait scale (kept when
// QUELVO_ESCALA_ESPERAS is already set, so a run can try another one).
class EntornoMotor {
 public:
  explicit EntornoMotor(const char* escala_por_defecto);
  // Where the engine signs on; call before the engine's first setting read.
  static void apuntar_al_portal(const std::string& url_login);
  double escala() const;

 private:
  CarpetaTemporal perfil_;
};

// ---- Programs of their own ----------------------------------------------------------

// Starts a program (looked up on PATH when the name has no "/") with this
// process's environment. `salida`, when given, becomes its standard output;
// `sin_errores` sends its standard error to /dev/null. Throws when it cannot start.
pid_t lanzar_programa(const std::vector<std::string>& argumentos, int salida = -1, bool sin_errores = false);

// Waits for it and answers its exit status (-signal when a signal ended it).
int esperar_programa(pid_t pid);

// ---- The simulated portal as a program of its own ------------------------------------

// The portal_simulado program serving a scenario (a fixture name or a JSON
// path), so that its threads and buffers are outside this process's memory.
// It is stopped (SIGTERM, then waited for) when the object goes. With a
// `puerto`, it listens there (a later scenario at the address the engine
// already has); else on a free one.
class PortalExterno {
 public:
  explicit PortalExterno(const std::string& escenario, int puerto = 0);
  ~PortalExterno();
  PortalExterno(const PortalExterno&) = delete;
  PortalExterno& operator=(const PortalExterno&) = delete;

  const std::string& url_login() const { return url_login_; }
  std::string url_base() const;  // "http://127.0.0.1:PORT"

 private:
  void detener();

  pid_t pid_ = -1;
  int salida_ = -1;  // the read end of its standard output, kept open while it runs
  std::string url_login_;
};

// ---- The engine's output ----------------------------------------------------------

// When a line was printed, how long its printing thread had slept in the
// fixed pauses by then, and the processor time it and the whole process had
// used (all taken on that thread, so they are the engine's own).
struct Marca {
  Reloj::time_point cuando;
  std::int64_t ms_esperados = 0;
  double ms_cpu_hilo = 0;
  double ms_cpu_proceso = 0;
};

// Captures everything the engine prints for as long as the object lives, and
// notes every line that starts with one of `marcas`. With
// QUELVO_BENCH_LINEAS set, every line also goes to standard error with the
// milliseconds since the object was made ("*" marks the thread that made it):
// the timeline to look at when a figure misses its goal.
class SalidaDelMotor {
 public:
  explicit SalidaDelMotor(std::vector<std::string> marcas = {});
  ~SalidaDelMotor();
  SalidaDelMotor(const SalidaDelMotor&) = delete;
  SalidaDelMotor& operator=(const SalidaDelMotor&) = delete;

  // The lines seen for a mark, in order.
  std::vector<Marca> marcas(const std::string& marca) const;
  // Forgets the text and the moments (before the next repetition).
  void reiniciar();
  // The last lines printed, for a failure's message.
  std::string final_del_texto(std::size_t caracteres = 4000) const;

 private:
  void recibir(std::string_view pieza);

  mutable std::mutex m_;
  std::vector<std::string> marcas_;
  std::map<std::string, std::vector<Marca>> vistas_;
  Reloj::time_point inicio_;
  std::thread::id hilo_ = std::this_thread::get_id();
  bool linea_de_tiempo_;
  std::string texto_;
  comun::Sumidero anterior_;
};

// ---- The engine's prompts -------------------------------------------------------

// The prompts of a check answered as the lawyer would on the demo portal
// (user and password "demo", "no" to remembering them); the previous
// answers come back when the object goes.
class RespuestasDemo {
 public:
  RespuestasDemo();
  ~RespuestasDemo();
  RespuestasDemo(const RespuestasDemo&) = delete;
  RespuestasDemo& operator=(const RespuestasDemo&) = delete;

 private:
  comun::Entrada visible_;
  comun::Entrada oculta_;
};

// ---- The frame of a benchmark ------------------------------------------------------

// A benchmark's main: the repetitions asked on the command line (first
// argument, else `por_defecto`), the engine's output captured for the whole
// run (with `marcas`), and a failure reported on standard error with the
// engine's last lines (exit status 1).
int ejecutar_benchmark(int argc, char** argv, int por_defecto, std::vector<std::string> marcas,
                       const std::function<void(int repeticiones, SalidaDelMotor& salida)>& cuerpo);

// "corrida 2/5: ..." on standard output at once, so a long run shows it is alive.
void avisar_avance(const char* que, int hecha, int total, const std::string& texto);

// ---- What the engine leaves and meets ---------------------------------------------------

// The documents in a case folder as a lawyer sees them (no hidden files in
// progress, no pending logs, no index); 0 when the folder is not there.
std::size_t documentos_en(const std::string& carpeta);

// A scenario (JSON for portal_simulado::escenario_desde_json) of `causas`
// causes CCC NUMBER/2025 from `primer_numero` on, each with its own one-page
// case file of two small PDFs.
comun::Registro escenario_de_causas(const char* nombre, int causas, int primer_numero);

// ---- Memory ------------------------------------------------------------------------

struct Memoria {
  double pico_mib = 0;       // VmHWM: the peak resident set since start (or since the last reset)
  double residente_mib = 0;  // VmRSS: now
};

// This process's resident memory, from /proc/self/status.
Memoria memoria_del_proceso();

// Brings the peak (VmHWM) down to the present resident size, so that the next
// reading tells the peak of what follows; false where the system refuses.
bool reiniciar_pico_de_memoria();

// ---- Repeated measurements ------------------------------------------------------

double mediana(std::vector<double> valores);
double minimo(const std::vector<double>& valores);

// "83.3 ms"
std::string cifra(double valor, const char* unidad, int decimales = 1);

// One figure line: name, median and minimum, unit, and the goal beside it.
void imprimir_cifra(const std::string& nombre, const std::vector<double>& valores, const std::string& unidad,
                    const std::string& objetivo);

// "cumple" / "NO CUMPLE": whether a figure meets its goal.
std::string veredicto(bool cumple);

}  // namespace bench_tramelio
