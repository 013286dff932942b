// Knowing the login is gone, and moving the proceedings table to its next
// page. The portal's pagination gives no reliable signal of its own, so a move
// counts only once the page signature has changed.
#include <vector>

#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

// How often, and how many times, the signature is checked after a click.
constexpr int kEsperaEntreControlesMs = 500;
// With 20 checks 500 ms apart, a click that changes nothing holds the thread for at least ten
// seconds before the next candidate is tried.
constexpr int kControlesPorCandidato = 20;

// `posicion` is the index in the "a, button" listing, which is what finds the element again for
// the click. `clase`, `titulo` and `aria` are in lower case; `texto` and `href` keep theirs.
struct Candidato {
  int posicion = 0;
  std::string texto;
  std::string href;
  std::string clase;
  std::string titulo;
  std::string aria;
};

Candidato candidato_de(const navegador::Lectura& l, int posicion) {
  const auto atributo = [&l](const char* nombre) { return comun::recortar(l.atributo(nombre)); };
  return {posicion,
          comun::recortar(l.texto),
          atributo("href"),
          comun::a_minusculas(atributo("class")),
          comun::a_minusculas(atributo("title")),
          comun::a_minusculas(atributo("aria-label"))};
}

// Looks for the words in all the fields joined, so an icon with no text still matches through its
// class or label: class "btn-next" is enough. The symbols must be the whole text, since ">" inside
// a longer text says nothing about paging.
bool es_flecha(const Candidato& c) {
  const std::string descriptor =
      comun::a_minusculas(comun::unir({c.texto, c.href, c.clase, c.titulo, c.aria}, " "));
  if (comun::contiene(descriptor, "siguiente") || comun::contiene(descriptor, "next")) return true;
  if (c.texto == ">" || c.texto == "›" || c.texto == "»") return true;
  return c.href == "#" && comun::contiene(c.clase, "pagination") && c.texto.empty();
}

// True only when a new signature was read after the click. Browser errors end here as a printed
// line and false, so the caller can go on to its next candidate.
bool click_y_verificar(navegador::Pagina& page, navegador::Localizador elemento, const Candidato& c,
                       const std::string& etiqueta) {
  comun::imprimir("Probando " + etiqueta + ": índice " + std::to_string(c.posicion) + " | texto='" + c.texto +
                  "' | href='" + c.href + "' | class='" + c.clase + "' | title='" + c.titulo + "' | aria='" +
                  c.aria + "'");
  try {
    // Must be read before the click, as it is what later readings are compared with. When there is
    // none, the first link to appear afterwards counts as a change.
    const std::optional<std::string> antes = obtener_primer_href_descarga(page);
    elemento.desplazar_a_la_vista(tiempo_navegador());
    comun::esperar_ms(500);
    // The in-page click runs only if the forced one throws; if it throws too, the outer handler
    // gives this candidate up.
    try {
      elemento.click({.forzado = true, .tiempo = tiempo_navegador()});
    } catch (const navegador::Error&) {
      elemento.click_en_pagina(tiempo_navegador());
    }
    for (int intento = 0; intento < kControlesPorCandidato; ++intento) {
      comun::esperar_ms(kEsperaEntreControlesMs);
      const std::optional<std::string> despues = obtener_primer_href_descarga(page);
      // A reading with no link is not taken as a move, because the table may be empty while it
      // reloads; the loop just checks again.
      if (despues && despues != antes) {
        comun::imprimir("✅ Avance detectado con " + etiqueta + ". Nueva firma: " + *despues);
        return true;
      }
    }
    comun::imprimir("↷ El click en " + etiqueta + " no produjo cambio real.");
  } catch (const navegador::Error& e) {
    comun::imprimir("❌ Falló " + etiqueta + ": " + e.what());
  }
  return false;
}

}  // namespace

// Plain substring tests on the whole address in lower case, so a match in the path or the query
// counts as much as one in the host.
bool url_indica_sesion_perdida(const std::string& url) {
  const std::string u = comun::a_minusculas(url);
  return comun::contiene(u, "openid-connect") || comun::contiene(u, "auth/realms") || comun::contiene(u, "login") ||
         comun::contiene(u, "consultapublica");
}

// The two failures are answered differently: an address that cannot be read means the session is
// lost, while headings that cannot be read leave it as still there.
bool sesion_lex_perdida(navegador::Pagina& page) {
  std::string url;
  try {
    url = page.url();
  } catch (const navegador::Error&) {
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

// Tries the links that show the page number first and the arrows only if none of those moved the
// table. It stops at the first verified move, as another click could skip a page.
bool intentar_avanzar_pagina_actuaciones(navegador::Pagina& page, int pagina_siguiente) {
  const std::string n = std::to_string(pagina_siguiente);
  comun::imprimir("Intentando ir a la página " + n + "...");
  // `nth` below takes indexes from this listing, so both must keep using the same locator.
  navegador::Localizador controles = page.localizar("a, button");
  const std::vector<navegador::Lectura> lecturas =
      controles.leer_todos({.atributos = {"href", "class", "title", "aria-label"}});

  std::vector<Candidato> numeros;
  std::vector<Candidato> flechas;
  for (std::size_t i = 0; i < lecturas.size(); ++i) {
    Candidato c = candidato_de(lecturas[i], static_cast<int>(i));
    // The whole trimmed text must match: for page 2, "2" is taken but "12" and "2 de 9" are not.
    if (c.texto == n) {
      numeros.push_back(std::move(c));
    } else if (es_flecha(c)) {
      flechas.push_back(std::move(c));
    }
  }
  if (!numeros.empty()) {
    comun::imprimir("Encontré " + std::to_string(numeros.size()) + " candidato(s) para página " + n + ".");
    for (const Candidato& c : numeros) {
      if (click_y_verificar(page, controles.nth(c.posicion), c, "número " + n)) return true;
    }
  }
  if (!flechas.empty()) {
    comun::imprimir("Encontré " + std::to_string(flechas.size()) + " candidato(s) de flecha siguiente.");
    // Goes from the last arrow in the page to the first.
    for (auto it = flechas.rbegin(); it != flechas.rend(); ++it) {
      if (click_y_verificar(page, controles.nth(it->posicion), *it, "flecha siguiente")) return true;
    }
  }
  comun::imprimir("No pude avanzar a la siguiente página de actuaciones.");
  return false;
}

}  // namespace tramelio
