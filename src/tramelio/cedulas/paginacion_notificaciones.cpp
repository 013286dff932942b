// Moving the notifications list to its next page: every button and link of
// the page is weighed (read in one script call), the ones that look like a
// live "next" control are clicked in turn, and a move counts only when the
// notices shown changed. After each click the list is watched until it
// changes or the portal has answered the click: a portal slower than the
// pause has not said that the list ends, and no other control is tried while
// it still answers (one of them could jump over pages).
#include "comun/detencion.h"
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

constexpr const char* kControles = "button, a, [role='button']";
// Looks at the list after a click, one every 500 ms; after this many, a
// click the portal has answered without a change is given up.
constexpr int kIntentosCambio = 24;
constexpr int kEntreIntentosMs = 500;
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

// Clicks the `indice`-th control of the page; answers the rows as they
// were before the click.
std::optional<std::string> pulsar(Pagina& page, int indice) {
  const navegador::Localizador control = page.localizar(kControles).nth(indice);
  try {
    control.evaluar("function (e) { e.scrollIntoView({ block: 'center', inline: 'center' }); }", Json::array(),
                    tiempo_navegador());
  } catch (const navegador::Error&) {
    // Out of view it may still take the click the page runs itself.
  }
  pausa_o_condicion(page, 500, a_la_vista(kControles, indice));
  const std::optional<std::string> huella = cedulas_internos::huella_de_filas(page);
  marcar_pedido_de_pagina(page);
  try {
    control.click({.forzado = true, .tiempo = tiempo_navegador()});
  } catch (const navegador::Error& e) {
    comun::imprimir(std::string("Click normal falló, intento click por JS: ") + e.what());
    control.click_en_pagina(tiempo_navegador());
  }
  return huella;
}

// Whether the notices shown changed after the click: looked at until they
// do, or the portal has answered the click (and the tries are over), or the
// network deadline passes.
RespuestaPortal esperar_cambio(Pagina& page, const std::vector<std::string>& antes,
                               const std::optional<std::string>& huella) {
  const std::string primera_antes = antes.empty() ? "" : antes.front();
  int k = 0;
  return esperar_respuesta_del_portal(
      page,
      [&] {
        const std::vector<std::string> despues = ids_de(cedulas_internos::cedulas_en_pantalla(page, ""));
        const std::string primera = despues.empty() ? "" : despues.front();
        if (++k <= kIntentosCambio) {
          comun::imprimir("Intento " + std::to_string(k) + ": primera cédula después de paginar: " + primera);
        } else if (k == kIntentosCambio + 1) {
          comun::imprimir("La lista todavía espera la respuesta del portal: sigo esperando.");
        }
        if (!primera.empty() && primera != primera_antes) {
          comun::imprimir("✅ Página siguiente detectada correctamente.");
          return true;
        }
        if (!antes.empty() && !despues.empty() && antes != despues) {
          comun::imprimir("✅ Cambio de página detectado por comparación de IDs.");
          return true;
        }
        return false;
      },
      cedulas_internos::filas_distintas_de(huella), kEntreIntentosMs, kIntentosCambio * kEntreIntentosMs);
}

Avance avanzar(Pagina& page) {
  pausa_o_condicion(page, 1500, pagina_asentada());
  std::vector<std::string> antes;
  try {
    antes = ids_de(obtener_cedulas_visibles(page));
  } catch (const std::exception& e) {
    comun::detener_si_se_pidio();
    comun::imprimir(std::string("No pude leer cédulas antes de paginar: ") + e.what());
  }
  comun::imprimir("Primera cédula antes de paginar: " + (antes.empty() ? std::string() : antes.front()));
  const auto candidatos = buscar_candidatos(page);
  if (candidatos.empty()) {
    comun::imprimir("No encontré candidatos claros para avanzar página.");
    try {
      comun::imprimir("Se guardó HTML de diagnóstico de paginación en: " +
                      cedulas_internos::guardar_html_diagnostico(page, "debug_paginacion_notificaciones_"));
    } catch (const std::exception& e) {
      comun::imprimir(std::string("No pude guardar HTML de diagnóstico de paginación: ") + e.what());
    }
    return Avance::ultima_pagina;
  }
  // The list ends only where every live control was answered without a change.
  bool alguno_fallo = false;
  for (const auto& [indice, descriptor] : candidatos) {
    const std::string i = std::to_string(indice);
    try {
      comun::imprimir(cedulas_internos::visible("Intentando avanzar con candidato índice " + i + ": " +
                                                comun::primeros_caracteres(descriptor, kLargoDescriptor)));
      const std::optional<std::string> huella = pulsar(page, indice);
      const RespuestaPortal r = esperar_cambio(page, antes, huella);
      if (r == RespuestaPortal::cumplida) return Avance::avanzo;
      if (r == RespuestaPortal::sin_respuesta) {
        comun::imprimir("El portal no respondió en " + texto_plazo_red() + " al click en el candidato índice " + i +
                        ": no pruebo otros controles, que podrían saltear páginas.");
        return Avance::fallo;
      }
      comun::imprimir("El candidato índice " + i + " no produjo cambio real de página.");
    } catch (const std::exception& e) {
      comun::detener_si_se_pidio();
      comun::imprimir("Falló candidato de paginación índice " + i + ": " + e.what());
      alguno_fallo = true;
    }
  }
  comun::imprimir("No se pudo avanzar a la siguiente página.");
  return alguno_fallo ? Avance::fallo : Avance::ultima_pagina;
}

}  // namespace

Avance ir_a_siguiente_pagina_notificaciones(Pagina& page) {
  try {
    return avanzar(page);
  } catch (const std::exception& e) {
    comun::detener_si_se_pidio();
    comun::imprimir(std::string("Error general en paginación de notificaciones: ") + e.what());
    comun::imprimir("No se pudo avanzar a la siguiente página.");
    return Avance::fallo;
  }
}

}  // namespace tramelio
