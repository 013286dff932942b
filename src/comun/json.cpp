/*
 * Turns JSON text into Registro values and back, and reads members out of those values without
 * throwing on a missing key or a wrong type. Text from memory or from a file goes through
 * analizar, which runs nlohmann's SAX parser over ConstructorAcotado and turns a failed parse into
 * a JsonInvalido with a Spanish reason. A file's text is first read with a size limit and measured
 * before it is parsed. The member accessors share campo for the lookup, and the integer ones also
 * share entero_exacto for the conversion. No state is kept between calls.
 */
#include "comun/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "comun/archivos.h"

namespace comun {
namespace {

// With this handler, bytes that are not valid UTF-8 are written as the replacement character; the
// default handler would make dump throw.
constexpr auto kUtf8Invalido = Registro::error_handler_t::replace;

std::string escalar(const Registro& valor) { return valor.dump(-1, ' ', false, kUtf8Invalido); }

bool solo_blancos(std::string_view texto) { return texto.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Line and column (in characters, counting from 1) of the byte at which the
// parser stopped; the parser counts that byte from 1.
std::string linea_y_columna(std::string_view texto, std::size_t byte) {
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
  return "(línea " + std::to_string(linea) + ", columna " + std::to_string(columna) + ")";
}

// The parser's code for a number beyond a double (1e400).
constexpr int kNumeroDesbordado = 406;

// nlohmann's own DOM builder behind a SAX handler that counts the nesting:
// text nested deeper than the limit stops before it is built (the builder
// itself goes any depth, and so would every copy, comparison and write of
// what it built, each one a call deeper per level). What went wrong is kept
// for the message.
class ConstructorAcotado {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Registro>;

  // The false asks the builder not to throw; parse errors end in parse_error below and do not
  // reach it.
  explicit ConstructorAcotado(Registro& destino) : dom_(destino, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool valor) { return dom_.boolean(valor); }
  bool number_integer(Registro::number_integer_t valor) { return dom_.number_integer(valor); }
  bool number_unsigned(Registro::number_unsigned_t valor) { return dom_.number_unsigned(valor); }
  bool number_float(Registro::number_float_t valor, const Registro::string_t& texto) {
    return dom_.number_float(valor, texto);
  }
  bool string(Registro::string_t& valor) { return dom_.string(valor); }
  bool binary(Registro::binary_t& valor) { return dom_.binary(valor); }
  bool key(Registro::string_t& clave) { return dom_.key(clave); }
  // The depth is checked first, so a container beyond the limit is never handed to the builder;
  // the false result ends the parse.
  bool start_object(std::size_t cuantos) { return entrar() && dom_.start_object(cuantos); }
  bool start_array(std::size_t cuantos) { return entrar() && dom_.start_array(cuantos); }
  bool end_object() {
    // Leaving a container gives its level back, so siblings do not add up: "[[],[]]" reaches depth
    // 2, not 3.
    --profundidad_;
    return dom_.end_object();
  }
  bool end_array() {
    --profundidad_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t posicion, const std::string& ultimo, const Registro::exception& e) {
    if (e.id == kNumeroDesbordado) {
      // Where the number begins, not the byte after it.
      numero_desbordado_ = true;
      // The position is that of the number's last byte. In "[1e400]" it is 6 and the token has 5
      // characters, so 6 - 5 + 1 = 2, the byte of the "1".
      posicion = posicion >= ultimo.size() ? posicion - ultimo.size() + 1 : 1;
    }
    posicion_ = posicion;
    return false;
  }

  std::string detalle(std::string_view texto) const {
    // Tested first because a stop for depth comes from entrar, without a call to parse_error, and
    // so has no position to report.
    if (demasiado_profundo_) {
      return "tiene listas u objetos anidados a más de " + std::to_string(kProfundidadMaximaJson) + " niveles";
    }
    if (numero_desbordado_) return "tiene un número demasiado grande " + linea_y_columna(texto, posicion_);
    return "no es JSON válido " + linea_y_columna(texto, posicion_);
  }

 private:
  bool entrar() {
    // The 64th level still passes and the 65th fails. Once this is true the parse ends, so no
    // later call sets it back.
    demasiado_profundo_ = ++profundidad_ > kProfundidadMaximaJson;
    return !demasiado_profundo_;
  }

  Dom dom_;
  int profundidad_ = 0;
  bool demasiado_profundo_ = false;
  bool numero_desbordado_ = false;
  std::size_t posicion_ = 0;
};

// The text's value; throws JsonInvalido with the file's path (empty for a
// text from no file) and what is wrong.
Registro analizar(std::string_view ruta, std::string_view texto) {
  Registro valor;
  ConstructorAcotado constructor(valor);
  // The builder fills valor through the reference it was given. Text left over after the first
  // value also counts as a failure, and a half-built valor is dropped by the throw.
  if (Registro::sax_parse(texto, &constructor)) return valor;
  throw JsonInvalido(std::string(ruta), solo_blancos(texto) ? "está vacío" : constructor.detalle(texto));
}

std::string tamano_maximo() { return std::to_string(kTamanoMaximoArchivoJson / (1024 * 1024)) + " MiB"; }

}  // namespace

JsonInvalido::JsonInvalido(const std::string& ruta, const std::string& detalle)
    : std::runtime_error((ruta.empty() ? "El texto recibido " : "El archivo " + ruta + " ") + detalle + "."),
      ruta_(ruta),
      detalle_(detalle) {}

std::string a_texto_json(const Registro& valor) { return valor.dump(2, ' ', false, kUtf8Invalido); }

// Written by hand because dump on one line puts no space after commas and colons. An object
// holding a list comes out as {"a": [1, 2]}; each nested level is one more recursive call.
std::string a_texto_json_linea(const Registro& valor) {
  if (valor.is_object()) {
    std::string texto = "{";
    bool primero = true;
    for (const auto& [clave, v] : valor.items()) {
      if (!primero) texto += ", ";
      primero = false;
      // The key is wrapped in a Registro so that it gets its quotes and escapes the same way as a
      // text value.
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
  if (valor.is_string()) return valor.get<std::string>();
  if (valor.is_null()) return "None";
  if (valor.is_boolean()) return valor.get<bool>() ? "True" : "False";
  // Inside a container the JSON spelling holds: a null alone reads "None", but a list with it
  // reads [null], and its texts keep their quotes.
  if (valor.is_structured()) return a_texto_json_linea(valor);
  // nlohmann writes the shortest form that reads back, and ".0" on a whole float.
  return escalar(valor);
}

Registro desde_texto_json(std::string_view texto) { return analizar("", texto); }

Registro leer_json(std::string_view ruta_utf8) { return json_del_archivo(ruta_utf8, leer_texto_json(ruta_utf8)); }

std::string leer_texto_json(std::string_view ruta_utf8) {
  return leer_principio_de_archivo(ruta_utf8, kTamanoMaximoArchivoJson);
}

Registro json_del_archivo(std::string_view ruta_utf8, std::string_view texto) {
  // A text of exactly the limit is accepted. Checking before the parse avoids building a value
  // from an oversized text.
  if (texto.size() > kTamanoMaximoArchivoJson) {
    throw JsonInvalido(std::string(ruta_utf8),
                       "pesa más de " + tamano_maximo() + ", mucho más de lo que Quelvo guarda ahí");
  }
  return analizar(ruta_utf8, texto);
}

std::optional<std::string> leer_objeto_json(std::string_view ruta_utf8, Registro& objeto, std::string_view sin_forma) {
  try {
    Registro valor = leer_json(ruta_utf8);
    if (!valor.is_object()) return std::string(sin_forma);
    // Assigned only once the shape is known to be right, so the caller's object stays as it was on
    // every failure.
    objeto = std::move(valor);
    return std::nullopt;
  } catch (const JsonInvalido& e) {
    return e.detalle();
  } catch (const ErrorArchivo& e) {
    return e.causa();
  }
}

void guardar_json(std::string_view ruta_utf8, const Registro& valor) {
  // The text is complete before the write begins, so a failure while building it leaves the file
  // untouched.
  escribir_archivo_atomico(ruta_utf8, a_texto_json(valor));
}

namespace {

// Null pointer when the record is no object or lacks the key; a member that holds null still gives
// a pointer. It points into registro, so it is good only while that record lives unchanged.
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
  // Must come before the is_number_integer test, which is also true for unsigned values: 2^63
  // would be read there as a negative number.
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
  // The range is lopsided on purpose: -2^63 fits in 64 bits, 2^63 does not. So 12.0 gives 12,
  // while 2.5 and 2^63 give nothing.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -kLimite || d >= kLimite) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::int64_t entero_de(const Registro& registro, std::string_view clave, std::int64_t defecto) {
  const Registro* v = campo(registro, clave);
  return v ? entero_exacto(*v).value_or(defecto) : defecto;
}

// Strict about the type: a stored 1 gives the default here, whereas verdadero_de takes it as true.
bool booleano_de(const Registro& registro, std::string_view clave, bool defecto) {
  const Registro* v = campo(registro, clave);
  return v && v->is_boolean() ? v->get<bool>() : defecto;
}

// A key whose value is null counts as present.
bool tiene_clave(const Registro& registro, std::string_view clave) { return campo(registro, clave) != nullptr; }

std::optional<std::string> texto_opcional_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

std::optional<std::int64_t> entero_opcional_de(const Registro& registro, std::string_view clave) {
  const Registro* v = campo(registro, clave);
  return v ? entero_exacto(*v) : std::nullopt;
}

// The result is a copy, so changing it does not change the record.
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

bool es_verdadero(const Registro& valor) {
  if (valor.is_null()) return false;
  if (valor.is_boolean()) return valor.get<bool>();
  if (valor.is_number()) return valor.get<double>() != 0.0;
  // Only emptiness counts, so the texts "0" and "false" are true.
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
