#include "comun/json.h"

#include <cmath>
#include <limits>

#include "comun/archivos.h"

namespace comun {
namespace {

constexpr auto kUtf8Invalido = Registro::error_handler_t::replace;

std::string escalar(const Registro& valor) { return valor.dump(-1, ' ', false, kUtf8Invalido); }

}  // namespace

std::string a_texto_json(const Registro& valor) { return valor.dump(2, ' ', false, kUtf8Invalido); }

std::string a_texto_json_linea(const Registro& valor) {
  if (valor.is_object()) {
    std::string texto = "{";
    bool primero = true;
    for (const auto& [clave, v] : valor.items()) {
      if (!primero) texto += ", ";
      primero = false;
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
  if (valor.is_structured()) return a_texto_json_linea(valor);
  // nlohmann writes the shortest form that reads back, and ".0" on a whole float.
  return escalar(valor);
}

Registro desde_texto_json(std::string_view texto) { return Registro::parse(texto); }

Registro leer_json(std::string_view ruta_utf8) { return desde_texto_json(leer_archivo(ruta_utf8)); }

void guardar_json(std::string_view ruta_utf8, const Registro& valor) {
  escribir_archivo_atomico(ruta_utf8, a_texto_json(valor));
}

namespace {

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
