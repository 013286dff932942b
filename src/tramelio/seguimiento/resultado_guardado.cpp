// Reopening the case file a watched cause was saved with, by the text of its
// result row: from one day to the next the portal lists it elsewhere, with
// another status or date, beside other case files under the same number.
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

using navegador::Lectura;
using navegador::Localizador;
using navegador::Pagina;

// Which row to open: the exact match, else the first partial one, else the
// first that holds the cause's jurisdiction, number and year.
struct FilaElegida {
  std::optional<int> exacta;
  std::optional<int> parcial;
  std::optional<int> amplia;
  std::optional<int> elegida() const { return exacta ? exacta : parcial ? parcial : amplia; }
};

FilaElegida elegir_fila(const std::vector<Lectura>& filas, const std::string& guardado, const Causa& causa) {
  const std::string jurisdiccion = comun::a_mayusculas(causa.jurisdiccion);
  const std::string numero = numero_con_ceros(causa.numero);
  FilaElegida f;
  for (std::size_t i = 0; i < filas.size(); ++i) {
    const std::string texto = comun::recortar(filas[i].texto);
    if (texto.empty()) continue;
    const std::string fila = normalizar_texto_resultado(texto);
    const int indice = static_cast<int>(i);
    if (fila == guardado) {
      f.exacta = indice;
      break;
    }
    if (!f.parcial && !guardado.empty() && (comun::contiene(fila, guardado) || comun::contiene(guardado, fila))) {
      f.parcial = indice;
    }
    if (!f.amplia && comun::contiene(fila, jurisdiccion) && comun::contiene(fila, numero) &&
        comun::contiene(fila, causa.anio)) {
      f.amplia = indice;
    }
  }
  return f;
}

// Words in the descriptor of an element that opens a case file.
constexpr std::array<const char*, 6> kPistasDeApertura = {"visual", "abrir", "expediente", "consulta", "relacionados",
                                                          "detalle"};

bool es_para_abrir(const Lectura& l) {
  const std::string texto = comun::recortar(l.texto);
  const std::string descriptor = comun::a_minusculas(comun::unir(
      {texto, l.atributo("href"), l.atributo("title"), l.atributo("aria-label"), l.atributo("onclick"),
       l.atributo("class")},
      " "));
  if (comun::contiene(descriptor, "descargar")) return false;
  for (const char* pista : kPistasDeApertura) {
    if (comun::contiene(descriptor, pista)) return true;
  }
  return comun::a_minusculas(texto) == "ver";
}

bool es_de_descarga(const Lectura& l) {
  return comun::contiene(comun::a_minusculas(comun::recortar(l.texto)), "descargar") ||
         comun::contiene(comun::a_minusculas(l.atributo("href")), "download");
}

// Clicks the candidate and waits for the case file it brings.
bool click(Pagina& page, const Localizador& candidatos, std::size_t j) {
  return abrir_expediente_con_click(page, candidatos.nth(static_cast<int>(j)),
                                    {.forzado = false, .tiempo = tiempo_navegador()});
}

// The case file a normalised text names: "{JURISDICCION} {numero con
// ceros}/{anio}" and what follows it up to a blank (the "/1" of an incident);
// nothing when the text does not name the cause.
std::optional<std::string> expediente_nombrado(const std::string& normalizado, const Causa& causa) {
  const std::string base =
      comun::a_mayusculas(causa.jurisdiccion) + " " + numero_con_ceros(causa.numero) + "/" + causa.anio;
  for (std::size_t i = normalizado.find(base); i != std::string::npos; i = normalizado.find(base, i + 1)) {
    if (i > 0 && std::isalnum(static_cast<unsigned char>(normalizado[i - 1]))) continue;
    const std::size_t fin = normalizado.find(' ', i + base.size());
    return normalizado.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
  }
  return std::nullopt;
}

// A row taken only because it is of the same cause, that names another case
// file than the saved text: the saved one is no longer among the results.
std::optional<OtroExpediente> otro_expediente(const FilaElegida& f, const std::vector<Lectura>& filas,
                                              const std::string& guardado, const Causa& causa) {
  if (f.exacta || f.parcial || !f.amplia) return std::nullopt;
  const std::optional<std::string> el_guardado = expediente_nombrado(guardado, causa);
  const std::optional<std::string> el_de_la_fila =
      expediente_nombrado(normalizar_texto_resultado(comun::recortar(filas[static_cast<std::size_t>(*f.amplia)].texto)),
                          causa);
  if (!el_guardado || !el_de_la_fila || el_guardado == el_de_la_fila) return std::nullopt;
  return OtroExpediente{*el_guardado, *el_de_la_fila};
}

// The row's links and buttons, first those that say they open the case file,
// then, failing that, any that is not a download. `otro`: the row is another
// case file than the saved one, and the lines say so.
void abrir_fila(Pagina& page, int fila, const std::optional<OtroExpediente>& otro) {
  const Localizador candidatos = page.localizar("tr").nth(fila).localizar("a, button, [role='button']");
  const std::vector<Lectura> lecturas =
      candidatos.leer_todos({.atributos = {"href", "title", "aria-label", "onclick", "class"}});
  for (std::size_t j = 0; j < lecturas.size(); ++j) {
    const Lectura& l = lecturas[j];
    comun::imprimir("  Candidato " + std::to_string(j) + ": texto='" + comun::recortar(l.texto) + "' href='" +
                    l.atributo("href") + "' title='" + l.atributo("title") + "' aria='" + l.atributo("aria-label") +
                    "' class='" + l.atributo("class") + "'");
    if (es_para_abrir(l) && click(page, candidatos, j)) {
      comun::imprimir(otro ? "Abrí en su lugar el expediente " + otro->abierto + ", que no es el guardado."
                           : "Expediente guardado abierto correctamente.");
      return;
    }
  }
  for (std::size_t j = 0; j < lecturas.size(); ++j) {
    if (!es_de_descarga(lecturas[j]) && click(page, candidatos, j)) {
      comun::imprimir(otro ? "Abrí en su lugar el expediente " + otro->abierto + ", que no es el guardado."
                           : "Expediente guardado abierto correctamente por fallback.");
      return;
    }
  }
  throw ErrorTramelio("Encontré la fila del expediente guardado, pero no el link para abrirlo.");
}

bool es_ingreso_directo(Pagina& page) {
  try {
    return !obtener_actuaciones_visibles(page).empty();
  } catch (const navegador::Error&) {
    return false;
  }
}

}  // namespace

std::string normalizar_texto_resultado(const std::optional<std::string>& texto) {
  static const comun::Expresion fecha(R"(\b\d{1,2}/\d{1,2}/\d{4}\b)");
  static const comun::Expresion en_despacho(R"(\bEN DESPACHO\b)");
  static const comun::Expresion pendiente(R"(\bPENDIENTE\b)");
  std::string t = comun::normalizar_espacios(comun::a_mayusculas(texto.value_or("")));
  t = fecha.reemplazar(t, "");
  t = en_despacho.reemplazar(t, "");
  t = pendiente.reemplazar(t, "");
  return comun::normalizar_espacios(t);
}

std::optional<OtroExpediente> abrir_resultado_guardado(Pagina& consulta_page, const EntradaSeguimiento& causa) {
  comun::imprimir("Buscando expediente previamente definido...");
  // The search's answer first: a case file that arrives late is no results page.
  const std::vector<Lectura> filas = filas_de_resultados(consulta_page, causa.causa);
  if (es_ingreso_directo(consulta_page)) {
    comun::imprimir("Se detectó ingreso directo al expediente al intentar abrir resultado guardado.");
    return std::nullopt;
  }
  if (causa.resultado_texto.value_or("").empty()) throw ErrorTramelio("La causa no tiene expediente definido guardado.");
  const std::string guardado = normalizar_texto_resultado(causa.resultado_texto);
  const FilaElegida elegida = elegir_fila(filas, guardado, causa.causa);
  const std::optional<int> fila = elegida.elegida();
  if (!fila) throw ErrorTramelio("No pude encontrar el expediente guardado dentro de los resultados actuales.");
  const std::optional<OtroExpediente> otro = otro_expediente(elegida, filas, guardado, causa.causa);
  if (otro) {
    comun::imprimir("El expediente guardado (" + otro->guardado +
                    ") ya no figura entre los resultados de la búsqueda; sólo hay otros de la misma causa.");
  } else {
    comun::imprimir("Fila del expediente guardado encontrada. Intentando abrirla...");
  }
  abrir_fila(consulta_page, *fila, otro);
  return otro;
}

}  // namespace tramelio
