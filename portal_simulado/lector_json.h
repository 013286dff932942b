// A strict reader of fixture objects: every key read is remembered, and
// `terminar` rejects the keys nobody asked for, naming where they stand.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "comun/json.h"
#include "portal_simulado/escenario.h"

namespace portal_simulado::detalle {

class Lector {
 public:
  Lector(const comun::Registro& objeto, std::string donde);

  std::string texto(const char* clave, const std::string& defecto = "");
  // A text written as text or as a whole number ("numero": 16351).
  std::string texto_o_numero(const char* clave, const std::string& defecto = "");
  std::int64_t entero(const char* clave, std::int64_t defecto);
  bool booleano(const char* clave, bool defecto);
  // Bytes as a number or as text with a unit: "200 MB", "64KB" (units of 1024).
  std::uint64_t tamano(const char* clave, std::uint64_t defecto);
  std::optional<std::uint64_t> tamano_opcional(const char* clave);
  std::optional<Lector> objeto(const char* clave);
  std::vector<Lector> objetos(const char* clave);
  std::vector<std::string> textos(const char* clave);
  // The raw value, for keys that take several shapes; null when absent.
  const comun::Registro* valor(const char* clave);

  template <class E>
  E opcion(const char* clave, E defecto, std::initializer_list<std::pair<const char*, E>> tabla) {
    const std::string elegido = texto(clave);
    if (elegido.empty()) return defecto;
    std::string validos;
    for (const auto& [nombre, v] : tabla) {
      if (elegido == nombre) return v;
      validos += validos.empty() ? nombre : std::string(", ") + nombre;
    }
    fallar(clave, "valor desconocido '" + elegido + "' (válidos: " + validos + ")");
  }

  // Fails on any key that was not read.
  void terminar() const;

  const std::string& donde() const { return donde_; }
  [[noreturn]] void fallar(const char* clave, const std::string& motivo) const;

 private:
  const comun::Registro* objeto_;
  std::string donde_;
  std::set<std::string> leidas_;
};

// The scenario's "notificaciones" section (escenario_notificaciones.cpp).
Notificaciones leer_notificaciones(Lector l);

// The scenario's "demoras_aleatorias" section (demoras_aleatorias.cpp): present means on.
DemorasAleatorias leer_demoras_aleatorias(Lector l);

// `encima` laid over `base`: objects key by key, anything else replaced; a
// null value removes the key.
comun::Registro fusionar(comun::Registro base, const comun::Registro& encima);

}  // namespace portal_simulado::detalle
