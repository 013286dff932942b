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

// The links and buttons of the page; a candidate's position is among them.
const char* const kControles = "a, button";

const char* const kNavegadorPerdido =
    "El navegador se cerró o dejó de responder durante la descarga del expediente.";

// Every link and button that could take the table to page `n` (its number,
// a next arrow) or that says it leads to the last page, with its position
// among all of them (the click finds it again by that position); and the
// highest page number any of them reads. The page sends only these,
// whatever the size of its paginator: a bar that lists every page number
// would otherwise cost a read of every number at every move. The test here
// is a loose one (a broader trim, any case); the exact rules are applied to
// what comes back.
const char* const kControlesDePaginacion = R"js((n) => {
  const recortar = (s) => String(s ?? '').replace(/^[\s\u0085]+|[\s\u0085]+$/g, '');
  const flechas = new Set(['>', '\u203a', '\u00bb', '\u00bb\u00bb', '\u23ed']);
  const controles = [];
  let mayor = null;
  document.querySelectorAll('a, button').forEach((el, i) => {
    const texto = recortar(el instanceof HTMLElement ? el.innerText : el.textContent);
    const a = (nombre) => el.getAttribute(nombre);
    const href = recortar(a('href'));
    const clase = recortar(a('class')).toLowerCase();
    const descriptor = [texto, href, clase, a('title'), a('aria-label')].join(' ').toLowerCase();
    if (/^[0-9]{1,9}$/.test(texto)) mayor = Math.max(mayor ?? 0, Number(texto));
    if (texto === n || flechas.has(texto) || /siguiente|next|ltima|last/.test(descriptor) ||
        (href === '#' && clase.includes('pagination') && texto === '')) {
      controles.push({i, t: texto, a: {href: a('href'), class: a('class'), title: a('title'),
        'aria-label': a('aria-label'), 'aria-disabled': a('aria-disabled'), 'aria-current': a('aria-current'),
        disabled: a('disabled')}});
    }
  });
  return {controles, mayor};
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

// What the paginator shows while it is asked for page `n`.
struct Paginador {
  std::vector<Candidato> controles;  // the page number `n`, arrows, last-page controls, in document order
  std::optional<std::int64_t> mayor;  // the highest page number a link or button reads
};

Paginador paginador_de(navegador::Pagina& page, int n) {
  const comun::Registro respuesta(
      page.leer_con_funcion(kControlesDePaginacion, navegador::Json::array({std::to_string(n)})));
  Paginador p{.mayor = comun::entero_opcional_de(respuesta, "mayor")};
  for (const comun::Registro& leido : comun::lista_de(respuesta, "controles")) {
    if (std::optional<Candidato> c = candidato_de(leido)) p.controles.push_back(std::move(*c));
  }
  return p;
}

Candidatos candidatos_para(navegador::Pagina& page, int pagina) {
  Candidatos r;
  const std::string n = std::to_string(pagina);
  for (Candidato& c : paginador_de(page, pagina).controles) {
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
    pausa_o_condicion(page, 500, a_la_vista(kControles, c.posicion));
    marcar_pedido_de_pagina(page);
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
  const navegador::Localizador controles = page.localizar(kControles);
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
  const std::optional<std::int64_t> mayor = paginador_de(page, n).mayor;
  return mayor && *mayor >= n;
}

bool es_numero_de_pagina(const std::string& texto) {
  return !texto.empty() && texto.size() <= 9 &&
         std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// A control that says it goes to the last page ("Última", "Última página",
// "Last page", "»»").
bool es_ultima(const Candidato& c) {
  const std::string texto = comun::a_minusculas(c.texto);
  if (texto == "última" || texto == "ultima" || texto == "last" || texto == "»»" || texto == "⏭") return true;
  const std::string dice = comun::unir({texto, c.titulo, c.aria}, " ");
  return comun::contiene(dice, "última página") || comun::contiene(dice, "ultima pagina") ||
         comun::contiene(dice, "ultima página") || comun::contiene(dice, "last page");
}

// The page number a control names in its text, title or label: one number,
// however often it is written; nothing when it names none, or several.
std::optional<int> numero_nombrado(const Candidato& c) {
  std::optional<int> numero;
  std::string run;
  for (const char ch : comun::unir({c.texto, c.titulo, c.aria}, " ") + " ") {
    if (ch >= '0' && ch <= '9') {
      run += ch;
      continue;
    }
    if (!run.empty() && run.size() <= 9) {
      const int n = std::stoi(run);
      if (numero && *numero != n) return std::nullopt;
      numero = n;
    } else if (!run.empty()) {
      return std::nullopt;
    }
    run.clear();
  }
  return numero;
}

}  // namespace

std::optional<int> ultima_pagina_a_la_vista(navegador::Pagina& page, int pagina) {
  const Paginador p = paginador_de(page, pagina + 1);
  std::optional<int> nombrada;
  bool flecha_viva = false;
  for (const Candidato& c : p.controles) {
    if (es_numero_de_pagina(c.texto)) continue;  // counted in `mayor`
    if (es_ultima(c)) {
      const std::optional<int> n = numero_nombrado(c);
      if (n && *n >= pagina) nombrada = n;
      // One that names nothing and still leads somewhere may lead past this page.
      if (!n) flecha_viva = flecha_viva || !c.inactivo;
    } else if (es_flecha(c)) {
      flecha_viva = flecha_viva || !c.inactivo;
    }
  }
  if (nombrada) return nombrada;
  if (p.mayor && *p.mayor <= pagina && !flecha_viva) return pagina;
  return std::nullopt;
}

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
      otra_firma_de_pagina(firma_antes), kEsperaEntreControlesMs, pausa_ms);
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
  const Candidatos c = candidatos_para(page, pagina_siguiente);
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
