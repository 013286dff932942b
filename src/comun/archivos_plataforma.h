// The operating-system half of the file module: one implementation per
// platform (archivos_posix.cpp, archivos_windows.cpp), nothing else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "comun/archivos.h"

namespace comun::plataforma {

// Every failure below throws ErrorArchivo.

// ---- The steps that decide whether a write survives a power cut -------------
//
// Each is announced just before the system is asked for it, so that a test
// can record their order, or make one fail as the system would by answering
// a code. Nobody observes them outside the tests.

enum class PasoDisco { escribir, sincronizar, renombrar, sincronizar_carpeta };
using ObservadorDisco = std::error_code (*)(PasoDisco paso, const std::filesystem::path& ruta);

// nullptr (the default) observes nothing; not to be changed while other
// threads write.
void observar_disco(ObservadorDisco observador);
// The observer's answer for the step: a code makes the step fail with it.
std::error_code anunciar(PasoDisco paso, const std::filesystem::path& ruta);

// ---- Operations --------------------------------------------------------------

// The content of a file, or of its start once more than `maximo` bytes are read.
std::string leer_todo(const std::filesystem::path& archivo, std::size_t maximo);

// Writes `contenido` to `temporal` (created new, with the given permissions)
// and flushes it to disk.
void escribir_y_sincronizar(const std::filesystem::path& temporal, std::string_view contenido,
                            Permisos permisos);

// A file created new for writing in pieces (ArchivoNuevo); the handle is opaque.
using ManijaArchivo = long long;
constexpr ManijaArchivo kSinManija = -1;
ManijaArchivo crear_nuevo(const std::filesystem::path& archivo);
void escribir_en(ManijaArchivo manija, std::string_view datos, const std::filesystem::path& archivo);
// Flushes to disk and closes; the handle is closed even when this throws.
void sincronizar_y_cerrar(ManijaArchivo manija, const std::filesystem::path& archivo);
// Closes without flushing; a failure is ignored.
void cerrar(ManijaArchivo manija) noexcept;

// Renames over `destino`, replacing it atomically.
void reemplazar(const std::filesystem::path& origen, const std::filesystem::path& destino);

// Renames to `destino` only when nothing is there; false when it is taken.
bool mover_si_libre(const std::filesystem::path& origen, const std::filesystem::path& destino);

// Creates `destino` with the content only when nothing is there (one atomic create).
bool crear_exclusivo(const std::filesystem::path& destino, std::string_view contenido, Permisos permisos);

// Appends in one write under an exclusive operating-system lock.
void agregar_con_bloqueo(const std::filesystem::path& destino, std::string_view contenido, Permisos permisos);

// An exclusive operating-system lock on a lock file; the handle is opaque.
using ManijaBloqueo = long long;
ManijaBloqueo tomar_bloqueo(const std::filesystem::path& archivo);
void soltar_bloqueo(ManijaBloqueo manija);

// The largest process id this system can give.
unsigned long long id_proceso_maximo();

// The Spanish explanation of a code only this platform has (one the portable
// table cannot name); nullptr for every other code.
const char* explicar_error_propio(const std::error_code& codigo);

}  // namespace comun::plataforma
