/*
 * Builds the text report of the automation: the stored settings and last starts, with defaults
 * where a key is absent, then what both rules decide at `ahora`. The rules load the files again on
 * their own, so the values listed come from an earlier read than the decisions. An
 * ErrorAutomatizacion over a section of another shape passes to the caller.
 */
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "automation_manager/internos.h"
#include "comun/texto.h"

namespace automation_manager {
namespace {

using detalle::valor_o;

std::string legible(const Registro& objeto, const char* clave, const Registro& defecto) {
  return comun::texto_legible(valor_o(objeto, clave, defecto));
}

std::string linea_decision(const char* que, const Decision& d) {
  return std::string("- Corresponde chequear ") + que + ": " + (d.corresponde ? "True" : "False") + " — " + d.motivo;
}

}  // namespace

std::string obtener_estado_automatizacion_para_mostrar(Instante ahora) {
  const Registro config = load_config();
  const Registro state = detalle::estado_como_objeto(load_state());
  // Both sections can refer into `config`, so it has to outlive them and stay unchanged.
  const Registro& cedulas = detalle::seccion(config, "cedulas");
  const Registro& causas = detalle::seccion(config, "causas");
  // The minutes come from cada_minutos_de, as in the rule, so a stored -5 is listed as 30.
  const std::vector<std::string> lineas = {
      "=== ESTADO DE AUTOMATIZACIÓN ===",
      "Automatización activa: " + legible(config, "automatizacion_activa", false),
      "",
      "Cédulas:",
      "- Activo: " + legible(cedulas, "activo", false),
      "- Cada minutos: " + comun::texto_legible(detalle::cada_minutos_de(cedulas)),
      "- Horario: " + legible(cedulas, "hora_inicio", "07:30") + " a " + legible(cedulas, "hora_fin", "13:30"),
      "- Último chequeo: " + legible(state, "ultimo_chequeo_cedulas", nullptr),
      "",
      "Causas:",
      "- Activo: " + legible(causas, "activo", false),
      "- Hora diaria: " + legible(causas, "hora_diaria", "08:00"),
      "- Último chequeo: " + legible(state, "ultimo_chequeo_causas", nullptr),
      "",
      "Decisión actual:",
      linea_decision("cédulas", corresponde_chequear_cedulas(ahora)),
      linea_decision("causas", corresponde_chequear_causas(ahora)),
  };
  return comun::unir(lineas, "\n");
}

}  // namespace automation_manager
