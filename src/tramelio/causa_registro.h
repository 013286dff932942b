// The cause as the stored records that carry one keep it (the watch list's
// entries and the checkpoint): `jurisdiccion`, `numero`, `anio` and
// `referencia`, each read as empty text when missing or not text.
#pragma once

#include "comun/json.h"
#include "tramelio/tipos.h"

namespace tramelio {

inline Causa causa_desde_registro(const comun::Registro& registro) {
  return {comun::texto_de(registro, "jurisdiccion"), comun::texto_de(registro, "numero"),
          comun::texto_de(registro, "anio"), comun::texto_de(registro, "referencia")};
}

}  // namespace tramelio
