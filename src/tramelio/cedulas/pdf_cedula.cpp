// A notice's PDF on its way to its name. Its bytes go whole to a hidden
// temporary file beside the final name; only a file that starts as a PDF,
// and names no other notice than its own, takes a name, the first free one
// (the move never replaces anything, so two runs saving at once keep both
// files). Anything else leaves no file.
#include <fstream>

#include "comun/archivos.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/cedulas/pdf_en_curso.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

constexpr std::string_view kFirmaPdf = "%PDF";

bool empieza_como_pdf(const std::string& ruta) {
  std::ifstream archivo(comun::ruta(ruta), std::ios::binary);
  std::string inicio(kFirmaPdf.size(), '\0');
  archivo.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
  return archivo.gcount() == static_cast<std::streamsize>(kFirmaPdf.size()) && inicio == kFirmaPdf;
}

bool nombra(std::string_view texto, const std::string& numero) {
  const auto es_digito = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t en = texto.find(numero); en != std::string_view::npos; en = texto.find(numero, en + 1)) {
    const std::size_t fin = en + numero.size();
    if ((en == 0 || !es_digito(texto[en - 1])) && (fin == texto.size() || !es_digito(texto[fin]))) return true;
  }
  return false;
}

}  // namespace

std::string otra_cedula_nombrada(std::string_view texto, const IdentidadCedula& identidad) {
  if (identidad.propia.empty() || nombra(texto, identidad.propia)) return "";
  for (const std::string& otra : identidad.otras) {
    if (!otra.empty() && otra != identidad.propia && nombra(texto, otra)) return otra;
  }
  return "";
}

PdfEnCurso::PdfEnCurso(std::string ruta_final, IdentidadCedula identidad)
    : final_(std::move(ruta_final)), temporal_(comun::ruta_temporal_para(final_)), identidad_(std::move(identidad)) {}

PdfEnCurso::~PdfEnCurso() {
  try {
    comun::borrar_archivo(temporal_);
  } catch (const std::exception&) {
    // Left behind, it is swept with the other abandoned temporary files.
  }
}

std::string PdfEnCurso::ubicar() {
  if (!comun::existe(temporal_) || !empieza_como_pdf(temporal_)) {
    throw ErrorTramelio("lo recibido no es un PDF (no empieza con %PDF)");
  }
  if (const std::string otra = otra_cedula_nombrada(comun::leer_archivo(temporal_), identidad_); !otra.empty()) {
    throw ErrorTramelio("lo recibido es la cédula " + otra + ", no la " + identidad_.propia + ": lo descarto");
  }
  for (;;) {
    const std::string ruta = asegurar_nombre_unico(final_);
    if (comun::mover_sin_reemplazar(temporal_, ruta)) return ruta;
  }
}

std::string guardar_pdf_cedula(const std::string& ruta_final, std::string_view bytes,
                               const IdentidadCedula& identidad) {
  PdfEnCurso pdf(ruta_final, identidad);
  comun::escribir_archivo_atomico(pdf.temporal(), bytes);
  return pdf.ubicar();
}

}  // namespace tramelio
