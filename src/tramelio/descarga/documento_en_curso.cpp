/*
 * Streams one document into a temporary file, counting and hashing its bytes on the way, and gives
 * it a final name once it is complete. agregar takes the pieces in order, terminar closes the file
 * and places it, and desenlace is meaningful after that. Until a move succeeds the temporary
 * belongs to the object, whose destructor deletes it.
 */
#include "tramelio/descarga/documento_en_curso.h"

#include <algorithm>
#include <filesystem>

#include "comun/archivos.h"
#include "comun/salida.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

// The body reaches the disk in pieces of this size.
constexpr std::size_t kTamBloque = 1024 * 1024;

}  // namespace

DocumentoEnCurso::DocumentoEnCurso(std::string ruta_final)
    : final_(std::move(ruta_final)), temporal_(comun::ruta_temporal_para(final_)) {
  salida_.emplace(temporal_, final_);
  bloque_.reserve(kTamBloque);
}

DocumentoEnCurso::~DocumentoEnCurso() {
  // Closed before the removal, because Windows may refuse to delete an open file.
  salida_.reset();
  std::error_code ec;
  if (!ubicado_) std::filesystem::remove(comun::ruta(temporal_), ec);
}

void DocumentoEnCurso::agregar(std::string_view datos) {
  recibidos_ += datos.size();
  sha_.agregar(datos);
  while (!datos.empty()) {
    const std::size_t cabe = std::min(kTamBloque - bloque_.size(), datos.size());
    bloque_.append(datos.substr(0, cabe));
    datos.remove_prefix(cabe);
    if (bloque_.size() == kTamBloque) volcar();
  }
}

void DocumentoEnCurso::volcar() {
  if (bloque_.empty()) return;
  salida_->escribir(bloque_);
  bloque_.clear();
}

void DocumentoEnCurso::terminar() {
  volcar();
  salida_->terminar();
  salida_.reset();
  // Thrown before any final name is tried, so an empty body leaves no document behind.
  if (recibidos_ == 0) throw RespuestaVacia();
  desenlace_.tamano = recibidos_;
  desenlace_.sha256 = comun::a_hexadecimal(sha_.terminar());
  // If "a.pdf" exists with other bytes, "a_1.pdf" is tried next. An identical copy ends the
  // search, and the temporary is left for the destructor.
  for (int numero = 0;; ++numero) {
    const std::string candidata = nombre_numerado(final_, numero);
    if (comun::mover_sin_reemplazar(temporal_, candidata)) {
      ubicado_ = true;
      comun::imprimir("  ✅ Guardado en: " + candidata);
      return ubicar_en(candidata, false);
    }
    if (comun::mismo_contenido(temporal_, candidata)) {
      comun::imprimir("  ↷ Ya existía, no lo vuelvo a descargar: " + candidata);
      return ubicar_en(candidata, true);
    }
  }
}

void DocumentoEnCurso::ubicar_en(const std::string& ruta, bool ya_existia) {
  desenlace_.guardado = true;
  desenlace_.archivo = comun::texto_de_ruta(comun::ruta(ruta).filename());
  desenlace_.ya_existia = ya_existia;
}

DesenlaceDocumento DocumentoEnCurso::desenlace() const { return desenlace_; }

}  // namespace tramelio
