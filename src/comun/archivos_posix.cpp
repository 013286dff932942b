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

// Call it straight after the failing call: a later system call could overwrite errno.
[[noreturn]] void fallar(OperacionArchivo operacion, const fs::path& p) {
  throw ErrorArchivo(operacion, p, std::error_code(errno, std::generic_category()));
}

void fallar_si_anunciado(PasoDisco paso, OperacionArchivo operacion, const fs::path& p) {
  if (const std::error_code codigo = anunciar(paso, p)) throw ErrorArchivo(operacion, p, codigo);
}

void escribir_todo(int fd, std::string_view contenido, const fs::path& p) {
  fallar_si_anunciado(PasoDisco::escribir, OperacionArchivo::escribir, p);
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

// Sole owner of a descriptor, closing it also when fallar throws. The negative value of a failed
// open() is kept for the caller to test and is not closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Once fd_ is -1 the destructor closes nothing, so the caller must.
  int soltar() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A folder that cannot be flushed is no failure of the write: the file is
// whole under its name, and only the name's survival of a power cut is at stake.
void sincronizar_carpeta(const fs::path& archivo) {
  const fs::path carpeta = archivo.has_parent_path() ? archivo.parent_path() : fs::path(".");
  if (anunciar(PasoDisco::sincronizar_carpeta, carpeta)) return;
  Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

void sincronizar(int fd, const fs::path& p) {
  fallar_si_anunciado(PasoDisco::sincronizar, OperacionArchivo::escribir, p);
  if (::fsync(fd) != 0) fallar(OperacionArchivo::escribir, p);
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

namespace {

// Makes an open regular file the owner's alone (a device such as /dev/full
// is left as it is).
bool hacer_propio(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::fchmod(fd, 0600) == 0);
}

// Opens for writing with `banderas`, a created file with the permissions;
// -1 and errno on failure. An owner-only file is made so explicitly: the
// umask may have narrowed the mode, and a file that was there already keeps
// the mode it had.
int abrir_para_escribir(const fs::path& archivo, int banderas, Permisos permisos) {
  const bool propio = permisos == Permisos::solo_propietario;
  const int fd = ::open(archivo.c_str(), O_WRONLY | O_CLOEXEC | banderas, propio ? 0600 : 0644);
  if (fd < 0 || !propio || hacer_propio(fd)) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// A file created where nothing is, for writing.
int abrir_nuevo(const fs::path& archivo, Permisos permisos) {
  const int fd = abrir_para_escribir(archivo, O_CREAT | O_EXCL, permisos);
  if (fd < 0) fallar(OperacionArchivo::escribir, archivo);
  return fd;
}

}  // namespace

void escribir_y_sincronizar(const fs::path& temporal, std::string_view contenido, Permisos permisos) {
  Descriptor fd(abrir_nuevo(temporal, permisos));
  escribir_todo(fd.get(), contenido, temporal);
  sincronizar(fd.get(), temporal);
}

ManijaArchivo crear_nuevo(const fs::path& archivo) { return abrir_nuevo(archivo, Permisos::normales); }

void escribir_en(ManijaArchivo manija, std::string_view datos, const fs::path& archivo) {
  escribir_todo(static_cast<int>(manija), datos, archivo);
}

void sincronizar_y_cerrar(ManijaArchivo manija, const fs::path& archivo) {
  const Descriptor fd(static_cast<int>(manija));
  sincronizar(fd.get(), archivo);
}

void cerrar(ManijaArchivo manija) noexcept { ::close(static_cast<int>(manija)); }

void reemplazar(const fs::path& origen, const fs::path& destino) {
  fallar_si_anunciado(PasoDisco::renombrar, OperacionArchivo::escribir, destino);
  if (::rename(origen.c_str(), destino.c_str()) != 0) fallar(OperacionArchivo::escribir, destino);
  sincronizar_carpeta(destino);
}

bool mover_si_libre(const fs::path& origen, const fs::path& destino) {
  // link() fails with EEXIST when the name is taken, atomically, unlike a
  // check followed by a rename.
  fallar_si_anunciado(PasoDisco::renombrar, OperacionArchivo::mover, destino);
  if (::link(origen.c_str(), destino.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fallar(OperacionArchivo::mover, destino);
  }
  ::unlink(origen.c_str());
  sincronizar_carpeta(destino);
  return true;
}

bool crear_exclusivo(const fs::path& destino, std::string_view contenido, Permisos permisos) {
  Descriptor fd(abrir_para_escribir(destino, O_CREAT | O_EXCL, permisos));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    fallar(OperacionArchivo::escribir, destino);
  }
  escribir_todo(fd.get(), contenido, destino);
  return true;
}

void agregar_con_bloqueo(const fs::path& destino, std::string_view contenido, Permisos permisos) {
  Descriptor fd(abrir_para_escribir(destino, O_CREAT | O_APPEND, permisos));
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
  // Without soltar() the destructor would close the descriptor and drop the lock before the caller
  // had it.
  return fd.soltar();
}

void soltar_bloqueo(ManijaBloqueo manija) {
  // Closing the descriptor releases the flock.
  ::close(static_cast<int>(manija));
}

// The largest value pid_t can hold, not the system's configured limit.
unsigned long long id_proceso_maximo() { return static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()); }

// Returns nullptr when there is no wording of its own for the code.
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
