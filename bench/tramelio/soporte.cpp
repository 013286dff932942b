/*
 * Gives the benchmarks a private profile to run the engine in, child programs to compare or serve
 * it, a record of what it prints, and the arithmetic behind the printed figures. A run starts in
 * ejecutar_benchmark, which captures the engine's output and then calls the benchmark's body. The
 * body sets up the environment, starts a portal and points the engine at its address before
 * measuring. Environment variables, the output sink and the prompt handlers belong to the whole
 * process, so the objects that set them must outlive the engine work that relies on them.
 */
#include "soporte.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/texto.h"
#include "comun/tiempo.h"

extern char** environ;

namespace bench_tramelio {
namespace {

// The portal prints its sign-on address at once; a portal that says nothing
// for this long did not start.
constexpr int kEsperaPortalMs = 10000;
// A stopped portal that has not exited after this long is killed.
constexpr auto kEsperaFinPortal = std::chrono::seconds(5);
constexpr auto kPausaFinPortal = std::chrono::milliseconds(20);

constexpr double kKbPorMib = 1024.0;

// For calls that report through errno. posix_spawnp returns its error code instead, so
// lanzar_programa formats that one itself.
std::string error_del_sistema(const std::string& que) { return que + ": " + std::strerror(errno); }

// One line of /proc/self/status ("VmHWM:   12345 kB"), in MiB; 0 when absent.
double campo_de_estado(const std::string& estado, const char* campo) {
  for (const std::string& linea : comun::separar_lineas(estado)) {
    // The field name carries its colon, so strtod starts on the blanks before the number and stops
    // at " kB": 12345 kB gives about 12.1 MiB.
    if (comun::empieza_con(linea, campo)) return std::strtod(linea.c_str() + std::strlen(campo), nullptr) / kKbPorMib;
  }
  return 0;
}

// Reads one byte at a time, so nothing after the line break is taken from the pipe. The line comes
// back without its break.
std::string leer_linea_con_plazo(int fd, int plazo_ms) {
  std::string linea;
  const auto limite = Reloj::now() + std::chrono::milliseconds(plazo_ms);
  char c = 0;
  while (true) {
    // Worked out again on every pass: the limit covers the whole line, and a portal that trickles
    // bytes cannot stretch it.
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (resta <= 0 || ::poll(&p, 1, static_cast<int>(resta)) <= 0) {
      throw std::runtime_error("El portal simulado no dio su dirección de ingreso a tiempo");
    }
    const ssize_t n = ::read(fd, &c, 1);
    // Zero bytes means that every write end of the pipe is closed, which is how a portal that
    // exits early is noticed before the time limit.
    if (n <= 0) throw std::runtime_error("El portal simulado terminó sin dar su dirección de ingreso");
    if (c == '\n') return linea;
    linea.push_back(c);
  }
}

// "830.1, 812.4, 790.0"
std::string lista_de_valores(const std::vector<double>& valores) {
  std::string texto;
  char pieza[32];
  for (double v : valores) {
    std::snprintf(pieza, sizeof pieza, "%s%.1f", texto.empty() ? "" : ", ", v);
    texto += pieza;
  }
  return texto;
}

}  // namespace

double ms_entre(Reloj::time_point desde, Reloj::time_point hasta) {
  return std::chrono::duration<double, std::milli>(hasta - desde).count();
}

namespace {

// Seconds and nanoseconds joined in milliseconds: 2 s and 500000000 ns give 2000 + 500 = 2500.
double ms_de_reloj(clockid_t reloj) {
  timespec t{};
  ::clock_gettime(reloj, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

// Processor time of the calling thread alone; time spent asleep or blocked does not count.
double ms_de_cpu_de_este_hilo() { return ms_de_reloj(CLOCK_THREAD_CPUTIME_ID); }

// Processor time of all the threads together, so it can grow faster than the wall clock.
double ms_de_cpu_del_proceso() { return ms_de_reloj(CLOCK_PROCESS_CPUTIME_ID); }

// ---- Profile and settings --------------------------------------------------------

CarpetaTemporal::CarpetaTemporal(const std::string& prefijo) {
  // mkdtemp overwrites the six X in place, so the template has to be a writable string, and
  // afterwards it holds the real name.
  std::string plantilla =
      comun::texto_de_ruta(std::filesystem::temp_directory_path() / comun::ruta(prefijo + "-XXXXXX"));
  if (!::mkdtemp(plantilla.data())) throw std::runtime_error(error_del_sistema("No pude crear " + plantilla));
  ruta_ = plantilla;
}

// The error_code form keeps a failed deletion from throwing out of a destructor.
CarpetaTemporal::~CarpetaTemporal() {
  std::error_code ec;
  std::filesystem::remove_all(comun::ruta(ruta_), ec);
}

// The temporary profile exists before the body runs, so HOME can point into it. Programs launched
// later inherit these variables too.
EntornoMotor::EntornoMotor(const char* escala_por_defecto) : perfil_("quelvo-bench-perfil") {
  comun::definir_variable_entorno("HOME", perfil_.ruta());
  comun::definir_variable_entorno("LOCALAPPDATA", comun::unir_ruta(perfil_.ruta(), "AppData/Local"));
  comun::definir_variable_entorno("QUELVO_HEADLESS", "1");
  // A scale set by whoever runs the benchmark wins over the benchmark's own default.
  if (!comun::variable_entorno_definida("QUELVO_ESCALA_ESPERAS")) {
    comun::definir_variable_entorno("QUELVO_ESCALA_ESPERAS", escala_por_defecto);
  }
}

void EntornoMotor::apuntar_al_portal(const std::string& url_login) {
  comun::definir_variable_entorno("QUELVO_LEX_URL", url_login);
}

// Asks the settings rather than remembering the default, so a scale given from outside is the one
// reported.
double EntornoMotor::escala() const { return comun::leer_ajustes().escala_esperas; }

// ---- The engine's prompts -------------------------------------------------------

RespuestasDemo::RespuestasDemo()
    : visible_(comun::instalar_entrada_visible([](const std::string& pregunta) {
        // Visible questions that mention "Usuario" get the demo user, and the others get "n";
        // hidden ones get the demo password.
        return comun::contiene(pregunta, "Usuario") ? std::string("demo") : std::string("n");
      })),
      oculta_(comun::instalar_entrada_oculta([](const std::string&) { return std::string("demo"); })) {}

// Puts back the handlers found at construction, so nested objects must be destroyed in reverse
// order.
RespuestasDemo::~RespuestasDemo() {
  comun::instalar_entrada_visible(visible_);
  comun::instalar_entrada_oculta(oculta_);
}

// ---- Programs of their own ----------------------------------------------------------

pid_t lanzar_programa(const std::vector<std::string>& argumentos, int salida, bool sin_errores) {
  // argv needs writable char pointers. They point into this copy, which must not change or go away
  // until the spawn returns.
  std::vector<std::string> copia = argumentos;
  std::vector<char*> argv;
  for (std::string& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  // A negative descriptor leaves the child on this process's stdout. The duplicate does not
  // inherit close-on-exec, so it survives into the program even when the original descriptor
  // closes there.
  if (salida >= 0) posix_spawn_file_actions_adddup2(&acciones, salida, STDOUT_FILENO);
  if (sin_errores) posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int r = ::posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (r != 0) throw std::runtime_error("No pude iniciar " + argumentos.front() + ": " + std::strerror(r));
  return pid;
}

// Returns the exit code, or the signal number negated: a program killed by SIGKILL gives -9. Only
// 0 means success.
int esperar_programa(pid_t pid) {
  int estado = 0;
  // A signal can interrupt the wait without the child having ended, so EINTR just waits again.
  while (::waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(error_del_sistema("No pude esperar al programa"));
  }
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -WTERMSIG(estado);
}

// ---- The simulated portal as a program of its own ------------------------------------

PortalExterno::PortalExterno(const std::string& escenario, int puerto) {
  int tubo[2];
  // Close-on-exec keeps both pipe ends out of launched programs, except for the copy made as the
  // portal's stdout. A stray write end in another child would hide the portal's exit.
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error(error_del_sistema("No pude crear el tubo del portal"));
  try {
    // Its line about where it listens would mix with the figures.
    std::vector<std::string> argumentos = {QUELVO_PROGRAMA_PORTAL};
    if (puerto > 0) argumentos.insert(argumentos.end(), {"--puerto", std::to_string(puerto)});
    argumentos.push_back(escenario);
    pid_ = lanzar_programa(argumentos, tubo[1], true);
  } catch (...) {
    ::close(tubo[0]);
    ::close(tubo[1]);
    throw;
  }
  ::close(tubo[1]);
  // This process's write end is closed by now, so the portal's exit reaches the reader as end of
  // file.
  salida_ = tubo[0];
  try {
    url_login_ = leer_linea_con_plazo(salida_, kEsperaPortalMs);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the child and the pipe are
    // released here.
    detener();
    throw;
  }
}

PortalExterno::~PortalExterno() { detener(); }

// Can be called again without effect: pid_ and salida_ go to -1 once released. It asks with
// SIGTERM first and reaps the child in either case, so no zombie is left.
void PortalExterno::detener() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto limite = Reloj::now() + kEsperaFinPortal;
    int estado = 0;
    // With WNOHANG, 0 means still running; the loop polls every 20 ms until the child ends or the
    // limit passes.
    while (::waitpid(pid_, &estado, WNOHANG) == 0) {
      if (Reloj::now() > limite) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &estado, 0);
        break;
      }
      std::this_thread::sleep_for(kPausaFinPortal);
    }
    pid_ = -1;
  }
  if (salida_ >= 0) ::close(salida_);
  salida_ = -1;
}

std::string PortalExterno::url_base() const {
  const auto esquema = url_login_.find("://");
  return url_login_.substr(0, url_login_.find('/', esquema == std::string::npos ? 0 : esquema + 3));
}

// ---- The engine's output ----------------------------------------------------------

SalidaDelMotor::SalidaDelMotor(std::vector<std::string> marcas)
    : marcas_(std::move(marcas)), inicio_(Reloj::now()), linea_de_tiempo_(comun::variable_entorno_definida("QUELVO_BENCH_LINEAS")) {
  // The sink holds a pointer to this object, so it must stay in place until the destructor
  // reinstalls the previous sink.
  anterior_ = comun::instalar_sumidero([this](std::string_view pieza) { recibir(pieza); });
}

SalidaDelMotor::~SalidaDelMotor() { comun::instalar_sumidero(anterior_); }

void SalidaDelMotor::recibir(std::string_view pieza) {
  // Taken before the lock, so waiting for another thread's piece does not shift the mark's time.
  const auto ahora = Reloj::now();
  std::lock_guard<std::mutex> lock(m_);
  if (linea_de_tiempo_) {
    // A string_view has no closing null, hence the explicit length.
    std::fprintf(stderr, "%10.1f %c %.*s", ms_entre(inicio_, ahora), std::this_thread::get_id() == hilo_ ? '*' : ' ',
                 static_cast<int>(pieza.size()), pieza.data());
  }
  texto_.append(pieza);
  for (const std::string& marca : marcas_) {
    // A mark counts only at the start of a piece, not in the middle. The waiting and thread CPU
    // figures are those of the thread that wrote the piece, as the sink runs on it.
    if (comun::empieza_con(pieza, marca)) {
      vistas_[marca].push_back({ahora, comun::ms_esperados_en_este_hilo(), ms_de_cpu_de_este_hilo(),
                                ms_de_cpu_del_proceso()});
    }
  }
}

// Returns a copy made under the lock, since other threads may still be adding marks. A mark not
// seen gives an empty list.
std::vector<Marca> SalidaDelMotor::marcas(const std::string& marca) const {
  std::lock_guard<std::mutex> lock(m_);
  const auto it = vistas_.find(marca);
  return it == vistas_.end() ? std::vector<Marca>() : it->second;
}

// Forgets text and marks but keeps inicio_, so the printed timeline runs on from the same origin.
void SalidaDelMotor::reiniciar() {
  std::lock_guard<std::mutex> lock(m_);
  texto_.clear();
  vistas_.clear();
}

// Counts bytes from the end: with 10 stored and 4 asked for, it returns from position 6.
std::string SalidaDelMotor::final_del_texto(std::size_t caracteres) const {
  std::lock_guard<std::mutex> lock(m_);
  return texto_.size() <= caracteres ? texto_ : texto_.substr(texto_.size() - caracteres);
}

// ---- The frame of a benchmark ------------------------------------------------------

int ejecutar_benchmark(int argc, char** argv, int por_defecto, std::vector<std::string> marcas,
                       const std::function<void(int repeticiones, SalidaDelMotor& salida)>& cuerpo) {
  // atoi gives 0 for text that is not a number, so that, a zero, a negative or no argument all
  // fall back to the default count.
  const int pedidas = argc > 1 ? std::atoi(argv[1]) : 0;
  // Declared outside the try so that the handler can still print the engine's last output.
  SalidaDelMotor salida(std::move(marcas));
  try {
    cuerpo(pedidas > 0 ? pedidas : por_defecto, salida);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    const std::string ultimas = salida.final_del_texto();
    if (!ultimas.empty()) std::fprintf(stderr, "Últimas líneas del motor:\n%s\n", ultimas.c_str());
    return 1;
  }
}

void avisar_avance(const char* que, int hecha, int total, const std::string& texto) {
  std::printf("%s %d/%d: %s\n", que, hecha, total, texto.c_str());
  // Without the flush, progress would sit in the buffer when stdout goes to a file or a pipe.
  std::fflush(stdout);
}

// ---- Memory ------------------------------------------------------------------------

Memoria memoria_del_proceso() {
  // The peak covers the time since the last successful reiniciar_pico_de_memoria, or since the
  // process began if there was none.
  std::ifstream archivo("/proc/self/status");
  const std::string estado((std::istreambuf_iterator<char>(archivo)), std::istreambuf_iterator<char>());
  return {campo_de_estado(estado, "VmHWM:"), campo_de_estado(estado, "VmRSS:")};
}

bool reiniciar_pico_de_memoria() {
  // "5" resets the peak resident size (proc(5), clear_refs).
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  // The write reaches the kernel only on flushing, so a refusal shows in the stream's state just
  // after it. A file that did not open also gives false.
  clear_refs.flush();
  return static_cast<bool>(clear_refs);
}

// ---- Repeated measurements ------------------------------------------------------

double mediana(std::vector<double> valores) {
  // Works on its own copy, so sorting leaves the caller's run order alone. {3, 1, 2} gives 2; {4,
  // 1, 3, 2} gives (2 + 3) / 2 = 2.5; an empty list gives 0.
  if (valores.empty()) return 0;
  std::sort(valores.begin(), valores.end());
  const std::size_t m = valores.size() / 2;
  return valores.size() % 2 ? valores[m] : (valores[m - 1] + valores[m]) / 2;
}

double minimo(const std::vector<double>& valores) {
  return valores.empty() ? 0 : *std::min_element(valores.begin(), valores.end());
}

std::string cifra(double valor, const char* unidad, int decimales) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.*f %s", decimales, valor, unidad);
  return texto;
}

void imprimir_cifra(const std::string& nombre, const std::vector<double>& valores, const std::string& unidad,
                    const std::string& objetivo) {
  std::printf("  %-52s mediana %9.1f %-6s mínimo %9.1f %-6s  [%s]\n", nombre.c_str(), mediana(valores), unidad.c_str(),
              minimo(valores), unidad.c_str(), objetivo.c_str());
  std::printf("  %-52s (corridas: %s)\n", "", lista_de_valores(valores).c_str());
}

std::string veredicto(bool cumple) { return cumple ? "cumple" : "NO CUMPLE"; }

std::size_t documentos_en(const std::string& carpeta) {
  std::size_t n = 0;
  if (!comun::existe(carpeta)) return 0;
  for (const auto& e : std::filesystem::directory_iterator(comun::ruta(carpeta))) {
    const std::string nombre = comun::texto_de_ruta(e.path().filename());
    // rfind with position 0 tests only the start of the name. Hidden files, names starting with
    // "pendientes_" or "indice_expediente", and subfolders add 0.
    n += e.is_regular_file() && nombre.front() != '.' && nombre.rfind("pendientes_", 0) != 0 &&
         nombre.rfind("indice_expediente", 0) != 0;
  }
  return n;
}

// Builds numbered causes on top of the demo: with causas 2 and primer_numero 100, causa0 gets
// number 100 and causa1 gets 101.
comun::Registro escenario_de_causas(const char* nombre, int causas, int primer_numero) {
  comun::Registro lista = comun::Registro::array();
  comun::Registro expedientes = comun::Registro::object();
  for (int i = 0; i < causas; ++i) {
    // The same key goes in the cause's "expediente" and in the map of case files, which ties the
    // two together.
    const std::string clave = "causa" + std::to_string(i);
    lista.push_back({{"jurisdiccion", "CCC"}, {"numero", primer_numero + i}, {"anio", 2025}, {"expediente", clave}});
    expedientes[clave] = {{"caratula", "CAUSA " + std::to_string(i) + " s/ HURTO"},
                          {"actuaciones", comun::Registro::array()},
                          {"generar", {{"cantidad", 2}, {"tamano", "4 KB"}}}};
  }
  expedientes["principal"] = nullptr;
  return comun::Registro{{"basado_en", "demo"}, {"nombre", nombre}, {"causas", lista}, {"expedientes", expedientes}};
}

}  // namespace bench_tramelio
