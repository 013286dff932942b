#include "comun/tiempo.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "comun/ajustes.h"
#include "comun/detencion.h"

namespace comun {
namespace {

// Below this a browser time-out turns into a second click and a second tab.
constexpr int kPisoTiempoLimiteMs = 2000;
// A long time-out (a page load, the library's 30 s default) keeps at least
// this share of itself, so that a loaded machine still gets its pages loaded.
constexpr int kFraccionMinimaTiempoLimite = 3;

}  // namespace

std::tm tiempo_local(Instante t) {
  const std::time_t tt = Reloj::to_time_t(t);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &tt);
#else
  localtime_r(&tt, &tm);
#endif
  return tm;
}

namespace {

std::string formatear(Instante t, const char* formato) {
  const std::tm tm = tiempo_local(t);
  std::ostringstream out;
  out << std::put_time(&tm, formato);
  return out.str();
}

}  // namespace

std::string marca_registro(Instante t) { return formatear(t, "%Y-%m-%d %H:%M:%S"); }
std::string marca_archivo(Instante t) { return formatear(t, "%Y-%m-%d_%H-%M-%S"); }
std::string marca_iso(Instante t) { return formatear(t, "%Y-%m-%dT%H:%M:%S"); }
std::string fecha_local(Instante t) { return formatear(t, "%Y-%m-%d"); }
std::string hora_local(Instante t) { return formatear(t, "%H:%M:%S"); }

std::optional<Instante> leer_marca_local(std::string_view texto) {
  std::string limpio(texto);
  if (limpio.size() >= 11 && (limpio[10] == 'T' || limpio[10] == ' ')) limpio[10] = ' ';
  std::tm tm{};
  std::istringstream in(limpio);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return std::nullopt;
  std::string resto;
  std::getline(in, resto);
  if (!resto.empty() && resto[0] != '.') return std::nullopt;
  tm.tm_isdst = -1;
  const std::time_t tt = std::mktime(&tm);
  if (tt == static_cast<std::time_t>(-1)) return std::nullopt;
  // The clock counts finer than seconds: a year far enough ahead (9999)
  // would overflow it and wrap into the past.
  constexpr auto kSegundosDelReloj = std::chrono::duration_cast<std::chrono::seconds>(Reloj::duration::max()).count();
  if (tt >= kSegundosDelReloj || tt <= -kSegundosDelReloj) return std::nullopt;
  return Reloj::from_time_t(tt);
}

int ms_escalados(int ms) {
  return static_cast<int>(std::lround(ms * ajustes().escala_esperas));
}

namespace {
thread_local std::int64_t ms_esperados = 0;
}  // namespace

std::int64_t ms_esperados_en_este_hilo() { return ms_esperados; }

namespace {

// True when a stop cut the pause short.
bool pausar(int ms) {
  const int escalados = ms_escalados(ms);
  if (escalados <= 0) return detencion_pedida();
  const auto inicio = std::chrono::steady_clock::now();
  const bool detenida = dormir_salvo_detencion(std::chrono::milliseconds(escalados));
  ms_esperados += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
  return detenida;
}

}  // namespace

void esperar_ms(int ms) {
  if (pausar(ms)) throw TareaDetenida();
}

void esperar_ms_salvo_detencion(int ms) { pausar(ms); }

int tiempo_limite_navegador_ms(int ms) {
  // At scale 0.1, 30000 ms scales to 3000 but the floor is 10000, so 10000 is returned; for 1500
  // the outer min keeps the floor at 1500 instead of 2000.
  const int piso = std::min(ms, std::max(kPisoTiempoLimiteMs, ms / kFraccionMinimaTiempoLimite));
  return std::max(ms_escalados(ms), piso);
}

}  // namespace comun
