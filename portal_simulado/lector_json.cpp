/*
 * Reads typed values from a JSON object, reporting a wrong type with the path to the key, and
 * merges one JSON layer over another. The typed readers all go through valor, which records each
 * key asked for; terminar then rejects the keys nobody asked for, so it has to be called after the
 * last read. A nested object gets a Lector with its own record and needs its own terminar.
 */
#include "portal_simulado/lector_json.h"

#include <cctype>

#include "comun/texto.h"

namespace portal_simulado::detalle {

// Keeps a pointer and not a copy, so the JSON must outlive this reader and those made from it.
Lector::Lector(const comun::Registro& objeto, std::string donde) : objeto_(&objeto), donde_(std::move(donde)) {
  if (!objeto.is_object()) throw ErrorEscenario("Escenario inválido: '" + donde_ + "' debe ser un objeto");
}

void Lector::fallar(const char* clave, const std::string& motivo) const {
  throw ErrorEscenario("Escenario inválido: en '" + donde_ + "', clave '" + clave + "': " + motivo);
}

// The key is recorded even when it is missing. An explicit null counts as absent, so the caller's
// default applies.
const comun::Registro* Lector::valor(const char* clave) {
  leidas_.insert(clave);
  const auto it = objeto_->find(clave);
  return it == objeto_->end() || it->is_null() ? nullptr : &*it;
}

std::string Lector::texto(const char* clave, const std::string& defecto) {
  const comun::Registro* v = valor(clave);
  if (!v) return defecto;
  if (!v->is_string()) fallar(clave, "se esperaba un texto");
  return v->get<std::string>();
}

std::string Lector::texto_o_numero(const char* clave, const std::string& defecto) {
  const comun::Registro* v = valor(clave);
  if (!v) return defecto;
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  if (!v->is_string()) fallar(clave, "se esperaba un texto o un número entero");
  return v->get<std::string>();
}

std::int64_t Lector::entero(const char* clave, std::int64_t defecto) {
  const comun::Registro* v = valor(clave);
  if (!v) return defecto;
  if (!v->is_number_integer()) fallar(clave, "se esperaba un número entero");
  return v->get<std::int64_t>();
}

bool Lector::booleano(const char* clave, bool defecto) {
  const comun::Registro* v = valor(clave);
  if (!v) return defecto;
  if (!v->is_boolean()) fallar(clave, "se esperaba true o false");
  return v->get<bool>();
}

namespace {

// For "200 MB" the digits give 200, the rest is reduced to "MB", and 200 << 20 is 209715200. Units
// are powers of 1024. Text that does not start with a digit is refused, and so is "1.5 GB", whose
// rest is not a unit.
std::optional<std::uint64_t> leer_tamano(const std::string& texto) {
  std::size_t i = 0;
  std::uint64_t n = 0;
  while (i < texto.size() && std::isdigit(static_cast<unsigned char>(texto[i]))) n = n * 10 + (texto[i++] - '0');
  if (i == 0) return std::nullopt;
  const std::string unidad = comun::a_mayusculas(comun::recortar(texto.substr(i)));
  if (unidad.empty() || unidad == "B") return n;
  if (unidad == "KB") return n << 10;
  if (unidad == "MB") return n << 20;
  if (unidad == "GB") return n << 30;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> Lector::tamano_opcional(const char* clave) {
  const comun::Registro* v = valor(clave);
  if (!v) return std::nullopt;
  // The library marks a non-negative value built from a signed integer as signed, hence the second
  // test. Negative numbers fall through to the error.
  if (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0)) {
    return v->get<std::uint64_t>();
  }
  if (v->is_string()) {
    if (auto n = leer_tamano(v->get<std::string>())) return n;
  }
  fallar(clave, "se esperaba una cantidad de bytes (un número, o un texto como \"200 MB\")");
}

std::uint64_t Lector::tamano(const char* clave, std::uint64_t defecto) {
  // The default covers only an absent or null key; a malformed size still throws.
  return tamano_opcional(clave).value_or(defecto);
}

std::optional<Lector> Lector::objeto(const char* clave) {
  const comun::Registro* v = valor(clave);
  if (!v) return std::nullopt;
  return Lector(*v, donde_ + "." + clave);
}

std::vector<Lector> Lector::objetos(const char* clave) {
  const comun::Registro* v = valor(clave);
  std::vector<Lector> lista;
  if (!v) return lista;
  if (!v->is_array()) fallar(clave, "se esperaba una lista");
  for (std::size_t i = 0; i < v->size(); ++i) {
    // The index goes into the path, so an error names the element, counting from 0.
    lista.emplace_back((*v)[i], donde_ + "." + clave + "[" + std::to_string(i) + "]");
  }
  return lista;
}

std::vector<std::string> Lector::textos(const char* clave) {
  const comun::Registro* v = valor(clave);
  std::vector<std::string> lista;
  if (!v) return lista;
  if (!v->is_array()) fallar(clave, "se esperaba una lista de textos");
  for (const auto& e : *v) {
    if (!e.is_string()) fallar(clave, "se esperaba una lista de textos");
    lista.push_back(e.get<std::string>());
  }
  return lista;
}

void Lector::terminar() const {
  for (const auto& [clave, v] : objeto_->items()) {
    if (!leidas_.count(clave)) {
      throw ErrorEscenario("Escenario inválido: en '" + donde_ + "', clave desconocida '" + clave + "'");
    }
  }
}

// Objects merge key by key; anything else, lists included, is replaced whole. Merging {"b": {"c":
// null, "d": 4}} over {"a": 1, "b": {"c": 2, "d": 3}} gives {"a": 1, "b": {"d": 4}}, since a null
// removes the key it covers.
comun::Registro fusionar(comun::Registro base, const comun::Registro& encima) {
  if (!base.is_object() || !encima.is_object()) return encima;
  for (const auto& [clave, v] : encima.items()) {
    if (v.is_null()) {
      base.erase(clave);
    } else if (base.contains(clave)) {
      base[clave] = fusionar(base[clave], v);
    } else {
      // A new key is stored as it comes, so nulls nested inside it stay; valor later reads them as
      // absent.
      base[clave] = v;
    }
  }
  return base;
}

}  // namespace portal_simulado::detalle
