// The values the engine's subsystems hand one another: the cause, the
// lawyer's credentials, a proceeding of the case file, the search result that
// was opened, the reference proceeding a watched cause keeps, a court notice
// and the report a check run wrote. Plain values: each subsystem reads the stored or outside form of
// what it owns through its own conversion functions, so nothing here ever
// looks at a record.
#pragma once

#include <optional>
#include <string>

namespace tramelio {

// A cause as the lawyer names it: the portal's jurisdiction code, number and
// year as typed (never zero-filled), and the lawyer's free reference text
// ("" when none).
struct Causa {
  std::string jurisdiccion;
  std::string numero;
  std::string anio;
  std::string referencia;

  bool operator==(const Causa&) const = default;

  // "CCC 16351/2025", as the lawyer reads it.
  std::string texto() const { return jurisdiccion + " " + numero + "/" + anio; }
  // The same, then " | {referencia}" when it has one.
  std::string texto_con_referencia() const { return texto() + (referencia.empty() ? "" : " | " + referencia); }
};

// The user as typed without blanks around it; the password exactly as typed.
struct Credenciales {
  std::string usuario;
  std::string contrasena;
  // The lawyer asked for them to be remembered: they are, once the portal
  // has accepted them.
  bool recordar = false;
};

// One row of the proceedings table that carries a document.
struct Actuacion {
  int fila_index = 0;  // among all "tr" of the page, from 0
  std::string texto_fila;
  std::string fecha;  // YYYY-MM-DD or "SIN_FECHA"
  std::string detalle;
  std::string href_descargar;  // absolute
  std::string firma;           // the same from one visit to the next
  bool tiene_ver = false;      // without a "Ver" link it counts as multimedia
};

// Which search result was opened.
struct ResultadoSeleccionado {
  int opcion_elegida = 1;         // 1-based, among the results listed
  std::optional<int> fila_index;  // nothing when the portal went straight into the case file
  std::string texto_resultado;
};

// The newest proceeding known of a case file: what later checks compare
// against. Both parts are nothing until one was read.
struct ActuacionReferencia {
  std::optional<std::string> fecha;
  std::optional<std::string> firma;

  // A date or a signature that says something.
  bool tiene_referencia() const { return !fecha.value_or("").empty() || !firma.value_or("").empty(); }
  bool operator==(const ActuacionReferencia&) const = default;
};

// How a move to the next page of a list (the proceedings, the notices) ended.
// Only `ultima_pagina` ends a walk as complete: a move that could not be told
// is no end of the list.
enum class Avance {
  avanzo,         // another page shows
  ultima_pagina,  // the page has answered and nothing leads on: the list's real end
  fallo,          // the move could not be made or told: the pages after it were not seen
};

// How the wait for the portal's answer to a click ended (acceso.h,
// esperar_respuesta_del_portal).
enum class RespuestaPortal {
  cumplida,       // what the click was for shows
  sin_cambio,     // the portal answered (nothing the click asked for is on its way) and it does not show
  sin_respuesta,  // the page still waited for the portal when the network deadline passed
};

// One notice of the notifications list.
struct Cedula {
  int fila_index = 0;  // among all "tr" of the page, from 0
  std::string texto_fila;
  std::string id_cedula;
  std::string expediente;
  std::string autor;
  std::string fecha_txt;  // as the list shows it
  std::string fecha_iso;  // YYYY-MM-DD or "SIN_FECHA"
};

// What one run of a check left to read: the report it wrote, or why it wrote
// none. What the summary after that run shows, never an older report.
struct ReporteDeCorrida {
  std::optional<std::string> ruta_json;  // nothing: no report
  std::optional<std::string> ruta_txt;
  std::string sin_reporte;  // why none: "no hay causas activas", "no se recibió ninguna causa"
};

}  // namespace tramelio
