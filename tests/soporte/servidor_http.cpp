#include "soporte/servidor_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <chrono>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace pruebas {

ServidorHttp::ServidorHttp(std::string host) : host_(std::move(host)) {
  puerto_ = servidor_.bind_to_any_port(host_);
  if (puerto_ <= 0) throw std::runtime_error("No se pudo abrir el servidor de pruebas en " + host_);
}

void ServidorHttp::iniciar() {
  hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
  // A stop() that comes before the listening loop runs is lost, and the loop
  // then never ends: return only once it runs.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!servidor_.is_running() && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ServidorHttp::~ServidorHttp() {
  {
    std::lock_guard<std::mutex> lock(m_);
    terminando_ = true;
  }
  cv_.notify_all();
  servidor_.stop();
  if (hilo_.joinable()) hilo_.join();
}

std::string ServidorHttp::url(std::string_view ruta) const {
  return "http://" + host_ + ":" + std::to_string(puerto_) + std::string(ruta);
}

void ServidorHttp::esperar_fin(int ms_maximos) {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait_for(lock, std::chrono::milliseconds(ms_maximos), [this] { return terminando_; });
}

namespace {

sockaddr_in direccion_local(int puerto) {
  sockaddr_in d{};
  d.sin_family = AF_INET;
  d.sin_port = htons(static_cast<uint16_t>(puerto));
  inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
  return d;
}

}  // namespace

PuertoSinRespuesta::PuertoSinRespuesta() {
  escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in d = direccion_local(0);
  // A backlog of 0 holds one finished connection; with that one taken by the
  // filler below and never accepted, the kernel drops every later SYN.
  if (::bind(escucha_, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0 || ::listen(escucha_, 0) != 0) {
    throw std::runtime_error("No se pudo abrir el puerto sin respuesta");
  }
  socklen_t largo = sizeof d;
  ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&d), &largo);
  puerto_ = ntohs(d.sin_port);
  relleno_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(relleno_, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
    throw std::runtime_error("No se pudo llenar la cola del puerto sin respuesta");
  }
}

PuertoSinRespuesta::~PuertoSinRespuesta() {
  ::close(relleno_);
  ::close(escucha_);
}

std::string PuertoSinRespuesta::url() const { return "http://127.0.0.1:" + std::to_string(puerto_) + "/"; }

}  // namespace pruebas
