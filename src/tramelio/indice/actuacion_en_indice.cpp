// What a watch-list check did with one proceeding, into the cause folder's
// index: a check fetches its few documents one at a time, so each one is
// written as it ends.
#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/tiempo.h"
#include "tramelio/indice.h"

namespace tramelio {

void anotar_documento_en_indice(const std::string& carpeta, const Actuacion& a, const DesenlaceDocumento& d) {
  anotar_en_indice_sin_detener(carpeta, "", {entrada_de_documento(a.texto_fila, a.href_descargar, d, comun::marca_registro())});
}

void anotar_excluida_en_indice(const std::string& carpeta, const Actuacion& a, const std::string& motivo) {
  EntradaIndice e = entrada_de_fila(a.texto_fila, EstadoActuacion::excluida, a.href_descargar, motivo);
  e.vista = comun::marca_registro();
  anotar_en_indice_sin_detener(carpeta, "", {e});
}

std::optional<DesenlaceDocumento> desenlace_de_archivo_presente(const std::string& carpeta, const std::string& nombre) {
  DesenlaceDocumento d{.guardado = true, .archivo = nombre, .ya_existia = true};
  try {
    d.sha256 = comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, nombre), &d.tamano);
  } catch (const comun::ErrorArchivo&) {
    return std::nullopt;
  }
  return d;
}

}  // namespace tramelio
