// The case-query form, on both kinds of screen.
#include <algorithm>
#include <functional>
#include <vector>

#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

using navegador::Localizador;
using navegador::Milisegundos;
using navegador::Pagina;
using navegador::Texto;

// How long the page body may take to be read when looking for the form.
constexpr int kEsperaTextoFormularioMs = 1500;
// Limits of the unfolding click.
constexpr int kEsperaDesplazamientoMs = 3000;
constexpr int kEsperaClickDesplegarMs = 5000;

// The \s+ accepts any run of whitespace between the two words, so a label broken over two lines or
// padded with several spaces still matches.
Texto patron_personalizar() { return Texto::patron(R"(Personalizar\s+Resultados)"); }

// The five forms the toggle takes, in the order they are tried.
std::vector<std::function<Localizador()>> candidatos_personalizar(Pagina& page) {
  // Each lambda holds the page by reference, so the list must not outlive it. Locators are built
  // only when a candidate is called, which puts any failure inside the caller's own try for that
  // candidate.
  return {
      [&page] { return page.por_rol("link", patron_personalizar()); },
      [&page] { return page.localizar("a").con_texto(patron_personalizar()); },
      [&page] { return page.localizar("button").con_texto(patron_personalizar()); },
      [&page] { return page.localizar("[data-toggle='collapse']").con_texto(patron_personalizar()); },
      [&page] { return page.localizar(".btn-filter").con_texto(patron_personalizar()); },
  };
}

// What the pause after the toggle's click guards, as
// hay_formulario_personalizado_visible reads it.
Guarda formulario_personalizado_a_la_vista() {
  // The guard is not flagged as a portal answer, so its deadline in the agile mode is the pause
  // alone and is not stretched to the network deadline.
  return {.condicion = {.predicado = R"js(() => {
    // The text that renders, as a visible "Número/Año" in any case.
    return (document.body ? document.body.innerText : '').toLowerCase().includes('número/año');
  })js"}};
}

// Serves a progress message only: an address that cannot be read becomes an empty string, so
// reporting the screen does not end the search.
std::string url_o_vacia(Pagina& page) {
  try {
    return page.url();
  } catch (const navegador::Error&) {
    return "";
  }
}

// Success is judged by the form showing, not by the click going through. A candidate with no
// match, a browser error or a click that reveals nothing passes the turn to the next one; only
// when all five are spent does it throw, with the text of the last browser error caught.
void desplegar_formulario(Pagina& page) {
  std::string ultimo_error;
  for (const auto& candidato : candidatos_personalizar(page)) {
    try {
      Localizador l = candidato();
      if (l.contar() == 0) continue;
      Localizador primero = l.primero();
      primero.desplazar_a_la_vista(Milisegundos(comun::tiempo_limite_navegador_ms(kEsperaDesplazamientoMs)));
      primero.click({.forzado = true, .tiempo = Milisegundos(comun::tiempo_limite_navegador_ms(kEsperaClickDesplegarMs))});
      pausa_o_condicion(page, 1500, formulario_personalizado_a_la_vista());
      if (hay_formulario_personalizado_visible(page)) return;
    } catch (const navegador::Error& e) {
      ultimo_error = e.what();
    }
  }
  throw ErrorTramelio("No pude abrir 'Personalizar Resultados'. Último error: " + ultimo_error);
}

// Best effort: browser errors are printed or skipped and do not stop the search. The first visible
// checkbox that can be read and, if need be, ticked ends the loop; one that fails gives way to the
// next.
void activar_ver_todos(Pagina& page) {
  std::vector<Localizador> casillas;
  try {
    casillas = page.localizar("input[type='checkbox']").todos();
  } catch (const navegador::Error& e) {
    comun::imprimir(std::string("No pude activar checkbox 'Ver todos los expedientes': ") + e.what());
    return;
  }
  for (Localizador& casilla : casillas) {
    try {
      if (!casilla.es_visible()) continue;
      // The state is read before acting so that a box already ticked is left alone and reported as
      // such.
      if (!casilla.esta_marcado(tiempo_navegador())) {
        casilla.marcar({.forzado = true, .tiempo = tiempo_navegador()});
        comun::imprimir("Checkbox 'Ver todos los expedientes' activado.");
      } else {
        comun::imprimir("Checkbox 'Ver todos los expedientes' ya estaba activado.");
      }
      return;
    } catch (const navegador::Error&) {
    }
  }
}

// The inputs a person could type the number and year into, in document order.
std::vector<Localizador> inputs_utiles(Pagina& page) {
  static const std::vector<std::string> excluidos = {"hidden", "submit", "button", "checkbox", "radio"};
  std::vector<Localizador> utiles;
  for (Localizador& input : page.localizar("input").todos()) {
    try {
      // A missing type attribute reads as an empty string, which is not in the excluded list, so
      // the input is kept: HTML treats it as a text field. Lower-casing makes "HIDDEN" match
      // "hidden".
      const std::string tipo = comun::a_minusculas(input.atributo("type", tiempo_navegador()).value_or(""));
      if (std::find(excluidos.begin(), excluidos.end(), tipo) != excluidos.end()) continue;
      if (input.es_visible()) utiles.push_back(input);
    } catch (const navegador::Error&) {
    }
  }
  return utiles;
}

// The first neighbouring pair that is still empty; else the last two.
std::pair<Localizador, Localizador> elegir_numero_y_anio(std::vector<Localizador>& utiles) {
  // Whitespace alone counts as empty. A field whose value cannot be read counts as filled, so a
  // failed read does not get it picked as part of an empty pair.
  const auto vacio = [](Localizador& l) {
    try {
      return comun::recortar(l.valor(tiempo_navegador())).empty();
    } catch (const navegador::Error&) {
      return false;
    }
  };
  // Both neighbours must be empty. With three inputs, the first filled and the others empty, i = 0
  // is refused and i = 1 returns the second and third as number and year.
  for (std::size_t i = 0; i + 1 < utiles.size(); ++i) {
    if (vacio(utiles[i]) && vacio(utiles[i + 1])) return {utiles[i], utiles[i + 1]};
  }
  // Needs at least two inputs: the sizes are unsigned, and with fewer the subtraction would wrap
  // to a huge index. completar_busqueda_unificada checks this before calling.
  return {utiles[utiles.size() - 2], utiles[utiles.size() - 1]};
}

void llenar(Localizador& campo, const std::string& texto) {
  campo.click({.forzado = false, .tiempo = tiempo_navegador()});
  campo.llenar(texto, tiempo_navegador());
}

void click_consultar(Pagina& page) {
  try {
    page.por_rol("button", Texto("Consultar")).click({.forzado = false, .tiempo = tiempo_navegador()});
  } catch (const navegador::Error&) {
    // Reached when the click by role throws. It settles for the first button containing the text,
    // and a failure here goes up to the caller.
    page.localizar("button").con_texto("Consultar").primero().click({.forzado = false, .tiempo = tiempo_navegador()});
  }
}

}  // namespace

// Two looks: the label as a visible element, then the body's text. The second is taken when the
// first finds nothing visible or throws, and it asks for "Consultar" as well as the label. A body
// that cannot be read in time counts as no form.
bool hay_formulario_personalizado_visible(Pagina& consulta_page) {
  try {
    if (consulta_page.por_texto("Número/Año").es_visible()) return true;
  } catch (const navegador::Error&) {
  }
  try {
    const std::string cuerpo = consulta_page.localizar("body").texto_interno(
        Milisegundos(comun::tiempo_limite_navegador_ms(kEsperaTextoFormularioMs)));
    return comun::contiene(cuerpo, "Número/Año") && comun::contiene(cuerpo, "Consultar");
  } catch (const navegador::Error&) {
    return false;
  }
}

bool hay_boton_personalizar(Pagina& consulta_page) {
  for (const auto& candidato : candidatos_personalizar(consulta_page)) {
    try {
      // A match is enough even if it is not visible; a candidate that throws does not rule out the
      // others.
      if (candidato().contar() > 0) return true;
    } catch (const navegador::Error&) {
    }
  }
  return false;
}

// On a screen with neither the form nor its toggle this returns without touching the page or
// throwing, and the caller goes on to look for the search fields there.
void abrir_personalizar_resultados_si_corresponde(Pagina& consulta_page) {
  const bool formulario_visible = hay_formulario_personalizado_visible(consulta_page);
  if (!formulario_visible && !hay_boton_personalizar(consulta_page)) {
    comun::imprimir("No detecté pantalla de lista/personalización. URL actual: " + url_o_vacia(consulta_page));
    return;
  }
  comun::imprimir("Pantalla de lista de expedientes detectada: abriendo Personalizar Resultados...");
  if (formulario_visible) {
    comun::imprimir("El formulario personalizado ya está visible.");
  } else {
    desplegar_formulario(consulta_page);
  }
  activar_ver_todos(consulta_page);
}

void seleccionar_select_visible_por_jurisdiccion(Pagina& consulta_page, const std::string& jurisdiccion) {
  std::optional<Localizador> elegido;
  for (Localizador& select : consulta_page.localizar("select").todos()) {
    try {
      // A list with a single option or none offers no choice, so it is passed over even when
      // visible.
      if (select.es_visible() && select.localizar("option").contar() > 1) {
        elegido = select;
        break;
      }
    } catch (const navegador::Error&) {
    }
  }
  if (!elegido) throw ErrorTramelio("No encontré un selector visible de jurisdicción");

  // The trailing " -" keeps a code from matching a longer one: "civ" becomes "CIV -", which
  // accepts "Civ - Fuero" but not "CIVX - Fuero".
  const std::string prefijo = comun::a_mayusculas(jurisdiccion) + " -";
  std::optional<std::string> valor;
  for (const navegador::Lectura& opcion : elegido->localizar("option").leer_todos({.atributos = {"value"}})) {
    if (comun::empieza_con(comun::a_mayusculas(comun::recortar(opcion.texto)), prefijo)) {
      // An option without a value attribute submits its text.
      const auto atributo = opcion.atributos.find("value");
      const bool con_valor = atributo != opcion.atributos.end() && atributo->second;
      valor = con_valor ? *atributo->second : comun::recortar(opcion.texto);
      break;
    }
  }
  if (!valor) throw ErrorTramelio("No encontré opción visible que empiece con '" + jurisdiccion + " -'");
  elegido->seleccionar_opcion(*valor, tiempo_navegador());
  comun::imprimir("Jurisdicción seleccionada: " + jurisdiccion);
}

void completar_busqueda_unificada(Pagina& consulta_page, const Causa& causa) {
  abrir_personalizar_resultados_si_corresponde(consulta_page);
  comun::imprimir("Esperando formulario de búsqueda...");
  pausa_o_condicion(consulta_page, 1500, pagina_asentada());
  comun::imprimir("Intentando seleccionar jurisdicción...");
  seleccionar_select_visible_por_jurisdiccion(consulta_page, causa.jurisdiccion);
  pausa_o_condicion(consulta_page, 1000, pagina_asentada());
  comun::imprimir("Intentando completar número y año...");

  // Gathered after the jurisdiction is chosen and its pause has passed, so the fields are read
  // from the form as that choice leaves it.
  std::vector<Localizador> utiles = inputs_utiles(consulta_page);
  if (utiles.size() < 2) throw ErrorTramelio("No encontré al menos 2 inputs visibles para número y año");
  auto [campo_numero, campo_anio] = elegir_numero_y_anio(utiles);
  llenar(campo_numero, causa.numero);
  comun::imprimir("Número cargado: " + causa.numero);
  llenar(campo_anio, causa.anio);
  comun::imprimir("Año cargado: " + causa.anio);

  pausa_o_condicion(consulta_page, 1000, pagina_asentada());
  comun::imprimir("Haciendo click en Consultar...");
  // What the page asks from here on is the search's answer (filas_de_resultados waits for it).
  marcar_pedido_de_pagina(consulta_page);
  click_consultar(consulta_page);
  comun::imprimir("Click en Consultar realizado");
  // The results are waited for by what reads them (filas_de_resultados), by the mark above.
  pausa_o_condicion(consulta_page, 5000, pagina_asentada());
}

}  // namespace tramelio
