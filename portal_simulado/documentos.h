// The bytes of the simulated documents.
//
// A document's body is a pure function of its description (id, type, size,
// title) and of the offset, so the portal streams files of any size without
// holding them, and a test computes the bytes it must have received without
// asking the portal. The files are plausible for their type: a PDF that opens
// and shows its id, a WAV that plays a tone, and for the other types the
// type's signature followed by deterministic noise.
#pragma once

#include <cstdint>
#include <string>

#include "portal_simulado/escenario.h"

namespace portal_simulado {

class ContenidoDocumento {
 public:
  explicit ContenidoDocumento(const Documento& documento);

  // The body's length: the document's size, or the smallest valid file of
  // its type when that is larger.
  std::uint64_t tamano() const { return tamano_; }

  // Writes `cantidad` bytes from `desde` into `destino`; the range must lie
  // inside the body.
  void copiar(std::uint64_t desde, char* destino, std::size_t cantidad) const;
  std::string bytes(std::uint64_t desde, std::size_t cantidad) const;

 private:
  enum class Relleno { ruido, lineas_pdf, tono_wav };

  char byte_relleno(std::uint64_t posicion) const;
  void copiar_relleno(std::uint64_t desde, char* destino, std::size_t cantidad) const;

  std::string prefijo_;
  std::string sufijo_;
  std::uint64_t tamano_ = 0;
  std::uint64_t largo_relleno_ = 0;
  Relleno relleno_ = Relleno::ruido;
  std::uint64_t semilla_ = 0;
};

// The whole body (meant for small documents).
std::string contenido_documento(const Documento& documento);

// True when the file at `ruta` holds exactly the document's body; read in
// pieces, so it serves for files of any size.
bool archivo_coincide(const Documento& documento, const std::string& ruta);

}  // namespace portal_simulado
