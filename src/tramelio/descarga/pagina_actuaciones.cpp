// One page of the walk: every document of the proceedings page on screen is
// handed to the download pool.
#include <map>

#include "comun/archivos.h"
#include "comun/detencion.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/descarga.h"
#include "tramelio/descarga/filas_actuaciones.h"
#include "tramelio/indice.h"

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

// A download that was not saved counts as failed whatever the outcome says; ya_existia is read
// only after a success.
progreso::EstadoDocumento estado_de(bool guardado, const DesenlaceDocumento& d) {
  if (!guardado) return progreso::EstadoDocumento::fallido;
  return d.ya_existia ? progreso::EstadoDocumento::ya_estaba : progreso::EstadoDocumento::guardado;
}

}  // namespace

// Returns once the jobs are queued, without waiting for them: their futures are appended to the
// caller's vector, and `encolados` counts jobs handed over, not files saved. `executor`,
// `cookies_dict`, `indice` and `documentos` may each be null.
ResultadoPagina descargar_documentos_pagina_actual(navegador::Pagina& page, const Guarda& tabla, const Causa& causa,
                                                   bool excluir_cedulas, PoolDescargas* executor,
                                                   std::vector<TrabajoDescarga>& futuros_multimedia,
                                                   const std::shared_ptr<const MapaCookies>& cookies_dict,
                                                   IndiceDelRecorrido* indice,
                                                   const std::shared_ptr<progreso::CuentaDocumentos>& documentos) {
  comun::imprimir("Buscando documentos descargables en la página actual...");
  pausa_o_condicion(page, 3000, tabla);
  const std::string carpeta = obtener_o_crear_carpeta_causa(causa);
  const std::string pendientes = comun::unir_ruta(carpeta, kPendientesMultimedia);

  // One read of the whole table: rows and links of one state of the page.
  const std::string base = page.url();
  const std::vector<navegador::Lectura> filas = page.localizar("tr").leer_todos(lectura_filas_con_links());
  comun::imprimir("Cantidad total de filas <tr>: " + std::to_string(filas.size()));

  // A row raises at most one counter. Rows with addresses A, A and B plus an excluded cédula give
  // encolados 2 and fallidos 0.
  ResultadoPagina resultado;
  // Each address handled, with where its fetch's outcome will be: a second
  // row with the same link shares the first one's document.
  std::map<std::string, std::shared_ptr<const DesenlaceEnCurso>> ya_procesados;
  for (std::size_t i = 0; i < filas.size(); ++i) {
    const std::string texto = comun::recortar(filas[i].texto);
    if (texto.empty()) continue;
    const std::string href = href_descarga_de_fila(filas[i], base);
    // This must come before the test for rows without links, or a row with text and no link at all
    // would never reach the index.
    if (href.empty() && indice) indice->fila_sin_documento(texto);
    if (filas[i].hijos.empty()) continue;
    comun::imprimir();
    comun::imprimir("FILA " + std::to_string(i) + ":");
    comun::imprimir(comun::primeros_caracteres(texto, 300));
    mostrar_links(filas[i]);
    if (href.empty()) continue;
    // Excluded rows are not entered in `ya_procesados`, so a later row with the same address but
    // without the word in its text is still queued.
    if (excluir_cedulas && comun::contiene(comun::a_mayusculas(texto), "CEDULA")) {
      comun::imprimir("  - Es una cédula. La salteo por elección del usuario.");
      if (indice) indice->fila_excluida(texto, href, "cédula excluida por elección del usuario");
      continue;
    }
    // A null outcome marks an address that was never queued, so there is nothing for the second
    // row to share.
    if (const auto previo = ya_procesados.find(href); previo != ya_procesados.end()) {
      comun::imprimir("  - Ya procesado en esta página, lo salteo");
      if (indice && previo->second) indice->fila_con_documento(texto, href, previo->second);
      continue;
    }
    // The position counts every "tr", skipped ones included, and matches the "FILA" number printed
    // above: with rows 0 and 1 skipped, the first document is row 2.
    const int fila = static_cast<int>(i);
    if (!executor || !cookies_dict) {
      const std::string motivo = "No había executor/cookies para lanzar la descarga paralela";
      comun::imprimir("  ❌ No hay executor/cookies disponibles para lanzar la descarga paralela.");
      registrar_pendiente(pendientes, fila, texto, href, motivo);
      if (indice) indice->fila_pendiente(texto, href, motivo);
      // Remembering the address even without a fetch keeps a second row with the same link from
      // being registered as pending, and counted as failed, again.
      ya_procesados.emplace(href, nullptr);
      ++resultado.fallidos;
      continue;
    }
    comun::imprimir("  ↷ Archivo encolado para descarga paralela.");
    auto desenlace = std::make_shared<DesenlaceEnCurso>();
    // Counted before the job is handed over, since a quick worker could otherwise report the
    // document finished before it was queued.
    if (documentos) documentos->encolado();
    // Everything is captured by value because the job can run after this function has returned;
    // references to these locals would dangle. The copied shared pointers keep the cookies and the
    // outcome alive until the job ends.
    futuros_multimedia.push_back(
        executor->enviar([href, texto, carpeta, pendientes, cookies_dict, fila, desenlace, documentos] {
          // A job whose turn comes after a stop never starts.
          comun::detener_si_se_pidio();
          DesenlaceDocumento d;
          const bool guardado = descargar_archivo_http(href, texto, carpeta, pendientes, *cookies_dict, fila, 180, &d);
          // Set for a failed download as well as a saved one, so every row sharing this outcome
          // learns how the fetch ended.
          desenlace->fijar(d);
          if (documentos) documentos->terminado(estado_de(guardado, d), guardado ? d.archivo : texto);
          return guardado;
        }));
    if (indice) indice->fila_con_documento(texto, href, desenlace);
    // The pointer is moved away here, so the index call that copies it has to stay above.
    ya_procesados.emplace(href, std::move(desenlace));
    ++resultado.encolados;
  }

  comun::imprimir();
  comun::imprimir("Total descargados en esta página: " + std::to_string(resultado.descargados));
  comun::imprimir("Total archivos encolados en paralelo en esta página: " + std::to_string(resultado.encolados));
  comun::imprimir("Total fallidos en esta página: " + std::to_string(resultado.fallidos));
  return resultado;
}

}  // namespace tramelio
