// Scripted prompts and captured output for engine tests: the visible prompt
// answers from a list, the hidden one with a fixed password, every prompt and
// printed line is recorded; everything is restored when the object goes.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "comun/salida.h"

namespace pruebas {

class Guion {
 public:
  explicit Guion(std::vector<std::string> respuestas, std::string contrasena = "");
  ~Guion();
  Guion(const Guion&) = delete;
  Guion& operator=(const Guion&) = delete;

  // The prompts asked, in order; hidden ones are marked with a leading "*".
  std::vector<std::string> preguntas() const;
  // Everything printed (lines with their line ends).
  std::string salida() const;
  // The printed lines, without their line ends.
  std::vector<std::string> lineas() const;

 private:
  mutable std::mutex m_;
  std::deque<std::string> respuestas_;
  std::string contrasena_;
  std::vector<std::string> preguntas_;
  std::string salida_;
  comun::Entrada visible_anterior_;
  comun::Entrada oculta_anterior_;
  comun::Sumidero sumidero_anterior_;
};

}  // namespace pruebas
