// One page of the walk: every document of the proceedings page on screen is
// handed to the download pool.
#include <set>

#include "comun/archivos.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/descarga.h"
#include "tramelio/descarga/filas_actuaciones.h"

namespace tramelio {
namespace {

// The row's links, for the lawyer's technical log.
void mostrar_links(const navegador::Lectura& fila) {
  for (std::size_t j = 0; j < fila.hijos.size(); ++j) {
    const navegador::Lectura& link = fila.hijos[j];
    comun::imprimir("  Link " + std::to_string(j) + ": texto='" + comun::recortar(link.texto) + "' href='" +
                    comun::recortar(link.atributo("href")) + "' class='" + comun::recortar(link.atributo("class")) + "'");
  }
}

}  // namespace

ResultadoPagina descargar_documentos_pagina_actual(navegador::Pagina& page, const Causa& causa, bool excluir_cedulas,
                                                   PoolDescargas* executor,
                                                   std::vector<TrabajoDescarga>& futuros_multimedia,
                                                   const std::shared_ptr<const MapaCookies>& cookies_dict) {
  comun::imprimir("Buscando documentos descargables en la página actual...");
  comun::esperar_ms(3000);
  const std::string carpeta = obtener_o_crear_carpeta_causa(causa);
  const std::string pendientes = comun::unir_ruta(carpeta, kPendientesMultimedia);

  // One read of the whole table: rows and links of one state of the page.
  const std::string base = page.url();
  const std::vector<navegador::Lectura> filas = page.localizar("tr").leer_todos(lectura_filas_con_links());
  comun::imprimir("Cantidad total de filas <tr>: " + std::to_string(filas.size()));

  ResultadoPagina resultado;
  std::set<std::string> ya_procesados;
  for (std::size_t i = 0; i < filas.size(); ++i) {
    const std::string texto = comun::recortar(filas[i].texto);
    if (texto.empty() || filas[i].hijos.empty()) continue;
    comun::imprimir();
    comun::imprimir("FILA " + std::to_string(i) + ":");
    comun::imprimir(comun::primeros_caracteres(texto, 300));
    mostrar_links(filas[i]);
    const std::string href = href_descarga_de_fila(filas[i], base);
    if (href.empty()) continue;
    if (excluir_cedulas && comun::contiene(comun::a_mayusculas(texto), "CEDULA")) {
      comun::imprimir("  - Es una cédula. La salteo por elección del usuario.");
      continue;
    }
    if (!ya_procesados.insert(href).second) {
      comun::imprimir("  - Ya procesado en esta página, lo salteo");
      continue;
    }
    const int fila = static_cast<int>(i);
    if (!executor || !cookies_dict) {
      comun::imprimir("  ❌ No hay executor/cookies disponibles para lanzar la descarga paralela.");
      registrar_pendiente(pendientes, fila, texto, href, "No había executor/cookies para lanzar la descarga paralela");
      ++resultado.fallidos;
      continue;
    }
    comun::imprimir("  ↷ Archivo encolado para descarga paralela.");
    futuros_multimedia.push_back(executor->enviar([href, texto, carpeta, pendientes, cookies_dict, fila] {
      return descargar_archivo_http(href, texto, carpeta, pendientes, *cookies_dict, fila, 180);
    }));
    ++resultado.encolados;
  }

  comun::imprimir();
  comun::imprimir("Total descargados en esta página: " + std::to_string(resultado.descargados));
  comun::imprimir("Total archivos encolados en paralelo en esta página: " + std::to_string(resultado.encolados));
  comun::imprimir("Total fallidos en esta página: " + std::to_string(resultado.fallidos));
  return resultado;
}

}  // namespace tramelio
