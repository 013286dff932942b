// The index page of a cause folder: what the lawyer opens to read the case
// file and reach its documents, offline, in any browser.
//
// Every text comes from the portal or from file names the portal's texts
// made, so every one is escaped, and a link is the document's name
// percent-encoded as a relative address: the page can neither run anything
// nor point outside the folder.
#include <cstdio>

#include "comun/texto.h"
#include "comun/url.h"
#include "tramelio/indice.h"

namespace tramelio {
namespace {

// Styles in the page itself: nothing is fetched from anywhere.
constexpr const char* kEstilo =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{border:1px solid #ccc;padding:.3em .5em;text-align:left;vertical-align:top}"
    "th{background:#eee}"
    "table.totales{width:auto;margin-bottom:1.5em}"
    "tr.pendiente td{background:#fff3cd}"
    "tr.excluida td,tr.sin_documento td{color:#666}"
    ".fecha{white-space:nowrap}";

std::string h(const std::string& texto) { return comun::escapar_html(comun::texto_visible(texto)); }

std::string tamano_legible(std::uint64_t bytes) {
  char texto[32];
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) {
    std::snprintf(texto, sizeof texto, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(texto, sizeof texto, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return texto;
}

std::string estado_legible(const EntradaIndice& e) {
  switch (e.estado) {
    case EstadoActuacion::guardada:
      return "Guardada";
    case EstadoActuacion::pendiente:
      return "<strong>Pendiente</strong>: " + h(e.motivo);
    case EstadoActuacion::excluida:
      return "Excluida" + (e.motivo.empty() ? std::string() : ": " + h(e.motivo));
    case EstadoActuacion::sin_documento:
      break;
  }
  return "Sin documento";
}

std::string documento_de(const EntradaIndice& e) {
  if (e.estado != EstadoActuacion::guardada) return "";
  return "<a href=\"" + comun::escapar_html(comun::como_componente_de_url(e.archivo)) + "\">" + h(e.archivo) +
         "</a> (" + tamano_legible(e.tamano) + ")";
}

std::string fila_de(const EntradaIndice& e) {
  return "<tr class=\"" + std::string(nombre_de_estado(e.estado)) + "\"><td class=\"fecha\">" + h(e.fecha) + "</td><td>" + h(e.detalle) +
         "</td><td>" + estado_legible(e) + "</td><td>" + documento_de(e) + "</td></tr>\n";
}

std::string totales_html(const ManifiestoExpediente& m) {
  const TotalesIndice t = totales_de(m);
  const auto fila = [](const char* nombre, int n) {
    return "<tr><th>" + std::string(nombre) + "</th><td>" + std::to_string(n) + "</td></tr>\n";
  };
  return "<table class=\"totales\">\n" + fila("Actuaciones", static_cast<int>(m.actuaciones.size())) +
         fila("Guardadas", t.guardadas) + fila("Pendientes", t.pendientes) + fila("Excluidas", t.excluidas) +
         fila("Sin documento", t.sin_documento) + "</table>\n";
}

}  // namespace

std::string html_del_indice(const ManifiestoExpediente& m) {
  std::string html;
  html.reserve(512 + m.actuaciones.size() * 320);
  html += "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>Índice del expediente " +
          h(m.causa) + "</title>\n<style>" + kEstilo + "</style>\n</head>\n<body>\n<h1>Índice del expediente " +
          h(m.causa) + "</h1>\n<p>Actualizado: " + h(m.actualizado) + "</p>\n" + totales_html(m) +
          "<table>\n<thead><tr><th>Fecha</th><th>Descripción</th><th>Estado</th><th>Documento</th></tr></thead>\n"
          "<tbody>\n";
  for (const EntradaIndice& e : m.actuaciones) html += fila_de(e);
  html += "</tbody>\n</table>\n</body>\n</html>\n";
  return html;
}

}  // namespace tramelio
