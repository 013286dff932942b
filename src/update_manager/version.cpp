#include <limits>

#include "update_manager/update_manager.h"

namespace update_manager {
namespace {

constexpr std::uint64_t kBase = 10;

// The digits at the start of the piece; a run too long for the type reads
// as the largest value, which still orders above every ordinary version.
std::uint64_t numero_inicial(std::string_view pieza) {
  std::uint64_t n = 0;
  for (const char c : pieza) {
    if (c < '0' || c > '9') break;
    const auto digito = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digito) / kBase) return std::numeric_limits<std::uint64_t>::max();
    n = n * kBase + digito;
  }
  return n;
}

}  // namespace

Version parse_version(std::string_view texto) {
  Version v{0, 0, 0};
  std::size_t indice = 0;
  std::size_t desde = 0;
  while (indice < v.size()) {
    const std::size_t punto = texto.find('.', desde);
    v[indice++] = numero_inicial(texto.substr(desde, punto == std::string_view::npos ? punto : punto - desde));
    if (punto == std::string_view::npos) break;
    desde = punto + 1;
  }
  return v;
}

bool hay_version_mayor(std::string_view online, std::string_view actual) {
  return parse_version(online) > parse_version(actual);
}

}  // namespace update_manager
