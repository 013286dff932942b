/*
 * Carries out the file operations through the wide-character Win32 API. A safe replacement runs in
 * order: the temporary file is written and flushed by escribir_y_sincronizar, its handle closes as
 * that returns, and only then can reemplazar or mover_si_libre give it the final name. Streamed
 * files follow the same path in separate calls, with the caller carrying the handle as an integer
 * between them. Failed file operations turn the thread's last Win32 error into an ErrorArchivo,
 * while the process queries at the end answer through their return values. The disk steps are
 * announced through anunciar, which can make a write, flush or rename fail before the system is
 * asked.
 */
#include <windows.h>

#include <string>
#include <system_error>

#include "comun/archivos_plataforma.h"

namespace fs = std::filesystem;

namespace comun::plataforma {
namespace {

// Reads the thread's last error itself, so it must come straight after the failed call: another
// Win32 call in between could overwrite the code. The system category marks the number as a Win32
// code, which explicar_error_propio relies on.
[[noreturn]] void fallar(OperacionArchivo operacion, const fs::path& p) {
  throw ErrorArchivo(operacion, p, std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
}

// Owns one handle and closes it on every way out, exceptions included. Empty is
// INVALID_HANDLE_VALUE, what CreateFileW returns on failure, not null, so it does not suit calls
// such as OpenProcess that fail with null.
class Manija {
 public:
  explicit Manija(HANDLE h) : h_(h) {}
  ~Manija() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  Manija(const Manija&) = delete;
  Manija& operator=(const Manija&) = delete;
  HANDLE get() const { return h_; }
  HANDLE soltar() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

void fallar_si_anunciado(PasoDisco paso, OperacionArchivo operacion, const fs::path& p) {
  if (const std::error_code codigo = anunciar(paso, p)) throw ErrorArchivo(operacion, p, codigo);
}

// MOVEFILE_WRITE_THROUGH returns once the move is on disk: the folder is
// flushed by then, and that step is announced as done.
void anunciar_carpeta_sincronizada(const fs::path& archivo) {
  (void)anunciar(PasoDisco::sincronizar_carpeta, archivo.parent_path());
}

// Empty content is still announced as a write but makes no system call.
void escribir_todo(HANDLE h, std::string_view contenido, const fs::path& p) {
  fallar_si_anunciado(PasoDisco::escribir, OperacionArchivo::escribir, p);
  const char* datos = contenido.data();
  std::size_t resta = contenido.size();
  while (resta > 0) {
    DWORD escritos = 0;
    // WriteFile counts in 32 bits, so a larger size_t would be cut off by the cast. Pieces stop at
    // 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5.
    const DWORD pedido = static_cast<DWORD>(resta > 0x40000000 ? 0x40000000 : resta);
    if (!::WriteFile(h, datos, pedido, &escritos, nullptr)) fallar(OperacionArchivo::escribir, p);
    datos += escritos;
    resta -= escritos;
  }
}

// Delete sharing is not granted, so while such a handle is open the file can be neither renamed
// nor deleted. Close it before moving the file.
HANDLE crear(const fs::path& p, DWORD acceso, DWORD disposicion) {
  return ::CreateFileW(p.c_str(), acceso, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposicion,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void bloquear(HANDLE h, const fs::path& p) {
  // The zeroed structure starts the range at offset 0 and the two MAXDWORD halves stretch it over
  // any possible size, so even an empty file can be locked. Without LOCKFILE_FAIL_IMMEDIATELY the
  // call waits for the current holder.
  OVERLAPPED ov{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov)) {
    fallar(OperacionArchivo::bloquear, p);
  }
}

void sincronizar(HANDLE h, const fs::path& p) {
  fallar_si_anunciado(PasoDisco::sincronizar, OperacionArchivo::escribir, p);
  if (!::FlushFileBuffers(h)) fallar(OperacionArchivo::escribir, p);
}

}  // namespace

std::string leer_todo(const fs::path& archivo, std::size_t maximo) {
  Manija h(crear(archivo, GENERIC_READ, OPEN_EXISTING));
  if (h.get() == INVALID_HANDLE_VALUE) fallar(OperacionArchivo::leer, archivo);
  std::string contenido;
  char trozo[64 * 1024];
  for (;;) {
    DWORD leidos = 0;
    if (!::ReadFile(h.get(), trozo, sizeof trozo, &leidos, nullptr)) fallar(OperacionArchivo::leer, archivo);
    if (leidos == 0) return contenido;
    contenido.append(trozo, leidos);
    // Strictly greater, so a file of exactly `maximo` bytes is read to its end. With a limit of
    // 100000 and a file of 200000, the first piece gives 65536 and reading goes on; the second
    // gives 131072 and ends it.
    if (contenido.size() > maximo) return contenido;
  }
}

// Files under the user's local application-data folder inherit an access list
// that admits only the user (and the system and administrators), which is the
// owner-only rule on this platform; nothing more is set here.
void escribir_y_sincronizar(const fs::path& temporal, std::string_view contenido, Permisos) {
  Manija h(crear(temporal, GENERIC_WRITE, CREATE_NEW));
  if (h.get() == INVALID_HANDLE_VALUE) fallar(OperacionArchivo::escribir, temporal);
  escribir_todo(h.get(), contenido, temporal);
  sincronizar(h.get(), temporal);
}

ManijaArchivo crear_nuevo(const fs::path& archivo) {
  HANDLE h = crear(archivo, GENERIC_WRITE, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) fallar(OperacionArchivo::escribir, archivo);
  // Ownership passes to the caller, who must end with either sincronizar_y_cerrar or cerrar, never
  // both.
  return reinterpret_cast<ManijaArchivo>(h);
}

void escribir_en(ManijaArchivo manija, std::string_view datos, const fs::path& archivo) {
  escribir_todo(reinterpret_cast<HANDLE>(manija), datos, archivo);
}

void sincronizar_y_cerrar(ManijaArchivo manija, const fs::path& archivo) {
  // Takes ownership before the flush, so a flush that throws still closes the handle.
  const Manija h(reinterpret_cast<HANDLE>(manija));
  sincronizar(h.get(), archivo);
}

void cerrar(ManijaArchivo manija) noexcept { ::CloseHandle(reinterpret_cast<HANDLE>(manija)); }

void reemplazar(const fs::path& origen, const fs::path& destino) {
  fallar_si_anunciado(PasoDisco::renombrar, OperacionArchivo::escribir, destino);
  if (!::MoveFileExW(origen.c_str(), destino.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fallar(OperacionArchivo::escribir, destino);
  }
  anunciar_carpeta_sincronizada(destino);
}

bool mover_si_libre(const fs::path& origen, const fs::path& destino) {
  fallar_si_anunciado(PasoDisco::renombrar, OperacionArchivo::mover, destino);
  // Without MOVEFILE_REPLACE_EXISTING a taken name makes the move itself fail, leaving no gap
  // between check and rename. Copying is not allowed either, so a move to another volume fails.
  if (::MoveFileExW(origen.c_str(), destino.c_str(), MOVEFILE_WRITE_THROUGH)) {
    anunciar_carpeta_sincronizada(destino);
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  fallar(OperacionArchivo::mover, destino);
}

// Permissions: as for escribir_y_sincronizar, the folder's access list (the
// user's profile) is the owner-only rule here.
bool crear_exclusivo(const fs::path& destino, std::string_view contenido, Permisos) {
  Manija h(crear(destino, GENERIC_WRITE, CREATE_NEW));
  if (h.get() == INVALID_HANDLE_VALUE) {
    // CREATE_NEW checks and creates in one step: of two callers racing for a name, one gets the
    // handle and the other this code.
    if (::GetLastError() == ERROR_FILE_EXISTS) return false;
    fallar(OperacionArchivo::escribir, destino);
  }
  escribir_todo(h.get(), contenido, destino);
  return true;
}

void agregar_con_bloqueo(const fs::path& destino, std::string_view contenido, Permisos) {
  Manija h(crear(destino, FILE_APPEND_DATA, OPEN_ALWAYS));
  if (h.get() == INVALID_HANDLE_VALUE) fallar(OperacionArchivo::escribir, destino);
  bloquear(h.get(), destino);
  escribir_todo(h.get(), contenido, destino);
}

ManijaBloqueo tomar_bloqueo(const fs::path& archivo) {
  Manija h(crear(archivo, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
  if (h.get() == INVALID_HANDLE_VALUE) fallar(OperacionArchivo::bloquear, archivo);
  bloquear(h.get(), archivo);
  // Released from its owner so that the lock outlives this function; had bloquear thrown, the
  // handle would have been closed here.
  return reinterpret_cast<ManijaBloqueo>(h.soltar());
}

// Closing the handle also gives up its lock.
void soltar_bloqueo(ManijaBloqueo manija) { ::CloseHandle(reinterpret_cast<HANDLE>(manija)); }

unsigned long long id_proceso_maximo() { return MAXDWORD; }

// The Windows SDK's ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers do
// not name.
constexpr int kCuotaDeDiscoExcedida = 1295;

// The codes that say a file is held by another program, or a quota, have no
// portable name.
const char* explicar_error_propio(const std::error_code& codigo) {
  // The same number means something else in another category: 32 is a sharing violation here but
  // EPIPE as an errno value.
  if (codigo.category() != std::system_category()) return nullptr;
  switch (codigo.value()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "está abierto en otro programa";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no hay espacio en el disco";
    case kCuotaDeDiscoExcedida:
      return "se llegó al límite de espacio de tu usuario en el disco";
    case ERROR_WRITE_PROTECT:
      return "el disco está protegido contra escritura";
    default:
      return nullptr;
  }
}

}  // namespace comun::plataforma

namespace comun {

unsigned long id_este_proceso() { return ::GetCurrentProcessId(); }

bool proceso_vivo(unsigned long pid) {
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return ::GetLastError() == ERROR_ACCESS_DENIED;  // it runs, under another user
  DWORD codigo = 0;
  // A finished process can still be opened while someone holds a handle to it, so opening it
  // proves nothing without the exit code.
  const bool vivo = ::GetExitCodeProcess(h, &codigo) && codigo == STILL_ACTIVE;
  ::CloseHandle(h);
  return vivo;
}

std::string carpeta_del_programa() {
  // Long paths: grow the buffer until the whole name fits.
  std::wstring nombre(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, nombre.data(), static_cast<DWORD>(nombre.size()));
    if (n == 0) return std::string();
    // A name that does not fit is cut and returns the full buffer size, so only a smaller count
    // proves it whole. The buffer grows 260, 520, 1040 and so on.
    if (n < nombre.size()) {
      nombre.resize(n);
      break;
    }
    nombre.resize(nombre.size() * 2);
  }
  return texto_de_ruta(std::filesystem::path(nombre).parent_path());
}

}  // namespace comun
