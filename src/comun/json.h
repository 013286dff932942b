// Records and JSON state files.
//
// Records are ordered_json objects: key order is part of every stored format.
// A missing key reads as empty text, 0, false or null through the accessors
// below, never by throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace comun {

using Registro = nlohmann::ordered_json;

// The state-file text: 2-space indentation, non-ASCII characters as they are,
// no final line end.
std::string a_texto_json(const Registro& valor);

// One line with ", " and ": " between items (the form of the credentials record).
std::string a_texto_json_linea(const Registro& valor);

// A value as the text files and status texts show it: text unchanged,
// integers in decimal, other numbers in the shortest form that reads back
// with at least one digit after the point (12.0, 158.43), null as "None",
// booleans as "True" and "False"; lists and maps as one-line JSON.
std::string texto_legible(const Registro& valor);

// How deep lists and maps may nest in JSON that Quelvo reads, and how large a
// stored file may be. What Quelvo writes stays far below both; text beyond
// them would take the program down (a nesting its stack, a size its memory)
// instead of being named as broken.
inline constexpr int kProfundidadMaximaJson = 64;
inline constexpr std::size_t kTamanoMaximoArchivoJson = 64 * 1024 * 1024;

// Text that Quelvo does not take as JSON: not JSON at all, empty, nested
// deeper than kProfundidadMaximaJson, holding a number too large for a double,
// or (a file) larger than kTamanoMaximoArchivoJson. The message names the file
// and what is wrong, and never repeats its bytes (the parser's own message
// does, and it is English).
class JsonInvalido : public std::runtime_error {
 public:
  // `ruta` empty: text that came from no file (an answer of the network).
  JsonInvalido(const std::string& ruta, const std::string& detalle);
  const std::string& ruta() const { return ruta_; }
  // "no es JSON válido (línea 3, columna 14)", "está vacío" …
  const std::string& detalle() const { return detalle_; }

 private:
  std::string ruta_;
  std::string detalle_;
};

// Parses JSON text within the depth limit; throws JsonInvalido.
Registro desde_texto_json(std::string_view texto);

// Reads and parses a whole file; throws ErrorArchivo when it cannot be read
// and JsonInvalido when its text is not JSON Quelvo takes.
Registro leer_json(std::string_view ruta_utf8);
// The bytes of that file, read no further than past the size limit (a larger
// file is told by its text's size without holding all of it).
std::string leer_texto_json(std::string_view ruta_utf8);
// Parses the text of that file, already read; throws JsonInvalido as leer_json does.
Registro json_del_archivo(std::string_view ruta_utf8, std::string_view texto);

// A stored file that should hold an object, for a reader that names what is
// wrong with it: nothing, and the object in `objeto`, when it holds one;
// otherwise why not, as a sentence goes on after the path ("está vacío",
// "no existe", `sin_forma` for JSON of another shape).
std::optional<std::string> leer_objeto_json(std::string_view ruta_utf8, Registro& objeto, std::string_view sin_forma);

// Writes the state-file text whole and atomically.
void guardar_json(std::string_view ruta_utf8, const Registro& valor);

// The value as a 64-bit integer: an integer in range, or a float that is a
// whole number in range; nothing for anything else (text, 2.5, 1e300, 2^64).
std::optional<std::int64_t> entero_exacto(const Registro& valor);

// Tolerant accessors: a missing key, null or a value of another type gives the
// default; so does a number that is no integer or does not fit (entero_exacto).
std::string texto_de(const Registro& registro, std::string_view clave, std::string_view defecto = "");
std::int64_t entero_de(const Registro& registro, std::string_view clave, std::int64_t defecto = 0);
bool booleano_de(const Registro& registro, std::string_view clave, bool defecto = false);
bool tiene_clave(const Registro& registro, std::string_view clave);
// For members that may hold null: the text or the integer, or nothing (also
// for a missing key or a value of another type).
std::optional<std::string> texto_opcional_de(const Registro& registro, std::string_view clave);
std::optional<std::int64_t> entero_opcional_de(const Registro& registro, std::string_view clave);
// The member when it is a map (a list); an empty map (list) otherwise.
Registro objeto_de(const Registro& registro, std::string_view clave);
Registro lista_de(const Registro& registro, std::string_view clave);
// The member's truth (es_verdadero); false when it is missing.
bool verdadero_de(const Registro& registro, std::string_view clave);

// Python-like truth of a stored value: null, false, 0, "" and empty containers are false.
bool es_verdadero(const Registro& valor);

// The integer, or null when absent.
Registro entero_o_nulo(const std::optional<std::int64_t>& valor);
// The text, or null when absent.
Registro texto_o_nulo(const std::optional<std::string>& valor);

}  // namespace comun
