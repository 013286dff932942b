// Web addresses: resolving a link against the page it is on, keeping an
// address without what ties it to one session, and writing a name as a link.
#pragma once

#include <string>
#include <string_view>

namespace comun {

// The absolute address of `referencia` as read on the page at `base`
// (RFC 3986 resolution: "viewer.seam?x" on ".../a/b.seam" gives ".../a/viewer.seam?x").
std::string resolver_url(std::string_view base, std::string_view referencia);

// The address without anything that carries a session: user and password,
// path parameters (";jsessionid=…"), the fragment, and the query values whose
// name says session or token ("JSESSIONID", "PHPSESSID", "access_token"), or
// is a server's conversation id ("cid", "conversationId", "sid"). What is left still names the document; it can be
// kept in a file the lawyer shares without handing anyone the login.
std::string sin_datos_de_sesion(std::string_view url);

// The text percent-encoded as one relative path component (UTF-8; every byte
// but letters, digits and "-._~" encoded), so a name with blanks, "#", "?" or
// "%" links to itself.
std::string como_componente_de_url(std::string_view texto);

}  // namespace comun
