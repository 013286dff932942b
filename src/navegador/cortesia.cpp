// Keeping the pages one context asks for apart in time, whichever of its
// tabs and threads asks.
#include <thread>

#include "navegador/internos.h"

namespace navegador {

std::chrono::steady_clock::time_point Contexto::espaciar_pedidos(Milisegundos piso) {
  // Held while waiting: the next caller's turn counts from this one's.
  std::lock_guard<std::mutex> turno(impl_->turno_pedidos);
  std::this_thread::sleep_until(impl_->ultimo_pedido + piso);
  impl_->ultimo_pedido = detalle::RelojMonotono::now();
  return impl_->ultimo_pedido;
}

}  // namespace navegador
