#include "http/cabeceras_respuesta.h"

#include "comun/texto.h"

namespace http::detalle {
namespace {

// Header bytes are not always UTF-8 (a file name in ISO-8859-1 is common), so
// they are kept byte for byte: only HTTP's own white space around a value and
// the line end go, and only ASCII letters of a name change case.
std::string_view sin_blancos_http(std::string_view s) {
  constexpr std::string_view kBlancos = " \t\r\n";
  const auto inicio = s.find_first_not_of(kBlancos);
  if (inicio == std::string_view::npos) return {};
  return s.substr(inicio, s.find_last_not_of(kBlancos) - inicio + 1);
}

std::string nombre_en_minusculas(std::string_view nombre) {
  std::string s(sin_blancos_http(nombre));
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

void LectorCabeceras::recibir_linea(std::string_view linea) {
  if (comun::empieza_con(linea, "HTTP/")) {
    valores_.clear();
    return;
  }
  const auto dos_puntos = linea.find(':');
  // The blank line that ends a block, and folded or broken lines, carry no header.
  if (dos_puntos == std::string_view::npos || dos_puntos == 0) return;
  valores_[nombre_en_minusculas(linea.substr(0, dos_puntos))] = std::string(sin_blancos_http(linea.substr(dos_puntos + 1)));
}

}  // namespace http::detalle
