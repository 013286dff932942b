// Choosing and opening the case file among the search results.
#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

using comun::Registro;
using navegador::Lectura;
using navegador::Pagina;

// How long the page may take to ask for the results once the pause after
// "Consultar" has passed (as a browser time-out), and how often (paced) the
// page is read meanwhile.
constexpr int kEsperaResultadosMs = 10000;
constexpr int kIntervaloResultadosMs = 250;
// How long a click on a result may take to start bringing its case file.
constexpr int kEsperaExpedienteMs = 10000;
constexpr int kIntervaloExpedienteMs = 100;

// All three parts must appear somewhere in the row, in any order. For CIV, 123 and 2020 the row
// needs "CIV" in either case, "000123" and "2020".
bool fila_coincide(const std::string& texto, const Causa& causa) {
  return comun::contiene(comun::a_mayusculas(texto), comun::a_mayusculas(causa.jurisdiccion)) &&
         comun::contiene(texto, numero_con_ceros(causa.numero)) && comun::contiene(texto, causa.anio);
}

std::vector<ResultadoEncontrado> buscar_resultados(const std::vector<Lectura>& filas, const Causa& causa) {
  std::vector<ResultadoEncontrado> resultados;
  for (std::size_t i = 0; i < filas.size(); ++i) {
    std::string texto = comun::recortar(filas[i].texto);
    if (texto.empty() || !fila_coincide(texto, causa)) continue;
    resultados.push_back({static_cast<int>(i), std::move(texto)});
  }
  return resultados;
}

void mostrar_resultados(const std::vector<ResultadoEncontrado>& resultados) {
  comun::imprimir();
  comun::imprimir("Resultados encontrados:");
  comun::imprimir();
  for (std::size_t k = 0; k < resultados.size(); ++k) {
    comun::imprimir(std::to_string(k + 1) + ") " + comun::primeros_caracteres(resultados[k].texto, 200));
  }
  comun::imprimir();
}

// A whole number, as the lawyer types it or the chooser answers it.
std::optional<int> leer_entero(const std::string& texto) {
  const std::string t = comun::recortar(texto);
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  // Rejects an empty text, a lone sign and anything over nine characters. The length limit keeps
  // std::stoi within a 32-bit int: the largest value that passes is 999999999.
  if (i == t.size() || t.size() > 9) return std::nullopt;
  for (std::size_t j = i; j < t.size(); ++j) {
    // The cast matters because isdigit is undefined for negative values, which the bytes of an
    // accented letter can be where char is signed.
    if (!std::isdigit(static_cast<unsigned char>(t[j]))) return std::nullopt;
  }
  return std::stoi(t);
}

int elegir_opcion(const std::vector<ResultadoEncontrado>& resultados) {
  const int n = static_cast<int>(resultados.size());
  if (n == 1) {
    comun::imprimir("Solo hay un expediente encontrado. Lo abro automáticamente.");
    return 1;
  }
  comun::antes_de_preguntar();
  std::optional<int> opcion;
  if (ejecutando_desde_interfaz()) {
    const std::optional<int> elegida = obtener_opcion_expediente_desde_interfaz(resultados);
    if (!elegida) throw ErrorTramelio("Selección de expediente cancelada.");
    opcion = elegida;
  } else {
    opcion = leer_entero(comun::pedir_linea("Elegí qué expediente abrir (1 a " + std::to_string(n) + "): "));
  }
  if (!opcion || *opcion < 1 || *opcion > n) throw ErrorTramelio("Opción inválida");
  return *opcion;
}

std::string descriptor_de(const navegador::Lectura& l) {
  return comun::a_minusculas(comun::unir(
      {comun::recortar(l.texto), l.atributo("href"), l.atributo("title"), l.atributo("aria-label"), l.atributo("class")},
      " "));
}

bool es_link_para_abrir(const navegador::Lectura& l) {
  const std::string d = descriptor_de(l);
  // Tested first, so a download link is refused even if its class contains "eye".
  if (comun::contiene(d, "descargar")) return false;
  // "ver" must be the link's whole text, since as a fragment it would also match words such as
  // "volver".
  return comun::contiene(d, "visualizar") || comun::contiene(d, "eye") || comun::contiene(d, "abrir") ||
         comun::a_minusculas(comun::recortar(l.texto)) == "ver";
}

// Clicks the row's open link; true when one was clicked.
bool abrir_fila(Pagina& page, int fila_index) {
  navegador::Localizador clickeables =
      page.localizar("tr").nth(fila_index).localizar("a, button, [role='button']");
  const std::vector<navegador::Lectura> lecturas =
      clickeables.leer_todos({.atributos = {"href", "title", "aria-label", "class"}});
  for (std::size_t j = 0; j < lecturas.size(); ++j) {
    if (!es_link_para_abrir(lecturas[j])) continue;
    if (abrir_expediente_con_click(page, clickeables.nth(static_cast<int>(j)),
                                   {.forzado = true, .tiempo = tiempo_navegador()})) {
      return true;
    }
  }
  return false;
}

// The current document's own start (performance.timeOrigin): another
// document, even at the same address, has another.
double origen_documento(Pagina& page) {
  return page.leer_con_funcion("() => performance.timeOrigin").get<double>();
}

// True once `listo` holds; false once the portal has answered what the
// page asked since its mark, and `listo` still does not (after `tiempo_ms`
// as a browser time-out, what the page's own script may take to ask); still
// waiting at the network deadline fails with `sin_respuesta` and why.
bool esperar_lo_que_pidio_el_click(Pagina& page, const std::function<bool()>& listo, int tiempo_ms,
                                   int intervalo_ms, const char* sin_respuesta) {
  switch (esperar_respuesta_tras_tiempo_de_navegador(page, listo, intervalo_ms, tiempo_ms)) {
    case RespuestaPortal::cumplida:
      return true;
    case RespuestaPortal::sin_cambio:
      return false;
    case RespuestaPortal::sin_respuesta:
      break;
  }
  throw ErrorTramelio(std::string(sin_respuesta) + " el portal no respondió en " + texto_plazo_red() + ".");
}

ResultadoSeleccionado abrir_resultado_entre(Pagina& consulta_page, const Causa& causa,
                                            const std::vector<Lectura>& filas) {
  comun::imprimir("Buscando resultados...");
  const std::vector<ResultadoEncontrado> resultados = buscar_resultados(filas, causa);
  if (resultados.empty()) throw ErrorTramelio("No encontré resultados para esa causa");
  mostrar_resultados(resultados);
  const int opcion = elegir_opcion(resultados);
  const ResultadoEncontrado& elegido = resultados[static_cast<std::size_t>(opcion - 1)];
  comun::imprimir("Abrir expediente seleccionado (fila " + std::to_string(elegido.fila_index) + ")...");
  if (!abrir_fila(consulta_page, elegido.fila_index)) {
    throw ErrorTramelio("No encontré el link para abrir el expediente");
  }
  comun::imprimir("Expediente abierto correctamente");
  return {.opcion_elegida = opcion, .fila_index = elegido.fila_index, .texto_resultado = elegido.texto};
}

}  // namespace

bool abrir_expediente_con_click(Pagina& page, const navegador::Localizador& control,
                                const navegador::OpcionesClick& opciones) {
  const double resultados = origen_documento(page);
  marcar_pedido_de_pagina(page);
  try {
    control.click(opciones);
  } catch (const navegador::Error&) {
    return false;
  }
  esperar_lo_que_pidio_el_click(
      page, [&] { return origen_documento(page) != resultados; }, kEsperaExpedienteMs, kIntervaloExpedienteMs,
      "No pude abrir el expediente elegido:");
  try {
    page.esperar_carga(navegador::Carga::load, tiempo_navegador(navegador::kTiempoNavegacion));
  } catch (const navegador::TiempoAgotado&) {
  }
  return true;
}

std::vector<Lectura> filas_de_resultados(Pagina& page, const Causa& causa) {
  std::vector<Lectura> filas;
  // A row of the cause, or a proceeding's (the search went straight into the case file).
  const auto llego = [&] {
    filas = page.localizar("tr").leer_todos();
    return std::any_of(filas.begin(), filas.end(), [&](const Lectura& fila) {
      const std::string texto = comun::recortar(fila.texto);
      return fila_coincide(texto, causa) || comun::contiene(texto, "Descargar");
    });
  };
  if (!esperar_lo_que_pidio_el_click(page, llego, kEsperaResultadosMs, kIntervaloResultadosMs,
                                  "No pude ver los resultados de la búsqueda:")) {
    filas = page.localizar("tr").leer_todos();  // what the portal answered
  }
  return filas;
}

// Pads to six digits: "123" becomes "000123", while "1234567" stays as it is. The size is tested
// first because 6 - size() is unsigned and would wrap for longer numbers.
std::string numero_con_ceros(const std::string& numero) {
  return numero.size() >= 6 ? numero : std::string(6 - numero.size(), '0') + numero;
}

std::string texto_ingreso_directo(const std::string& jurisdiccion, const std::string& numero,
                                  const std::string& anio) {
  // For "civ", "123" and "2020" the text begins "CIV 000123/2020".
  return comun::a_mayusculas(jurisdiccion) + " " + numero_con_ceros(numero) + "/" + anio +
         " | EXPEDIENTE ÚNICO DIRECTO";
}

Registro a_registro(const std::vector<ResultadoEncontrado>& resultados) {
  Registro lista = Registro::array();
  for (const ResultadoEncontrado& r : resultados) {
    lista.push_back(Registro{{"fila_index", r.fila_index}, {"texto", r.texto}});
  }
  return lista;
}

std::optional<int> obtener_opcion_expediente_desde_interfaz(const std::vector<ResultadoEncontrado>& resultados) {
  // Calling an empty std::function would throw std::bad_function_call. With no selector the result
  // is empty, which elegir_opcion treats as a cancelled choice.
  if (!_tramelio_selector_resultados) return std::nullopt;
  return _tramelio_selector_resultados(a_registro(resultados));
}

ResultadoSeleccionado resolver_resultado_o_expediente_directo(Pagina& consulta_page, const Causa& causa) {
  // The search's answer first: a case file that arrives late is no results page.
  const std::vector<Lectura> filas = filas_de_resultados(consulta_page, causa);
  try {
    if (!obtener_actuaciones_visibles(consulta_page, tabla_de_actuaciones_o_resultados(causa)).empty()) {
      comun::imprimir("Se detectó ingreso directo al expediente. No hace falta elegir resultado.");
      return {.opcion_elegida = 1,
              .fila_index = std::nullopt,
              .texto_resultado = texto_ingreso_directo(causa.jurisdiccion, causa.numero, causa.anio)};
    }
  } catch (const navegador::Error&) {
  }
  return abrir_resultado_entre(consulta_page, causa, filas);
}

ResultadoSeleccionado abrir_resultado(Pagina& consulta_page, const Causa& causa) {
  return abrir_resultado_entre(consulta_page, causa, filas_de_resultados(consulta_page, causa));
}

}  // namespace tramelio
