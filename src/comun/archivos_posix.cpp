#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <system_error>

#include "comun/archivos_plataforma.h"

namespace fs = std::filesystem;

namespace comun::plataforma {
namespace {

[[noreturn]] void fallar(OperacionArchivo operacion, const fs::path& p) {
  throw ErrorArchivo(operacion, p, std::error_code(errno, std::generic_category()));
}

void escribir_todo(int fd, std::string_view contenido, const fs::path& p) {
  const char* datos = contenido.data();
  std::size_t resta = contenido.size();
  while (resta > 0) {
    const ssize_t n = ::write(fd, datos, resta);
    if (n < 0) {
      if (errno == EINTR) continue;
      fallar(OperacionArchivo::escribir, p);
    }
    datos += n;
    resta -= static_cast<std::size_t>(n);
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int soltar() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void sincronizar_carpeta(const fs::path& archivo) {
  const fs::path carpeta = archivo.has_parent_path() ? archivo.parent_path() : fs::path(".");
  Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::string leer_todo(const fs::path& archivo, std::size_t maximo) {
  Descriptor fd(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fallar(OperacionArchivo::leer, archivo);
  std::string contenido;
  char trozo[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), trozo, sizeof trozo);
    if (n < 0) {
      if (errno == EINTR) continue;
      fallar(OperacionArchivo::leer, archivo);
    }
    if (n == 0) return contenido;
    contenido.append(trozo, static_cast<std::size_t>(n));
    if (contenido.size() > maximo) return contenido;
  }
}

void escribir_y_sincronizar(const fs::path& temporal, std::string_view contenido, Permisos permisos) {
  const mode_t modo = permisos == Permisos::solo_propietario ? 0600 : 0644;
  Descriptor fd(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo));
  if (fd.get() < 0) fallar(OperacionArchivo::escribir, temporal);
  // The umask may have widened nothing but could have narrowed; an explicit
  // chmod makes the owner-only promise hold whatever the umask is.
  if (permisos == Permisos::solo_propietario && ::fchmod(fd.get(), 0600) != 0) {
    fallar(OperacionArchivo::escribir, temporal);
  }
  escribir_todo(fd.get(), contenido, temporal);
  if (::fsync(fd.get()) != 0) fallar(OperacionArchivo::escribir, temporal);
}

void reemplazar(const fs::path& origen, const fs::path& destino) {
  if (::rename(origen.c_str(), destino.c_str()) != 0) fallar(OperacionArchivo::escribir, destino);
  sincronizar_carpeta(destino);
}

bool mover_si_libre(const fs::path& origen, const fs::path& destino) {
  // link() fails with EEXIST when the name is taken, atomically, unlike a
  // check followed by a rename.
  if (::link(origen.c_str(), destino.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fallar(OperacionArchivo::mover, destino);
  }
  ::unlink(origen.c_str());
  sincronizar_carpeta(destino);
  return true;
}

bool crear_exclusivo(const fs::path& destino, std::string_view contenido) {
  Descriptor fd(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    fallar(OperacionArchivo::escribir, destino);
  }
  escribir_todo(fd.get(), contenido, destino);
  return true;
}

void agregar_con_bloqueo(const fs::path& destino, std::string_view contenido) {
  Descriptor fd(::open(destino.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) fallar(OperacionArchivo::escribir, destino);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fallar(OperacionArchivo::bloquear, destino);
  }
  escribir_todo(fd.get(), contenido, destino);
}

ManijaBloqueo tomar_bloqueo(const fs::path& archivo) {
  Descriptor fd(::open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) fallar(OperacionArchivo::bloquear, archivo);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fallar(OperacionArchivo::bloquear, archivo);
  }
  return fd.soltar();
}

void soltar_bloqueo(ManijaBloqueo manija) {
  // Closing the descriptor releases the flock.
  ::close(static_cast<int>(manija));
}

unsigned long long id_proceso_maximo() { return static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()); }

const char* explicar_error_propio(const std::error_code& codigo) {
#ifdef EDQUOT
  if (codigo.default_error_condition() == std::error_condition(EDQUOT, std::generic_category())) {
    return "se llegó al límite de espacio de tu usuario en el disco";
  }
#endif
  (void)codigo;
  return nullptr;
}

}  // namespace comun::plataforma

namespace comun {

unsigned long id_este_proceso() { return static_cast<unsigned long>(::getpid()); }

// EPERM: it runs, under another user.
bool proceso_vivo(unsigned long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Linux names the running executable in /proc; where that link is missing
// the folder is unknown.
std::string carpeta_del_programa() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : texto_de_ruta(exe.parent_path());
}

}  // namespace comun
