/*
 * Runs short jobs on a download pool to check that results are handed over as jobs finish, that a
 * failure stays with its own job, and that dropping the pool does not block.
 */
#include "tramelio/descarga/pool_descargas.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(PoolDescargas, ResultadosEnElOrdenEnQueTerminan) {
  tramelio::PoolDescargas pool(3);
  std::vector<tramelio::TrabajoDescarga> trabajos;
  trabajos.push_back(pool.enviar([] { std::this_thread::sleep_for(150ms); return true; }));
  trabajos.push_back(pool.enviar([] { std::this_thread::sleep_for(10ms); return false; }));
  trabajos.push_back(pool.enviar([]() -> bool { throw std::runtime_error("falla"); }));
  std::vector<std::size_t> orden;
  tramelio::esperar_en_orden_de_fin(trabajos, [&](const tramelio::TrabajoDescarga& t) {
    for (std::size_t i = 0; i < trabajos.size(); ++i) {
      // Jobs are told apart by address, so the vector must not grow during the wait.
      if (&trabajos[i] == &t) orden.push_back(i);
    }
  });
  ASSERT_EQ(orden.size(), 3u);
  EXPECT_EQ(orden.back(), 0u);  // the slow one last
  EXPECT_TRUE(trabajos[0].resultado());
  EXPECT_FALSE(trabajos[1].resultado());
  // The exception thrown inside the job is kept and comes out here, not during the wait.
  EXPECT_THROW(trabajos[2].resultado(), std::runtime_error);
  pool.cerrar();
}

// A pool dropped while its jobs run (the walk failed) returns at once; the
// jobs finish in the background and are waited for before exit.
TEST(PoolDescargas, AbandonadoTerminaSusTrabajosEnSegundoPlano) {
  // Declared outside the block because jobs that outlive the pool still increment it.
  std::atomic<int> terminados{0};
  const auto inicio = std::chrono::steady_clock::now();
  {
    tramelio::PoolDescargas pool(3);
    for (int i = 0; i < 6; ++i) {
      pool.enviar([&terminados] {
        std::this_thread::sleep_for(100ms);
        ++terminados;
        return true;
      });
    }
  }
  // Waiting for even one job would take 100 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 100ms);
  tramelio::esperar_descargas_en_segundo_plano();
  EXPECT_EQ(terminados.load(), 6);
}

}  // namespace
