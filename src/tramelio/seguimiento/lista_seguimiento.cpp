// The watch-list file: load, save, normalise, add and update.
#include <functional>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/causa_registro.h"
#include "tramelio/descarga.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

using comun::Registro;

// Serialises every load-change-save of the list, across threads and processes.
class BloqueoLista {
 public:
  BloqueoLista() : bloqueo_(preparar_ruta_bloqueo()) {}

 private:
  static std::string preparar_ruta_bloqueo() {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    return comun::unir_ruta(comun::rutas().DATA_DIR, ".lista_seguimiento.lock");
  }
  comun::BloqueoArchivo bloqueo_;
};

// The stored records, as they are.
Registro cargar_registros() {
  Registro lista = leer_archivo_estado(ArchivoEstado::lista_seguimiento);
  if (!lista.is_array()) rechazar_archivo_estado(ArchivoEstado::lista_seguimiento, "no contiene una lista de causas");
  return lista;
}

void guardar_registros(const Registro& lista) { comun::guardar_json(comun::rutas().LISTA_SEGUIMIENTO_FILE, lista); }

// `resultado_texto` as the identity for adding reads it: missing, null or empty is "".
std::string texto_resultado(const EntradaSeguimiento& entrada) { return entrada.resultado_texto.value_or(""); }

// Same jurisdiction, number and year, compared exactly as stored.
bool misma_causa(const Causa& a, const Causa& b) {
  return a.jurisdiccion == b.jurisdiccion && a.numero == b.numero && a.anio == b.anio;
}

// A date or a signature of the reference proceeding, whatever its type.
bool tiene_referencia(const Registro& entrada) {
  return comun::verdadero_de(entrada, "ultima_actuacion_fecha") ||
         comun::verdadero_de(entrada, "ultima_actuacion_firma");
}

// Adds the missing keys of one stored entry, after the keys it has; true
// when something was added. A key that is there is never changed, whatever
// it holds: the lawyer's file stays the lawyer's.
bool completar_entrada(Registro& e) {
  bool cambio = false;
  const auto si_falta = [&](const char* clave, const std::function<Registro()>& valor) {
    if (comun::tiene_clave(e, clave)) return;
    e[clave] = valor();
    cambio = true;
  };
  si_falta("referencia", [] { return Registro(""); });
  si_falta("modo_alta", [] { return Registro("manual"); });
  si_falta("activa", [] { return Registro(true); });
  si_falta("ultimo_chequeo", [] { return Registro(nullptr); });
  si_falta("ultima_actuacion_fecha", [] { return Registro(nullptr); });
  si_falta("ultima_actuacion_firma", [] { return Registro(nullptr); });
  si_falta("ultima_referencia_tipo",
           [&] { return Registro(tiene_referencia(e) ? "ultima_actuacion" : "sin_inicializar"); });
  si_falta("resultado_opcion", [] { return Registro(nullptr); });
  si_falta("resultado_fila_index", [] { return Registro(nullptr); });
  si_falta("resultado_texto", [] { return Registro(nullptr); });
  si_falta("expediente_pendiente_seleccion", [] { return Registro(false); });
  if (!comun::verdadero_de(e, "carpeta_causa")) {
    e["carpeta_causa"] = obtener_o_crear_carpeta_causa(causa_desde_registro(e));
    cambio = true;
  }
  si_falta("seguimiento_inicializado", [&] { return Registro(tiene_referencia(e)); });
  return cambio;
}

EntradaSeguimiento entrada_nueva(const AltaCausa& a, const Causa& causa) {
  EntradaSeguimiento e;
  e.causa = causa;
  e.fecha_alta = comun::marca_registro();
  e.modo_alta = a.modo_alta;
  e.activa = true;
  e.ultima_referencia_tipo = a.ultima_actuacion.tiene_referencia() ? "ultima_actuacion" : "sin_inicializar";
  e.ultima_actuacion = a.ultima_actuacion;
  if (a.resultado) {
    e.resultado_opcion = a.resultado->opcion_elegida;
    e.resultado_fila_index = a.resultado->fila_index;
    e.resultado_texto = a.resultado->texto_resultado;
  }
  e.expediente_pendiente_seleccion = a.expediente_pendiente_seleccion;
  e.carpeta_causa = a.carpeta_causa.value_or("").empty() ? obtener_o_crear_carpeta_causa(causa) : *a.carpeta_causa;
  e.seguimiento_inicializado = a.seguimiento_inicializado;
  return e;
}

// Whether a stored entry is the one the caller loaded: the same cause, with
// what it had when loaded of the values nothing but a check's re-resolution
// changes (the result text, which the update carries along) and nothing ever
// changes (reference, way and moment of the add). Two entries of one cause
// under two case files differ in their result text; hand-made ones without
// it, in the rest.
bool es_la_cargada(const EntradaSeguimiento& guardada, const EntradaSeguimiento& cargada) {
  return misma_causa(guardada.causa, cargada.causa) && texto_resultado(guardada) == texto_resultado(cargada) &&
         guardada.causa.referencia == cargada.causa.referencia && guardada.modo_alta == cargada.modo_alta &&
         guardada.fecha_alta == cargada.fecha_alta;
}

// Where the entry the caller has stands now: at its position when it is still
// there, else wherever it moved to; nothing when it is gone. An entry that
// was never loaded is found by its cause alone.
std::optional<std::size_t> posicion_de(const std::vector<EntradaSeguimiento>& lista, const EntradaSeguimiento& entrada) {
  // The entry as the caller loaded it, before its changes.
  const std::optional<EntradaSeguimiento> cargada =
      entrada.posicion ? std::optional(entrada_desde_registro(entrada.guardada)) : std::nullopt;
  const auto coincide = [&](std::size_t i) {
    return cargada ? es_la_cargada(lista[i], *cargada) : misma_causa(lista[i].causa, entrada.causa);
  };
  if (entrada.posicion && *entrada.posicion < lista.size() && coincide(*entrada.posicion)) return entrada.posicion;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    if (coincide(i)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::vector<EntradaSeguimiento> cargar_lista_seguimiento() {
  const Registro registros = cargar_registros();
  std::vector<EntradaSeguimiento> lista;
  lista.reserve(registros.size());
  for (const Registro& registro : registros) {
    lista.push_back(entrada_desde_registro(registro));
    lista.back().posicion = lista.size() - 1;
  }
  return lista;
}

void guardar_lista_seguimiento(const std::vector<EntradaSeguimiento>& lista) {
  Registro registros = Registro::array();
  for (const EntradaSeguimiento& entrada : lista) registros.push_back(a_registro(entrada));
  guardar_registros(registros);
}

void normalizar_lista_seguimiento() {
  // Runs at every start and view refresh: a list that needs nothing is only
  // read, without taking the lock.
  const auto completar = [](Registro& lista) {
    bool cambio = false;
    for (Registro& entrada : lista) {
      if (entrada.is_object()) cambio = completar_entrada(entrada) || cambio;
    }
    return cambio;
  };
  Registro copia = cargar_registros();
  if (!completar(copia)) return;
  const BloqueoLista bloqueo;
  Registro lista = cargar_registros();
  if (completar(lista)) guardar_registros(lista);
}

bool agregar_causa_lista_seguimiento(const AltaCausa& alta) {
  const BloqueoLista bloqueo;
  std::vector<EntradaSeguimiento> lista = cargar_lista_seguimiento();
  const Causa causa{comun::a_mayusculas(comun::recortar(alta.causa.jurisdiccion)), comun::recortar(alta.causa.numero),
                    comun::recortar(alta.causa.anio), comun::recortar(alta.causa.referencia)};
  const std::string texto = alta.resultado ? alta.resultado->texto_resultado : "";
  for (const EntradaSeguimiento& entrada : lista) {
    if (misma_causa(entrada.causa, causa) && texto_resultado(entrada) == texto) {
      comun::imprimir("La causa ya está en la lista de seguimiento.");
      return false;
    }
  }
  lista.push_back(entrada_nueva(alta, causa));
  guardar_lista_seguimiento(lista);
  comun::imprimir("Causa agregada a la lista de seguimiento.");
  return true;
}

bool actualizar_causa_en_lista(EntradaSeguimiento& causa_actualizada) {
  const BloqueoLista bloqueo;
  std::vector<EntradaSeguimiento> lista = cargar_lista_seguimiento();
  const std::optional<std::size_t> posicion = posicion_de(lista, causa_actualizada);
  if (!posicion) return false;
  lista[*posicion] = causa_actualizada;
  guardar_lista_seguimiento(lista);
  causa_actualizada.guardada = a_registro(causa_actualizada);
  causa_actualizada.posicion = posicion;
  return true;
}

bool quitar_causa_de_lista(const EntradaSeguimiento& listada) {
  const BloqueoLista bloqueo;
  std::vector<EntradaSeguimiento> lista = cargar_lista_seguimiento();
  const std::optional<std::size_t> posicion = posicion_de(lista, listada);
  if (!posicion) return false;
  lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(*posicion));
  guardar_lista_seguimiento(lista);
  return true;
}

}  // namespace tramelio
