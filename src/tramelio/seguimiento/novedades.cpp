/*
 * Finds what is new in a case file and downloads it. The collecting pass starts at the page being
 * shown and goes forward, by page number or else by the arrow, gathering rows until it meets the
 * stored signature or cannot go on. The download pass takes those rows in reverse, skips files
 * already in the folder, notes outcomes in the folder's index and builds one report detail per
 * row. Both passes drive the same browser page, so they run one after the other.
 */
#include "tramelio/seguimiento/novedades.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "comun/archivos.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"
#include "tramelio/progreso.h"

namespace tramelio {
namespace {

using navegador::Lectura;
using navegador::Localizador;
using navegador::Pagina;

// Polls of the page signature after a click, 500 ms apart: the pause after
// which a portal that has answered without another page is taken at its word.
constexpr int kSondeosNumero = 30;
constexpr int kSondeosFlecha = 20;
// With the counts above, a numbered link gets 30 * 500 = 15000 ms and the arrow 20 * 500 = 10000
// ms.
constexpr int kEntreSondeosMs = 500;

// False for empty text, which keeps the arrow from counting as a page number. The unsigned char
// parameter matters because isdigit is undefined for negative values, which the bytes of accented
// letters can be.
bool solo_digitos(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Every link of the page with its text, href and class, in document order (one read).
std::vector<Lectura> links_de(Pagina& page) { return page.localizar("a").leer_todos({.atributos = {"href", "class"}}); }

// After the click that followed the mark: `avanzo` when another page shows,
// nothing when the portal answered without one, `fallo` when it had not
// answered at the network deadline (another click would ask for the same).
std::optional<Avance> tras_el_click(Pagina& page, const std::optional<std::string>& antes, int sondeos,
                                    int siguiente) {
  // Only sin_respuesta leaves the switch and reaches the message below; the other two answers
  // return from inside it.
  switch (esperar_otra_pagina(page, antes, sondeos * kEntreSondeosMs)) {
    case RespuestaPortal::cumplida:
      return Avance::avanzo;
    case RespuestaPortal::sin_cambio:
      return std::nullopt;
    case RespuestaPortal::sin_respuesta:
      break;
  }
  comun::imprimir("El portal no respondió en " + texto_plazo_red() + " al pedido de la página " +
                  std::to_string(siguiente) + ".");
  return Avance::fallo;
}

// The link of the next page number; nothing when there is none or the
// portal answered it without another page (the arrow is tried then).
std::optional<Avance> avanzar_por_numero(Pagina& page, int siguiente) {
  // The whole trimmed text must equal the number, so a search for page 2 does not stop at "12".
  // The first match wins, and its place in this read doubles as the nth() index below, since both
  // use the selector "a".
  const std::vector<Lectura> links = links_de(page);
  const auto numero = std::find_if(links.begin(), links.end(), [&](const Lectura& l) {
    return comun::recortar(l.texto) == std::to_string(siguiente);
  });
  if (numero == links.end()) return std::nullopt;
  // Read before the click, because it is what the page shown afterwards is compared with.
  const std::optional<std::string> antes = obtener_primer_href_descarga(page);
  try {
    const Localizador link = page.localizar("a").nth(static_cast<int>(numero - links.begin()));
    link.desplazar_a_la_vista(tiempo_navegador());
    pausa_o_condicion(page, 500, a_la_vista("a", static_cast<int>(numero - links.begin())));
    // The mark goes right before the click, since the wait in tras_el_click() is for the answer to
    // what was asked after it.
    marcar_pedido_de_pagina(page);
    link.click({.forzado = true, .tiempo = tiempo_navegador()});
  } catch (const navegador::Error& e) {
    comun::imprimir(std::string("No pude avanzar con número de página: ") + e.what());
    // A failure and not an empty result, so avanzar() stops here and does not go on to click the
    // arrow.
    return Avance::fallo;
  }
  return tras_el_click(page, antes, kSondeosNumero, siguiente);
}

// The empty "#" arrow of the portal's bar, after the last page number.
Avance avanzar_por_flecha(Pagina& page, int siguiente) {
  const std::vector<Lectura> links = links_de(page);
  // Ends one past the last link whose text is a number: with links "1", "2", "3" and then an empty
  // one, desde is 3 and the search starts at the empty one. With no numbered link it stays 0 and
  // every link is looked at.
  std::size_t desde = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (solo_digitos(comun::recortar(links[i].texto))) desde = i + 1;
  }
  std::optional<std::size_t> flecha;
  for (std::size_t i = desde; i < links.size() && !flecha; ++i) {
    const Lectura& l = links[i];
    if (comun::recortar(l.texto).empty() && comun::recortar(l.atributo("href")) == "#" &&
        comun::contiene(l.atributo("class"), "padding-pagination")) {
      flecha = i;
    }
  }
  if (!flecha) {
    comun::imprimir("No encontré forma de seguir paginando.");
    return fin_sin_otra_pagina(page, siguiente, true);
  }
  const std::optional<std::string> antes = obtener_primer_href_descarga(page);
  try {
    const Localizador link = page.localizar("a").nth(static_cast<int>(*flecha));
    link.desplazar_a_la_vista(tiempo_navegador());
    pausa_o_condicion(page, 800, a_la_vista("a", static_cast<int>(*flecha)));
    marcar_pedido_de_pagina(page);
    link.click({.forzado = true, .tiempo = tiempo_navegador()});
    pausa_o_condicion(page, 1000, {.condicion = otra_firma_de_pagina(antes)});
  } catch (const navegador::Error& e) {
    comun::imprimir(std::string("No pude avanzar con flecha: ") + e.what());
    return Avance::fallo;
  }
  // An empty result means the portal answered but the page stayed the same; there is no other
  // control left to try, so the walk ends here.
  if (const std::optional<Avance> fin = tras_el_click(page, antes, kSondeosFlecha, siguiente)) return *fin;
  comun::imprimir("La flecha no produjo avance real.");
  return fin_sin_otra_pagina(page, siguiente, true);
}

// Any definite answer from the number is final, failure included. The arrow is tried only when the
// number gave nothing.
Avance avanzar(Pagina& page, int siguiente) {
  if (const std::optional<Avance> por_numero = avanzar_por_numero(page, siguiente)) return *por_numero;
  return avanzar_por_flecha(page, siguiente);
}

// The presence check, the index lookup and the report all take the name from here, so they speak
// of the same file.
std::string nombre_esperado(const Actuacion& a) { return construir_nombre_archivo(a.texto_fila, a.href_descargar, ".pdf"); }

}  // namespace

// Gathers rows in page order, up to but not including the one whose signature is firma_guardada.
// If that signature never appears, every row of the pages walked is returned and
// referencia_encontrada is not set here, so the caller must look at it before treating the rows as
// new.
RecoleccionActuaciones recolectar_actuaciones_hasta_referencia(Pagina& page, const std::string& firma_guardada,
                                                               int max_paginas) {
  RecoleccionActuaciones r;
  std::set<std::string> firmas_vistas;
  int n = 1;
  for (; n <= max_paginas; ++n) {
    pausa_o_condicion(page, 1500, tabla_de_actuaciones());
    const std::optional<std::string> firma_pagina = obtener_primer_href_descarga(page);
    comun::imprimir("Página de seguimiento " + std::to_string(n) + " | firma página: " + firma_pagina.value_or("None"));
    progreso::emitir(progreso::PaginaEnCurso{n, ultima_pagina_a_la_vista(page, n)});
    if (!firma_pagina) {
      comun::imprimir("No encontré firma base de la página actual.");
      break;
    }
    // insert().second is false for a signature already seen. If the click from page 3 shows page 1
    // again, the walk stops before its rows are added twice.
    if (!firmas_vistas.insert(*firma_pagina).second) {
      comun::imprimir("La paginación volvió a una página ya vista. Corto para evitar bucle.");
      break;
    }
    const std::vector<Actuacion> actuaciones = obtener_actuaciones_visibles(page);
    if (actuaciones.empty()) {
      comun::imprimir("No encontré actuaciones descargables en esta página.");
      break;
    }
    const auto referencia = std::find_if(actuaciones.begin(), actuaciones.end(),
                                         [&](const Actuacion& a) { return a.firma == firma_guardada; });
    // When the reference is not on this page, the iterator is end() and the whole page is added.
    // When it is at index 2, only rows 0 and 1 are.
    r.actuaciones_nuevas.insert(r.actuaciones_nuevas.end(), actuaciones.begin(), referencia);
    if (referencia != actuaciones.end()) {
      comun::imprimir("Referencia encontrada en página " + std::to_string(n) + ", índice " +
                      std::to_string(referencia - actuaciones.begin()) + ".");
      r.referencia_encontrada = true;
      break;
    }
    comun::imprimir("No apareció la referencia en página " + std::to_string(n) + ". Acumulo toda la página y sigo.");
    const Avance avance = avanzar(page, n + 1);
    // Set only on failure, so a walk cut short by the portal can be told from one that ran out of
    // pages.
    if (avance == Avance::fallo) r.pagina_no_alcanzada = n + 1;
    if (avance != Avance::avanzo) break;
  }
  r.paginas_recorridas = n;
  return r;
}

// Goes by the file name alone; the content is not looked at.
bool actuacion_ya_descargada(const Actuacion& actuacion, const std::string& carpeta_causa) {
  return comun::existe(comun::unir_ruta(carpeta_causa, nombre_esperado(actuacion)));
}

// True means the file is in the folder, whether saved now or found there. False means it was left
// out as multimedia or the download did not save it. The multimedia test comes first, so a row
// left out creates no folder.
bool descargar_actuacion_a_carpeta(Pagina& page, const Actuacion& actuacion, const std::string& carpeta_causa,
                                   bool omitir_multimedia) {
  // The portal gives audio and video no "Ver" link; the row's text tells.
  if (omitir_multimedia && !actuacion.href_descargar.empty() &&
      !comun::contiene(comun::a_mayusculas(actuacion.texto_fila), "VER")) {
    comun::imprimir("↷ Multimedia detectado. Se omite en chequeo automático.");
    anotar_excluida_en_indice(carpeta_causa, actuacion, "audio o video: los chequeos automáticos no lo bajan");
    return false;
  }
  comun::crear_carpetas(carpeta_causa);
  if (actuacion_ya_descargada(actuacion, carpeta_causa)) {
    comun::imprimir("  ↷ La actuación ya estaba descargada en la carpeta. Se omite la descarga.");
    // The index is brought up to date for a file found in place too, when an outcome can be told
    // from it.
    if (const auto presente = desenlace_de_archivo_presente(carpeta_causa, nombre_esperado(actuacion))) {
      anotar_documento_en_indice(carpeta_causa, actuacion, *presente);
    }
    return true;
  }
  DesenlaceDocumento desenlace;
  const bool guardado = descargar_archivo_desde_href(page, actuacion.href_descargar, actuacion.texto_fila, carpeta_causa,
                                                     comun::unir_ruta(carpeta_causa, kPendientesSeguimiento),
                                                     actuacion.fila_index, 30000, &desenlace);
  // Noted before returning and whatever the result, so a failed download leaves its outcome in the
  // index as well.
  anotar_documento_en_indice(carpeta_causa, actuacion, desenlace);
  return guardado;
}

// The name and path are the expected ones and are filled in even when nothing was saved;
// descargado tells whether there is a file behind them.
DetalleActuacion armar_detalle_actuacion_reporte(const Actuacion& actuacion, const std::string& carpeta_causa,
                                                 bool descargado, bool ya_existia) {
  const std::string archivo = nombre_esperado(actuacion);
  return DetalleActuacion{.fecha = actuacion.fecha,
                          .detalle = actuacion.detalle,
                          .archivo = archivo,
                          .ruta_archivo = comun::unir_ruta(carpeta_causa, archivo),
                          .descargado = descargado,
                          .ya_existia = ya_existia,
                          .omitido_multimedia = !actuacion.tiene_ver && !descargado};
}

DescargaNovedades descargar_actuaciones_nuevas_con_detalle(Pagina& page, const std::vector<Actuacion>& actuaciones_nuevas,
                                                           const std::string& carpeta_causa, bool omitir_multimedia) {
  DescargaNovedades lote;
  // Rows were collected from the top of the table down to the reference, so going backwards
  // handles first the one closest to it.
  for (auto a = actuaciones_nuevas.rbegin(); a != actuaciones_nuevas.rend(); ++a) {
    // Must be asked before the download, after which a file just saved and one that was already
    // there look the same. Both kinds count in descargadas.
    const bool ya_existia = actuacion_ya_descargada(*a, carpeta_causa);
    const bool descargado = descargar_actuacion_a_carpeta(page, *a, carpeta_causa, omitir_multimedia);
    if (descargado) ++lote.descargadas;
    lote.detalles.push_back(armar_detalle_actuacion_reporte(*a, carpeta_causa, descargado, ya_existia));
  }
  return lote;
}

}  // namespace tramelio
