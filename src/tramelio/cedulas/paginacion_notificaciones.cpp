// Moving the notifications list to its next page: every button and link of
// the page is weighed (read in one script call), the ones that look like a
// live "next" control are clicked in turn, and a move counts only when the
// notices shown changed.
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/cedulas/internos.h"

namespace tramelio {
namespace {

using navegador::Json;
using navegador::Pagina;

// The same selector serves the script that reads the controls and the locator that clicks them. An
// index from the reading means the same element for the click only while both use it, so change it
// in one place for both.
constexpr const char* kControles = "button, a, [role='button']";
// Tries after a click before the candidate is given up, one every 500 ms.
constexpr int kIntentosCambio = 24;
// How much of a candidate's descriptor its line shows.
constexpr std::size_t kLargoDescriptor = 200;

// Missing attributes come back as empty strings except `disabled`, which stays null. A bare
// `disabled` attribute has the value "", so turning null into "" here would make every control
// look disabled.
constexpr const char* kLeerControles = R"js(function (selector) {
  return Array.from(document.querySelectorAll(selector), function (e) {
    return { texto: e.innerText || e.textContent || '', aria: e.getAttribute('aria-label') || '',
             title: e.getAttribute('title') || '', clase: e.getAttribute('class') || '',
             disabled: e.getAttribute('disabled'), aria_disabled: e.getAttribute('aria-disabled') || '' };
  });
})js";

// Written in lower case because they are searched for inside a descriptor that leido has already
// lowered. Class names sit beside the phrases, so an icon button without text can still match.
const std::vector<std::string>& palabras_de_siguiente() {
  static const std::vector<std::string> palabras = {
      "go to next page",  "next page",       "siguiente",   "pagina siguiente",
      "página siguiente", "chevron-right",   "angle-right", "keyboard_arrow_right",
      "pi-angle-right",   "p-paginator-next"};
  return palabras;
}

// What control_de keeps of one element. The text fields are trimmed and in lower case, which the
// comparisons below count on.
struct Control {
  std::string texto, aria, title, clase, aria_disabled;
  std::optional<std::string> disabled;  // the attribute's value; nothing when it is absent
  std::string descriptor() const { return texto + " " + aria + " " + title + " " + clase; }
};

// A missing key, a null or a value that is not text reads as "", so callers compare without
// checking first.
std::string leido(const Json& e, const char* clave) {
  return e.contains(clave) && e[clave].is_string() ? comun::a_minusculas(comun::recortar(e[clave].get<std::string>()))
                                                   : "";
}

Control control_de(const Json& e) {
  Control c{leido(e, "texto"), leido(e, "aria"),          leido(e, "title"),
            leido(e, "clase"), leido(e, "aria_disabled"), std::nullopt};
  // An attribute present but empty gives an optional holding "", which still counts as disabled;
  // the null of an absent one leaves it without a value.
  if (e.contains("disabled") && e["disabled"].is_string()) c.disabled = leido(e, "disabled");
  return c;
}

bool parece_siguiente(const Control& c) {
  const std::string d = c.descriptor();
  for (const std::string& p : palabras_de_siguiente()) {
    if (comun::contiene(d, p)) return true;
  }
  // Symbols must be the whole trimmed text: "›" matches, while "ver ›" does not. Looking for them
  // inside the descriptor would take in any control that merely contains one.
  return c.texto == ">" || c.texto == "›" || c.texto == "»";
}

// The candidates, in page order, with their descriptors.
std::vector<std::pair<int, std::string>> buscar_candidatos(Pagina& page) {
  const Json controles = page.leer_con_funcion(kLeerControles, Json::array({kControles}));
  comun::imprimir("Elementos posibles de paginación encontrados: " + std::to_string(controles.size()));
  std::vector<std::pair<int, std::string>> candidatos;
  for (std::size_t i = 0; i < controles.size(); ++i) {
    const std::string indice = std::to_string(i);
    // Guarded one by one, so an element that cannot be analysed is reported and the rest are still
    // weighed.
    try {
      const Control c = control_de(controles[i]);
      comun::imprimir(cedulas_internos::visible("Paginación candidato " + indice + ": texto='" + c.texto + "' aria='" +
                                                c.aria + "' title='" + c.title + "' class='" + c.clase +
                                                "' disabled='" + c.disabled.value_or("ausente") + "' aria-disabled='" +
                                                c.aria_disabled + "'"));
      // Being disabled is told in three ways: the attribute is present whatever its value,
      // aria-disabled is "true", or a class contains the word, as "p-disabled" does. This is
      // tested before the wording, since a greyed "siguiente" still reads like a next control.
      if (c.disabled || c.aria_disabled == "true" || comun::contiene(c.clase, "disabled")) continue;
      if (!parece_siguiente(c)) continue;
      candidatos.emplace_back(static_cast<int>(i), c.descriptor());
      comun::imprimir("✅ Candidato a página siguiente agregado: índice " + indice);
    } catch (const std::exception& e) {
      comun::imprimir("No pude analizar candidato de paginación " + indice + ": " + e.what());
    }
  }
  return candidatos;
}

// Keeps the order of the list, because cambio_la_pagina compares both the first identifier and the
// whole sequence.
std::vector<std::string> ids_de(const std::vector<Cedula>& cedulas) {
  std::vector<std::string> ids;
  for (const Cedula& c : cedulas) ids.push_back(c.id_cedula);
  return ids;
}

// Scrolling is optional and its browser errors are dropped. A forced click that fails is followed
// by one run inside the page; if that fails too, the error leaves here and avanzar goes on to the
// next candidate.
void pulsar(const navegador::Localizador& control) {
  try {
    control.evaluar("function (e) { e.scrollIntoView({ block: 'center', inline: 'center' }); }", Json::array(),
                    tiempo_navegador());
  } catch (const navegador::Error&) {
    // Out of view it may still take the click the page runs itself.
  }
  comun::esperar_ms(500);
  try {
    control.click({.forzado = true, .tiempo = tiempo_navegador()});
  } catch (const navegador::Error& e) {
    comun::imprimir(std::string("Click normal falló, intento click por JS: ") + e.what());
    control.click_en_pagina(tiempo_navegador());
  }
}

// Whether the notices shown changed after the click, within its tries.
bool cambio_la_pagina(Pagina& page, const std::vector<std::string>& antes) {
  const std::string primera_antes = antes.empty() ? "" : antes.front();
  // With 24 tries and 500 ms before each reading, a candidate gets at least 12 seconds. An error
  // while reading uses up its try without ending the wait, as the list may be in the middle of a
  // redraw.
  for (int k = 1; k <= kIntentosCambio; ++k) {
    try {
      comun::esperar_ms(500);
      const std::vector<std::string> despues = ids_de(obtener_cedulas_visibles(page));
      const std::string primera = despues.empty() ? "" : despues.front();
      comun::imprimir("Intento " + std::to_string(k) + ": primera cédula después de paginar: " + primera);
      // An empty first identifier is never a change: a list that is still loading can show no
      // notices for a moment.
      if (!primera.empty() && primera != primera_antes) {
        comun::imprimir("✅ Página siguiente detectada correctamente.");
        return true;
      }
      // Covers a page that begins with the same notice but goes on differently: A, B, C before and
      // A, D, E after share their first identifier, yet the sequences differ. Both lists must hold
      // something.
      if (!antes.empty() && !despues.empty() && antes != despues) {
        comun::imprimir("✅ Cambio de página detectado por comparación de IDs.");
        return true;
      }
    } catch (const std::exception& e) {
      comun::imprimir(std::string("Error mientras esperaba cambio de página: ") + e.what());
    }
  }
  return false;
}

bool avanzar(Pagina& page) {
  // The pause comes before the identifiers are read because they are the baseline every candidate
  // is measured against.
  comun::esperar_ms(1500);
  std::vector<std::string> antes;
  try {
    antes = ids_de(obtener_cedulas_visibles(page));
  } catch (const std::exception& e) {
    comun::imprimir(std::string("No pude leer cédulas antes de paginar: ") + e.what());
  }
  comun::imprimir("Primera cédula antes de paginar: " + (antes.empty() ? std::string() : antes.front()));
  const auto candidatos = buscar_candidatos(page);
  // Without candidates nothing is clicked. The page's HTML is kept for diagnosis, and failing to
  // save it changes only what is printed, not the result.
  if (candidatos.empty()) {
    comun::imprimir("No encontré candidatos claros para avanzar página.");
    try {
      comun::imprimir("Se guardó HTML de diagnóstico de paginación en: " +
                      cedulas_internos::guardar_html_diagnostico(page, "debug_paginacion_notificaciones_"));
    } catch (const std::exception& e) {
      comun::imprimir(std::string("No pude guardar HTML de diagnóstico de paginación: ") + e.what());
    }
    return false;
  }
  // Candidates are tried in page order until one changes the notices. An exception from one is
  // printed and the next gets its turn.
  for (const auto& [indice, descriptor] : candidatos) {
    const std::string i = std::to_string(indice);
    try {
      comun::imprimir(cedulas_internos::visible("Intentando avanzar con candidato índice " + i + ": " +
                                                comun::primeros_caracteres(descriptor, kLargoDescriptor)));
      pulsar(page.localizar(kControles).nth(indice));
      if (cambio_la_pagina(page, antes)) return true;
      comun::imprimir("El candidato índice " + i + " no produjo cambio real de página.");
    } catch (const std::exception& e) {
      comun::imprimir("Falló candidato de paginación índice " + i + ": " + e.what());
    }
  }
  comun::imprimir("No se pudo avanzar a la siguiente página.");
  return false;
}

}  // namespace

// Standard exceptions end here as false, so the caller gets the same answer when no next page
// exists and when paging failed; only the printed lines tell them apart.
bool ir_a_siguiente_pagina_notificaciones(Pagina& page) {
  try {
    return avanzar(page);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error general en paginación de notificaciones: ") + e.what());
    comun::imprimir("No se pudo avanzar a la siguiente página.");
    return false;
  }
}

}  // namespace tramelio
