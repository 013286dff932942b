// Files and paths.
//
// Paths are UTF-8 text at every interface of the system; this module is the
// only place that turns them into std::filesystem::path and back (on Windows a
// narrow string must never reach std::filesystem::path unconverted).
//
// Writes that replace a file go through a temporary file in the same folder,
// flushed to disk and renamed over the old one, so a crash leaves either the
// old content or the new, never half a file.
//
// Every failure is an ErrorArchivo whose message says, in Spanish, what could
// not be done to which path and why ("No pude escribir /ruta/archivo: no hay
// espacio en el disco."); the system's own wording stays in the technical
// detail.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace comun {

enum class OperacionArchivo { leer, escribir, crear_carpeta, borrar, mover, bloquear };

class ErrorArchivo : public std::filesystem::filesystem_error {
 public:
  // `causa` replaces the explanation of the system's code when given.
  ErrorArchivo(OperacionArchivo operacion, const std::filesystem::path& ruta, std::error_code codigo,
               const std::string& causa = "");
  const char* what() const noexcept override { return mensaje_.what(); }
  // Why, alone ("no hay espacio en el disco").
  const char* causa() const noexcept { return causa_.what(); }
  // The system's own text of the code, for a technical log.
  std::string detalle_tecnico() const { return code().message(); }

 private:
  // They copy without throwing, unlike a std::string.
  std::runtime_error causa_;
  std::runtime_error mensaje_;
};

// What a system error code means, in Spanish, lower case and without a final
// period ("no hay espacio en el disco").
std::string explicar_error_sistema(const std::error_code& codigo);

std::filesystem::path ruta(std::string_view texto_utf8);
std::string texto_de_ruta(const std::filesystem::path& ruta);

// Joins path components with the platform's separator.
std::string unir_ruta(std::string_view base, std::string_view componente);

// The folder of the running executable (empty when the system cannot tell).
std::string carpeta_del_programa();

bool existe(std::string_view ruta_utf8);

// Creates the folder and any missing parent; an existing folder is no error.
void crear_carpetas(std::string_view ruta_utf8);

std::string leer_archivo(std::string_view ruta_utf8);
// The file's bytes, read no further than the first piece past `maximo`: a
// text longer than `maximo` tells a larger file without holding all of it.
std::string leer_principio_de_archivo(std::string_view ruta_utf8, std::size_t maximo);

enum class Permisos { normales, solo_propietario };

// Replaces the file's content atomically (temporary file + flush + rename).
void escribir_archivo_atomico(std::string_view ruta_utf8, std::string_view contenido,
                              Permisos permisos = Permisos::normales);

// Writes the content under the first free name of a numbered series,
// `nombre(desde)`, `nombre(desde + 1)` ..., atomically (temporary file and
// flush, then a move that never replaces anything), so that two writers, in
// this process or another, never get one name. Returns the name taken.
std::string escribir_en_nombre_libre(const std::function<std::string(int)>& nombre, std::string_view contenido,
                                     int desde = 1);

// A new file written piece by piece as its content arrives (a document
// streamed from the network): created only where nothing is, each piece
// written at once, then flushed to disk and closed by terminar(), so that a
// file moved to its name afterwards is whole even after a power cut. Every
// failure is an ErrorArchivo with the system's reason, naming `ruta_mostrada`
// when one is given (the file the lawyer knows, for its temporary twin).
class ArchivoNuevo {
 public:
  explicit ArchivoNuevo(std::string_view ruta_utf8, std::string_view ruta_mostrada = "");
  // Closes what terminar() did not (a write given up); the file stays.
  ~ArchivoNuevo();
  ArchivoNuevo(const ArchivoNuevo&) = delete;
  ArchivoNuevo& operator=(const ArchivoNuevo&) = delete;

  void escribir(std::string_view datos);
  void terminar();

 private:
  std::filesystem::path ruta_;
  std::filesystem::path mostrada_;
  long long manija_;  // the platform's handle; negative once closed
};

// Creates the file with the content only when nothing exists at the path;
// returns false (writing nothing) when something is already there.
bool crear_archivo_si_no_existe(std::string_view ruta_utf8, std::string_view contenido,
                                Permisos permisos = Permisos::normales);

// Moves a finished temporary file to its final name without ever replacing
// something already there; returns false (and leaves `origen` in place) when
// the final name is taken.
bool mover_sin_reemplazar(std::string_view origen, std::string_view destino);

// Whether two files hold the same bytes: sizes first, then the contents piece
// by piece, so that files of any size are compared without holding them.
// False when either cannot be read.
bool mismo_contenido(std::string_view a, std::string_view b);
// Whether the file holds exactly these bytes, read the same way; false when
// it cannot be read.
bool archivo_contiene(std::string_view ruta_utf8, std::string_view contenido);

// Appends the bytes in one write while holding an exclusive lock on the file,
// so that appends of several threads or processes never interleave.
// An owner-only file is made so also when an earlier write left it readable
// by others.
void agregar_a_archivo(std::string_view ruta_utf8, std::string_view contenido,
                       Permisos permisos = Permisos::normales);

// The text with its line ends ("\n") as the platform writes them in text files.
std::string con_fines_de_linea_locales(std::string_view texto);

// A path beside `destino` for writing it before it is complete: hidden, unique
// to this process and call, and never a name a document could have.
std::string ruta_temporal_para(std::string_view destino);

// Files in progress and profiles carry the id of the process that writes
// them, so that what a dead process left behind can be told apart.
unsigned long id_este_proceso();
// The id written in such a name: nothing when the text is not a plain decimal
// number or lies outside the range of this system's process ids (a name that
// is not ours).
std::optional<unsigned long> leer_id_proceso(std::string_view texto);
// Whether a process with that id still runs (under any user).
bool proceso_vivo(unsigned long pid);

// Removes from the folder the temporary files (ruta_temporal_para and the
// atomic writes) of processes that no longer run: what a crash or a kill left
// half written. Those of live processes, and every other file, stay.
void borrar_temporales_abandonados(std::string_view carpeta);

// Removes the file when it exists; returns whether it existed.
bool borrar_archivo(std::string_view ruta_utf8);

// An exclusive lock held on a lock file for the object's lifetime. It
// serialises threads of this process (a mutex per lock file) and other
// processes (an operating-system lock on the file).
class BloqueoArchivo {
 public:
  explicit BloqueoArchivo(std::string_view ruta_bloqueo);
  ~BloqueoArchivo();
  BloqueoArchivo(const BloqueoArchivo&) = delete;
  BloqueoArchivo& operator=(const BloqueoArchivo&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace comun
