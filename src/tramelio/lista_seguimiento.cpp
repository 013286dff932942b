// The watch-list file: load, save, normalise, add and update.
#include <functional>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

using comun::Registro;

// Serialises every load-change-save of the list, across threads and processes.
class BloqueoLista {
 public:
  // The path is prepared before the lock is built, because the data folder must exist for the lock
  // file to be created in it. Callers declare this object before they load the list and keep it
  // until the save is done.
  BloqueoLista() : bloqueo_(preparar_ruta_bloqueo()) {}

 private:
  static std::string preparar_ruta_bloqueo() {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    return comun::unir_ruta(comun::rutas().DATA_DIR, ".lista_seguimiento.lock");
  }
  comun::BloqueoArchivo bloqueo_;
};

// `resultado_texto` as the identity for adding reads it: missing, null or empty is "".
std::string texto_resultado(const Registro& entrada) { return comun::texto_de(entrada, "resultado_texto"); }

// Same jurisdiction, number and year, compared exactly as stored.
bool misma_causa(const Registro& entrada, const Registro& otra) {
  // An entry that is not an object matches nothing, not even an equal value, so damaged items in
  // the list are stepped over.
  if (!entrada.is_object() || !otra.is_object()) return false;
  for (const char* clave : {"jurisdiccion", "numero", "anio"}) {
    // A missing key reads as null, so missing and null count as equal. Types count too: the number
    // 123 and the text "123" are different causes, and so are "12" and "012".
    if (entrada.value(clave, Registro()) != otra.value(clave, Registro())) return false;
  }
  return true;
}

// Either the date or the signature of the last proceeding is enough to count as a reference.
bool tiene_referencia(const Registro& entrada) {
  return comun::es_verdadero(entrada.value("ultima_actuacion_fecha", Registro())) ||
         comun::es_verdadero(entrada.value("ultima_actuacion_firma", Registro()));
}

// Adds the missing keys of one entry; true when something was added.
bool completar_entrada(Registro& e) {
  bool cambio = false;
  // Only an absent key is filled: one that is present with null keeps its null. The default comes
  // as a function so that it is worked out only when needed.
  const auto si_falta = [&](const char* clave, const std::function<Registro()>& valor) {
    if (e.contains(clave)) return;
    e[clave] = valor();
    cambio = true;
  };
  si_falta("referencia", [] { return Registro(""); });
  si_falta("modo_alta", [] { return Registro("manual"); });
  si_falta("activa", [] { return Registro(true); });
  si_falta("ultimo_chequeo", [] { return Registro(nullptr); });
  si_falta("ultima_actuacion_fecha", [] { return Registro(nullptr); });
  si_falta("ultima_actuacion_firma", [] { return Registro(nullptr); });
  // Derived from the entry itself: with a stored date or signature it becomes "ultima_actuacion",
  // with neither "sin_inicializar".
  si_falta("ultima_referencia_tipo",
           [&] { return Registro(tiene_referencia(e) ? "ultima_actuacion" : "sin_inicializar"); });
  si_falta("resultado_opcion", [] { return Registro(nullptr); });
  si_falta("resultado_fila_index", [] { return Registro(nullptr); });
  si_falta("resultado_texto", [] { return Registro(nullptr); });
  si_falta("expediente_pendiente_seleccion", [] { return Registro(false); });
  // Here the value is tested and not just the key, so a folder left null is also filled in. This
  // step can create a folder on disk, unlike the other defaults.
  if (!comun::es_verdadero(e.value("carpeta_causa", Registro()))) {
    e["carpeta_causa"] = obtener_o_crear_carpeta_causa(comun::texto_de(e, "jurisdiccion"), comun::texto_de(e, "numero"),
                                                       comun::texto_de(e, "anio"), comun::texto_de(e, "referencia"));
    cambio = true;
  }
  si_falta("seguimiento_inicializado", [&] { return Registro(tiene_referencia(e)); });
  return cambio;
}

// The four texts arrive already trimmed by the caller and are the ones to use; the same fields
// inside a are still as typed.
Registro entrada_nueva(const AltaCausa& a, const std::string& jurisdiccion, const std::string& numero,
                       const std::string& anio, const std::string& referencia) {
  // An absent value and an empty one are treated alike, so an empty date does not pass for a
  // reference.
  const bool con_referencia = !a.ultima_actuacion_fecha.value_or("").empty() ||
                              !a.ultima_actuacion_firma.value_or("").empty();
  const std::string carpeta = a.carpeta_causa.value_or("").empty()
                                  ? obtener_o_crear_carpeta_causa(jurisdiccion, numero, anio, referencia)
                                  : *a.carpeta_causa;
  // Holds every key that completar_entrada would add, so a new entry needs no completing at the
  // next start. A key added there belongs here as well.
  return Registro{{"jurisdiccion", jurisdiccion},
                  {"numero", numero},
                  {"anio", anio},
                  {"referencia", referencia},
                  {"fecha_alta", comun::marca_registro()},
                  {"modo_alta", a.modo_alta},
                  {"activa", true},
                  {"ultimo_chequeo", nullptr},
                  {"ultima_referencia_tipo", con_referencia ? "ultima_actuacion" : "sin_inicializar"},
                  {"ultima_actuacion_fecha", comun::texto_o_nulo(a.ultima_actuacion_fecha)},
                  {"ultima_actuacion_firma", comun::texto_o_nulo(a.ultima_actuacion_firma)},
                  {"resultado_opcion", comun::entero_o_nulo(a.resultado_opcion)},
                  {"resultado_fila_index", comun::entero_o_nulo(a.resultado_fila_index)},
                  {"resultado_texto", comun::texto_o_nulo(a.resultado_texto)},
                  {"expediente_pendiente_seleccion", a.expediente_pendiente_seleccion},
                  {"carpeta_causa", carpeta},
                  {"seguimiento_inicializado", a.seguimiento_inicializado}};
}

// The position of the entry an update replaces, or nothing.
std::optional<std::size_t> entrada_a_reemplazar(const Registro& lista, const Registro& actualizada,
                                                const std::optional<EntradaCargada>& cargada) {
  // One cause can be listed several times with different result texts. When the caller says what
  // it loaded, the text compared is the one from that moment, since the update may itself have
  // changed resultado_texto.
  const auto coincide = [&](std::size_t i) {
    return misma_causa(lista[i], actualizada) && (!cargada || texto_resultado(lista[i]) == cargada->resultado_texto);
  };
  // The remembered position goes first, so that among equal entries the one that was loaded is
  // replaced. It is only a hint: if an entry loaded at 4 has moved to 3 because an earlier one was
  // removed, the match at 4 fails and the search below finds it.
  if (cargada && cargada->posicion < lista.size() && coincide(cargada->posicion)) return cargada->posicion;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    if (coincide(i)) return i;
  }
  return std::nullopt;
}

}  // namespace

Registro cargar_lista_seguimiento() {
  Registro lista = leer_archivo_estado(ArchivoEstado::lista_seguimiento);
  // The rest of the code walks and indexes the list as an array, so valid JSON of another shape is
  // rejected here.
  if (!lista.is_array()) rechazar_archivo_estado(ArchivoEstado::lista_seguimiento, "no contiene una lista de causas");
  return lista;
}

// Takes no lock itself. The functions below hold BloqueoLista from before their load until after
// this call; otherwise a change saved by another process in between would be overwritten.
void guardar_lista_seguimiento(const Registro& lista) { comun::guardar_json(comun::rutas().LISTA_SEGUIMIENTO_FILE, lista); }

void normalizar_lista_seguimiento() {
  // Runs at every start and view refresh: a list that needs nothing is only
  // read, without taking the lock.
  const auto completar = [](Registro& lista) {
    bool cambio = false;
    for (Registro& entrada : lista) {
      // The call stands to the left of the || on purpose: the other way round, once one entry had
      // changed, the rest would be skipped.
      if (entrada.is_object()) cambio = completar_entrada(entrada) || cambio;
    }
    return cambio;
  };
  Registro copia = cargar_lista_seguimiento();
  if (!completar(copia)) return;
  const BloqueoLista bloqueo;
  // Loaded again because the copy was read without the lock and may be out of date. If another
  // process completed the list meanwhile, the second pass finds nothing to add and nothing is
  // written.
  Registro lista = cargar_lista_seguimiento();
  if (completar(lista)) guardar_lista_seguimiento(lista);
}

bool agregar_causa_lista_seguimiento(const AltaCausa& alta) {
  const BloqueoLista bloqueo;
  Registro lista = cargar_lista_seguimiento();
  // misma_causa compares exactly, so the texts are normalised before both the search and the save:
  // " civil " and "CIVIL" give the same key.
  const std::string jurisdiccion = comun::a_mayusculas(comun::recortar(alta.jurisdiccion));
  const std::string numero = comun::recortar(alta.numero);
  const std::string anio = comun::recortar(alta.anio);
  const std::string referencia = comun::recortar(alta.referencia);
  const Registro clave{{"jurisdiccion", jurisdiccion}, {"numero", numero}, {"anio", anio}};
  for (const Registro& entrada : lista) {
    // The same cause with another result text is a different entry and can be added. An alta
    // without a text equals a stored null or "".
    if (misma_causa(entrada, clave) && texto_resultado(entrada) == alta.resultado_texto.value_or("")) {
      comun::imprimir("La causa ya está en la lista de seguimiento.");
      return false;
    }
  }
  lista.push_back(entrada_nueva(alta, jurisdiccion, numero, anio, referencia));
  guardar_lista_seguimiento(lista);
  comun::imprimir("Causa agregada a la lista de seguimiento.");
  return true;
}

// Returns false when the entry is no longer in the list, and does not add it back, so a cause
// removed during a check stays removed.
bool actualizar_causa_en_lista(const Registro& causa_actualizada, const std::optional<EntradaCargada>& cargada) {
  const BloqueoLista bloqueo;
  Registro lista = cargar_lista_seguimiento();
  const std::optional<std::size_t> posicion = entrada_a_reemplazar(lista, causa_actualizada, cargada);
  if (!posicion) return false;
  // The whole entry is replaced, not merged: causa_actualizada must carry every key worth keeping,
  // as those it lacks are gone after the save.
  lista[*posicion] = causa_actualizada;
  guardar_lista_seguimiento(lista);
  return true;
}

}  // namespace tramelio
