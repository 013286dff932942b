// Web addresses: resolving a link against the page it is on.
#pragma once

#include <string>
#include <string_view>

namespace comun {

// The absolute address of `referencia` as read on the page at `base`
// (RFC 3986 resolution: "viewer.seam?x" on ".../a/b.seam" gives ".../a/viewer.seam?x").
std::string resolver_url(std::string_view base, std::string_view referencia);

}  // namespace comun
