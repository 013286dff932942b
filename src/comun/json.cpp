/*
 * Turns ordered JSON values into text and back, reads and writes them as files, and picks typed
 * values out of records whose shape is uncertain. File text is parsed through
 * json_de_archivo_leido, which swaps the parser's exception for one that gives a line and a
 * column. The accessors share one lookup, campo, and check the type of what it finds before
 * converting, so a mismatch ends in a default and not in an exception. No function keeps state
 * between calls.
 */
#include "comun/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "comun/archivos.h"

namespace comun {
namespace {

// With the library's default handler, dump throws on a string that is not valid UTF-8; this one
// writes U+FFFD in place of the bad bytes, so output still succeeds.
constexpr auto kUtf8Invalido = Registro::error_handler_t::replace;

std::string escalar(const Registro& valor) { return valor.dump(-1, ' ', false, kUtf8Invalido); }

bool solo_blancos(std::string_view texto) { return texto.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Line and column (in characters, counting from 1) of the byte at which the
// parser stopped; the parser counts that byte from 1.
std::string donde_se_corta(std::string_view texto, std::size_t byte) {
  const std::size_t hasta = std::min(byte > 0 ? byte - 1 : 0, texto.size());
  std::size_t linea = 1;
  std::size_t columna = 1;
  for (std::size_t i = 0; i < hasta; ++i) {
    if (texto[i] == '\n') {
      ++linea;
      columna = 1;
    } else if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {  // not inside a UTF-8 character
      ++columna;
    }
  }
  return "no es JSON válido (línea " + std::to_string(linea) + ", columna " + std::to_string(columna) + ")";
}

}  // namespace

JsonInvalido::JsonInvalido(const std::string& ruta, const std::string& detalle)
    : std::runtime_error("El archivo " + ruta + " " + detalle + "."), ruta_(ruta), detalle_(detalle) {}

std::string a_texto_json(const Registro& valor) { return valor.dump(2, ' ', false, kUtf8Invalido); }

// Recurses through maps and lists, as dump offers either indentation or no spaces at all:
// {"a":[1,2]} comes out as {"a": [1, 2]}. Call depth follows the nesting of the value.
std::string a_texto_json_linea(const Registro& valor) {
  if (valor.is_object()) {
    std::string texto = "{";
    bool primero = true;
    for (const auto& [clave, v] : valor.items()) {
      if (!primero) texto += ", ";
      primero = false;
      // The key goes through escalar too, so quotes and backslashes inside it are escaped.
      texto += escalar(Registro(clave)) + ": " + a_texto_json_linea(v);
    }
    return texto + "}";
  }
  if (valor.is_array()) {
    std::string texto = "[";
    for (std::size_t i = 0; i < valor.size(); ++i) {
      if (i > 0) texto += ", ";
      texto += a_texto_json_linea(valor[i]);
    }
    return texto + "]";
  }
  return escalar(valor);
}

std::string texto_legible(const Registro& valor) {
  // Text has to leave before the last line, where dump would add quotes and escapes.
  if (valor.is_string()) return valor.get<std::string>();
  if (valor.is_null()) return "None";
  if (valor.is_boolean()) return valor.get<bool>() ? "True" : "False";
  if (valor.is_structured()) return a_texto_json_linea(valor);
  // nlohmann writes the shortest form that reads back, and ".0" on a whole float.
  return escalar(valor);
}

Registro desde_texto_json(std::string_view texto) { return Registro::parse(texto); }

// The file is read before the try block of json_de_archivo_leido is entered, so a read failure
// reaches the caller unchanged.
Registro leer_json(std::string_view ruta_utf8) { return json_de_archivo_leido(ruta_utf8, leer_archivo(ruta_utf8)); }

Registro json_de_archivo_leido(std::string_view ruta_utf8, std::string_view texto) {
  try {
    return desde_texto_json(texto);
  } catch (const Registro::parse_error& e) {
    throw JsonInvalido(std::string(ruta_utf8), solo_blancos(texto) ? "está vacío" : donde_se_corta(texto, e.byte));
  }
}

void guardar_json(std::string_view ruta_utf8, const Registro& valor) {
  escribir_archivo_atomico(ruta_utf8, a_texto_json(valor));
}

namespace {

// The pointer refers into the record itself, so it holds only while the record lives and is not
// modified. A key that holds null still gives a pointer, which is why tiene_clave answers true for
// it.
const Registro* campo(const Registro& registro, std::string_view clave) {
  if (!registro.is_object()) return nullptr;
  const auto it = registro.find(clave);
  return it == registro.end() ? nullptr : &*it;
}

}  // namespace

std::string texto_de(const Registro& registro, std::string_view clave, std::string_view defecto) {
  const Registro* v = campo(registro, clave);
  return v && v->is_string() ? v->get<std::string>() : std::string(defecto);
}

std::optional<std::int64_t> entero_exacto(const Registro& valor) {
  // Unsigned values are tested first because is_number_integer is also true for them; 2^63 would
  // otherwise come out as a negative number.
  if (valor.is_number_unsigned()) {
    const auto n = valor.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (valor.is_number_integer()) return valor.get<std::int64_t>();
  if (!valor.is_number_float()) return std::nullopt;
  // A float converts only when it is a whole number inside the range: any
  // other conversion is undefined (1e300) or silently wrong (2.7).
  const double d = valor.get<double>();
  constexpr double kLimite = 9223372036854775808.0;  // 2^63, exact as a double
  // The limits are not symmetric: -2^63 fits in the type and 2^63 does not. NaN and the infinities
  // stop at isfinite.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -kLimite || d >= kLimite) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::int64_t entero_de(const Registro& registro, std::string_view clave, std::int64_t defecto) {
  const Registro* v = campo(registro, clave);
  return v ? entero_exacto(*v).value_or(defecto) : defecto;
}

bool booleano_de(const Registro& registro, std::string_view clave, bool defecto) {
  const Registro* v = campo(registro, clave);
  return v && v->is_boolean() ? v->get<bool>() : defecto;
}

bool tiene_clave(const Registro& registro, std::string_view clave) { return campo(registro, clave) != nullptr; }

std::optional<std::string> texto_opcional_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

std::optional<std::int64_t> entero_opcional_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v ? entero_exacto(*v) : std::nullopt;
}

// The result is a copy, so changing it leaves the record as it was.
Registro objeto_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v && v->is_object() ? *v : Registro::object();
}

Registro lista_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v && v->is_array() ? *v : Registro::array();
}

bool verdadero_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v && es_verdadero(*v);
}

// Only emptiness counts for text, so "0" and "false" are true.
bool es_verdadero(const Registro& valor) {
  if (valor.is_null()) return false;
  if (valor.is_boolean()) return valor.get<bool>();
  if (valor.is_number()) return valor.get<double>() != 0.0;
  if (valor.is_string()) return !valor.get_ref<const std::string&>().empty();
  if (valor.is_array() || valor.is_object()) return !valor.empty();
  return true;
}

Registro entero_o_nulo(const std::optional<std::int64_t>& valor) {
  return valor ? Registro(*valor) : Registro(nullptr);
}

Registro texto_o_nulo(const std::optional<std::string>& valor) {
  return valor ? Registro(*valor) : Registro(nullptr);
}

}  // namespace comun
