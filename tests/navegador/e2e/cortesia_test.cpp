// The pages one context asks for are kept apart by the floor given, whichever
// thread asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sitio.h"

namespace {

using navegador::Milisegundos;

class Cortesia : public pruebas::ConNavegador {
 protected:
  static void SetUpTestSuite() {
    abrir(std::make_unique<pruebas::Sitio>(
        std::map<std::string, std::string>{{"/", "<!doctype html><html><body><p>hola</p></body></html>"}}));
  }
};

TEST_F(Cortesia, DosPedidosDeUnContextoNuncaEstanMasCercaQueElPisoAunDesdeVariosHilos) {
  constexpr Milisegundos kPiso{150};
  constexpr int kHilos = 3;
  constexpr int kPedidosPorHilo = 4;
  // Each thread through a handle of its own, as each tab's would.
  const std::vector<navegador::Contexto> handles(kHilos, contexto());
  std::mutex m;
  std::vector<std::chrono::steady_clock::time_point> concedidos;
  std::vector<std::thread> hilos;
  for (navegador::Contexto handle : handles) {
    hilos.emplace_back([&, handle]() mutable {
      for (int i = 0; i < kPedidosPorHilo; ++i) {
        const auto concedido = handle.espaciar_pedidos(kPiso);
        std::lock_guard<std::mutex> bloqueo(m);
        concedidos.push_back(concedido);
      }
    });
  }
  for (std::thread& h : hilos) h.join();
  ASSERT_EQ(concedidos.size(), static_cast<std::size_t>(kHilos * kPedidosPorHilo));
  std::sort(concedidos.begin(), concedidos.end());
  for (std::size_t i = 1; i < concedidos.size(); ++i) {
    EXPECT_GE(concedidos[i] - concedidos[i - 1], kPiso) << "pedidos " << i - 1 << " y " << i;
  }
}

}  // namespace
