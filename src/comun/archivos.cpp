#include "comun/archivos.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include "comun/archivos_plataforma.h"

namespace fs = std::filesystem;

namespace comun {
namespace {

std::string frase_operacion(OperacionArchivo operacion) {
  switch (operacion) {
    case OperacionArchivo::leer:
      return "No pude leer ";
    case OperacionArchivo::escribir:
      return "No pude escribir ";
    case OperacionArchivo::crear_carpeta:
      return "No pude crear la carpeta ";
    case OperacionArchivo::borrar:
      return "No pude borrar ";
    case OperacionArchivo::mover:
      return "No pude mover el archivo a ";
    case OperacionArchivo::bloquear:
      return "No pude bloquear ";
  }
  // Reached only by a value that is none of the enumerators.
  return "No pude usar ";
}

std::string mensaje_archivo(OperacionArchivo operacion, const fs::path& ruta, const std::string& causa) {
  return frase_operacion(operacion) + texto_de_ruta(ruta) + ": " + causa + ".";
}

}  // namespace

// causa_ must stay declared before mensaje_ in the class: members are initialised in declaration
// order, and the message is built from causa_.what().
ErrorArchivo::ErrorArchivo(OperacionArchivo operacion, const fs::path& ruta, std::error_code codigo,
                           const std::string& causa)
    // The base's own text is never shown: what() is overridden.
    : fs::filesystem_error("", ruta, codigo),
      causa_(causa.empty() ? explicar_error_sistema(codigo) : causa),
      mensaje_(mensaje_archivo(operacion, ruta, causa_.what())) {}

std::string explicar_error_sistema(const std::error_code& codigo) {
  if (const char* propio = plataforma::explicar_error_propio(codigo)) return propio;
  static const struct {
    std::errc codigo;
    const char* texto;
  } kTabla[] = {
      {std::errc::no_space_on_device, "no hay espacio en el disco"},
      {std::errc::permission_denied, "no hay permiso para hacerlo"},
      {std::errc::operation_not_permitted, "no hay permiso para hacerlo"},
      {std::errc::read_only_file_system, "el disco es de sólo lectura"},
      {std::errc::no_such_file_or_directory, "no existe"},
      {std::errc::not_a_directory, "una parte de la ruta no es una carpeta"},
      {std::errc::is_a_directory, "es una carpeta, no un archivo"},
      {std::errc::file_exists, "ya existe"},
      {std::errc::directory_not_empty, "la carpeta no está vacía"},
      {std::errc::filename_too_long, "la ruta es demasiado larga"},
      {std::errc::too_many_files_open, "hay demasiados archivos abiertos"},
      {std::errc::too_many_files_open_in_system, "hay demasiados archivos abiertos"},
      {std::errc::device_or_resource_busy, "está en uso por otro programa"},
      {std::errc::text_file_busy, "está en uso por otro programa"},
      {std::errc::io_error, "el disco falló al leer o escribir"},
      {std::errc::file_too_large, "el archivo es demasiado grande"},
      {std::errc::cross_device_link, "no se puede mover a otro disco de esa forma"},
      {std::errc::too_many_symbolic_link_levels, "la ruta da vueltas entre enlaces"},
      {std::errc::no_such_device, "el disco no está disponible"},
      {std::errc::no_such_device_or_address, "el disco no está disponible"},
      {std::errc::not_enough_memory, "no alcanza la memoria"},
  };
  for (const auto& fila : kTabla) {
    // Comparing with std::errc goes through the portable error condition, so a native system code
    // matches when its category maps it to that condition, even if the numbers differ.
    if (codigo == fila.codigo) return fila.texto;
  }
  // A code outside the table still gets a usable cause: value 71 gives "falló con el error 71 del
  // sistema".
  return "falló con el error " + std::to_string(codigo.value()) + " del sistema";
}

namespace plataforma {
namespace {

std::atomic<ObservadorDisco> observador_disco{nullptr};

}  // namespace

void observar_disco(ObservadorDisco observador) { observador_disco = observador; }

std::error_code anunciar(PasoDisco paso, const fs::path& ruta) {
  const ObservadorDisco observador = observador_disco;
  return observador ? observador(paso, ruta) : std::error_code();
}

}  // namespace plataforma

fs::path ruta(std::string_view texto_utf8) {
  // From a u8string the path is built as UTF-8 on every platform; from a plain char string Windows
  // would apply its own narrow encoding.
  return fs::path(std::u8string(texto_utf8.begin(), texto_utf8.end()));
}

std::string texto_de_ruta(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string unir_ruta(std::string_view base, std::string_view componente) {
  // The "/" operator lets an absolute component replace the base: on Linux "/a" joined with "/b"
  // gives "/b".
  return texto_de_ruta(ruta(base) / ruta(componente));
}

bool existe(std::string_view ruta_utf8) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  // A path whose status cannot be read counts as absent.
  return fs::exists(fs::symlink_status(ruta(ruta_utf8), ec)) && !ec;
}

void crear_carpetas(std::string_view ruta_utf8) {
  const fs::path p = ruta(ruta_utf8);
  std::error_code ec;
  // is_directory follows links, so a link to a folder is accepted. The next check does not follow
  // them, so a broken link is refused as a name already taken.
  if (fs::is_directory(p, ec)) return;
  if (fs::exists(fs::symlink_status(p, ec))) {
    throw ErrorArchivo(OperacionArchivo::crear_carpeta, p, std::make_error_code(std::errc::file_exists),
                       "ya hay un archivo con ese nombre");
  }
  fs::create_directories(p, ec);
  // create_directories reports no error for a parent that exists as a file.
  if (!ec && !fs::is_directory(p, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw ErrorArchivo(OperacionArchivo::crear_carpeta, p, ec);
}

std::string leer_archivo(std::string_view ruta_utf8) {
  return plataforma::leer_todo(ruta(ruta_utf8), std::numeric_limits<std::size_t>::max());
}

std::string leer_principio_de_archivo(std::string_view ruta_utf8, std::size_t maximo) {
  return plataforma::leer_todo(ruta(ruta_utf8), maximo);
}

namespace {

// A name no other writer of this process or another one will pick: the
// process id keeps processes apart, the counter keeps threads apart.
fs::path ruta_temporal_junto_a(const fs::path& destino) {
  // Shared by all calls in the process. For "acta.pdf" in process 812 the first call gives
  // ".acta.pdf.tmp-812-0". The file sits in the target's own folder so that the final rename stays
  // on one disk.
  static std::atomic<unsigned long> contador{0};
  std::ostringstream nombre;
  nombre << "." << texto_de_ruta(destino.filename()) << ".tmp-" << id_este_proceso() << "-"
         << contador.fetch_add(1);
  return destino.parent_path() / ruta(nombre.str());
}

// The writer's process id of a temporary name ".{name}.tmp-{pid}-{n}", or nothing.
std::optional<unsigned long> duenio_de_temporal(const std::string& nombre) {
  // The last marker is the one that counts, because the document's own name may contain ".tmp-".
  // From ".acta.pdf.tmp-812-0" the rest is "812-0": the counter "0" must be all digits, and 812 is
  // the process id.
  const auto marca = nombre.rfind(".tmp-");
  if (nombre.empty() || nombre[0] != '.' || marca == std::string::npos) return std::nullopt;
  const std::string_view resto = std::string_view(nombre).substr(marca + 5);
  const auto guion = resto.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  const std::string_view contador = resto.substr(guion + 1);
  if (contador.empty() || contador.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return leer_id_proceso(resto.substr(0, guion));
}

}  // namespace

std::optional<unsigned long> leer_id_proceso(std::string_view texto) {
  // from_chars takes no sign, blank or prefix for an unsigned number, and
  // reports a number too long for the type instead of throwing.
  unsigned long long valor = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // The number must fill the whole text: with "12x" from_chars succeeds but stops at the "x", so
  // the text is rejected.
  if (texto.empty() || error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
  // Checked before the cast: where unsigned long has 32 bits, 4294967297 would be cut to 1 and
  // pass for a real id.
  if (valor == 0 || valor > plataforma::id_proceso_maximo()) return std::nullopt;
  return static_cast<unsigned long>(valor);
}

void borrar_temporales_abandonados(std::string_view carpeta) {
  std::error_code ec;
  for (const auto& entrada : fs::directory_iterator(ruta(carpeta), ec)) {
    const auto duenio = duenio_de_temporal(texto_de_ruta(entrada.path().filename()));
    // Files of this process are left alone, since another of its threads may be writing them. An
    // id that the system has since given to a new process also keeps its file. A failed removal is
    // ignored.
    if (duenio && *duenio != id_este_proceso() && !proceso_vivo(*duenio)) {
      fs::remove(entrada.path(), ec);
    }
  }
}

// Only makes up the name and creates nothing. Each call gives a different one, so the caller must
// keep the result for the later move.
std::string ruta_temporal_para(std::string_view destino) {
  return texto_de_ruta(ruta_temporal_junto_a(ruta(destino)));
}

std::string con_fines_de_linea_locales(std::string_view texto) {
#ifdef _WIN32
  std::string salida;
  salida.reserve(texto.size());
  for (char c : texto) {
    // Expects bare "\n" line ends: a text that already has "\r\n" would come out with "\r\r\n".
    if (c == '\n') salida += '\r';
    salida += c;
  }
  return salida;
#else
  return std::string(texto);
#endif
}

namespace {

// Runs the steps of a write whose failures name `mostrada`: the lawyer knows
// the file, not its temporary twin.
template <typename Pasos>
void escribir_nombrando(const fs::path& mostrada, Pasos&& pasos) {
  try {
    pasos();
  } catch (const ErrorArchivo& e) {
    throw ErrorArchivo(OperacionArchivo::escribir, mostrada, e.code());
  }
}

// The same for steps that go through `temporal`, which a failure removes.
template <typename Pasos>
void escribir_por_temporal(const fs::path& mostrada, const fs::path& temporal, Pasos&& pasos) {
  try {
    escribir_nombrando(mostrada, pasos);
  } catch (...) {
    std::error_code ec;
    fs::remove(temporal, ec);
    throw;
  }
}

}  // namespace

void escribir_archivo_atomico(std::string_view ruta_utf8, std::string_view contenido,
                              Permisos permisos) {
  const fs::path destino = ruta(ruta_utf8);
  const fs::path temporal = ruta_temporal_junto_a(destino);
  escribir_por_temporal(destino, temporal, [&] {
    plataforma::escribir_y_sincronizar(temporal, contenido, permisos);
    plataforma::reemplazar(temporal, destino);
  });
}

std::string escribir_en_nombre_libre(const std::function<std::string(int)>& nombre, std::string_view contenido,
                                     int desde) {
  const fs::path primero = ruta(nombre(desde));
  const fs::path temporal = ruta_temporal_junto_a(primero);
  std::string tomado;
  escribir_por_temporal(primero, temporal, [&] {
    plataforma::escribir_y_sincronizar(temporal, contenido, Permisos::normales);
    for (int n = desde;; ++n) {
      tomado = nombre(n);
      if (plataforma::mover_si_libre(temporal, ruta(tomado))) return;
    }
  });
  return tomado;
}

ArchivoNuevo::ArchivoNuevo(std::string_view ruta_utf8, std::string_view ruta_mostrada)
    : ruta_(ruta(ruta_utf8)),
      mostrada_(ruta_mostrada.empty() ? ruta_ : ruta(ruta_mostrada)),
      manija_(plataforma::kSinManija) {
  escribir_nombrando(mostrada_, [&] { manija_ = plataforma::crear_nuevo(ruta_); });
}

ArchivoNuevo::~ArchivoNuevo() {
  if (manija_ != plataforma::kSinManija) plataforma::cerrar(manija_);
}

void ArchivoNuevo::escribir(std::string_view datos) {
  escribir_nombrando(mostrada_, [&] { plataforma::escribir_en(manija_, datos, ruta_); });
}

void ArchivoNuevo::terminar() {
  const plataforma::ManijaArchivo manija = manija_;
  manija_ = plataforma::kSinManija;
  escribir_nombrando(mostrada_, [&] { plataforma::sincronizar_y_cerrar(manija, ruta_); });
}

bool crear_archivo_si_no_existe(std::string_view ruta_utf8, std::string_view contenido, Permisos permisos) {
  return plataforma::crear_exclusivo(ruta(ruta_utf8), contenido, permisos);
}

bool mover_sin_reemplazar(std::string_view origen, std::string_view destino) {
  return plataforma::mover_si_libre(ruta(origen), ruta(destino));
}

namespace {

// Reads the file piece by piece while `igual` accepts each piece (its bytes
// and where they start); whether every piece was read and accepted and the
// file ends there (it may have been replaced after its size was taken).
template <typename Igual>
bool cada_pieza_igual(std::string_view ruta_utf8, std::uintmax_t tamano, Igual&& igual) {
  // Pieces of this size: few reads for large recordings, little memory.
  constexpr std::size_t kPieza = 256 * 1024;
  std::ifstream entrada(ruta(ruta_utf8), std::ios::binary);
  std::string pieza(kPieza, '\0');
  for (std::uintmax_t hecho = 0; hecho < tamano;) {
    // The last piece may be shorter: 614400 bytes are read as 262144, 262144 and 90112.
    const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(tamano - hecho, kPieza));
    if (!entrada.read(pieza.data(), static_cast<std::streamsize>(n))) return false;
    if (!igual(std::string_view(pieza.data(), n), hecho)) return false;
    hecho += n;
  }
  // The recorded size has been read by now; one more byte means that the file grew, and the answer
  // is false.
  return entrada.peek() == std::ifstream::traits_type::eof();
}

}  // namespace

bool mismo_contenido(std::string_view a, std::string_view b) {
  std::error_code ec_a;
  std::error_code ec_b;
  const auto tamano_a = fs::file_size(ruta(a), ec_a);
  const auto tamano_b = fs::file_size(ruta(b), ec_b);
  if (ec_a || ec_b || tamano_a != tamano_b) return false;
  std::ifstream en_b(ruta(b), std::ios::binary);
  std::string pieza_b;
  // Pieces arrive in order and without gaps, so the second file is read straight on and stays
  // level with the first without seeking.
  return cada_pieza_igual(a, tamano_a, [&](std::string_view pieza_a, std::uintmax_t) {
    pieza_b.resize(pieza_a.size());
    return en_b.read(pieza_b.data(), static_cast<std::streamsize>(pieza_b.size())) && pieza_a == pieza_b;
  });
}

bool archivo_contiene(std::string_view ruta_utf8, std::string_view contenido) {
  std::error_code ec;
  const auto tamano = fs::file_size(ruta(ruta_utf8), ec);
  if (ec || tamano != contenido.size()) return false;
  return cada_pieza_igual(ruta_utf8, tamano, [&](std::string_view pieza, std::uintmax_t desde) {
    // The sizes were found equal above, so the offset stays within the content and both pieces
    // have the same length.
    return contenido.substr(static_cast<std::size_t>(desde), pieza.size()) == pieza;
  });
}

void agregar_a_archivo(std::string_view ruta_utf8, std::string_view contenido, Permisos permisos) {
  plataforma::agregar_con_bloqueo(ruta(ruta_utf8), contenido, permisos);
}

bool borrar_archivo(std::string_view ruta_utf8) {
  std::error_code ec;
  // remove reports a missing file as false without an error, so only a real failure throws.
  const bool existia = fs::remove(ruta(ruta_utf8), ec);
  if (ec) throw ErrorArchivo(OperacionArchivo::borrar, ruta(ruta_utf8), ec);
  return existia;
}

struct BloqueoArchivo::Impl {
  std::unique_lock<std::mutex> en_proceso;
  plataforma::ManijaBloqueo manija{};
};

namespace {

// One mutex per lock file for the threads of this process; the lock of the
// operating system alone does not order threads that share a descriptor table
// on every platform.
std::mutex& mutex_de(const fs::path& archivo) {
  static std::mutex guardia;
  static std::map<fs::path, std::unique_ptr<std::mutex>> mutexes;
  std::lock_guard<std::mutex> lock(guardia);
  // The normalised absolute path is the key, so "a.lock" and "./a.lock" share one mutex. Links are
  // not resolved. Entries are never erased, which keeps the returned reference valid.
  auto& m = mutexes[fs::absolute(archivo).lexically_normal()];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

}  // namespace

BloqueoArchivo::BloqueoArchivo(std::string_view ruta_bloqueo) : impl_(std::make_unique<Impl>()) {
  const fs::path archivo = ruta(ruta_bloqueo);
  // The mutex comes first, so only one thread of the process at a time asks for the system's lock
  // on this file. If that request throws, the destructor does not run, but destroying impl_ frees
  // the mutex. The mutex is not recursive: a thread must not lock the same file again while it
  // holds it.
  impl_->en_proceso = std::unique_lock<std::mutex>(mutex_de(archivo));
  impl_->manija = plataforma::tomar_bloqueo(archivo);
}

// The system's lock goes first; the mutex is freed afterwards, when impl_ is destroyed, so the
// next thread finds the file already unlocked.
BloqueoArchivo::~BloqueoArchivo() { plataforma::soltar_bloqueo(impl_->manija); }

}  // namespace comun
