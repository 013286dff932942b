// The C runtime's descriptors 1 and 2, and the process's standard handles,
// are pointed at an anonymous pipe that no child inherits; a reader thread
// empties it until every write end is closed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <thread>

#include "interfaz_tramelio/plataforma/captura_salida.h"
#include "interfaz_tramelio/plataforma/lineas_en_curso.h"

namespace interfaz_tramelio {
namespace {

constexpr unsigned int kTamTubo = 64 * 1024;

HANDLE manija_de(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

struct CapturaSalida::Impl {
  explicit Impl(std::function<void(std::string_view)> destino) : lineas(std::move(destino)) {}
  LineasEnCurso lineas;
  int salida_guardada = -1;
  int error_guardado = -1;
  HANDLE manija_salida = nullptr;
  HANDLE manija_error = nullptr;
  int lectura = -1;
  std::thread lector;

  void leer() {
    std::array<char, 4096> bloque{};
    for (;;) {
      const int n = ::_read(lectura, bloque.data(), static_cast<unsigned int>(bloque.size()));
      if (n <= 0) break;
      lineas.agregar(std::string_view(bloque.data(), static_cast<std::size_t>(n)));
    }
    lineas.terminar();
  }
};

CapturaSalida::CapturaSalida(std::function<void(std::string_view)> destino)
    : impl_(std::make_unique<Impl>(std::move(destino))) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::array<int, 2> tubo{-1, -1};
  if (::_pipe(tubo.data(), kTamTubo, _O_BINARY | _O_NOINHERIT) != 0) {
    impl_.reset();
    return;
  }
  impl_->salida_guardada = ::_dup(1);
  impl_->error_guardado = ::_dup(2);
  impl_->manija_salida = ::GetStdHandle(STD_OUTPUT_HANDLE);
  impl_->manija_error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::_dup2(tubo[1], 1);
  ::_dup2(tubo[1], 2);
  ::SetStdHandle(STD_OUTPUT_HANDLE, manija_de(1));
  ::SetStdHandle(STD_ERROR_HANDLE, manija_de(2));
  ::_close(tubo[1]);
  impl_->lectura = tubo[0];
  impl_->lector = std::thread([impl = impl_.get()] { impl->leer(); });
}

CapturaSalida::~CapturaSalida() {
  if (!impl_) return;
  std::fflush(stdout);
  std::fflush(stderr);
  // A program without a console had no descriptor to keep: closing ours is
  // what puts it back as it was.
  if (impl_->salida_guardada >= 0) {
    ::_dup2(impl_->salida_guardada, 1);
    ::_close(impl_->salida_guardada);
  } else {
    ::_close(1);
  }
  if (impl_->error_guardado >= 0) {
    ::_dup2(impl_->error_guardado, 2);
    ::_close(impl_->error_guardado);
  } else {
    ::_close(2);
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, impl_->manija_salida);
  ::SetStdHandle(STD_ERROR_HANDLE, impl_->manija_error);
  impl_->lector.join();
  ::_close(impl_->lectura);
}

bool CapturaSalida::activa() const { return impl_ != nullptr; }

}  // namespace interfaz_tramelio
