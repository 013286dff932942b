// The pagination bar of the proceedings table, in the forms the portal has
// shown over time: page numbers, arrows of several kinds, on top, below or
// both, moving by links or by redrawing the table in place.
#pragma once

#include <string>

#include "portal_simulado/escenario.h"

namespace portal_simulado::detalle {

// `referencia` is how the page's addresses name its case file, already
// encoded: "id=KEY", or "cid=N" for a conversation.
//
// The bar for page `actual` of `total`; empty when there is a single page.
std::string barra_paginacion(const Paginacion& paginacion, const std::string& referencia, int actual, int total,
                             const char* lugar);

// The proceedings page's address for page `pagina`, relative to /scw/.
std::string direccion_pagina(const std::string& referencia, int pagina);

}  // namespace portal_simulado::detalle
