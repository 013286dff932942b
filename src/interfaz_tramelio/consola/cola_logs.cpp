#include "interfaz_tramelio/consola/cola_logs.h"

#include <iterator>

namespace interfaz_tramelio {

void ColaLogs::poner(std::string texto) {
  std::lock_guard<std::mutex> bloqueo(m_);
  textos_.push_back(std::move(texto));
}

std::vector<std::string> ColaLogs::tomar_todo() {
  std::deque<std::string> tomados;
  {
    std::lock_guard<std::mutex> bloqueo(m_);
    tomados.swap(textos_);
  }
  return {std::make_move_iterator(tomados.begin()), std::make_move_iterator(tomados.end())};
}

}  // namespace interfaz_tramelio
