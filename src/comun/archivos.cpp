#include "comun/archivos.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <sstream>
#include <system_error>

#include "comun/archivos_plataforma.h"

namespace fs = std::filesystem;

namespace comun {

fs::path ruta(std::string_view texto_utf8) {
  return fs::path(std::u8string(texto_utf8.begin(), texto_utf8.end()));
}

std::string texto_de_ruta(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string unir_ruta(std::string_view base, std::string_view componente) {
  return texto_de_ruta(ruta(base) / ruta(componente));
}

bool existe(std::string_view ruta_utf8) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(ruta(ruta_utf8), ec)) && !ec;
}

void crear_carpetas(std::string_view ruta_utf8) {
  const fs::path p = ruta(ruta_utf8);
  std::error_code ec;
  if (fs::is_directory(p, ec)) return;
  fs::create_directories(p);
  // create_directories answers false for a path that exists as a file.
  if (!fs::is_directory(p)) {
    throw fs::filesystem_error("No se pudo crear la carpeta", p,
                               std::make_error_code(std::errc::not_a_directory));
  }
}

std::string leer_archivo(std::string_view ruta_utf8) {
  std::ifstream in(ruta(ruta_utf8), std::ios::binary);
  if (!in) {
    throw fs::filesystem_error("No se pudo abrir el archivo", ruta(ruta_utf8),
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  std::ostringstream contenido;
  contenido << in.rdbuf();
  return contenido.str();
}

namespace {

// A name no other writer of this process or another one will pick: the
// process id keeps processes apart, the counter keeps threads apart.
fs::path ruta_temporal_junto_a(const fs::path& destino) {
  static std::atomic<unsigned long> contador{0};
  std::ostringstream nombre;
  nombre << "." << texto_de_ruta(destino.filename()) << ".tmp-" << id_este_proceso() << "-"
         << contador.fetch_add(1);
  return destino.parent_path() / ruta(nombre.str());
}

}  // namespace

namespace {

// The writer's process id of a temporary name ".{name}.tmp-{pid}-{n}", or nothing.
std::optional<unsigned long> duenio_de_temporal(const std::string& nombre) {
  const auto marca = nombre.rfind(".tmp-");
  if (nombre.empty() || nombre[0] != '.' || marca == std::string::npos) return std::nullopt;
  const std::string resto = nombre.substr(marca + 5);
  const auto guion = resto.find('-');
  const auto es_numero = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  // A process id has at most 10 digits on every platform.
  if (guion == std::string::npos || guion > 10 || !es_numero(resto.substr(0, guion)) ||
      !es_numero(resto.substr(guion + 1))) {
    return std::nullopt;
  }
  return std::stoul(resto.substr(0, guion));
}

}  // namespace

void borrar_temporales_abandonados(std::string_view carpeta) {
  std::error_code ec;
  for (const auto& entrada : fs::directory_iterator(ruta(carpeta), ec)) {
    const auto duenio = duenio_de_temporal(texto_de_ruta(entrada.path().filename()));
    if (duenio && *duenio != id_este_proceso() && !proceso_vivo(*duenio)) {
      fs::remove(entrada.path(), ec);
    }
  }
}

std::string ruta_temporal_para(std::string_view destino) {
  return texto_de_ruta(ruta_temporal_junto_a(ruta(destino)));
}

std::string con_fines_de_linea_locales(std::string_view texto) {
#ifdef _WIN32
  std::string salida;
  salida.reserve(texto.size());
  for (char c : texto) {
    if (c == '\n') salida += '\r';
    salida += c;
  }
  return salida;
#else
  return std::string(texto);
#endif
}

void escribir_archivo_atomico(std::string_view ruta_utf8, std::string_view contenido,
                              Permisos permisos) {
  const fs::path destino = ruta(ruta_utf8);
  const fs::path temporal = ruta_temporal_junto_a(destino);
  try {
    plataforma::escribir_y_sincronizar(temporal, contenido, permisos);
    plataforma::reemplazar(temporal, destino);
  } catch (...) {
    std::error_code ec;
    fs::remove(temporal, ec);
    throw;
  }
}

bool crear_archivo_si_no_existe(std::string_view ruta_utf8, std::string_view contenido) {
  return plataforma::crear_exclusivo(ruta(ruta_utf8), contenido);
}

bool mover_sin_reemplazar(std::string_view origen, std::string_view destino) {
  return plataforma::mover_si_libre(ruta(origen), ruta(destino));
}

bool mismo_contenido(std::string_view a, std::string_view b) {
  // Pieces of this size: few reads for large recordings, little memory.
  constexpr std::size_t kPieza = 256 * 1024;
  std::error_code ec_a;
  std::error_code ec_b;
  const auto tamano_a = fs::file_size(ruta(a), ec_a);
  const auto tamano_b = fs::file_size(ruta(b), ec_b);
  if (ec_a || ec_b || tamano_a != tamano_b) return false;
  std::ifstream en_a(ruta(a), std::ios::binary);
  std::ifstream en_b(ruta(b), std::ios::binary);
  std::string pieza_a(kPieza, '\0');
  std::string pieza_b(kPieza, '\0');
  for (std::uintmax_t resta = tamano_a; resta > 0;) {
    const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(resta, kPieza));
    if (!en_a.read(pieza_a.data(), n) || !en_b.read(pieza_b.data(), n)) return false;
    if (pieza_a.compare(0, static_cast<std::size_t>(n), pieza_b, 0, static_cast<std::size_t>(n)) != 0) return false;
    resta -= static_cast<std::uintmax_t>(n);
  }
  return true;
}

void agregar_a_archivo(std::string_view ruta_utf8, std::string_view contenido) {
  plataforma::agregar_con_bloqueo(ruta(ruta_utf8), contenido);
}

bool borrar_archivo(std::string_view ruta_utf8) { return fs::remove(ruta(ruta_utf8)); }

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
  auto& m = mutexes[fs::absolute(archivo).lexically_normal()];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

}  // namespace

BloqueoArchivo::BloqueoArchivo(std::string_view ruta_bloqueo) : impl_(std::make_unique<Impl>()) {
  const fs::path archivo = ruta(ruta_bloqueo);
  impl_->en_proceso = std::unique_lock<std::mutex>(mutex_de(archivo));
  impl_->manija = plataforma::tomar_bloqueo(archivo);
}

BloqueoArchivo::~BloqueoArchivo() { plataforma::soltar_bloqueo(impl_->manija); }

}  // namespace comun
