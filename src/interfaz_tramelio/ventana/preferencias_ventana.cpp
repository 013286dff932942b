/*
 * Reads and writes the window's preferences as one JSON object in the data folder. Reading checks
 * the frame and the agile mode separately, so a bad value in one leaves the other usable. Problems
 * go to `log` rather than to the caller, so `log` must hold a function: calling an empty one
 * throws.
 */
#include "interfaz_tramelio/ventana/preferencias_ventana.h"

#include <exception>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"

namespace interfaz_tramelio {
namespace {

constexpr const char* kArchivo = "preferencias_ventana.json";

// A frame is four integers; anything else (a hand-edited file) is no frame.
std::optional<QRect> geometria_de(const comun::Registro& preferencias) {
  const comun::Registro g = comun::objeto_de(preferencias, "geometria");
  const auto x = comun::entero_opcional_de(g, "x");
  const auto y = comun::entero_opcional_de(g, "y");
  const auto ancho = comun::entero_opcional_de(g, "ancho");
  const auto alto = comun::entero_opcional_de(g, "alto");
  // All four numbers are needed, and a frame without width or height is none.
  if (!x || !y || !ancho || !alto || *ancho <= 0 || *alto <= 0) return std::nullopt;
  // About a million pixels either way. The check comes before the narrowing to int, where
  // 4294967296 would turn into 0, and it keeps sums such as left plus width well inside an int.
  constexpr std::int64_t kLimite = 1 << 20;
  for (const std::int64_t v : {*x, *y, *ancho, *alto}) {
    if (v < -kLimite || v > kLimite) return std::nullopt;
  }
  return QRect(static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*ancho), static_cast<int>(*alto));
}

// A value that is neither true nor false (a hand-edited file) is no choice.
std::optional<bool> modo_agil_de(const comun::Registro& preferencias) {
  const auto valor = preferencias.find("modo_agil");
  // A number 1 or the string "true" is not taken as a choice either.
  if (valor == preferencias.end() || !valor->is_boolean()) return std::nullopt;
  return valor->get<bool>();
}

}  // namespace

std::string ruta_preferencias_ventana() { return comun::unir_ruta(comun::rutas().DATA_DIR, kArchivo); }

PreferenciasVentana leer_preferencias_ventana(const std::function<void(std::string_view)>& log) {
  const std::string ruta = ruta_preferencias_ventana();
  // On a first opening there is no file, which is no problem to report.
  if (!comun::existe(ruta)) return {};
  comun::Registro guardadas;
  if (const std::optional<std::string> problema =
          comun::leer_objeto_json(ruta, guardadas, "no contiene preferencias (un objeto JSON)")) {
    log("No pude leer las preferencias de la ventana (" + ruta + "): " + *problema +
        ". Abro la ventana con su tamaño de siempre; al cerrarla guardo el archivo de nuevo.");
    return {};
  }
  return {.geometria = geometria_de(guardadas),
          .maximizada = comun::booleano_de(guardadas, "maximizada"),
          .modo_agil = modo_agil_de(guardadas)};
}

void guardar_preferencias_ventana(const PreferenciasVentana& preferencias,
                                  const std::function<void(std::string_view)>& log) {
  comun::Registro valor = comun::Registro::object();
  // With no frame the member is left out, and geometria_de reads that back as none.
  if (const std::optional<QRect>& g = preferencias.geometria) {
    valor["geometria"] = {{"x", g->x()}, {"y", g->y()}, {"ancho", g->width()}, {"alto", g->height()}};
  }
  valor["maximizada"] = preferencias.maximizada;
  // No choice is left out rather than written as false, since false would be read back as a
  // choice.
  if (preferencias.modo_agil) valor["modo_agil"] = *preferencias.modo_agil;
  const std::string ruta = ruta_preferencias_ventana();
  // Failures to create the folder or write the file end here as a log line, so the caller can
  // carry on.
  try {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    comun::guardar_json(ruta, valor);
  } catch (const std::exception& e) {
    log(std::string("No pude guardar las preferencias de la ventana (") + ruta + "): " + e.what() +
        ". La próxima vez la ventana abre con lo último que sí pude guardar (su tamaño, el modo ágil).");
  }
}

}  // namespace interfaz_tramelio
