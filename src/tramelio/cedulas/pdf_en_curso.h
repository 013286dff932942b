// A notice's PDF between its arrival and its name (pdf_cedula.cpp).
#pragma once

#include <string>

#include "tramelio/cedulas.h"

namespace tramelio {

class PdfEnCurso {
 public:
  PdfEnCurso(std::string ruta_final, IdentidadCedula identidad);
  // A PDF that took no name leaves nothing behind.
  ~PdfEnCurso();
  PdfEnCurso(const PdfEnCurso&) = delete;
  PdfEnCurso& operator=(const PdfEnCurso&) = delete;

  // Where the bytes go first (a download is moved here, other bytes written here).
  const std::string& temporal() const { return temporal_; }
  // Checks that the file there starts as a PDF and names no other notice,
  // and gives it the first free name from the final one on; returns it.
  // Throws ErrorTramelio otherwise.
  std::string ubicar();

 private:
  std::string final_;
  std::string temporal_;
  IdentidadCedula identidad_;
};

}  // namespace tramelio
