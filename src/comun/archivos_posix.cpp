#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "comun/archivos_plataforma.h"

namespace fs = std::filesystem;

namespace comun::plataforma {
namespace {

[[noreturn]] void fallar(const char* que, const fs::path& p) {
  throw fs::filesystem_error(que, p, std::error_code(errno, std::generic_category()));
}

void escribir_todo(int fd, std::string_view contenido, const fs::path& p) {
  const char* datos = contenido.data();
  std::size_t resta = contenido.size();
  while (resta > 0) {
    const ssize_t n = ::write(fd, datos, resta);
    if (n < 0) {
      if (errno == EINTR) continue;
      fallar("No se pudo escribir el archivo", p);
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


void escribir_y_sincronizar(const fs::path& temporal, std::string_view contenido, Permisos permisos) {
  const mode_t modo = permisos == Permisos::solo_propietario ? 0600 : 0644;
  Descriptor fd(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo));
  if (fd.get() < 0) fallar("No se pudo crear el archivo temporal", temporal);
  // The umask may have widened nothing but could have narrowed; an explicit
  // chmod makes the owner-only promise hold whatever the umask is.
  if (permisos == Permisos::solo_propietario && ::fchmod(fd.get(), 0600) != 0) {
    fallar("No se pudieron fijar los permisos", temporal);
  }
  escribir_todo(fd.get(), contenido, temporal);
  if (::fsync(fd.get()) != 0) fallar("No se pudo sincronizar el archivo", temporal);
}

void reemplazar(const fs::path& origen, const fs::path& destino) {
  if (::rename(origen.c_str(), destino.c_str()) != 0) fallar("No se pudo reemplazar el archivo", destino);
  sincronizar_carpeta(destino);
}

bool mover_si_libre(const fs::path& origen, const fs::path& destino) {
  // link() fails with EEXIST when the name is taken, atomically, unlike a
  // check followed by a rename.
  if (::link(origen.c_str(), destino.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fallar("No se pudo mover el archivo", destino);
  }
  ::unlink(origen.c_str());
  sincronizar_carpeta(destino);
  return true;
}

bool crear_exclusivo(const fs::path& destino, std::string_view contenido) {
  Descriptor fd(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    fallar("No se pudo crear el archivo", destino);
  }
  escribir_todo(fd.get(), contenido, destino);
  return true;
}

void agregar_con_bloqueo(const fs::path& destino, std::string_view contenido) {
  Descriptor fd(::open(destino.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) fallar("No se pudo abrir el archivo", destino);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fallar("No se pudo bloquear el archivo", destino);
  }
  escribir_todo(fd.get(), contenido, destino);
}

ManijaBloqueo tomar_bloqueo(const fs::path& archivo) {
  Descriptor fd(::open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) fallar("No se pudo abrir el archivo de bloqueo", archivo);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fallar("No se pudo bloquear el archivo", archivo);
  }
  return fd.soltar();
}

void soltar_bloqueo(ManijaBloqueo manija) {
  // Closing the descriptor releases the flock.
  ::close(static_cast<int>(manija));
}

}  // namespace comun::plataforma

namespace comun {

unsigned long id_este_proceso() { return static_cast<unsigned long>(::getpid()); }

// EPERM: it runs, under another user.
bool proceso_vivo(unsigned long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace comun
