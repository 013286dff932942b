// Chrome on POSIX: a forked child in its own process group, with the command
// pipe on descriptor 3, the answer pipe on 4, standard input from the null
// device and standard output and error into a drained pipe.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <limits>

#include "navegador/cdp/proceso.h"
#include "navegador/cdp/tipos.h"

extern char** environ;

namespace navegador::cdp {
namespace {

// Chrome reads commands on 3 and writes answers on 4.
constexpr int kFdComandos = 3;
constexpr int kFdRespuestas = 4;
// Where the child parks its descriptors before placing them, so that none of
// them already is 3 or 4 (dup2 onto itself would keep close-on-exec set).
constexpr int kFdAparte = 10;
// Carries a failed exec's errno to the parent; closed by the exec itself.
constexpr int kFdEstadoExec = 5;
// Enough of Chrome's standard error to show why it did not start.
constexpr std::size_t kTamColaErrores = 8 * 1024;
// How often a wait for the process looks again.
constexpr auto kPasoEspera = std::chrono::milliseconds(10);
// How long the error drain sleeps between looks at its stop flag.
constexpr int kPasoDrenajeMs = 200;
// How long the tail may still take to arrive after the process is gone.
constexpr auto kEsperaFinErrores = std::chrono::milliseconds(1000);

void cerrar_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Tuberia {
  int lectura = -1;
  int escritura = -1;
  Tuberia() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      throw ErrorLanzamiento(std::string("No pude crear la tubería para hablar con Chrome: ") + std::strerror(errno));
    }
    lectura = fds[0];
    escritura = fds[1];
  }
  ~Tuberia() {
    cerrar_fd(lectura);
    cerrar_fd(escritura);
  }
  Tuberia(const Tuberia&) = delete;
  Tuberia& operator=(const Tuberia&) = delete;
  int soltar_lectura() { return std::exchange(lectura, -1); }
  int soltar_escritura() { return std::exchange(escritura, -1); }
};

// Writes while SIGPIPE is blocked on this thread, and swallows the one a
// vanished reader raised, so a dead Chrome never kills the whole program.
bool escribir_sin_sigpipe(int fd, std::string_view bytes) {
  sigset_t tubo, anterior, pendientes;
  sigemptyset(&tubo);
  sigaddset(&tubo, SIGPIPE);
  sigpending(&pendientes);
  const bool ya_pendiente = sigismember(&pendientes, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &tubo, &anterior);
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!ok && errno == EPIPE && !ya_pendiente) {
    const timespec cero{0, 0};
    sigtimedwait(&tubo, nullptr, &cero);
  }
  pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  return ok;
}

class CanalPosix final : public CanalBytes {
 public:
  CanalPosix(int lectura, int escritura) : lectura_(lectura), escritura_(escritura) {
    Tuberia despertador;
    despertar_lectura_ = despertador.soltar_lectura();
    despertar_escritura_ = despertador.soltar_escritura();
  }
  ~CanalPosix() override {
    cerrar_fd(lectura_);
    cerrar_fd(escritura_);
    cerrar_fd(despertar_lectura_);
    cerrar_fd(despertar_escritura_);
  }

  std::size_t leer(char* destino, std::size_t capacidad) override {
    for (;;) {
      pollfd fds[2] = {{lectura_, POLLIN, 0}, {despertar_lectura_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return 0;
      }
      if (fds[1].revents != 0) return 0;
      const ssize_t n = ::read(lectura_, destino, capacidad);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }

  bool escribir_todo(std::string_view bytes) override {
    std::lock_guard<std::mutex> bloqueo(m_);
    return escritura_ >= 0 && escribir_sin_sigpipe(escritura_, bytes);
  }

  void cerrar() override {
    const char uno = 1;
    if (!cerrado_.exchange(true)) {
      [[maybe_unused]] const ssize_t n = ::write(despertar_escritura_, &uno, 1);
    }
    std::lock_guard<std::mutex> bloqueo(m_);
    cerrar_fd(escritura_);
  }

 private:
  int lectura_;
  int escritura_;
  int despertar_lectura_ = -1;
  int despertar_escritura_ = -1;
  std::mutex m_;
  std::atomic<bool> cerrado_{false};
};

class ProcesoPosix final : public ProcesoChrome {
 public:
  ProcesoPosix(pid_t pid, int errores) : pid_(pid), errores_(errores) {
    drenaje_ = std::thread([this] { drenar(); });
  }
  ~ProcesoPosix() override {
    if (!recogido_) matar();
    parar_ = true;
    drenaje_.join();
    cerrar_fd(errores_);
  }

  int pid() const override { return static_cast<int>(pid_); }

  bool esperar_salida(std::chrono::milliseconds tiempo) override {
    const auto limite = std::chrono::steady_clock::now() + tiempo;
    while (!recogido_) {
      siginfo_t info{};
      // WNOWAIT leaves the exited leader unreaped, so its group id cannot be
      // reused while the stragglers of the group are swept.
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
        ::kill(-pid_, SIGKILL);
        recoger();
        break;
      }
      if (std::chrono::steady_clock::now() >= limite) return false;
      std::this_thread::sleep_for(kPasoEspera);
    }
    return true;
  }

  void matar() override {
    if (recogido_) return;
    matar_sin_esperar();
    recoger();
  }

  // Until the leader is reaped its group id cannot be reused, so the signal
  // reaches nobody else's processes.
  void matar_sin_esperar() override {
    if (recogido_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
  }

  std::string cola_errores() override {
    std::unique_lock<std::mutex> bloqueo(m_);
    // Once the process is gone the rest of its output is on its way.
    if (recogido_) drenado_.wait_for(bloqueo, kEsperaFinErrores, [this] { return fin_errores_; });
    return cola_;
  }

 private:
  void recoger() {
    int estado = 0;
    while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
    }
    recogido_ = true;
  }

  void drenar() {
    char trozo[4096];
    while (!parar_) {
      pollfd fd{errores_, POLLIN, 0};
      const int listo = ::poll(&fd, 1, kPasoDrenajeMs);
      if (listo <= 0) continue;
      const ssize_t n = ::read(errores_, trozo, sizeof trozo);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> bloqueo(m_);
      if (n <= 0) {
        fin_errores_ = true;
        drenado_.notify_all();
        return;
      }
      cola_.append(trozo, static_cast<std::size_t>(n));
      if (cola_.size() > kTamColaErrores) cola_.erase(0, cola_.size() - kTamColaErrores);
    }
  }

  pid_t pid_;
  int errores_;
  std::atomic<bool> recogido_{false};
  std::atomic<bool> parar_{false};
  std::mutex m_;
  std::condition_variable drenado_;
  bool fin_errores_ = false;
  std::string cola_;
  std::thread drenaje_;
};

// Only async-signal-safe calls from here to the exec: the parent may have
// other threads holding locks that the child would never see released.
[[noreturn]] void ejecutar_en_hijo(const char* ruta, char* const* argv, char* const* envp, pid_t padre, int comandos,
                                   int respuestas, int errores, int estado) {
  ::setpgid(0, 0);
#ifdef __linux__
  // Chrome must not outlive us. The signal comes when the forking thread
  // ends, so the browser belongs to the thread that launched it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != padre) ::_exit(1);
#else
  (void)padre;
#endif
  const int a = ::fcntl(comandos, F_DUPFD_CLOEXEC, kFdAparte);
  const int b = ::fcntl(respuestas, F_DUPFD_CLOEXEC, kFdAparte);
  const int e = ::fcntl(errores, F_DUPFD_CLOEXEC, kFdAparte);
  const int s = ::fcntl(estado, F_DUPFD_CLOEXEC, kFdAparte);
  const int nulo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (a < 0 || b < 0 || e < 0 || s < 0 || nulo < 0) ::_exit(127);
  ::dup2(nulo, 0);
  ::dup2(e, 1);
  ::dup2(e, 2);
  ::dup2(a, kFdComandos);
  ::dup2(b, kFdRespuestas);
  ::dup2(s, kFdEstadoExec);
  ::fcntl(kFdEstadoExec, F_SETFD, FD_CLOEXEC);
  // Nothing else of ours (sockets, files) may leak into the browser.
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, kFdEstadoExec + 1, ~0U, 0) != 0)
#endif
  {
    const long maximo = ::sysconf(_SC_OPEN_MAX);
    for (int fd = kFdEstadoExec + 1; fd < (maximo > 0 ? maximo : 1024); ++fd) ::close(fd);
  }
  sigset_t vacio;
  sigemptyset(&vacio);
  ::sigprocmask(SIG_SETMASK, &vacio, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(ruta, argv, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(kFdEstadoExec, &error, sizeof error);
  ::_exit(127);
}

std::vector<char*> punteros(std::vector<std::string>& textos) {
  std::vector<char*> p;
  for (auto& t : textos) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ChromeIniciado iniciar_chrome(const std::string& ejecutable, const std::vector<std::string>& argumentos,
                              const CambiosEntorno& entorno) {
  std::vector<std::string> todos{ejecutable, "--remote-debugging-pipe"};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv = punteros(todos);
  // Built before the fork: the child may only make async-signal-safe calls.
  std::vector<std::string> actual;
  for (char** e = environ; *e != nullptr; ++e) actual.emplace_back(*e);
  std::vector<std::string> variables = entorno_del_hijo(actual, entorno, false);
  std::vector<char*> envp = punteros(variables);

  Tuberia comandos, respuestas, errores, estado;
  const pid_t padre = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw ErrorLanzamiento(std::string("No pude crear el proceso de Chrome: ") + std::strerror(errno));
  if (pid == 0) {
    ejecutar_en_hijo(ejecutable.c_str(), argv.data(), envp.data(), padre, comandos.lectura, respuestas.escritura,
                     errores.escritura, estado.escritura);
  }
  ::setpgid(pid, pid);  // also from here, so the group exists whichever runs first
  cerrar_fd(comandos.lectura);
  cerrar_fd(respuestas.escritura);
  cerrar_fd(errores.escritura);
  cerrar_fd(estado.escritura);

  int error = 0;
  ssize_t n;
  while ((n = ::read(estado.lectura, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    int ignorado = 0;
    ::waitpid(pid, &ignorado, 0);
    throw ErrorLanzamiento("No pude ejecutar Chrome (" + ejecutable + "): " + std::strerror(error) + ".");
  }
  ChromeIniciado iniciado;
  iniciado.proceso = std::make_unique<ProcesoPosix>(pid, errores.soltar_lectura());
  iniciado.canal = std::make_unique<CanalPosix>(respuestas.soltar_lectura(), comandos.soltar_escritura());
  return iniciado;
}

std::vector<std::string> ubicaciones_chrome() {
  static const char* const kNombres[] = {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"};
  const char* const path = std::getenv("PATH");
  const std::string camino = path ? path : "";
  std::vector<std::string> carpetas;
  std::size_t desde = 0;
  while (desde <= camino.size()) {
    const std::size_t hasta = std::min(camino.find(':', desde), camino.size());
    if (hasta > desde) carpetas.push_back(camino.substr(desde, hasta - desde));
    desde = hasta + 1;
  }
  std::vector<std::string> encontrados;
  for (const char* nombre : kNombres) {
    for (const auto& carpeta : carpetas) {
      const std::string ruta = carpeta + "/" + nombre;
      struct stat st {};
      if (::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(ruta.c_str(), X_OK) == 0) {
        encontrados.push_back(ruta);
        break;
      }
    }
  }
  return encontrados;
}

bool es_superusuario() { return ::geteuid() == 0; }

// comun has the same three for the engine's files; the CDP client takes
// nothing from the system's own layers, so it keeps its own.
unsigned long id_de_este_proceso() { return static_cast<unsigned long>(::getpid()); }

unsigned long long id_proceso_maximo() { return static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()); }

// EPERM: it runs, under another user.
bool proceso_vivo(unsigned long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace navegador::cdp
