#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "automation_manager/automation_manager.h"
#include "automation_manager/internos.h"
#include "comun/tiempo.h"

namespace automation_manager {
namespace detalle {

// Hands back the reference it was given, so a call can wrap an argument in place; the result lives
// only as long as that object.
const Registro& exigir_objeto(const Registro& config) {
  if (!config.is_object()) throw ErrorAutomatizacion("La configuración de automatización no es un objeto JSON.");
  return config;
}

// The result points into `config`, or to one shared empty object when the section is absent.
// Callers therefore keep `config` in a local for as long as they use the section; a temporary
// would leave the reference dangling.
const Registro& seccion(const Registro& config, const char* nombre) {
  static const Registro vacia = Registro::object();
  if (!exigir_objeto(config).contains(nombre)) return vacia;
  const Registro& s = config[nombre];
  if (!s.is_object()) {
    throw ErrorAutomatizacion(std::string("La sección '") + nombre +
                              "' de la configuración de automatización no es un objeto JSON.");
  }
  return s;
}

// Returns a copy, so `defecto` may be a temporary or a plain literal converted on the spot.
Registro valor_o(const Registro& objeto, const char* clave, const Registro& defecto) {
  return comun::tiene_clave(objeto, clave) ? objeto[clave] : defecto;
}

Registro estado_como_objeto(Registro state) {
  // Only this module writes the state; a file of another shape (a hand edit,
  // a foreign file) must not keep automation failing forever.
  return state.is_object() ? state : Registro::object();
}

namespace {

constexpr std::int64_t kCadaMinutosPorDefecto = 30;

}  // namespace

// A number beyond a day (18446744073709551615 would read as -1 as a signed
// one) or below 0 is nothing the window writes: it reads as absent instead
// of as a pause that never ends, or as none at all.
Registro cada_minutos_de(const Registro& cedulas) {
  const Registro valor = valor_o(cedulas, "cada_minutos", kCadaMinutosPorDefecto);
  std::optional<double> numero;
  if (valor.is_number()) numero = std::trunc(valor.get<double>());
  if (valor.is_string()) {
    if (const auto n = leer_numero_entero(valor.get<std::string>())) numero = static_cast<double>(*n);
  }
  if (numero && (*numero < 0 || *numero > static_cast<double>(kCadaMinutosMaximo))) return kCadaMinutosPorDefecto;
  return valor;
}

}  // namespace detalle

namespace {

using detalle::seccion;
using detalle::valor_o;

constexpr double kSegundosPorMinuto = 60.0;
// A last start later than this ahead of the clock, or before 2000, is no
// start this program recorded: read as one it would stall the notices check
// for years, or wrap into the past.
constexpr auto kAdelantoAdmitido = std::chrono::hours(24);
constexpr const char* kPrimeraFechaAdmitida = "2000-01-01 00:00:00";

// `cada_minutos` as a whole number: a fraction is cut off, text holding a
// whole number is accepted, anything else is an error.
std::int64_t leer_cada_minutos(const Registro& cedulas) {
  const Registro valor = detalle::cada_minutos_de(cedulas);
  if (valor.is_number_integer()) return valor.get<std::int64_t>();
  if (valor.is_number_float()) {
    const double cortado = std::trunc(valor.get<double>());
    constexpr double kMaximo = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (std::abs(cortado) < kMaximo) return static_cast<std::int64_t>(cortado);
  }
  if (valor.is_string()) {
    if (const auto n = leer_numero_entero(valor.get<std::string>())) return *n;
  }
  throw ErrorAutomatizacion("El valor de 'cada_minutos' no es un número entero: " + comun::texto_legible(valor));
}

std::optional<Instante> ultimo_inicio(const char* clave, Instante ahora) {
  const Registro state = detalle::estado_como_objeto(load_state());
  const std::optional<Instante> ultimo = parse_datetime_iso(valor_o(state, clave, nullptr));
  if (!ultimo || *ultimo > ahora + kAdelantoAdmitido || *ultimo < *comun::leer_marca_local(kPrimeraFechaAdmitida)) {
    return std::nullopt;
  }
  return ultimo;
}

std::string entero_cortado(double x) { return std::to_string(static_cast<std::int64_t>(std::trunc(x))); }

void registrar(const char* clave, Instante ahora) {
  Registro state = detalle::estado_para_anotar();
  if (state.empty()) state = DEFAULT_STATE();
  state[clave] = comun::marca_iso(ahora);
  save_state(state);
}

// The first rules, the same for both checks: the master switch, the check's
// own switch and the day. Nothing when they let the check through.
std::optional<Decision> por_ajustes_no_corresponde(const Registro& config, const char* clave, const std::string& nombre,
                                                   Instante ahora) {
  // The section is looked at only after the master switch, so a malformed section raises no error
  // while automation is off.
  if (!comun::es_verdadero(valor_o(detalle::exigir_objeto(config), "automatizacion_activa", false))) {
    return Decision{false, "La automatización general está desactivada."};
  }
  const Registro& s = seccion(config, clave);
  if (!comun::es_verdadero(valor_o(s, "activo", false))) {
    return Decision{false, "El chequeo automático de " + nombre + " está desactivado."};
  }
  // An absent list counts as empty, and an empty list allows no day.
  if (!ahora_esta_en_dia_permitido(valor_o(s, "dias", Registro::array()), ahora)) {
    return Decision{false, "Hoy no es un día habilitado para chequear " + nombre + "."};
  }
  return std::nullopt;
}

}  // namespace

Decision corresponde_chequear_cedulas(Instante ahora) {
  const Registro config = load_config();
  if (auto no = por_ajustes_no_corresponde(config, "cedulas", "cédulas", ahora)) return *no;
  const Registro& cedulas = seccion(config, "cedulas");
  if (!ahora_esta_en_horario(valor_o(cedulas, "hora_inicio", "07:30"), valor_o(cedulas, "hora_fin", "13:30"), ahora)) {
    return {false, "Estamos fuera del horario configurado para cédulas."};
  }
  const std::int64_t cada = leer_cada_minutos(cedulas);
  const auto ultimo = ultimo_inicio("ultimo_chequeo_cedulas", ahora);
  if (!ultimo) return {true, "Nunca se hizo un chequeo automático de cédulas."};
  const double transcurridos = std::chrono::duration<double>(ahora - *ultimo).count() / kSegundosPorMinuto;
  if (transcurridos >= static_cast<double>(cada)) {
    return {true, "Ya pasaron " + entero_cortado(transcurridos) + " minutos desde el último chequeo de cédulas."};
  }
  return {false, "Todavía no corresponde chequear cédulas. Faltan aproximadamente " +
                     entero_cortado(static_cast<double>(cada) - transcurridos) + " minutos."};
}

Decision corresponde_chequear_causas(Instante ahora) {
  const Registro config = load_config();
  if (auto no = por_ajustes_no_corresponde(config, "causas", "causas", ahora)) return *no;
  const Registro& causas = seccion(config, "causas");
  const Registro hora_diaria = valor_o(causas, "hora_diaria", "08:00");
  const auto hora = parse_hora(hora_diaria);
  if (!hora) return {false, "La hora diaria configurada para causas no es válida."};
  if (detalle::hora_del_dia(ahora) < *hora) {
    return {false, "Todavía no llegó la hora configurada para causas: " + hora_diaria.get<std::string>() + "."};
  }
  const auto ultimo = ultimo_inicio("ultimo_chequeo_causas", ahora);
  if (ultimo && comun::fecha_local(*ultimo) == comun::fecha_local(ahora)) {
    return {false, "El chequeo general de causas ya se hizo hoy."};
  }
  return {true, "Corresponde hacer el chequeo general diario de causas."};
}

void registrar_chequeo_cedulas(Instante ahora) { registrar("ultimo_chequeo_cedulas", ahora); }
void registrar_chequeo_causas(Instante ahora) { registrar("ultimo_chequeo_causas", ahora); }

}  // namespace automation_manager
