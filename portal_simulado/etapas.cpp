/*
 * Splits a fixture into a base and an ordered list of layers, and rebuilds a stage's scenario by
 * merging the first layers onto that base and parsing the result afresh. leer_etapas checks only
 * the shape of each layer; its contents are first parsed when escenario_en_etapa builds that
 * stage, which verificar_etapas does for each one.
 */
#include "portal_simulado/etapas.h"

#include "portal_simulado/lector_json.h"

namespace portal_simulado {
namespace detalle {

Etapas leer_etapas(const comun::Registro& datos, const comun::Registro* etapas, const std::string& nombre) {
  Etapas x;
  x.base = datos;
  x.base.erase("etapas");
  // A stage is read without the fixture's file, so it keeps the file's name.
  x.base["nombre"] = nombre;
  if (!etapas) return x;
  const auto falla = [&](const std::string& motivo) { throw ErrorEscenario("Escenario '" + nombre + "': " + motivo); };
  if (!etapas->is_array()) falla("'etapas' debe ser una lista de objetos");
  for (std::size_t i = 0; i < etapas->size(); ++i) {
    const comun::Registro& capa = (*etapas)[i];
    const std::string donde = "la etapa " + std::to_string(i + 1);
    if (!capa.is_object()) falla(donde + " debe ser un objeto");
    if (capa.contains("basado_en") || capa.contains("etapas")) falla(donde + " no puede tener 'basado_en' ni 'etapas'");
    x.capas.push_back(capa);
  }
  return x;
}

void verificar_etapas(const Escenario& escenario) {
  for (std::size_t n = 1; n <= escenario.etapas.capas.size(); ++n) {
    try {
      escenario_en_etapa(escenario, static_cast<int>(n));
    } catch (const ErrorEscenario& e) {
      throw ErrorEscenario("En la etapa " + std::to_string(n) + " de '" + escenario.nombre + "': " + e.what());
    }
  }
}

}  // namespace detalle

Escenario escenario_en_etapa(const Escenario& escenario, int etapa) {
  const Etapas& etapas = escenario.etapas;
  if (etapa < 0 || etapa > static_cast<int>(etapas.capas.size())) {
    throw ErrorEscenario("Escenario '" + escenario.nombre + "': no tiene la etapa " + std::to_string(etapa) +
                         " (tiene " + std::to_string(etapas.capas.size()) + " además de la inicial)");
  }
  comun::Registro datos = etapas.base;
  // Layers accumulate: stage 2 is the base with capas[0] and then capas[1] merged over it, and
  // stage 0 is the base alone.
  for (int i = 0; i < etapa; ++i) datos = detalle::fusionar(std::move(datos), etapas.capas[static_cast<std::size_t>(i)]);
  Escenario x = escenario_desde_json(datos);
  // The base was stored without its "etapas" key, so the list is put back here; from the result
  // any stage can be reached again, earlier ones included.
  x.etapas = etapas;
  x.etapas.actual = etapa;
  return x;
}

}  // namespace portal_simulado
