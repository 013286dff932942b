// What the proceedings reader and the page pass share: one read of every
// table row with its links, and the row's download address.
#pragma once

#include <string>

#include "navegador/navegador.h"

namespace tramelio {

// Every "tr" with its text and its "a" elements (text, href, class).
const navegador::EspecLectura& lectura_filas_con_links();

// The address of the row's last link that reads exactly "Descargar" and has
// an href, resolved against the page's address; "" when there is none.
std::string href_descarga_de_fila(const navegador::Lectura& fila, const std::string& base);

}  // namespace tramelio
