// The console's two screens of the watch list: the listing and the removal.
#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {


std::string estado(const EntradaSeguimiento& e) { return e.activa ? "ACTIVA" : "PAUSADA"; }

// "{causa}" and " | {referencia}" when the entry has one.
std::string causa_con_referencia(const EntradaSeguimiento& e) {
  // Trimmed first, so a reference of only spaces counts as none and leaves no dangling separator.
  const std::string referencia = comun::recortar(e.causa.referencia);
  return e.causa.texto() + (referencia.empty() ? "" : " | " + referencia);
}

// An active entry with no reference, date or stored mode, listed second, reads "2. {causa} | alta:
// manual | seguimiento: sin inicializar | expediente: definido | ACTIVA".
std::string linea_de_listado(std::size_t i, const EntradaSeguimiento& e) {
  std::vector<std::string> partes;
  const std::string referencia = comun::recortar(e.causa.referencia);
  if (!referencia.empty()) partes.push_back(referencia);
  // A record without the key shows as manual; one that holds the key with an empty text keeps its
  // blank, which is why the stored record is consulted too.
  const bool sin_modo = e.modo_alta.empty() && !comun::tiene_clave(e.guardada, "modo_alta");
  partes.push_back("alta: " + (sin_modo ? std::string("manual") : e.modo_alta));
  partes.push_back(e.seguimiento_inicializado ? "seguimiento: inicializado" : "seguimiento: sin inicializar");
  partes.push_back(e.expediente_pendiente_seleccion ? "expediente: pendiente" : "expediente: definido");
  // The date may be absent or empty; value_or covers both, and only a date with text is
  // dereferenced.
  if (!e.ultima_actuacion.fecha.value_or("").empty()) partes.push_back("última: " + *e.ultima_actuacion.fecha);
  partes.push_back(estado(e));
  return std::to_string(i) + ". " + e.causa.texto() + " | " + comun::unir(partes, " | ");
}

// The empty check is needed because all_of is true of an empty range. The unsigned char parameter
// keeps the bytes of accented letters from reaching isdigit as negative values, which is
// undefined.
bool solo_digitos(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The entry an answer names: an option number, or the cause as "CCC 16351/2025"
// in any case and spacing. Prints why when it names none.
std::optional<std::size_t> entrada_elegida(const std::vector<EntradaSeguimiento>& lista, const std::string& respuesta) {
  // An answer made only of digits is taken as an option and is never tried as a cause.
  if (solo_digitos(respuesta)) {
    // More digits than any list has entries would only overflow.
    const std::size_t opcion = respuesta.size() > 9 ? 0 : std::stoul(respuesta);
    // With three entries, 1 to 3 give indexes 0 to 2. The 0 that stands for an overlong number
    // fails here like a typed 0.
    if (opcion >= 1 && opcion <= lista.size()) return opcion - 1;
    comun::imprimir("Opción inválida.");
    return std::nullopt;
  }
  // "ccc   16351/2025" becomes "CCC 16351/2025" before comparing.
  const std::string buscada = comun::colapsar_espacios(comun::a_mayusculas(respuesta));
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const Causa& c = lista[i].causa;
    // Only the jurisdiction is uppercased; number and year must match as stored. If two entries
    // share all three, the first is returned, and the later one can be reached only by its option
    // number.
    if (comun::a_mayusculas(c.jurisdiccion) + " " + c.numero + "/" + c.anio == buscada) return i;
  }
  comun::imprimir("No encontré esa causa en la lista.");
  return std::nullopt;
}

}  // namespace

void imprimir_entradas_ilegibles() {
  for (const EntradaIlegible& e : entradas_ilegibles_lista_seguimiento()) comun::imprimir(aviso_entrada_ilegible(e));
}

// The causes are numbered among themselves: an entry that is no cause has no number to be chosen by.
void ver_lista_seguimiento() {
  const std::vector<EntradaSeguimiento> lista = cargar_lista_seguimiento();
  if (lista.empty()) {
    comun::imprimir("\nNo hay causas en la lista de seguimiento.");
  } else {
    comun::imprimir("\n=== LISTA DE SEGUIMIENTO ===");
    for (std::size_t i = 0; i < lista.size(); ++i) comun::imprimir(linea_de_listado(i + 1, lista[i]));
  }
  // Runs for an empty list too, so records that could not be read are still announced when no
  // cause was loaded.
  imprimir_entradas_ilegibles();
}

void quitar_causa_lista_seguimiento() {
  // The numbers shown, the answer and the entry removed all refer to this one copy; reloading it
  // between the listing and the choice could make a number point to another cause.
  const std::vector<EntradaSeguimiento> lista = cargar_lista_seguimiento();
  if (lista.empty()) {
    comun::imprimir("\nNo hay causas en la lista de seguimiento.");
    imprimir_entradas_ilegibles();
    return;
  }
  comun::imprimir("\n=== QUITAR CAUSA DE LA LISTA DE SEGUIMIENTO ===");
  for (std::size_t i = 0; i < lista.size(); ++i) {
    comun::imprimir(std::to_string(i + 1) + ". " + causa_con_referencia(lista[i]) + " | " + estado(lista[i]));
  }
  imprimir_entradas_ilegibles();
  // Trimming makes an answer of only spaces cancel, like ENTER.
  const std::string respuesta = comun::recortar(
      comun::pedir_linea("\nIngresá el número de opción o la causa (ej. CCC 16351/2025), o ENTER para cancelar: "));
  if (respuesta.empty()) {
    comun::imprimir("Operación cancelada.");
    return;
  }
  const std::optional<std::size_t> elegida = entrada_elegida(lista, respuesta);
  if (!elegida) return;
  const EntradaSeguimiento& entrada = lista[*elegida];
  // Any answer es_respuesta_si does not accept cancels.
  if (!es_respuesta_si(comun::pedir_linea("¿Seguro que querés quitar " + causa_con_referencia(entrada) +
                                          " de la lista de seguimiento? (s/n): "))) {
    comun::imprimir("Operación cancelada.");
    return;
  }
  // Removal goes by the entry, not its position, since the stored list may have changed while the
  // prompts waited.
  if (quitar_causa_de_lista(entrada)) {
    comun::imprimir("Causa quitada de la lista de seguimiento.");
  } else {
    comun::imprimir("La causa ya no estaba en la lista de seguimiento (se quitó desde otra ventana). No cambié nada.");
  }
}

}  // namespace tramelio
