// A request's cookies as libcurl takes them.
#pragma once

#include <string>

#include "http/cliente.h"

namespace http::detalle {

// One line of the Netscape cookie-file format for curl's cookie engine: the
// leading dot of the domain means "subdomains too", expiry 0 a session cookie.
std::string linea_netscape(const CookieConAlcance& cookie);

// Throws Error when a text would break the header or the line it goes into
// (a line end, or a tab in a cookie line).
void validar_texto_de_cabecera(const std::string& texto, bool tab_prohibido);

}  // namespace http::detalle
