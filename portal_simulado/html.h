// Small pieces shared by every page of the portal: escaping, addresses and
// the page skeleton with the portal's style sheet.
#pragma once

#include <string>
#include <string_view>

namespace portal_simulado::detalle {

// For text and attribute values.
std::string escapar(std::string_view texto);

// Percent-encoding of a query value.
std::string codificar_url(std::string_view texto);

// A whole page: doctype, charset, title, the style sheet, the body and an
// optional script at its end.
std::string pagina_html(const std::string& titulo, const std::string& cuerpo, const std::string& script = "");

// The page with a first script in its head that redefines the built-ins an
// automation library's helpers would use, and their global name; a piece of
// a page (a redrawn table) is left as it is.
std::string con_globales_redefinidos(const std::string& html);

}  // namespace portal_simulado::detalle
