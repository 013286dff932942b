// A watch-list entry and its stored record. The file is shared with older
// versions and with the lawyer's own edits, so a record is read whatever it
// holds, and written back changing only what changed.
#include "comun/json.h"
#include "comun/texto.h"
#include "tramelio/causa_registro.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

using comun::Registro;

// Every key of an entry, in the order the add writes them.
Registro registro_completo(const EntradaSeguimiento& e) {
  return Registro{{"jurisdiccion", e.causa.jurisdiccion},
                  {"numero", e.causa.numero},
                  {"anio", e.causa.anio},
                  {"referencia", e.causa.referencia},
                  {"fecha_alta", e.fecha_alta},
                  {"modo_alta", e.modo_alta},
                  {"activa", e.activa},
                  {"ultimo_chequeo", comun::texto_o_nulo(e.ultimo_chequeo)},
                  {"ultima_referencia_tipo", e.ultima_referencia_tipo},
                  {"ultima_actuacion_fecha", comun::texto_o_nulo(e.ultima_actuacion.fecha)},
                  {"ultima_actuacion_firma", comun::texto_o_nulo(e.ultima_actuacion.firma)},
                  {"resultado_opcion", comun::entero_o_nulo(e.resultado_opcion)},
                  {"resultado_fila_index", comun::entero_o_nulo(e.resultado_fila_index)},
                  {"resultado_texto", comun::texto_o_nulo(e.resultado_texto)},
                  {"expediente_pendiente_seleccion", e.expediente_pendiente_seleccion},
                  {"carpeta_causa", e.carpeta_causa},
                  {"seguimiento_inicializado", e.seguimiento_inicializado}};
}

// What a cause cannot do without, as a sentence names it.
struct CampoDeCausa {
  const char* clave;
  const char* nombre;
  const char* vacio;
};

constexpr CampoDeCausa kCamposDeCausa[] = {
    {"jurisdiccion", "la jurisdicción", "vacía"}, {"numero", "el número", "vacío"}, {"anio", "el año", "vacío"}};

const char* clase_de_valor(const Registro& valor) {
  if (valor.is_array()) return "una lista";
  if (valor.is_string()) return "un texto";
  if (valor.is_number()) return "un número";
  if (valor.is_boolean()) return "un valor verdadero o falso";
  return "un valor vacío (null)";
}

}  // namespace

std::optional<std::string> por_que_no_es_causa(const Registro& registro) {
  if (!registro.is_object()) return std::string("es ") + clase_de_valor(registro) + ", no una causa";
  for (const CampoDeCausa& c : kCamposDeCausa) {
    const auto valor = registro.find(c.clave);
    if (valor == registro.end()) return std::string("le falta ") + c.nombre;
    if (!valor->is_string()) return std::string(c.nombre) + " no es un texto";
    if (comun::recortar(valor->get_ref<const std::string&>()).empty()) {
      return std::string(c.nombre) + " está " + c.vacio;
    }
  }
  return std::nullopt;
}

EntradaSeguimiento entrada_desde_registro(const Registro& registro) {
  EntradaSeguimiento e;
  e.causa = causa_desde_registro(registro);
  e.fecha_alta = comun::texto_de(registro, "fecha_alta");
  e.modo_alta = comun::texto_de(registro, "modo_alta");
  // An entry without the key counts as active.
  e.activa = comun::booleano_de(registro, "activa", !comun::tiene_clave(registro, "activa"));
  e.ultimo_chequeo = comun::texto_opcional_de(registro, "ultimo_chequeo");
  e.ultima_referencia_tipo = comun::texto_de(registro, "ultima_referencia_tipo");
  e.ultima_actuacion = {comun::texto_opcional_de(registro, "ultima_actuacion_fecha"),
                        comun::texto_opcional_de(registro, "ultima_actuacion_firma")};
  e.resultado_opcion = comun::entero_opcional_de(registro, "resultado_opcion");
  e.resultado_fila_index = comun::entero_opcional_de(registro, "resultado_fila_index");
  e.resultado_texto = comun::texto_opcional_de(registro, "resultado_texto");
  e.expediente_pendiente_seleccion = comun::booleano_de(registro, "expediente_pendiente_seleccion");
  e.carpeta_causa = comun::texto_de(registro, "carpeta_causa");
  e.seguimiento_inicializado = comun::booleano_de(registro, "seguimiento_inicializado");
  e.guardada = registro;
  return e;
}

Registro a_registro(const EntradaSeguimiento& entrada) {
  const Registro nuevo = registro_completo(entrada);
  if (entrada.guardada.is_null()) return nuevo;
  // What the stored record reads as, key by key in the same order: a value
  // equal to it is left as the record has it (absent, null, of another type).
  const Registro leido = registro_completo(entrada_desde_registro(entrada.guardada));
  Registro registro = entrada.guardada.is_object() ? entrada.guardada : Registro::object();
  bool cambio = false;
  for (auto n = nuevo.begin(), l = leido.begin(); n != nuevo.end(); ++n, ++l) {
    if (*n == *l) continue;
    registro[n.key()] = *n;
    cambio = true;
  }
  return entrada.guardada.is_object() || cambio ? registro : entrada.guardada;
}

}  // namespace tramelio
