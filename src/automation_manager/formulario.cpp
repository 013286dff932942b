// What the desktop shows of the settings and the state (its five summary
// texts, the automation window's fields) and the settings its window saves.
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "automation_manager/internos.h"
#include "comun/texto.h"

namespace automation_manager {
namespace {

using detalle::seccion;
using detalle::valor_o;

constexpr std::size_t kFechaYMinutos = 16;  // "YYYY-MM-DD HH:MM"
const char* const kSinRegistro = "sin registro";

std::string legible(const Registro& objeto, const char* clave, const Registro& defecto) {
  return comun::texto_legible(valor_o(objeto, clave, defecto));
}

// The stored last start as it is, or "sin registro" when absent or empty.
std::string ultimo_guardado(const Registro& state, const char* clave) {
  const Registro valor = valor_o(state, clave, nullptr);
  if (valor.is_null() || (valor.is_string() && valor.get<std::string>().empty())) return kSinRegistro;
  return comun::texto_legible(valor);
}

// The same as date, blank, hours and minutes.
std::string ultimo_abreviado(const Registro& state, const char* clave) {
  std::string texto = ultimo_guardado(state, clave);
  if (texto == kSinRegistro) return texto;
  // The text is rearranged, not parsed: "YYYY-MM-DDTHH:MM:SS" becomes "YYYY-MM-DD HH:MM". A text
  // shorter than the cut comes back whole.
  for (char& c : texto) {
    if (c == 'T') c = ' ';
  }
  return texto.substr(0, kFechaYMinutos);
}

std::string dias_como_texto(const Registro& seccion_config) {
  std::vector<std::string> dias;
  // The causes section falls back on the notices' days too, since DEFAULT_CONFIG gives both
  // sections the same five. If those lists ever differ, this needs the section's own default.
  for (const Registro& d : valor_o(seccion_config, "dias", DEFAULT_CONFIG()["cedulas"]["dias"])) {
    dias.push_back(comun::texto_legible(d));
  }
  return comun::unir(dias, ", ");
}

// "Lunes, , MARTES" gives ["lunes", "martes"]. Names are not checked and accents are not stripped
// here: dia_de_semana ignores accents when the list is read, and a word that names no day never
// matches.
Registro dias_desde_texto(const std::string& texto) {
  Registro dias = Registro::array();
  for (const std::string& pieza : detalle::partir(texto, ',')) {
    const std::string dia = comun::a_minusculas(comun::recortar(pieza));
    if (!dia.empty()) dias.push_back(dia);
  }
  return dias;
}

TextosPanel leer_textos_panel() {
  const Registro config = load_config();
  const Registro state = detalle::estado_como_objeto(load_state());
  const Registro& cedulas = seccion(config, "cedulas");
  const Registro& causas = seccion(config, "causas");
  TextosPanel t;
  t.activa = comun::es_verdadero(valor_o(config, "automatizacion_activa", false));
  t.estado = t.activa ? "Automatización: activa" : "Automatización: desactivada";
  t.modo = leer_modo_informativo(config) ? "Modo: informativo" : "Modo: real";
  // cada_minutos_de replaces a number outside 0 to 1440 by 30, so the panel shows the interval the
  // rule applies.
  t.cedulas = comun::es_verdadero(valor_o(cedulas, "activo", false))
                  ? "Cédulas: cada " + comun::texto_legible(detalle::cada_minutos_de(cedulas)) + " min, " +
                        legible(cedulas, "hora_inicio", "07:30") + " a " + legible(cedulas, "hora_fin", "13:30")
                  : "Cédulas: desactivadas";
  t.causas = comun::es_verdadero(valor_o(causas, "activo", false))
                 ? "Causas: una vez por día, " + legible(causas, "hora_diaria", "08:00")
                 : "Causas: desactivadas";
  t.ultimos = "Últ. cédulas: " + ultimo_abreviado(state, "ultimo_chequeo_cedulas") +
              "\nÚlt. causas: " + ultimo_abreviado(state, "ultimo_chequeo_causas");
  return t;
}

}  // namespace

TextosPanel textos_panel_automatizacion() {
  try {
    return leer_textos_panel();
  } catch (const std::exception& e) {
    // The message travels in `modo`, the second text; the fields not named here stay empty or
    // false.
    return {.estado = "Automatización: error", .modo = e.what(), .error = true};
  }
}

FormularioAutomatizacion formulario_automatizacion(const Registro& config, const Registro& state) {
  // seccion also throws when `config` itself is no object, so this comes before valor_o looks up
  // keys in it.
  const Registro& cedulas = seccion(config, "cedulas");
  const Registro& causas = seccion(config, "causas");
  // A state of another shape is read as an empty object, so both last starts show "sin registro"
  // instead of failing.
  const Registro estado = detalle::estado_como_objeto(state);
  FormularioAutomatizacion f;
  f.automatizacion_activa = comun::es_verdadero(valor_o(config, "automatizacion_activa", false));
  f.modo_informativo = leer_modo_informativo(config);
  f.cedulas_activo = comun::es_verdadero(valor_o(cedulas, "activo", false));
  f.cada_minutos = comun::texto_legible(detalle::cada_minutos_de(cedulas));
  // These fallback times repeat the ones in DEFAULT_CONFIG and in the decisions; change them
  // together, or the window shows a time the rule does not use.
  f.hora_inicio = legible(cedulas, "hora_inicio", "07:30");
  f.hora_fin = legible(cedulas, "hora_fin", "13:30");
  f.dias_cedulas = dias_como_texto(cedulas);
  f.causas_activo = comun::es_verdadero(valor_o(causas, "activo", false));
  f.hora_diaria = legible(causas, "hora_diaria", "08:00");
  f.dias_causas = dias_como_texto(causas);
  f.ultimo_cedulas = ultimo_guardado(estado, "ultimo_chequeo_cedulas");
  f.ultimo_causas = ultimo_guardado(estado, "ultimo_chequeo_causas");
  return f;
}

DiasMarcados dias_marcados(std::string_view dias) {
  DiasMarcados marcados{};
  for (const std::string& pieza : detalle::partir(std::string(dias), ',')) {
    // "Miércoles, feriado, lunes" marks indexes 2 and 0; a repeated day sets the same mark again.
    if (const auto dia = dia_de_semana(pieza)) marcados[*dia] = true;
  }
  return marcados;
}

// Order comes from the index, not from what was typed, so passing "viernes, lunes, lunes" through
// dias_marcados and back gives "lunes, viernes".
std::string texto_de_dias(const DiasMarcados& dias) {
  std::vector<std::string> nombres;
  for (std::size_t i = 0; i < dias.size(); ++i) {
    if (dias[i]) nombres.emplace_back(DIAS_SEMANA[i]);
  }
  return comun::unir(nombres, ", ");
}

Registro configuracion_desde_formulario(const FormularioAutomatizacion& f, const Registro& anterior) {
  // Both checks come before anything is built, so a refused form yields no settings. Empty text or
  // "15.5" fails the first, 1441 fails the second; 0 passes and asks for no wait between checks.
  const std::optional<std::int64_t> cada = leer_numero_entero(f.cada_minutos);
  if (!cada) throw DatoInvalido("El valor 'Cada (minutos)' debe ser un número entero.");
  if (*cada < 0 || *cada > detalle::kCadaMinutosMaximo) {
    throw DatoInvalido("El valor 'Cada (minutos)' debe estar entre 0 y " + std::to_string(detalle::kCadaMinutosMaximo) +
                       " (un día).");
  }
  const Registro previo = anterior.is_object() ? anterior : Registro::object();
  Registro config = Registro::object();
  config["automatizacion_activa"] = f.automatizacion_activa;
  config["modo_informativo"] = f.modo_informativo;
  Registro cedulas = Registro::object();
  cedulas["activo"] = f.cedulas_activo;
  cedulas["cada_minutos"] = *cada;
  // Times are not checked here. parse_hora judges them when the rules run, and one it cannot read
  // makes its check not due.
  cedulas["hora_inicio"] = comun::recortar(f.hora_inicio);
  cedulas["hora_fin"] = comun::recortar(f.hora_fin);
  cedulas["dias"] = dias_desde_texto(f.dias_cedulas);
  config["cedulas"] = cedulas;
  Registro causas = Registro::object();
  causas["activo"] = f.causas_activo;
  causas["hora_diaria"] = comun::recortar(f.hora_diaria);
  causas["dias"] = dias_desde_texto(f.dias_causas);
  config["causas"] = causas;
  // The form has no field for these two, so building from the form alone would lose the stored
  // choice.
  config["resumen_al_iniciar"] = valor_o(previo, "resumen_al_iniciar", true);
  config["notificar_solo_si_hay_novedades"] = valor_o(previo, "notificar_solo_si_hay_novedades", true);
  return config;
}

}  // namespace automation_manager
