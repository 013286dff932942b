/*
 * Turns stored text and the clock into values the rules can compare: weekday indexes, whole
 * numbers, times since local midnight and instants. The readers answer nothing for text they
 * cannot use. The two tests at the end turn that into false, so an unreadable bound, or a list
 * with no readable day, holds a check back instead of throwing.
 */
#include <chrono>
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "automation_manager/internos.h"
#include "comun/texto.h"

namespace automation_manager {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr std::int64_t kUltimaHora = 23;
constexpr std::int64_t kUltimoMinuto = 59;
// tm_wday counts from Sunday; the day names count from Monday.
constexpr int kDomingoAlFinal = 6;
constexpr int kDiasPorSemana = 7;

}  // namespace

namespace detalle {

// Keeps empty pieces and returns at least one: "a,,b" gives three, an empty text gives one empty
// piece.
std::vector<std::string> partir(const std::string& texto, char separador) {
  std::vector<std::string> piezas;
  std::size_t desde = 0;
  for (std::size_t hasta; (hasta = texto.find(separador, desde)) != std::string::npos; desde = hasta + 1) {
    piezas.push_back(texto.substr(desde, hasta - desde));
  }
  piezas.push_back(texto.substr(desde));
  return piezas;
}

HoraDelDia hora_del_dia(Instante t) {
  // The calendar fields stop at seconds, so the fraction is split off and added back; 13:30:00.5
  // therefore counts as later than 13:30.
  const auto segundo = std::chrono::floor<seconds>(t);
  const std::tm tm = comun::tiempo_local(segundo);
  return hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec) + (t - segundo);
}

}  // namespace detalle

std::optional<std::size_t> dia_de_semana(std::string_view nombre) {
  const std::string buscado = comun::sin_acentos(comun::a_minusculas(comun::recortar(nombre)));
  for (std::size_t i = 0; i < DIAS_SEMANA.size(); ++i) {
    if (DIAS_SEMANA[i] == buscado) return i;
  }
  return std::nullopt;
}

std::optional<std::int64_t> leer_numero_entero(std::string_view texto) {
  const std::string limpio = comun::recortar(texto);
  std::size_t i = (!limpio.empty() && (limpio[0] == '+' || limpio[0] == '-')) ? 1 : 0;
  // Empty text or a lone sign has to stop here: stoll would throw invalid_argument, which the
  // catch below does not cover.
  if (i == limpio.size()) return std::nullopt;
  // stoll stops at the first character that is no digit, so without this loop "30abc" would read
  // as 30.
  for (std::size_t j = i; j < limpio.size(); ++j) {
    if (limpio[j] < '0' || limpio[j] > '9') return std::nullopt;
  }
  try {
    return std::stoll(limpio);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

std::optional<HoraDelDia> parse_hora(const Registro& hora_texto) {
  if (!hora_texto.is_string()) return std::nullopt;
  const std::vector<std::string> piezas = detalle::partir(comun::recortar(hora_texto.get<std::string>()), ':');
  // "8:5" reads as 08:05, while "8" has no minutes piece and is refused.
  if (piezas.size() < 2) return std::nullopt;
  const auto hora = leer_numero_entero(piezas[0]);
  const auto minuto = leer_numero_entero(piezas[1]);
  if (!hora || !minuto || *hora < 0 || *hora > kUltimaHora || *minuto < 0 || *minuto > kUltimoMinuto) {
    return std::nullopt;
  }
  return hours(*hora) + minutes(*minuto);
}

std::optional<Instante> parse_datetime_iso(const Registro& valor) {
  if (!valor.is_string() || valor.get<std::string>().empty()) return std::nullopt;
  return comun::leer_marca_local(valor.get<std::string>());
}

bool ahora_esta_en_dia_permitido(const Registro& dias_permitidos, Instante ahora) {
  if (!dias_permitidos.is_array()) return false;
  // Sunday, 0 in tm_wday, gives (0 + 6) % 7 = 6, the place of "domingo"; Monday gives 0.
  const auto hoy = static_cast<std::size_t>((comun::tiempo_local(ahora).tm_wday + kDomingoAlFinal) % kDiasPorSemana);
  for (const Registro& d : dias_permitidos) {
    if (d.is_string() && dia_de_semana(d.get<std::string>()) == hoy) return true;
  }
  return false;
}

bool ahora_esta_en_horario(const Registro& hora_inicio_texto, const Registro& hora_fin_texto, Instante ahora) {
  const auto inicio = parse_hora(hora_inicio_texto);
  const auto fin = parse_hora(hora_fin_texto);
  if (!inicio || !fin) return false;
  const HoraDelDia hora = detalle::hora_del_dia(ahora);
  return *inicio <= hora && hora <= *fin;
}

}  // namespace automation_manager
