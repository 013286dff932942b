// The pages one context asks for are kept apart by the floor given, whichever
// thread asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sitio.h"

namespace {

using navegador::Milisegundos;

// When the site received the request a page's script sends a while after it loads.
std::atomic<std::chrono::steady_clock::time_point> llego_el_pedido_tardio{};

class Cortesia : public pruebas::ConNavegador {
 protected:
  static void SetUpTestSuite() {
    abrir(std::make_unique<pruebas::Sitio>(
        std::map<std::string, std::string>{
            {"/", "<!doctype html><html><body><p>hola</p></body></html>"},
            {"/tarde", "<!doctype html><html><body><script>setTimeout(function () { fetch('/pedido'); }, 200);"
                       "</script></body></html>"}},
        [](httplib::Server& s) {
          s.Get("/pedido", [](const httplib::Request&, httplib::Response& r) {
            llego_el_pedido_tardio = std::chrono::steady_clock::now();
            r.set_content("{}", "application/json");
          });
        }));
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

// A caller let go for a page whose request goes out a while later (as a
// form the page sends only after its own checks, or a click whose checks
// outlast the floor on a busy machine): the next caller's turn waits for
// that request and counts from it, not from the first caller's turn.
TEST_F(Cortesia, ElPisoCuentaDesdeElPedidoQueLaPaginaHizoNoDesdeElTurnoAnterior) {
  constexpr Milisegundos kPiso{300};
  // What the request takes from Chrome to the site, here on one machine.
  constexpr Milisegundos kTransito{20};
  llego_el_pedido_tardio = std::chrono::steady_clock::time_point{};
  pagina().ir_a(sitio().url("/tarde"));
  contexto().espaciar_pedidos(kPiso, &pagina());
  const auto siguiente = contexto().espaciar_pedidos(kPiso);
  const auto pedido = llego_el_pedido_tardio.load();
  ASSERT_NE(pedido, std::chrono::steady_clock::time_point{}) << "el pedido de la página llegó antes del turno siguiente";
  EXPECT_GE(siguiente - pedido, kPiso - kTransito);
}

}  // namespace
