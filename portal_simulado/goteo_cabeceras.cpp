#include "portal_simulado/goteo_cabeceras.h"

#include <chrono>
#include <stdexcept>

#include <httplib.h>

namespace portal_simulado::detalle {
namespace {

constexpr const char* kAnfitrion = "127.0.0.1";
// One connection per trickling document of a walk is plenty.
constexpr std::size_t kHilos = 4;
// How long `iniciar` waits for the listening thread to be accepting.
constexpr std::chrono::seconds kEsperaArranque{10};
// The request head is read up to its blank line, or this many bytes.
constexpr std::size_t kMaximoPedido = 16 * 1024;
// The answer that never ends: the last header's value grows by one byte at a time.
constexpr const char* kComienzo = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nX-Goteo: ";

#ifdef MSG_NOSIGNAL
constexpr int kSinSenal = MSG_NOSIGNAL;  // a client that left must not raise SIGPIPE
#else
constexpr int kSinSenal = 0;
#endif

// The pause asked for in the request line ("GET /goteo?ms=250 HTTP/1.1").
std::chrono::milliseconds pausa_pedida(const std::string& pedido) {
  const auto pos = pedido.find("ms=");
  if (pos == std::string::npos) return std::chrono::milliseconds(1000);
  return std::chrono::milliseconds(std::strtol(pedido.c_str() + pos + 3, nullptr, 10));
}

std::string leer_pedido(socket_t s) {
  std::string pedido;
  char pieza[1024];
  while (pedido.find("\r\n\r\n") == std::string::npos && pedido.size() < kMaximoPedido) {
    const auto n = httplib::detail::read_socket(s, pieza, sizeof pieza, 0);
    if (n <= 0) break;
    pedido.append(pieza, static_cast<std::size_t>(n));
  }
  return pedido;
}

}  // namespace

class GoteoCabeceras::Servidor : public httplib::Server {
 public:
  explicit Servidor(const Estado& estado) : estado_(estado) {}

 private:
  bool process_and_close_socket(socket_t s) override {
    const std::chrono::milliseconds pausa = pausa_pedida(leer_pedido(s));
    const std::string comienzo = kComienzo;
    for (std::size_t i = 0; estado_.dormir(pausa); ++i) {
      const char byte = i < comienzo.size() ? comienzo[i] : 'x';
      if (httplib::detail::send_socket(s, &byte, 1, kSinSenal) != 1) break;
    }
    httplib::detail::close_socket(s);
    return true;
  }

  const Estado& estado_;
};

GoteoCabeceras::GoteoCabeceras(const Estado& estado) : servidor_(std::make_unique<Servidor>(estado)) {}

GoteoCabeceras::~GoteoCabeceras() { detener(); }

void GoteoCabeceras::iniciar() {
  servidor_->new_task_queue = [] { return new httplib::ThreadPool(kHilos); };
  puerto_ = servidor_->bind_to_any_port(kAnfitrion);
  if (puerto_ <= 0) throw std::runtime_error("No pude escuchar en " + std::string(kAnfitrion) + " para el goteo");
  hilo_ = std::thread([this] { servidor_->listen_after_bind(); });
  // stop() before the accept loop has started would be lost, so wait for it.
  const auto limite = std::chrono::steady_clock::now() + kEsperaArranque;
  while (!servidor_->is_running() && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void GoteoCabeceras::detener() {
  if (!hilo_.joinable()) return;
  servidor_->stop();
  hilo_.join();
}

std::string GoteoCabeceras::base() const { return "http://" + std::string(kAnfitrion) + ":" + std::to_string(puerto_); }

}  // namespace portal_simulado::detalle
