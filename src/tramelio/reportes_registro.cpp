/*
 * Builds the same kinds of report, totals and detail entries directly as JSON records instead of
 * typed structs. Each builder sets its keys at once, with zero, null, false or an empty list where
 * nothing is known yet, so later steps overwrite values rather than add keys. A report passes from
 * iniciar_reporte to cerrar_reporte, which reads the start back from the record itself.
 */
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
  // The text holds the rounded value, so 0.125, an exact tie, becomes "0.12" by rounding to the
  // even digit, as in Python.
  const auto escrito = std::to_chars(texto.data(), texto.data() + texto.size(), segundos, std::chars_format::fixed, 2);
  double redondeado = 0;
  std::from_chars(texto.data(), escrito.ptr, redondeado);
  return redondeado;
}

// Starts each named counter at integer zero, so callers can add to it without asking whether the
// key exists.
Registro contadores(std::initializer_list<const char*> claves) {
  Registro r = Registro::object();
  for (const char* clave : claves) r[clave] = 0;
  return r;
}

Registro valor_o_nulo(const Registro& registro, const char* clave) {
  // Presence is asked first because indexing a const record cannot create a missing key, as
  // indexing a mutable one would.
  return comun::tiene_clave(registro, clave) ? registro[clave] : Registro(nullptr);
}

}  // namespace

Registro iniciar_reporte(std::string_view tipo, comun::Instante ahora) {
  Registro r = Registro::object();
  r["tipo"] = std::string(tipo);
  r["inicio"] = comun::marca_registro(ahora);
  // Null marks the report as open; cerrar_reporte replaces this value and the duration.
  r["fin"] = nullptr;
  r["duracion_segundos"] = nullptr;
  r["resumen"] = Registro::object();
  r["detalles"] = Registro::array();
  r["errores"] = Registro::array();
  return r;
}

void cerrar_reporte(Registro& reporte, const Registro& resumen, comun::Instante ahora) {
  const std::string inicio = comun::texto_de(reporte, "inicio");
  const auto desde = comun::leer_marca_local(inicio);
  // Thrown before the first assignment, so a report with an unreadable start is not left half
  // closed.
  if (!desde) throw ErrorTramelio("El reporte tiene un inicio ilegible: '" + inicio + "'");
  reporte["fin"] = comun::marca_registro(ahora);
  // Elapsed time in seconds with its fraction: 61.237 s becomes 61.24 in the record.
  const std::chrono::duration<double> transcurrido = ahora - *desde;
  reporte["duracion_segundos"] = redondear_centesimas(transcurrido.count());
  reporte["resumen"] = resumen;
}

Registro resumen_inicial_seguimiento(std::int64_t causas_totales) {
  Registro r = contadores({"causas_totales", "causas_revisadas", "causas_con_novedades", "causas_sin_novedades",
                           "causas_con_error", "novedades_totales_detectadas", "archivos_descargados"});
  // The total is known before the run and replaces its zero; the other six counters grow as causes
  // are checked.
  r["causas_totales"] = causas_totales;
  return r;
}

Registro resumen_inicial_cedulas() {
  return contadores({"paginas_recorridas", "cedulas_revisadas", "cedulas_nuevas_descargadas", "cedulas_ya_registradas",
                     "cedulas_referencia_encontrada", "errores"});
}

// Copies what the entry says before the check and sets the outcome keys to "nothing found yet".
// The cause is put together as jurisdiction, space, number, slash, year, for example "CIV
// 1234/2020".
Registro nuevo_detalle_causa(const Registro& entrada) {
  Registro d = Registro::object();
  d["causa"] = comun::texto_de(entrada, "jurisdiccion") + " " + comun::texto_de(entrada, "numero") + "/" +
               comun::texto_de(entrada, "anio");
  d["referencia"] = comun::texto_de(entrada, "referencia");
  d["modo_alta"] = comun::texto_de(entrada, "modo_alta");
  // A missing key reaches the truth test as null, so entries with and without the key take the
  // same path.
  d["seguimiento_inicializado_antes"] = comun::es_verdadero(valor_o_nulo(entrada, "seguimiento_inicializado"));
  // Date and signature are copied as stored, keeping null, rather than turned into text, so "no
  // reference" stays distinct from an empty one.
  d["ultima_referencia_guardada_fecha"] = valor_o_nulo(entrada, "ultima_actuacion_fecha");
  d["ultima_referencia_guardada_firma"] = valor_o_nulo(entrada, "ultima_actuacion_firma");
  d["ultima_detectada"] = nullptr;
  d["hubo_novedades"] = false;
  d["cantidad_novedades"] = 0;
  d["novedades"] = Registro::array();
  d["observaciones"] = Registro::array();
  d["error"] = nullptr;
  return d;
}

// The date comes from the record's fecha_iso key but is reported as fecha. State, file and error
// begin as null, to be set once the document has been handled.
Registro nuevo_detalle_cedula(std::int64_t pagina, const Registro& cedula) {
  Registro d = Registro::object();
  d["pagina"] = pagina;
  d["id_cedula"] = comun::texto_de(cedula, "id_cedula");
  d["fecha"] = comun::texto_de(cedula, "fecha_iso");
  d["expediente"] = comun::texto_de(cedula, "expediente");
  d["autor"] = comun::texto_de(cedula, "autor");
  d["estado"] = nullptr;
  d["archivo"] = nullptr;
  d["error"] = nullptr;
  return d;
}

// Carries no document keys, so a reader of the details must tell these page entries from document
// entries by the keys present.
Registro marcador_pagina(std::int64_t pagina, std::string_view tipo, std::string_view observacion) {
  Registro m = Registro::object();
  m["pagina"] = pagina;
  m["tipo"] = std::string(tipo);
  m["observacion"] = std::string(observacion);
  return m;
}

}  // namespace tramelio
