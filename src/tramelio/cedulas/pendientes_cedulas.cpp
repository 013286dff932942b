// The notices that could not be saved, kept apart from the registry (whose
// format stays as it is) so that the next runs try them again: the
// reference moves past a failed notice, and without this list it would never
// be offered again.
//
// File (CEDULAS_PENDIENTES_FILE), written like the registry:
//   {"cedulas": {"<id_cedula>": {"fecha_envio", "fecha_txt", "expediente",
//    "autor", "fallida_en", "intentos", "ultimo_error"}, ...}}
// in the order the notices first failed.
#include "comun/rutas.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/cedulas/internos.h"

namespace tramelio {
namespace {

using comun::Registro;

const std::string& ruta() { return comun::rutas().CEDULAS_PENDIENTES_FILE; }

Registro leer_pendientes() {
  if (!comun::existe(ruta())) return Registro{{"cedulas", Registro::object()}};
  Registro data = leer_archivo_estado(ArchivoEstado::cedulas_pendientes);
  const bool de_quelvo = data.is_object() && data.contains("cedulas") && data["cedulas"].is_object();
  if (!de_quelvo) rechazar_archivo_estado(ArchivoEstado::cedulas_pendientes, "no contiene una lista de cédulas");
  for (const auto& [id, entrada] : data["cedulas"].items()) {
    if (!entrada.is_object()) {
      rechazar_archivo_estado(ArchivoEstado::cedulas_pendientes, "la cédula " + id + " no tiene la forma que Quelvo escribe");
    }
  }
  return data;
}

CedulaPendiente pendiente_de(const std::string& id, const Registro& r) {
  CedulaPendiente p;
  p.cedula.id_cedula = id;
  p.cedula.fecha_iso = comun::texto_de(r, "fecha_envio");
  p.cedula.fecha_txt = comun::texto_de(r, "fecha_txt");
  p.cedula.expediente = comun::texto_de(r, "expediente");
  p.cedula.autor = comun::texto_de(r, "autor");
  p.fallida_en = comun::texto_de(r, "fallida_en");
  p.ultimo_error = comun::texto_de(r, "ultimo_error");
  p.intentos = comun::entero_de(r, "intentos");
  return p;
}

}  // namespace

std::vector<CedulaPendiente> cargar_cedulas_pendientes() {
  const cedulas_internos::BloqueoCedulas bloqueo;
  const Registro data = leer_pendientes();
  std::vector<CedulaPendiente> pendientes;
  for (const auto& [id, r] : data["cedulas"].items()) pendientes.push_back(pendiente_de(id, r));
  return pendientes;
}

void anotar_cedula_pendiente(const Cedula& cedula, const std::string& error) {
  const cedulas_internos::BloqueoCedulas bloqueo;
  Registro data = leer_pendientes();
  Registro& cedulas = data["cedulas"];
  const Registro anterior = cedulas.value(cedula.id_cedula, Registro::object());
  cedulas[cedula.id_cedula] = Registro{{"fecha_envio", cedula.fecha_iso},
                                       {"fecha_txt", cedula.fecha_txt},
                                       {"expediente", cedula.expediente},
                                       {"autor", cedula.autor},
                                       {"fallida_en", comun::texto_de(anterior, "fallida_en", comun::marca_registro())},
                                       {"intentos", comun::entero_de(anterior, "intentos") + 1},
                                       {"ultimo_error", error}};
  cedulas_internos::escribir_estado(ruta(), data);
}

void quitar_cedula_pendiente(const std::string& id_cedula) {
  const cedulas_internos::BloqueoCedulas bloqueo;
  Registro data = leer_pendientes();
  if (data["cedulas"].erase(id_cedula) == 0) return;
  cedulas_internos::escribir_estado(ruta(), data);
}

}  // namespace tramelio
