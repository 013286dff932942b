#include <array>
#include <charconv>
#include <chrono>
#include <string>

#include "comun/json.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/reportes.h"

namespace tramelio {
namespace {

using comun::Registro;

// Rounded as Python's round(x, 2) does: the exact binary value to the nearest
// hundredth, through its decimal text, whatever the process's locale.
double redondear_centesimas(double segundos) {
  std::array<char, 64> texto{};
  // Fixed notation with two decimals does the rounding on the exact binary value: 2.675 is stored
  // slightly below itself, so it is written as "2.67" and read back as 2.67. Multiplying by 100
  // and rounding could give 2.68 instead.
  const auto escrito = std::to_chars(texto.data(), texto.data() + texto.size(), segundos, std::chars_format::fixed, 2);
  double redondeado = 0;
  // Parsing stops at escrito.ptr because to_chars writes no terminating zero.
  std::from_chars(texto.data(), escrito.ptr, redondeado);
  return redondeado;
}

// Both branches build a Registro because the conditional operator needs one common type for a
// number and a null.
Registro duracion_o_nulo(const std::optional<double>& segundos) {
  return segundos ? Registro(*segundos) : Registro(nullptr);
}

}  // namespace

Registro a_registro(const Reporte& reporte) {
  Registro r{{"tipo", reporte.tipo},
             {"inicio", reporte.inicio},
             {"fin", comun::texto_o_nulo(reporte.fin)},
             {"duracion_segundos", duracion_o_nulo(reporte.duracion_segundos)},
             {"resumen", reporte.resumen},
             {"detalles", Registro(reporte.detalles)},
             {"errores", Registro(reporte.errores)}};
  if (!reporte.observaciones.empty()) r["observaciones"] = Registro(reporte.observaciones);
  return r;
}

// Only the kind and the start are set here; fin and duracion_segundos stay without a value until
// cerrar_reporte.
Reporte iniciar_reporte(std::string_view tipo, comun::Instante ahora) {
  Reporte r;
  r.tipo = std::string(tipo);
  r.inicio = comun::marca_registro(ahora);
  return r;
}

void cerrar_reporte(Reporte& reporte, const Registro& resumen, comun::Instante ahora) {
  // The start is parsed before anything is written, so an unreadable one throws and leaves the
  // report as it was, still open.
  const auto desde = comun::leer_marca_local(reporte.inicio);
  if (!desde) throw ErrorTramelio("El reporte tiene un inicio ilegible: '" + reporte.inicio + "'");
  reporte.fin = comun::marca_registro(ahora);
  // The conversion to a duration in double keeps the fraction of a second: an end 90.456 s after
  // the start is stored as 90.46. An end earlier than the start gives a negative duration.
  const std::chrono::duration<double> transcurrido = ahora - *desde;
  reporte.duracion_segundos = redondear_centesimas(transcurrido.count());
  reporte.resumen = resumen;
}

Registro a_registro(const ResumenSeguimiento& r) {
  return Registro{{"causas_totales", r.causas_totales},
                  {"causas_revisadas", r.causas_revisadas},
                  {"causas_con_novedades", r.causas_con_novedades},
                  {"causas_sin_novedades", r.causas_sin_novedades},
                  {"causas_con_error", r.causas_con_error},
                  {"novedades_totales_detectadas", r.novedades_totales_detectadas},
                  {"archivos_descargados", r.archivos_descargados}};
}

Registro a_registro(const ResumenCedulas& r) {
  return Registro{{"paginas_recorridas", r.paginas_recorridas},
                  {"cedulas_revisadas", r.cedulas_revisadas},
                  {"cedulas_nuevas_descargadas", r.cedulas_nuevas_descargadas},
                  {"cedulas_ya_registradas", r.cedulas_ya_registradas},
                  {"cedulas_referencia_encontrada", r.cedulas_referencia_encontrada},
                  {"errores", r.errores}};
}

Registro a_registro(const DetalleActuacion& d) {
  return Registro{{"fecha", d.fecha},
                  {"detalle", d.detalle},
                  {"archivo", d.archivo},
                  {"ruta_archivo", d.ruta_archivo},
                  {"descargado", d.descargado},
                  {"ya_existia", d.ya_existia},
                  {"omitido_multimedia", d.omitido_multimedia}};
}

Registro a_registro(const DetalleCausa& d) {
  // Created as an array up front, because a default record is null and a cause without news must
  // give an empty list.
  Registro novedades = Registro::array();
  for (const DetalleActuacion& n : d.novedades) novedades.push_back(a_registro(n));
  // The stored reference, one member in the struct, is spread over two keys, one for its date and
  // one for its signature, each null when absent.
  return Registro{{"causa", d.causa},
                  {"referencia", d.referencia},
                  {"modo_alta", d.modo_alta},
                  {"seguimiento_inicializado_antes", d.seguimiento_inicializado_antes},
                  {"ultima_referencia_guardada_fecha", comun::texto_o_nulo(d.ultima_referencia_guardada.fecha)},
                  {"ultima_referencia_guardada_firma", comun::texto_o_nulo(d.ultima_referencia_guardada.firma)},
                  {"ultima_detectada", comun::texto_o_nulo(d.ultima_detectada)},
                  {"hubo_novedades", d.hubo_novedades},
                  {"cantidad_novedades", d.cantidad_novedades},
                  {"novedades", std::move(novedades)},
                  {"observaciones", Registro(d.observaciones)},
                  {"error", comun::texto_o_nulo(d.error)}};
}

// Must be called before the cause is checked: it copies the stored reference and the initialized
// flag, which the check may change in the entry, so that the report shows them as they stood
// beforehand. For jurisdiction "CIV", number "1234" and year "2020" the cause reads "CIV
// 1234/2020".
DetalleCausa nuevo_detalle_causa(const EntradaSeguimiento& entrada) {
  DetalleCausa d;
  d.causa = entrada.causa.jurisdiccion + " " + entrada.causa.numero + "/" + entrada.causa.anio;
  d.referencia = entrada.causa.referencia;
  d.modo_alta = entrada.modo_alta;
  d.seguimiento_inicializado_antes = entrada.seguimiento_inicializado;
  d.ultima_referencia_guardada = entrada.ultima_actuacion;
  return d;
}

Registro a_registro(const DetalleCedula& d) {
  return Registro{{"pagina", d.pagina},
                  {"id_cedula", d.id_cedula},
                  {"fecha", d.fecha},
                  {"expediente", d.expediente},
                  {"autor", d.autor},
                  {"estado", comun::texto_o_nulo(d.estado)},
                  {"archivo", comun::texto_o_nulo(d.archivo)},
                  {"error", comun::texto_o_nulo(d.error)}};
}

// The members not named here keep their defaults; whoever processes the document fills in state,
// file or error later.
DetalleCedula nuevo_detalle_cedula(std::int64_t pagina, const Cedula& cedula) {
  return {.pagina = pagina,
          .id_cedula = cedula.id_cedula,
          .fecha = cedula.fecha_iso,
          .expediente = cedula.expediente,
          .autor = cedula.autor};
}

// Makes an entry about a page as a whole, with a kind and a remark in place of a document's
// fields. The views are copied into strings, so the record does not depend on the caller's text.
Registro marcador_pagina(std::int64_t pagina, std::string_view tipo, std::string_view observacion) {
  return Registro{{"pagina", pagina}, {"tipo", std::string(tipo)}, {"observacion", std::string(observacion)}};
}

}  // namespace tramelio
