// The portal's random answer delays: read from the scenario, and drawn as a
// pure function of the seed and the answer's number, so that a run that
// meets a slow answer can be played again with the same seed.
#include "portal_simulado/lector_json.h"

namespace portal_simulado {
namespace {

// splitmix64: one well-mixed 64-bit value per input, no state to share
// between the server's threads.
std::uint64_t mezclar(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

int en_banda(std::uint64_t azar, int minimo, int maximo) {
  return minimo + static_cast<int>(azar % static_cast<std::uint64_t>(maximo - minimo + 1));
}

}  // namespace

int demora_aleatoria(const DemorasAleatorias& d, std::uint64_t n) {
  if (!d.activas) return 0;
  const std::uint64_t eleccion = mezclar(mezclar(d.semilla) + 2 * n);
  const std::uint64_t tamano = mezclar(mezclar(d.semilla) + 2 * n + 1);
  const bool lenta = d.lentas_cada > 0 && eleccion % static_cast<std::uint64_t>(d.lentas_cada) == 0;
  return lenta ? en_banda(tamano, d.lenta_minimo_ms, d.lenta_maximo_ms) : en_banda(tamano, d.minimo_ms, d.maximo_ms);
}

namespace detalle {

DemorasAleatorias leer_demoras_aleatorias(Lector l) {
  DemorasAleatorias x;
  x.activas = true;
  x.semilla = static_cast<std::uint64_t>(l.entero("semilla", static_cast<std::int64_t>(x.semilla)));
  x.minimo_ms = static_cast<int>(l.entero("minimo_ms", x.minimo_ms));
  x.maximo_ms = static_cast<int>(l.entero("maximo_ms", x.maximo_ms));
  x.lentas_cada = static_cast<int>(l.entero("lentas_cada", x.lentas_cada));
  x.lenta_minimo_ms = static_cast<int>(l.entero("lenta_minimo_ms", x.lenta_minimo_ms));
  x.lenta_maximo_ms = static_cast<int>(l.entero("lenta_maximo_ms", x.lenta_maximo_ms));
  if (x.minimo_ms < 0 || x.maximo_ms < x.minimo_ms) l.fallar("maximo_ms", "la banda necesita 0 <= minimo_ms <= maximo_ms");
  if (x.lenta_minimo_ms < 0 || x.lenta_maximo_ms < x.lenta_minimo_ms) {
    l.fallar("lenta_maximo_ms", "la banda lenta necesita 0 <= lenta_minimo_ms <= lenta_maximo_ms");
  }
  if (x.lentas_cada < 0) l.fallar("lentas_cada", "no puede ser negativo");
  l.terminar();
  return x;
}

}  // namespace detalle
}  // namespace portal_simulado
