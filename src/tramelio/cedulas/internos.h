// What the notices files share and nobody else needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "navegador/navegador.h"
#include "tramelio/tipos.h"

namespace tramelio::cedulas_internos {

// Serialises every read-change-write of the registry and of the retry list,
// across threads and processes (a lock file beside them in the data folder).
class BloqueoCedulas {
 public:
  BloqueoCedulas();

 private:
  comun::BloqueoArchivo bloqueo_;
};

// Writes a state file of the notices as the JSON report is written (CR LF,
// two blanks, no final line break), whole and atomically.
void escribir_estado(const std::string& ruta, const comun::Registro& data);

// The notices the page shows now, in one read (no waiting). Throws
// navegador::Error when the page cannot be read.
std::vector<Cedula> cedulas_en_pantalla(navegador::Pagina& page, const std::string& anio_base);
// The rows of the page as one text, read in the page: what a click that
// changes the list changes.
// Nothing when the page could not be read.
std::optional<std::string> huella_de_filas(navegador::Pagina& page);
// In the page: the rows are not the ones of `huella` any more; no condition
// without a huella.
navegador::Condicion filas_distintas_de(const std::optional<std::string>& huella);

// Writes the page's whole HTML as a new "{prefijo}{stamp}.html" in the
// notices' report folder (created when missing; a name already taken is
// numbered, never replaced) and returns its path.
std::string guardar_html_diagnostico(navegador::Pagina& page, const std::string& prefijo);

// A text from the page made safe to print: line feeds and tabs stay, any other
// control character shows as a visible code (a page cannot drive the terminal).
std::string visible(const std::string& texto);

}  // namespace tramelio::cedulas_internos
