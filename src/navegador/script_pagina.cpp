#include "navegador/internos.h"

namespace navegador::detalle {
namespace {
// script_pagina.js, as bytes written by the build.
const unsigned char kBytes[] = {
#include "script_pagina_bytes.inc"
};
}  // namespace

const std::string& script_pagina() {
  static const std::string script(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
  return script;
}

}  // namespace navegador::detalle
