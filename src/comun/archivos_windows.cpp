#include <windows.h>

#include <system_error>

#include "comun/archivos_plataforma.h"

namespace fs = std::filesystem;

namespace comun::plataforma {
namespace {

[[noreturn]] void fallar(const char* que, const fs::path& p) {
  throw fs::filesystem_error(que, p,
                             std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
}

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

void escribir_todo(HANDLE h, std::string_view contenido, const fs::path& p) {
  const char* datos = contenido.data();
  std::size_t resta = contenido.size();
  while (resta > 0) {
    DWORD escritos = 0;
    const DWORD pedido = static_cast<DWORD>(resta > 0x40000000 ? 0x40000000 : resta);
    if (!::WriteFile(h, datos, pedido, &escritos, nullptr)) fallar("No se pudo escribir el archivo", p);
    datos += escritos;
    resta -= escritos;
  }
}

HANDLE crear(const fs::path& p, DWORD acceso, DWORD disposicion) {
  return ::CreateFileW(p.c_str(), acceso, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposicion,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void bloquear(HANDLE h, const fs::path& p) {
  OVERLAPPED ov{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov)) {
    fallar("No se pudo bloquear el archivo", p);
  }
}

}  // namespace


// Files under the user's local application-data folder inherit an access list
// that admits only the user (and the system and administrators), which is the
// owner-only rule on this platform; nothing more is set here.
void escribir_y_sincronizar(const fs::path& temporal, std::string_view contenido, Permisos) {
  Manija h(crear(temporal, GENERIC_WRITE, CREATE_NEW));
  if (h.get() == INVALID_HANDLE_VALUE) fallar("No se pudo crear el archivo temporal", temporal);
  escribir_todo(h.get(), contenido, temporal);
  if (!::FlushFileBuffers(h.get())) fallar("No se pudo sincronizar el archivo", temporal);
}

void reemplazar(const fs::path& origen, const fs::path& destino) {
  if (!::MoveFileExW(origen.c_str(), destino.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fallar("No se pudo reemplazar el archivo", destino);
  }
}

bool mover_si_libre(const fs::path& origen, const fs::path& destino) {
  if (::MoveFileExW(origen.c_str(), destino.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  fallar("No se pudo mover el archivo", destino);
}

bool crear_exclusivo(const fs::path& destino, std::string_view contenido) {
  Manija h(crear(destino, GENERIC_WRITE, CREATE_NEW));
  if (h.get() == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_EXISTS) return false;
    fallar("No se pudo crear el archivo", destino);
  }
  escribir_todo(h.get(), contenido, destino);
  return true;
}

void agregar_con_bloqueo(const fs::path& destino, std::string_view contenido) {
  Manija h(crear(destino, FILE_APPEND_DATA, OPEN_ALWAYS));
  if (h.get() == INVALID_HANDLE_VALUE) fallar("No se pudo abrir el archivo", destino);
  bloquear(h.get(), destino);
  escribir_todo(h.get(), contenido, destino);
}

ManijaBloqueo tomar_bloqueo(const fs::path& archivo) {
  Manija h(crear(archivo, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
  if (h.get() == INVALID_HANDLE_VALUE) fallar("No se pudo abrir el archivo de bloqueo", archivo);
  bloquear(h.get(), archivo);
  return reinterpret_cast<ManijaBloqueo>(h.soltar());
}

void soltar_bloqueo(ManijaBloqueo manija) { ::CloseHandle(reinterpret_cast<HANDLE>(manija)); }

}  // namespace comun::plataforma

namespace comun {

unsigned long id_este_proceso() { return ::GetCurrentProcessId(); }

bool proceso_vivo(unsigned long pid) {
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return ::GetLastError() == ERROR_ACCESS_DENIED;  // it runs, under another user
  DWORD codigo = 0;
  const bool vivo = ::GetExitCodeProcess(h, &codigo) && codigo == STILL_ACTIVE;
  ::CloseHandle(h);
  return vivo;
}

}  // namespace comun
