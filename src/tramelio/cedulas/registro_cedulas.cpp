// The registry of saved notices: which notices are on disk, and the
// reference at which the next run stops.
#include "comun/rutas.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/cedulas/internos.h"
#include "tramelio/reportes.h"

namespace tramelio {
namespace {

using comun::Registro;

bool es_referencia(const Registro& valor) {
  return valor.is_null() || valor.is_string() || valor.is_number_integer();
}

// Only what Quelvo writes: read as empty, anything else would make the run a
// first one, which saves only the newest notice and moves the reference past
// all the others.
Registro registro_validado(const Registro& leido) {
  if (!leido.is_object() || !leido.contains("ultima_cedula_id") || !leido.contains("cedulas")) {
    rechazar_archivo_estado(ArchivoEstado::cedulas_descargadas,
                            "no es un registro de cédulas de Quelvo (le falta la referencia o la lista de cédulas)");
  }
  if (!es_referencia(leido["ultima_cedula_id"]) || !leido["cedulas"].is_object()) {
    rechazar_archivo_estado(ArchivoEstado::cedulas_descargadas,
                            "no es un registro de cédulas de Quelvo (la referencia o la lista de cédulas no tienen "
                            "la forma que Quelvo escribe)");
  }
  // Its two members first, in their order; anything else the file holds stays after them.
  Registro data{{"ultima_cedula_id", leido["ultima_cedula_id"]}, {"cedulas", leido["cedulas"]}};
  for (const auto& [clave, valor] : leido.items()) {
    if (!data.contains(clave)) data[clave] = valor;
  }
  return data;
}

Registro leer_registro() { return registro_validado(leer_archivo_estado(ArchivoEstado::cedulas_descargadas)); }

void escribir_registro(const Registro& data) {
  cedulas_internos::escribir_estado(comun::rutas().CEDULAS_DESCARGADAS_FILE, data);
}

}  // namespace

namespace cedulas_internos {

// The folder is created while the lock's path is being worked out, so it exists before the lock is
// built on it. The pending list takes this same lock.
BloqueoCedulas::BloqueoCedulas()
    : bloqueo_([] {
        comun::crear_carpetas(comun::rutas().DATA_DIR);
        return comun::unir_ruta(comun::rutas().DATA_DIR, ".cedulas_descargadas.lock");
      }()) {}

void escribir_estado(const std::string& ruta, const Registro& data) {
  comun::escribir_archivo_atomico(ruta, texto_reporte_json(data));
}

}  // namespace cedulas_internos

Registro cargar_cedulas_descargadas() {
  const cedulas_internos::BloqueoCedulas bloqueo;
  return leer_registro();
}

// Replaces the whole file with `data` and merges nothing. To add one notice,
// anotar_cedula_descargada reads the file again under the lock.
void guardar_cedulas_descargadas(const Registro& data) {
  const cedulas_internos::BloqueoCedulas bloqueo;
  escribir_registro(data);
}

// Changes only `data`, without locking or writing. An identifier already present has its entry
// replaced, and the reference stays put unless `mover_referencia` is set.
void registrar_cedula_descargada(Registro& data, const Cedula& cedula, const std::string& ruta_archivo,
                                 bool mover_referencia) {
  data["cedulas"][cedula.id_cedula] = Registro{
      {"fecha_envio", cedula.fecha_iso}, {"fecha_txt", cedula.fecha_txt}, {"expediente", cedula.expediente},
      {"autor", cedula.autor},           {"archivo", ruta_archivo},       {"descargada_en", comun::marca_registro()}};
  if (mover_referencia) data["ultima_cedula_id"] = cedula.id_cedula;
}

Registro anotar_cedula_descargada(const Cedula& cedula, const std::string& ruta_archivo) {
  const cedulas_internos::BloqueoCedulas bloqueo;
  Registro data = leer_registro();
  registrar_cedula_descargada(data, cedula, ruta_archivo, false);
  escribir_registro(data);
  return data;
}

// Moves the reference alone: the identifier need not be among the saved notices, and no entry is
// added for it.
Registro fijar_referencia_cedulas(const std::string& id_cedula) {
  const cedulas_internos::BloqueoCedulas bloqueo;
  Registro data = leer_registro();
  data["ultima_cedula_id"] = id_cedula;
  escribir_registro(data);
  return data;
}

}  // namespace tramelio
