// Whatever writes to the process's standard output or error during a task
// reaches the log queue in whole lines, and the streams come back after.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaz_tramelio/plataforma/captura_salida.h"

namespace {

using interfaz_tramelio::CapturaSalida;

// The tests write to the standard streams inside an inner block and look at the pieces once the
// block has ended, because the capture's destructor is what delivers the last text and restores
// the descriptors. The pieces gather in a Recibido declared outside the block, so it outlives the
// callback that fills it, and its mutex lets them come from another thread.
struct Recibido {
  std::mutex m;
  std::vector<std::string> piezas;
  void agregar(std::string_view p) {
    std::lock_guard<std::mutex> bloqueo(m);
    // Copies the characters, so the piece does not depend on the view once the callback returns.
    piezas.emplace_back(p);
  }
  std::string todo() {
    std::lock_guard<std::mutex> bloqueo(m);
    std::string t;
    for (const auto& p : piezas) t += p;
    return t;
  }
};

// Device and inode together name the open file, which tells a redirected descriptor from the same
// number before.
std::pair<dev_t, ino_t> identidad(int fd) {
  struct stat s {};
  ::fstat(fd, &s);
  return {s.st_dev, s.st_ino};
}

TEST(CapturaSalida, TomaCadaEscrituraDeCualquierHiloYDeUnProcesoHijo) {
  Recibido recibido;
  {
    const CapturaSalida captura([&](std::string_view p) { recibido.agregar(p); });
    ASSERT_TRUE(captura.activa());
    std::printf("por printf\n");
    std::fputs("por stderr\n", stderr);
    std::cout << "por cout" << std::endl;
    std::thread([] { std::fprintf(stderr, "desde otro hilo\n"); }).join();
    // The child inherits descriptor 1 and knows nothing of this process's streams, so the capture
    // has to work on the descriptor itself.
    ASSERT_EQ(std::system("echo desde un hijo"), 0);
    std::printf("sin fin de linea");
  }
  const std::string todo = recibido.todo();
  for (const char* linea :
       {"por printf\n", "por stderr\n", "por cout\n", "desde otro hilo\n", "desde un hijo\n"}) {
    EXPECT_NE(todo.find(linea), std::string::npos) << linea << " en: " << todo;
  }
  // Text without a line break is held until the capture ends, and then comes as the last piece.
  EXPECT_EQ(recibido.piezas.back(), "sin fin de linea");
}

TEST(CapturaSalida, EntregaLineasEnterasAunqueLleguenEnPedazos) {
  Recibido recibido;
  {
    const CapturaSalida captura([&](std::string_view p) { recibido.agregar(p); });
    // Three writes of 10000 letters hold no line break, so they wait; the "\n" that opens the next
    // write closes a line of 30000, and "corta\n" makes the second piece.
    const std::string larga(10000, 'a');
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(::write(STDOUT_FILENO, larga.data(), larga.size()), static_cast<ssize_t>(larga.size()));
    }
    ASSERT_EQ(::write(STDOUT_FILENO, "\ncorta\n", 7), 7);
  }
  ASSERT_EQ(recibido.piezas.size(), 2u);
  EXPECT_EQ(recibido.piezas[0], std::string(30000, 'a') + "\n");
  EXPECT_EQ(recibido.piezas[1], "corta\n");
}

TEST(CapturaSalida, AlTerminarLasSalidasVuelvenAserLasDeAntes) {
  const auto salida = identidad(STDOUT_FILENO);
  const auto error = identidad(STDERR_FILENO);
  {
    const CapturaSalida captura([](std::string_view) {});
    // Without this check the equalities after the block would also hold for a capture that
    // redirected nothing.
    EXPECT_NE(identidad(STDOUT_FILENO), salida);
  }
  EXPECT_EQ(identidad(STDOUT_FILENO), salida);
  EXPECT_EQ(identidad(STDERR_FILENO), error);
}

}  // namespace
