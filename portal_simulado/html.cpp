/*
 * Builds the portal's pages as plain strings, with no state between calls. Callers pass data
 * through escapar or codificar_url while they compose a body, then hand that body to pagina_html,
 * which wraps it with the styles and an optional closing script. con_globales_redefinidos works on
 * the finished text and finds its place by the exact head line that pagina_html writes, so those
 * two must change together.
 */
#include "portal_simulado/html.h"

#include <cctype>
#include <cstdio>

namespace portal_simulado::detalle {
namespace {

// Enough to look like the portal and to give every control a clickable box:
// the icon links and the empty arrows have no text, so their size comes
// from here.
constexpr const char* kEstilos = R"css(
body { font-family: Arial, Helvetica, sans-serif; font-size: 14px; margin: 0; color: #222; background: #f4f6f8; }
.barra { background: #1d3b5f; color: #fff; padding: 10px 24px; display: flex; justify-content: space-between; }
.barra a { color: #fff; margin-left: 16px; }
.contenido { padding: 16px 24px; }
.caja { background: #fff; border: 1px solid #d0d7de; border-radius: 4px; padding: 16px; margin-bottom: 16px; }
.campo { margin: 8px 0; }
.campo label { display: inline-block; min-width: 120px; }
input[type=text], input[type=password], select { padding: 4px 6px; border: 1px solid #9aa5b1; }
.btn { display: inline-block; padding: 6px 14px; border: 1px solid #1d3b5f; background: #fff; color: #1d3b5f; cursor: pointer; }
.enlace { color: #1d3b5f; text-decoration: underline; cursor: pointer; }
.btn-filter { display: inline-block; cursor: pointer; padding: 4px 8px; border: 1px solid #d0d7de; }
.btn-primario { background: #1d3b5f; color: #fff; }
.error { color: #a40000; background: #fde8e8; padding: 8px; margin: 8px 0; }
table.tabla { border-collapse: collapse; width: 100%; background: #fff; }
table.tabla th, table.tabla td { border: 1px solid #d0d7de; padding: 4px 6px; text-align: left; vertical-align: top; }
table.partes td { border: none; padding: 0 4px 0 0; }
.acciones a, .acciones button { margin-right: 6px; }
.fa { display: inline-block; width: 18px; height: 12px; vertical-align: middle; }
.fa-eye { border: 2px solid #1d3b5f; border-radius: 50%; }
.icono { display: inline-block; width: 14px; height: 14px; background: #1d3b5f; vertical-align: middle; }
.paginacion { margin: 8px 0; }
.paginacion ul { list-style: none; padding: 0; margin: 0; display: flex; gap: 4px; }
.paginacion a, .paginacion span, .paginacion button { display: inline-block; min-width: 22px; padding: 3px 6px; border: 1px solid #d0d7de; background: #fff; text-align: center; }
.paginacion .actual { background: #1d3b5f; color: #fff; }
.paginacion .disabled, .paginacion button[disabled] { color: #aaa; }
.pagination-arrow { width: 0; min-width: 0; height: 0; padding: 0; border-top: 8px solid transparent; border-bottom: 8px solid transparent; }
.pagination-arrow-derecha { border-left: 10px solid #1d3b5f; }
.pagination-arrow-izquierda { border-right: 10px solid #1d3b5f; }
.solapas { list-style: none; padding: 0; display: flex; gap: 12px; }
.modulos { display: flex; gap: 16px; }
.modulo { display: block; width: 180px; padding: 24px; background: #fff; border: 1px solid #d0d7de; text-align: center; font-size: 18px; }
)css";

// Broken, not removed: a helper that relied on them gets wrong answers, as it
// would on a page whose library "improved" the built-ins. The portal's own
// scripts use none of them.
constexpr const char* kGlobalesRedefinidos = R"js(<script>
(function () {
  var original = Document.prototype.querySelectorAll;
  var ninguno = function () { return original.call(document, ':not(*)'); };
  Array.prototype.map = function () { return []; };
  Array.prototype.filter = function () { return []; };
  document.querySelectorAll = ninguno;
  Element.prototype.querySelectorAll = ninguno;
  JSON.stringify = function () { return '{}'; };
  window.__quelvoNav = {
    resolver: function () { return []; },
    contar: function () { return {estado: 'ok', v: 0}; },
    leer: function () { return {n: 0}; },
    leerTodos: function () { return {estado: 'ok', v: []}; }
  };
})();
</script>
)js";

}  // namespace

// Works in one pass over the input, so the ampersands it writes are not escaped again. Text that
// is already escaped would be escaped twice, so callers pass raw text, once. Both kinds of quote
// are covered, which lets the result stand in an attribute quoted either way. Bytes of multi-byte
// UTF-8 characters match no case and pass through unchanged.
std::string escapar(std::string_view texto) {
  std::string s;
  s.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      case '\'': s += "&#39;"; break;
      default: s += c;
    }
  }
  return s;
}

// Encodes byte by byte, keeping letters, digits and four marks: a space becomes %20, a slash %2F,
// and the UTF-8 "ñ" its two bytes, %C3%B1. The loop variable must be unsigned, since isalnum is
// undefined for negative values and a sign-extended byte would print more than two digits.
std::string codificar_url(std::string_view texto) {
  std::string s;
  for (unsigned char c : texto) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      s += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hexadecimal digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      s += hex;
    }
  }
  return s;
}

// Only the title is escaped here; the body and script go in as they are, so their data must be
// encoded by whoever built them. The script comes after the body so that the elements it looks up
// already exist when it runs.
std::string pagina_html(const std::string& titulo, const std::string& cuerpo, const std::string& script) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escapar(titulo) +
                     "</title>\n<style>" + kEstilos + "</style>\n</head>\n<body>\n" + cuerpo + "\n";
  if (!script.empty()) html += "<script>\n" + script + "\n</script>\n";
  return html + "</body>\n</html>\n";
}

std::string con_globales_redefinidos(const std::string& html) {
  // Must equal what pagina_html writes, newline included. If it differed, the search would fail
  // and whole pages would come back without the script, with no error.
  const std::string cabecera = "<head>\n";
  const auto pos = html.find(cabecera);
  if (pos == std::string::npos) return html;
  std::string con_script = html;
  // Inserted right after the head opens, so it runs before the title, the styles and the page's
  // own closing script are reached.
  con_script.insert(pos + cabecera.size(), kGlobalesRedefinidos);
  return con_script;
}

}  // namespace portal_simulado::detalle
