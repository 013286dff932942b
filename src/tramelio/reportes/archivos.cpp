/*
 * Turns a finished report into its JSON text and writes the JSON and text files under a stamped
 * name in the folder of its kind. Both savers pass through one helper, which picks the folder and
 * prefix from `tipo`, and the closing sequence calls them in a fixed order.
 */
#include <string>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/reportes.h"

namespace tramelio {
namespace {

// `carpeta` is a reference, not a copy, so a Destino must not outlive the string it was made from.
struct Destino {
  const std::string& carpeta;
  const char* prefijo;
};

Destino destino_de(const Reporte& reporte) {
  const comun::RutasQuelvo& r = comun::rutas();
  if (reporte.tipo == kReporteSeguimiento) {
    return {r.REPORTES_SEGUIMIENTO_DIR, "reporte_seguimiento_"};
  }
  return {r.REPORTES_CEDULAS_DIR, "reporte_cedulas_"};
}

std::string guardar(const Reporte& reporte, comun::Instante ahora, const char* extension,
                    const std::string& contenido) {
  const Destino d = destino_de(reporte);
  const std::string ruta = comun::unir_ruta(d.carpeta, d.prefijo + comun::marca_archivo(ahora) + extension);
  comun::escribir_archivo_atomico(ruta, contenido);
  return ruta;
}

}  // namespace

std::string texto_reporte_json(const comun::Registro& valor) {
  // Line ends inside texts are escaped in JSON, so every raw "\n" is a line
  // break of the layout.
  const std::string lf = comun::a_texto_json(valor);
  std::string crlf;
  // The extra eighth is only a first estimate for the added "\r" characters; the string still
  // grows if there are more line breaks.
  crlf.reserve(lf.size() + lf.size() / 8);
  for (const char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::string guardar_reporte_json(const Reporte& reporte, comun::Instante ahora) {
  return guardar(reporte, ahora, ".json", texto_reporte_json(a_registro(reporte)));
}

std::string guardar_reporte_txt(const Reporte& reporte, comun::Instante ahora) {
  return guardar(reporte, ahora, ".txt", texto_reporte_txt(reporte));
}

// Closing comes first because both files and the summary show the end time, the duration and the
// counters it sets. If a write throws, nothing is printed.
RutasReporte terminar_reporte(Reporte& reporte, const comun::Registro& resumen) {
  cerrar_reporte(reporte, resumen);
  RutasReporte rutas;
  rutas.json = guardar_reporte_json(reporte);
  rutas.txt = guardar_reporte_txt(reporte);
  imprimir_resumen_reporte(reporte);
  comun::imprimir("Reporte TXT guardado en: " + rutas.txt);
  comun::imprimir("Reporte JSON guardado en: " + rutas.json);
  return rutas;
}

}  // namespace tramelio
