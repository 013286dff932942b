// Knowing the login is gone, and moving the proceedings table to its next
// page. The portal's pagination gives no reliable signal of its own, so a move
// counts only once the page signature has changed.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "comun/json.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

// How often, and how many times, the signature is checked after a click.
constexpr int kEsperaEntreControlesMs = 500;
constexpr int kControlesPorCandidato = 20;

const char* const kNavegadorPerdido =
    "El navegador se cerró o dejó de responder durante la descarga del expediente.";

// Every link and button that could take the table to page `n`, with its
// position among all of them (the click finds it again by that position).
// The page sends only these, whatever the size of its paginator: a bar that
// lists every page number would otherwise cost a read of every number at
// every move. The test here is a loose one (a broader trim, any case); the
// exact rules are applied to what comes back.
const char* const kCandidatosAvance = R"js((n) => {
  const recortar = (s) => String(s ?? '').replace(/^[\s\u0085]+|[\s\u0085]+$/g, '');
  const flechas = new Set(['>', '\u203a', '\u00bb']);
  const salida = [];
  document.querySelectorAll('a, button').forEach((el, i) => {
    const texto = recortar(el instanceof HTMLElement ? el.innerText : el.textContent);
    const a = (nombre) => el.getAttribute(nombre);
    const href = recortar(a('href'));
    const clase = recortar(a('class')).toLowerCase();
    const descriptor = [texto, href, clase, a('title'), a('aria-label')].join(' ').toLowerCase();
    if (texto === n || flechas.has(texto) || descriptor.includes('siguiente') || descriptor.includes('next') ||
        (href === '#' && clase.includes('pagination') && texto === '')) {
      salida.push({i, t: texto, a: {href: a('href'), class: a('class'), title: a('title'),
        'aria-label': a('aria-label'), 'aria-disabled': a('aria-disabled'), 'aria-current': a('aria-current'),
        disabled: a('disabled')}});
    }
  });
  return salida;
})js";

struct Candidato {
  int posicion = 0;
  std::string texto;
  std::string href;
  std::string clase;
  std::string titulo;
  std::string aria;
  // Marked as not usable: a "disabled" class or attribute, aria-disabled,
  // or marked as the page already shown.
  bool inactivo = false;
};

bool esta_inactivo(const comun::Registro& atributos, const std::string& clase) {
  const auto presente = [&](const char* nombre) { return comun::texto_opcional_de(atributos, nombre).has_value(); };
  const auto leido = [&](const char* nombre) {
    return comun::a_minusculas(comun::recortar(comun::texto_de(atributos, nombre)));
  };
  // Chars, not " ": GCC 12 at -O3 takes a one-letter literal before a temporary string for an overlapping
  // copy (-Wrestrict).
  const bool clase_deshabilitada = comun::contiene(' ' + comun::normalizar_espacios(clase) + ' ', " disabled ");
  return clase_deshabilitada || presente("disabled") || leido("aria-disabled") == "true" ||
         (presente("aria-current") && leido("aria-current") != "false");
}

// One element of the page's answer; nothing without a position to click it by.
std::optional<Candidato> candidato_de(const comun::Registro& leido) {
  const std::optional<std::int64_t> posicion = comun::entero_opcional_de(leido, "i");
  if (!posicion || *posicion < 0 || *posicion > std::numeric_limits<int>::max()) return std::nullopt;
  const comun::Registro a = comun::objeto_de(leido, "a");
  const auto recortado = [&a](const char* nombre) { return comun::recortar(comun::texto_de(a, nombre)); };
  Candidato c{static_cast<int>(*posicion),
              comun::recortar(comun::texto_de(leido, "t")),
              recortado("href"),
              comun::a_minusculas(recortado("class")),
              comun::a_minusculas(recortado("title")),
              comun::a_minusculas(recortado("aria-label"))};
  c.inactivo = esta_inactivo(a, c.clase);
  return c;
}

bool es_flecha(const Candidato& c) {
  const std::string descriptor =
      comun::a_minusculas(comun::unir({c.texto, c.href, c.clase, c.titulo, c.aria}, " "));
  if (comun::contiene(descriptor, "siguiente") || comun::contiene(descriptor, "next")) return true;
  if (c.texto == ">" || c.texto == "›" || c.texto == "»") return true;
  return c.href == "#" && comun::contiene(c.clase, "pagination") && c.texto.empty();
}

// The live number and arrow candidates for page `n`, and how many more were
// there but marked inactive.
struct Candidatos {
  std::vector<Candidato> numeros;  // in document order
  std::vector<Candidato> flechas;  // the last one on the page first: a bottom bar before a top one
  int inactivos = 0;
};

Candidatos candidatos_para(navegador::Pagina& page, const std::string& n) {
  Candidatos r;
  const comun::Registro respuesta(page.leer_con_funcion(kCandidatosAvance, navegador::Json::array({n})));
  for (const comun::Registro& leido : respuesta) {
    std::optional<Candidato> candidato = candidato_de(leido);
    if (!candidato) continue;
    Candidato& c = *candidato;
    const bool es_numero = c.texto == n;
    if (!es_numero && !es_flecha(c)) continue;
    if (c.inactivo) {
      ++r.inactivos;
    } else {
      (es_numero ? r.numeros : r.flechas).push_back(std::move(c));
    }
  }
  std::reverse(r.flechas.begin(), r.flechas.end());
  return r;
}

// How one candidate's click ended.
enum class Prueba {
  avanzo,         // another page shows
  sin_cambio,     // the portal answered, and the page is the same
  sin_respuesta,  // the portal had not answered at the network deadline
  fallo,          // the click (or what came before it) failed: nothing was asked
};

Prueba click_y_verificar(navegador::Pagina& page, navegador::Localizador elemento, const Candidato& c,
                         const std::string& etiqueta) {
  comun::imprimir("Probando " + etiqueta + ": índice " + std::to_string(c.posicion) + " | texto='" + c.texto +
                  "' | href='" + c.href + "' | class='" + c.clase + "' | title='" + c.titulo + "' | aria='" +
                  c.aria + "'");
  try {
    const std::optional<std::string> antes = obtener_primer_href_descarga(page);
    elemento.desplazar_a_la_vista(tiempo_navegador());
    comun::esperar_ms(500);
    page.marcar_red();
    try {
      elemento.click({.forzado = true, .tiempo = tiempo_navegador()});
    } catch (const navegador::Error&) {
      elemento.click_en_pagina(tiempo_navegador());
    }
    switch (esperar_otra_pagina(page, antes, kEsperaEntreControlesMs * kControlesPorCandidato)) {
      case RespuestaPortal::cumplida:
        comun::imprimir("✅ Avance detectado con " + etiqueta + ". Nueva firma: " +
                        obtener_primer_href_descarga(page).value_or("None"));
        return Prueba::avanzo;
      case RespuestaPortal::sin_cambio:
        comun::imprimir("↷ El click en " + etiqueta + " no produjo cambio real.");
        return Prueba::sin_cambio;
      case RespuestaPortal::sin_respuesta:
        comun::imprimir("⏳ El portal no respondió al click en " + etiqueta + " en " + texto_plazo_red() + ".");
        return Prueba::sin_respuesta;
    }
  } catch (const navegador::Error& e) {
    comun::imprimir("❌ Falló " + etiqueta + ": " + e.what());
  }
  return Prueba::fallo;
}

// Positions are good only on the document they were read from, so the page
// is looked at again before each try and after the last: another page of the
// case file means an earlier click arrived late (the move is made); a page
// without documents (the sign-on page after a lost login, say) ends the
// tries, which would land on whatever stands there now.
std::optional<Avance> cambio_desde_la_lectura(navegador::Pagina& page, const std::optional<std::string>& firma_leida) {
  const std::optional<std::string> ahora = obtener_primer_href_descarga(page);
  if (ahora == firma_leida) return std::nullopt;
  if (ahora) {
    comun::imprimir("✅ Avance detectado con retraso. Nueva firma: " + *ahora);
    return Avance::avanzo;
  }
  comun::imprimir("La página cambió mientras probaba los controles; no sigo con los que leí antes.");
  return Avance::fallo;
}

// Tries the candidates in the given order: `avanzo` at the first that moves
// the page, `fallo` at the first the portal leaves unanswered (another click
// would ask for the same page again); nothing when every one was tried in
// vain, `todos_respondidos` telling whether the portal answered each.
std::optional<Avance> probar_en_orden(navegador::Pagina& page, const std::vector<Candidato>& candidatos,
                                      const std::string& etiqueta, const std::optional<std::string>& firma_leida,
                                      bool& todos_respondidos) {
  const navegador::Localizador controles = page.localizar("a, button");
  for (const Candidato& c : candidatos) {
    if (const auto cambio = cambio_desde_la_lectura(page, firma_leida)) return cambio;
    switch (click_y_verificar(page, controles.nth(c.posicion), c, etiqueta)) {
      case Prueba::avanzo:
        return Avance::avanzo;
      case Prueba::sin_respuesta:
        return Avance::fallo;
      case Prueba::fallo:
        todos_respondidos = false;
        break;
      case Prueba::sin_cambio:
        break;
    }
  }
  return std::nullopt;
}

// Whether a link or button of the page reads a whole page number of `n` or more.
bool hay_numero_de_pagina_desde(navegador::Pagina& page, int n) {
  static const char* const kNumeroDesde = R"js((n) => {
    for (const el of document.querySelectorAll('a, button')) {
      const texto = String((el instanceof HTMLElement ? el.innerText : el.textContent) ?? '').trim();
      if (/^[0-9]{1,9}$/.test(texto) && Number(texto) >= n) return true;
    }
    return false;
  })js";
  return page.leer_con_funcion(kNumeroDesde, navegador::Json::array({n})).get<bool>();
}

}  // namespace

bool url_indica_sesion_perdida(const std::string& url) {
  return es_direccion_de_ingreso(url) || comun::contiene(comun::a_minusculas(url), "consultapublica");
}

void fallar_si_navegador_perdido(const navegador::Error& e) {
  if (dynamic_cast<const navegador::NavegadorCerrado*>(&e) || dynamic_cast<const navegador::PaginaCaida*>(&e)) {
    throw ErrorTramelio(kNavegadorPerdido);
  }
}

bool sesion_lex_perdida(navegador::Pagina& page) {
  std::string url;
  try {
    url = page.url();
  } catch (const navegador::Error& e) {
    // A browser that died is no lost login: the lawyer must hear which it was.
    fallar_si_navegador_perdido(e);
    return true;
  }
  if (url_indica_sesion_perdida(url)) return true;
  try {
    std::vector<std::string> titulos;
    for (const navegador::Lectura& h : page.localizar("h1, h2").leer_todos()) titulos.push_back(h.texto);
    return comun::contiene(comun::a_minusculas(comun::unir(titulos, " | ")), "consulta pública");
  } catch (const navegador::Error&) {
    return false;
  }
}

RespuestaPortal esperar_otra_pagina(navegador::Pagina& page, const std::optional<std::string>& firma_antes,
                                    int pausa_ms) {
  return esperar_respuesta_del_portal(
      page,
      [&] {
        const std::optional<std::string> ahora = obtener_primer_href_descarga(page);
        return ahora && ahora != firma_antes;
      },
      kEsperaEntreControlesMs, pausa_ms);
}

Avance fin_sin_otra_pagina(navegador::Pagina& page, int pagina_siguiente, bool todos_respondidos) {
  const std::string n = std::to_string(pagina_siguiente);
  if (!todos_respondidos) {
    comun::imprimir("No pude probar todos los controles para ir a la página " + n + ".");
    return Avance::fallo;
  }
  if (hay_numero_de_pagina_desde(page, pagina_siguiente)) {
    comun::imprimir("La página muestra números de página desde el " + n + ", pero ningún control llegó a la página " +
                    n + ".");
    return Avance::fallo;
  }
  return Avance::ultima_pagina;
}

Avance intentar_avanzar_pagina_actuaciones(navegador::Pagina& page, int pagina_siguiente) {
  const std::string n = std::to_string(pagina_siguiente);
  comun::imprimir("Intentando ir a la página " + n + "...");
  const Candidatos c = candidatos_para(page, n);
  if (c.numeros.empty() && c.flechas.empty()) {
    comun::imprimir(c.inactivos > 0 ? "Los controles para ir a la página " + n + " están deshabilitados."
                                    : "No hay controles para ir a la página " + n + ".");
    return fin_sin_otra_pagina(page, pagina_siguiente, true);
  }
  const std::optional<std::string> firma_leida = obtener_primer_href_descarga(page);
  bool todos_respondidos = true;
  if (!c.numeros.empty()) {
    comun::imprimir("Encontré " + std::to_string(c.numeros.size()) + " candidato(s) para página " + n + ".");
    if (const auto fin = probar_en_orden(page, c.numeros, "número " + n, firma_leida, todos_respondidos)) {
      return *fin;
    }
  }
  if (!c.flechas.empty()) {
    comun::imprimir("Encontré " + std::to_string(c.flechas.size()) + " candidato(s) de flecha siguiente.");
    if (const auto fin = probar_en_orden(page, c.flechas, "flecha siguiente", firma_leida, todos_respondidos)) {
      return *fin;
    }
  }
  if (const auto cambio = cambio_desde_la_lectura(page, firma_leida)) return *cambio;
  const Avance fin = fin_sin_otra_pagina(page, pagina_siguiente, todos_respondidos);
  if (fin == Avance::ultima_pagina) {
    comun::imprimir("El portal respondió a cada control sin mostrar otra página, y no hay números de página más altos.");
  } else {
    comun::imprimir("No pude avanzar a la siguiente página de actuaciones.");
  }
  return fin;
}

}  // namespace tramelio
