// New proceedings of a watched cause: the walk from the first page down to
// the stored reference, and the downloads, one at a time and oldest first,
// with the detail record each one leaves in the check's report.
//
// Threads: everything runs on the thread that drives the tab it is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "navegador/navegador.h"
#include "tramelio/reportes.h"
#include "tramelio/tipos.h"

namespace tramelio {

// What the walk found.
struct RecoleccionActuaciones {
  bool referencia_encontrada = false;
  std::vector<Actuacion> actuaciones_nuevas;  // above the reference, newest first
  int paginas_recorridas = 1;                 // the page the walk stopped at (limit + 1 when the limit ended it)
  // The page a move could not reach (the portal did not answer it in time,
  // or a later page number showed and nothing led there): what the walk did
  // not see, so an unmet reference says nothing about the case file.
  std::optional<int> pagina_no_alcanzada;
};

// From the first page of the open case file, page by page (the next
// number, else the padding-pagination arrow), until a proceeding whose
// signature is `firma_guardada`. A click is waited for until the portal has
// answered it or the network deadline has passed. Never fails on the
// paging: every way it stops prints its line.
RecoleccionActuaciones recolectar_actuaciones_hasta_referencia(navegador::Pagina& page,
                                                               const std::string& firma_guardada,
                                                               int max_paginas = 30);

// The ".pdf" name of the proceeding exists in the folder.
bool actuacion_ya_descargada(const Actuacion& actuacion, const std::string& carpeta_causa);

// True when the document is in the folder afterwards; false when it was left
// out as audio or video (`omitir_multimedia`) or could not be fetched (the
// pending log of the checks then says so).
bool descargar_actuacion_a_carpeta(navegador::Pagina& page, const Actuacion& actuacion,
                                   const std::string& carpeta_causa, bool omitir_multimedia = false);

DetalleActuacion armar_detalle_actuacion_reporte(const Actuacion& actuacion, const std::string& carpeta_causa,
                                                 bool descargado, bool ya_existia = false);

struct DescargaNovedades {
  int descargadas = 0;
  std::vector<DetalleActuacion> detalles;  // oldest first
};

// `actuaciones_nuevas` newest first, as the walk returns them; fetched oldest first.
DescargaNovedades descargar_actuaciones_nuevas_con_detalle(navegador::Pagina& page,
                                                           const std::vector<Actuacion>& actuaciones_nuevas,
                                                           const std::string& carpeta_causa,
                                                           bool omitir_multimedia = false);

}  // namespace tramelio
