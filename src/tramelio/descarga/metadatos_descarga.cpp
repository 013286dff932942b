// What a download returns, in the record form the desktop's summary and
// the watch-list offer read by key.
#include "comun/json.h"
#include "tramelio/descarga.h"

namespace tramelio {

using comun::Registro;

// Only the five counters are copied. The completitud and retomada members of the same struct are
// left out here, so a caller that wants them must convert them separately, as the
// MetadatosDescarga overload does.
Registro a_registro(const ResumenDescarga& resumen) {
  return Registro{{"paginas_recorridas", resumen.paginas_recorridas},
                  {"archivos_descargados", resumen.archivos_descargados},
                  {"multimedia_encolados", resumen.multimedia_encolados},
                  {"multimedia_descargados", resumen.multimedia_descargados},
                  {"errores", resumen.errores}};
}

// Four of the values are stored counts, while total() and todas_registradas() are worked out at
// this moment. The record is a snapshot: a count changed in `c` afterwards does not reach it.
Registro a_registro(const CompletitudDescarga& c) {
  return Registro{{"guardadas", c.guardadas},         {"pendientes", c.pendientes},
                  {"excluidas", c.excluidas},         {"sin_documento", c.sin_documento},
                  {"sin_desenlace", c.sin_desenlace}, {"total", c.total()},
                  {"todas_registradas", c.todas_registradas()}};
}

Registro a_registro(const Retomada& r) {
  return Registro{{"desde_pagina", r.desde_pagina}, {"documentos_de_antes", r.documentos_de_antes}};
}

// The chosen result and the last proceeding are flattened into prefixed keys, while the summary
// stays a nested record. completitud and retomada sit beside resumen_descarga, not inside it, so a
// reader must look for them at the top level. The retomada key is present even without a resumed
// download: it then holds an empty record.
Registro a_registro(const MetadatosDescarga& metadatos) {
  return Registro{{"resultado_opcion", metadatos.resultado.opcion_elegida},
                  {"resultado_fila_index", comun::entero_o_nulo(metadatos.resultado.fila_index)},
                  {"resultado_texto", metadatos.resultado.texto_resultado},
                  {"carpeta_causa", metadatos.carpeta_causa},
                  {"ultima_actuacion_fecha", comun::texto_o_nulo(metadatos.ultima_actuacion.fecha)},
                  {"ultima_actuacion_firma", comun::texto_o_nulo(metadatos.ultima_actuacion.firma)},
                  {"resumen_descarga", a_registro(metadatos.resumen_descarga)},
                  {"completitud", a_registro(metadatos.resumen_descarga.completitud)},
                  {"retomada", metadatos.resumen_descarga.retomada ? a_registro(*metadatos.resumen_descarga.retomada)
                                                                   : Registro()}};
}

}  // namespace tramelio
