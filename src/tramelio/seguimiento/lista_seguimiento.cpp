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
#include "tramelio/seguimiento/lista_en_disco.h"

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
std::optional<std::size_t> posicion_de(const ListaEnDisco& en_disco, const EntradaSeguimiento& entrada) {
  const std::vector<EntradaSeguimiento>& lista = en_disco.entradas();
  // The entry as the caller loaded it, before its changes.
  const std::optional<EntradaSeguimiento> cargada =
      entrada.posicion ? std::optional(entrada_desde_registro(entrada.guardada)) : std::nullopt;
  const auto coincide = [&](std::size_t i) {
    if (en_disco.ilegible(i)) return false;
    return cargada ? es_la_cargada(lista[i], *cargada) : misma_causa(lista[i].causa, entrada.causa);
  };
  if (entrada.posicion && *entrada.posicion < lista.size() && coincide(*entrada.posicion)) return entrada.posicion;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    if (coincide(i)) return i;
  }
  return std::nullopt;
}

// A key the store adds to an entry that lacks it, and its value there.
struct ClaveNormalizada {
  const char* clave;
  std::function<Registro(const Registro& entrada)> valor;
  bool tambien_si_es_falsa = false;  // the case-file folder: written over when empty too
};

const std::vector<ClaveNormalizada>& claves_normalizadas() {
  static const std::vector<ClaveNormalizada> claves{
      {"referencia", [](const Registro&) { return Registro(""); }},
      {"modo_alta", [](const Registro&) { return Registro("manual"); }},
      {"activa", [](const Registro&) { return Registro(true); }},
      {"ultimo_chequeo", [](const Registro&) { return Registro(nullptr); }},
      {"ultima_actuacion_fecha", [](const Registro&) { return Registro(nullptr); }},
      {"ultima_actuacion_firma", [](const Registro&) { return Registro(nullptr); }},
      {"ultima_referencia_tipo",
       [](const Registro& e) { return Registro(tiene_referencia(e) ? "ultima_actuacion" : "sin_inicializar"); }},
      {"resultado_opcion", [](const Registro&) { return Registro(nullptr); }},
      {"resultado_fila_index", [](const Registro&) { return Registro(nullptr); }},
      {"resultado_texto", [](const Registro&) { return Registro(nullptr); }},
      {"expediente_pendiente_seleccion", [](const Registro&) { return Registro(false); }},
      {"carpeta_causa",
       [](const Registro& e) { return Registro(obtener_o_crear_carpeta_causa(causa_desde_registro(e))); }, true},
      {"seguimiento_inicializado", [](const Registro& e) { return Registro(tiene_referencia(e)); }},
  };
  return claves;
}

bool falta(const Registro& entrada, const ClaveNormalizada& c) {
  return c.tambien_si_es_falsa ? !comun::verdadero_de(entrada, c.clave) : !comun::tiene_clave(entrada, c.clave);
}

}  // namespace

bool le_falta_algo(const Registro& entrada) {
  if (!entrada.is_object()) return false;
  for (const ClaveNormalizada& c : claves_normalizadas()) {
    if (falta(entrada, c)) return true;
  }
  return false;
}

// A key that is there is never changed, whatever it holds: the lawyer's file
// stays the lawyer's.
bool completar_entrada(Registro& entrada) {
  bool cambio = false;
  for (const ClaveNormalizada& c : claves_normalizadas()) {
    if (!falta(entrada, c)) continue;
    entrada[c.clave] = c.valor(entrada);
    cambio = true;
  }
  return cambio;
}

std::vector<EntradaSeguimiento> cargar_lista_seguimiento() {
  return con_lista_en_disco([](const ListaEnDisco& en_disco) {
    std::vector<EntradaSeguimiento> lista;
    lista.reserve(en_disco.cantidad());
    for (std::size_t i = 0; i < en_disco.cantidad(); ++i) {
      if (en_disco.ilegible(i)) continue;
      lista.push_back(entrada_desde_registro(en_disco.registro(i)));
      lista.back().posicion = i;
    }
    return lista;
  });
}

std::vector<EntradaIlegible> entradas_ilegibles_lista_seguimiento() {
  return con_lista_en_disco([](const ListaEnDisco& en_disco) {
    std::vector<EntradaIlegible> ilegibles;
    for (std::size_t i = 0; i < en_disco.cantidad(); ++i) {
      if (const std::optional<std::string>& motivo = en_disco.ilegible(i)) ilegibles.push_back({i + 1, *motivo});
    }
    return ilegibles;
  });
}

std::string aviso_entrada_ilegible(const EntradaIlegible& entrada) {
  return "No pude leer la entrada " + std::to_string(entrada.posicion) + " de la lista de seguimiento (" +
         comun::rutas().LISTA_SEGUIMIENTO_FILE + "): " + entrada.motivo +
         ". La dejé como estaba y la salteo; corregila o quitala a mano.";
}

void guardar_lista_seguimiento(const std::vector<EntradaSeguimiento>& lista) {
  Registro registros = Registro::array();
  for (const EntradaSeguimiento& entrada : lista) registros.push_back(a_registro(entrada));
  const std::lock_guard<std::mutex> guardia(detalle_lista::mutex_de_la_copia());
  ListaEnDisco& en_disco = detalle_lista::copia_del_proceso();
  en_disco.reemplazar_todo(registros);
  en_disco.guardar();
}

void normalizar_lista_seguimiento() {
  // Runs at every start and view refresh: a list that needs nothing is only
  // read, without taking the lock.
  const auto incompletas = [](const ListaEnDisco& en_disco) {
    std::vector<std::size_t> posiciones;
    for (std::size_t i = 0; i < en_disco.cantidad(); ++i) {
      if (en_disco.incompleta(i)) posiciones.push_back(i);
    }
    return posiciones;
  };
  if (con_lista_en_disco(incompletas).empty()) return;
  const BloqueoLista bloqueo;
  con_lista_en_disco([&](ListaEnDisco& en_disco) {
    const std::vector<std::size_t> posiciones = incompletas(en_disco);
    if (posiciones.empty()) return;
    for (const std::size_t i : posiciones) {
      Registro entrada = en_disco.registro(i);
      completar_entrada(entrada);
      en_disco.poner(i, entrada);
    }
    en_disco.guardar();
  });
}

bool agregar_causa_lista_seguimiento(const AltaCausa& alta) {
  const BloqueoLista bloqueo;
  const Causa causa{comun::a_mayusculas(comun::recortar(alta.causa.jurisdiccion)), comun::recortar(alta.causa.numero),
                    comun::recortar(alta.causa.anio), comun::recortar(alta.causa.referencia)};
  const std::string texto = alta.resultado ? alta.resultado->texto_resultado : "";
  return con_lista_en_disco([&](ListaEnDisco& en_disco) {
    for (std::size_t i = 0; i < en_disco.cantidad(); ++i) {
      const EntradaSeguimiento& entrada = en_disco.entradas()[i];
      if (!en_disco.ilegible(i) && misma_causa(entrada.causa, causa) && texto_resultado(entrada) == texto) {
        comun::imprimir("La causa ya está en la lista de seguimiento.");
        return false;
      }
    }
    en_disco.agregar(a_registro(entrada_nueva(alta, causa)));
    en_disco.guardar();
    comun::imprimir("Causa agregada a la lista de seguimiento.");
    return true;
  });
}

bool actualizar_causa_en_lista(EntradaSeguimiento& causa_actualizada) {
  const BloqueoLista bloqueo;
  return con_lista_en_disco([&](ListaEnDisco& en_disco) {
    const std::optional<std::size_t> posicion = posicion_de(en_disco, causa_actualizada);
    if (!posicion) return false;
    const Registro registro = a_registro(causa_actualizada);
    en_disco.poner(*posicion, registro);
    en_disco.guardar();
    causa_actualizada.guardada = registro;
    causa_actualizada.posicion = posicion;
    return true;
  });
}

bool quitar_causa_de_lista(const EntradaSeguimiento& listada) {
  const BloqueoLista bloqueo;
  return con_lista_en_disco([&](ListaEnDisco& en_disco) {
    const std::optional<std::size_t> posicion = posicion_de(en_disco, listada);
    if (!posicion) return false;
    en_disco.quitar(*posicion);
    en_disco.guardar();
    return true;
  });
}

}  // namespace tramelio
