// What a stored file may hold that once took a program down or printed the
// JSON library's English, each with what the lawyer is told of it.
#pragma once

#include <string>
#include <vector>

namespace pruebas {

struct ContenidoRoto {
  const char* etiqueta;
  std::string bytes;
  const char* problema;  // nullptr: JSON of another shape, which each file names in its own words
};

inline const std::vector<ContenidoRoto>& contenidos_rotos() {
  static const std::vector<ContenidoRoto> contenidos = {
      {"cien mil listas anidadas", std::string(100000, '[') + std::string(100000, ']'),
       "tiene listas u objetos anidados a más de 64 niveles"},
      {"un número que no cabe en un double", "1e400", "tiene un número demasiado grande (línea 1, columna 1)"},
      {"una lista de números", "[1,2,3]", nullptr},
      {"bytes que no son texto", "\xff\xff\xff", "no es JSON válido (línea 1, columna 1)"},
      {"vacío", "", "está vacío"},
  };
  return contenidos;
}

}  // namespace pruebas
