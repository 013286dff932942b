// The checkpoint of a whole download: its stored form, and the reading,
// writing and deletion of its file, none of which ever stops the walk.
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "tramelio/acceso.h"
#include "tramelio/causa_registro.h"
#include "tramelio/descarga.h"

namespace tramelio {

using comun::Registro;

// The cause's fields lie flat beside the others instead of in a nested object, which is why
// checkpoint_desde_registro hands the whole record to causa_desde_registro.
Registro a_registro(const Checkpoint& checkpoint) {
  return Registro{{"tipo", checkpoint.tipo},
                  {"jurisdiccion", checkpoint.causa.jurisdiccion},
                  {"numero", checkpoint.causa.numero},
                  {"anio", checkpoint.causa.anio},
                  {"referencia", checkpoint.causa.referencia},
                  {"excluir_cedulas", checkpoint.excluir_cedulas},
                  {"pagina_logica", comun::entero_o_nulo(checkpoint.pagina_logica)},
                  {"resultado_opcion", comun::entero_o_nulo(checkpoint.resultado_opcion)},
                  {"fecha", checkpoint.fecha}};
}

Checkpoint checkpoint_desde_registro(const Registro& registro) {
  Checkpoint c;
  // Overwrites the default kind, so a record without `tipo` does not pass de_descarga_expediente.
  c.tipo = comun::texto_de(registro, "tipo");
  c.causa = causa_desde_registro(registro);
  c.excluir_cedulas = comun::booleano_de(registro, "excluir_cedulas");
  // The key test tells a missing page from a bad one: without the key the default 1 stays, while a
  // value such as "x" replaces it with nothing and rules out resuming.
  if (comun::tiene_clave(registro, "pagina_logica")) {
    c.pagina_logica = comun::entero_opcional_de(registro, "pagina_logica");
  }
  c.resultado_opcion = comun::entero_opcional_de(registro, "resultado_opcion");
  c.fecha = comun::texto_de(registro, "fecha");
  return c;
}

void guardar_checkpoint(const Checkpoint& data) {
  try {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    comun::guardar_json(comun::rutas().CHECKPOINT_FILE, a_registro(data));
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error guardando checkpoint: ") + e.what());
  }
}

// A missing file gives nothing silently, as on a first run; an unreadable one gives nothing too,
// but prints a line. Callers cannot tell the two apart from the result.
std::optional<Checkpoint> cargar_checkpoint() {
  try {
    if (!comun::existe(comun::rutas().CHECKPOINT_FILE)) return std::nullopt;
    const Registro registro = leer_archivo_estado(ArchivoEstado::checkpoint);
    // Checked before any field is read, since a list or a bare number would otherwise turn into a
    // checkpoint of empty fields.
    if (!registro.is_object()) rechazar_archivo_estado(ArchivoEstado::checkpoint, "no contiene un punto de control");
    return checkpoint_desde_registro(registro);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error leyendo checkpoint: ") + e.what());
    return std::nullopt;
  }
}

void limpiar_checkpoint() {
  try {
    comun::borrar_archivo(comun::rutas().CHECKPOINT_FILE);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error limpiando checkpoint: ") + e.what());
  }
}

}  // namespace tramelio
