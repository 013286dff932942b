/*
 * Swaps the two prompt handlers and the output sink for closures over one object and puts the
 * previous ones back on destruction; one mutex guards the recorded prompts, pending answers and
 * output.
 */
#include "soporte/guion.h"

#include <sstream>

namespace pruebas {

Guion::Guion(std::vector<std::string> respuestas, std::string contrasena)
    : respuestas_(respuestas.begin(), respuestas.end()), contrasena_(std::move(contrasena)) {
  visible_anterior_ = comun::instalar_entrada_visible([this](const std::string& p) {
    std::lock_guard<std::mutex> lock(m_);
    preguntas_.push_back(p);
    // The prompt is recorded before this check, so with one answer and two prompts preguntas()
    // shows both, and the second ends as an end of input.
    if (respuestas_.empty()) throw comun::FinDeEntrada();
    std::string r = respuestas_.front();
    respuestas_.pop_front();
    return r;
  });
  oculta_anterior_ = comun::instalar_entrada_oculta([this](const std::string& p) {
    std::lock_guard<std::mutex> lock(m_);
    preguntas_.push_back("*" + p);
    return contrasena_;
  });
  sumidero_anterior_ = comun::instalar_sumidero([this](std::string_view pieza) {
    std::lock_guard<std::mutex> lock(m_);
    salida_ += pieza;
  });
}

Guion::~Guion() {
  comun::instalar_entrada_visible(std::move(visible_anterior_));
  comun::instalar_entrada_oculta(std::move(oculta_anterior_));
  comun::instalar_sumidero(std::move(sumidero_anterior_));
}

std::vector<std::string> Guion::preguntas() const {
  std::lock_guard<std::mutex> lock(m_);
  return preguntas_;
}

std::string Guion::salida() const {
  std::lock_guard<std::mutex> lock(m_);
  return salida_;
}

std::vector<std::string> Guion::lineas() const {
  std::vector<std::string> lineas;
  // salida() takes the lock itself; holding m_ here would deadlock, as std::mutex is not
  // recursive.
  std::istringstream in(salida());
  for (std::string l; std::getline(in, l);) lineas.push_back(l);
  return lineas;
}

}  // namespace pruebas
