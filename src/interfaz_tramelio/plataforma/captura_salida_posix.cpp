// The streams' descriptors are pointed at a pipe; a reader thread empties it.
// A child started meanwhile may still hold the pipe when the capture stops,
// so the reader is also woken through a second pipe, takes what is already
// there and ends.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "interfaz_tramelio/plataforma/captura_salida.h"
#include "interfaz_tramelio/plataforma/lineas_en_curso.h"

namespace interfaz_tramelio {
namespace {

constexpr std::size_t kBloque = 4096;

void cerrar(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what the pipe holds right now, without waiting for more; false at its end.
bool leer_lo_que_hay(int fd, LineasEnCurso& lineas) {
  std::array<char, kBloque> bloque{};
  for (;;) {
    const ssize_t n = ::read(fd, bloque.data(), bloque.size());
    if (n > 0) {
      lineas.agregar(std::string_view(bloque.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

struct CapturaSalida::Impl {
  explicit Impl(std::function<void(std::string_view)> destino) : lineas(std::move(destino)) {}
  LineasEnCurso lineas;
  int salida_guardada = -1;
  int error_guardado = -1;
  int lectura = -1;
  std::array<int, 2> despertar{-1, -1};
  std::thread lector;

  void leer() {
    std::array<pollfd, 2> vigilados{pollfd{lectura, POLLIN, 0}, pollfd{despertar[0], POLLIN, 0}};
    for (;;) {
      if (::poll(vigilados.data(), vigilados.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (vigilados[0].revents != 0 && !leer_lo_que_hay(lectura, lineas)) break;  // every writer is gone
      if (vigilados[1].revents != 0) {
        leer_lo_que_hay(lectura, lineas);
        break;
      }
    }
    lineas.terminar();
  }
};

CapturaSalida::CapturaSalida(std::function<void(std::string_view)> destino)
    : impl_(std::make_unique<Impl>(std::move(destino))) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::array<int, 2> tubo{-1, -1};
  if (::pipe2(tubo.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    impl_.reset();
    return;
  }
  if (::pipe2(impl_->despertar.data(), O_CLOEXEC) != 0) {
    cerrar(tubo[0]);
    cerrar(tubo[1]);
    impl_.reset();
    return;
  }
  impl_->salida_guardada = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  impl_->error_guardado = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // The write end blocks: a burst waits for the reader instead of being lost.
  ::fcntl(tubo[1], F_SETFL, 0);
  if (impl_->salida_guardada >= 0) ::dup2(tubo[1], STDOUT_FILENO);
  if (impl_->error_guardado >= 0) ::dup2(tubo[1], STDERR_FILENO);
  cerrar(tubo[1]);
  impl_->lectura = tubo[0];
  impl_->lector = std::thread([impl = impl_.get()] { impl->leer(); });
}

CapturaSalida::~CapturaSalida() {
  if (!impl_) return;
  std::fflush(stdout);
  std::fflush(stderr);
  if (impl_->salida_guardada >= 0) ::dup2(impl_->salida_guardada, STDOUT_FILENO);
  if (impl_->error_guardado >= 0) ::dup2(impl_->error_guardado, STDERR_FILENO);
  cerrar(impl_->salida_guardada);
  cerrar(impl_->error_guardado);
  const char una = 'x';
  while (::write(impl_->despertar[1], &una, 1) < 0 && errno == EINTR) {
  }
  impl_->lector.join();
  cerrar(impl_->lectura);
  cerrar(impl_->despertar[0]);
  cerrar(impl_->despertar[1]);
}

bool CapturaSalida::activa() const { return impl_ != nullptr; }

}  // namespace interfaz_tramelio
