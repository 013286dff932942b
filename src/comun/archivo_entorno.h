// Reader of KEY=VALUE environment files (".env").
//
// Follows the common dotenv readers: blank lines and lines starting with "#"
// are ignored; an optional "export " prefix; blanks around the key and the
// value are dropped; an unquoted value ends at " #" (an inline comment);
// single quotes keep the text literally; double quotes decode \n \t \r \\ \"
// and may span lines; a line without "=" sets nothing. Unlike some readers,
// "${VAR}" is not expanded: a password may well contain "$".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace comun {

using ParesEntorno = std::vector<std::pair<std::string, std::string>>;

ParesEntorno leer_pares_entorno(std::string_view contenido);

// Loads the variables named in `claves` from the file into the process
// environment; every other key of the file is ignored, variables that are
// already set keep their values, and a missing file is no error.
void cargar_archivo_entorno(std::string_view ruta_utf8, const std::vector<std::string>& claves);

}  // namespace comun
