// A document on its way into the cause folder, shared by both fetchers.
//
// Its bytes go to a hidden temporary file beside the documents, 1 MiB at a
// time, and it takes a name only when complete and not empty: a broken or
// empty transfer never leaves a file under a document's name.
//
// The name says which proceeding a document belongs to, and two proceedings
// can give one name (same day, same description), so a name already taken is
// compared with: the same bytes mean the document is there already and
// nothing is added; other bytes mean another document, and the next numbered
// name is tried ("name_1.pdf", "name_2.pdf" ...) under the same rule. The move
// to a name never replaces anything (comun::mover_sin_reemplazar), so the
// pool's threads and another process stay apart without a lock: a name taken
// between two steps is compared like any other.
//
// The bytes are hashed as they arrive, so the folder's index gets the
// document's SHA-256 without reading it back.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "tramelio/descarga.h"

namespace tramelio {

// The server answered with an empty body: there is no document to keep.
class RespuestaVacia : public std::runtime_error {
 public:
  RespuestaVacia() : std::runtime_error("el servidor respondió sin contenido: no hay documento que guardar") {}
};

class DocumentoEnCurso {
 public:
  // `ruta_final` is the document's name in the cause folder, unnumbered.
  explicit DocumentoEnCurso(std::string ruta_final);
  // A document that took no name leaves nothing behind, at once.
  ~DocumentoEnCurso();
  DocumentoEnCurso(const DocumentoEnCurso&) = delete;
  DocumentoEnCurso& operator=(const DocumentoEnCurso&) = delete;

  void agregar(std::string_view datos);

  // Gives the complete document its name, or finds it already there, and
  // prints which ("  ✅ Guardado en: …" or "  ↷ Ya existía, no lo vuelvo a
  // descargar: …"). Throws RespuestaVacia, or comun::ErrorArchivo naming the
  // document (not its temporary file) on a write failure.
  void terminar();

  // After terminar: the name it is under, its size and digest.
  DesenlaceDocumento desenlace() const;

 private:
  void volcar();
  void ubicar_en(const std::string& ruta, bool ya_existia);

  std::string final_;
  std::string temporal_;
  std::optional<comun::ArchivoNuevo> salida_;  // until complete
  std::string bloque_;
  std::uint64_t recibidos_ = 0;
  comun::Sha256EnCurso sha_;
  DesenlaceDocumento desenlace_;
  bool ubicado_ = false;
};

}  // namespace tramelio
