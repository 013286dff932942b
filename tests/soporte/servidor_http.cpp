#include "soporte/servidor_http.h"

#include <stdexcept>

namespace pruebas {

ServidorHttp::ServidorHttp() = default;

ServidorHttp::~ServidorHttp() {
  servidor_.stop();
  if (hilo_.joinable()) hilo_.join();
}

void ServidorHttp::iniciar() {
  puerto_ = servidor_.bind_to_any_port("127.0.0.1");
  if (puerto_ <= 0) throw std::runtime_error("No se pudo abrir un puerto de prueba");
  hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
  servidor_.wait_until_ready();
}

std::string ServidorHttp::url(const std::string& camino) const {
  return "http://127.0.0.1:" + std::to_string(puerto_) + camino;
}

}  // namespace pruebas
