#include <algorithm>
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

// The first report of a second has no number; the next ones "_2", "_3" …
// ('_', not "_": GCC 12 at -O3 warns of an overlapping copy otherwise.)
std::string nombre_numerado(const Destino& d, const std::string& marca, int numero, const char* extension) {
  const std::string sufijo = numero > 1 ? '_' + std::to_string(numero) : std::string();
  return comun::unir_ruta(d.carpeta, d.prefijo + marca + sufijo + extension);
}

std::string guardar(const Reporte& reporte, comun::Instante ahora, const char* extension,
                    const std::string& contenido, int numero) {
  const Destino d = destino_de(reporte);
  const std::string marca = comun::marca_archivo(ahora);
  return comun::escribir_en_nombre_libre([&](int n) { return nombre_numerado(d, marca, n, extension); }, contenido,
                                         std::max(numero, 1));
}

}  // namespace

OrdenReporte orden_de_reporte(std::string_view ruta) {
  static const comun::Expresion forma(R"((\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})(?:_(\d{1,9}))?\.[^./\\]*$)");
  const auto m = forma.buscar(ruta);
  if (!m) return {};
  const bool con_numero = m->grupos.size() > 2 && m->grupos[2];
  return {m->grupo(1), con_numero ? std::stoi(m->grupo(2)) : 1};
}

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
  return guardar(reporte, ahora, ".json", texto_reporte_json(a_registro(reporte)), 1);
}

std::string guardar_reporte_txt(const Reporte& reporte, comun::Instante ahora, int numero) {
  return guardar(reporte, ahora, ".txt", texto_reporte_txt(reporte), numero);
}

RutasReporte terminar_reporte(Reporte& reporte, const comun::Registro& resumen) {
  cerrar_reporte(reporte, resumen);
  RutasReporte rutas;
  rutas.json = guardar_reporte_json(reporte);
  rutas.txt = guardar_reporte_txt(reporte, comun::Reloj::now(), orden_de_reporte(rutas.json).numero);
  imprimir_resumen_reporte(reporte);
  comun::imprimir("Reporte TXT guardado en: " + rutas.txt);
  comun::imprimir("Reporte JSON guardado en: " + rutas.json);
  return rutas;
}

}  // namespace tramelio
