// Keeping the pages one context asks for apart in time, whichever of its
// tabs and threads asks.
#include <algorithm>
#include <thread>

#include "navegador/internos.h"

namespace navegador {
namespace {

// A page that asks again and again of its own accord (a poll) stops holding
// the next caller back this long after the caller came.
constexpr Milisegundos kEsperaMaximaPorLasPaginas{2000};

detalle::Instante ultimo_pedido_de_sus_paginas(const detalle::ContextoImpl& contexto) {
  std::lock_guard<std::mutex> bloqueo(contexto.nav->m);
  detalle::Instante ultimo{};
  for (const auto& [sesion, pagina] : contexto.nav->paginas) {
    if (pagina->contexto_id == contexto.id) ultimo = std::max(ultimo, pagina->ultimo_pedido_de_pagina);
  }
  return ultimo;
}

}  // namespace

std::chrono::steady_clock::time_point Contexto::espaciar_pedidos(Milisegundos piso) {
  // Held while waiting: the next caller's turn counts from this one's.
  std::lock_guard<std::mutex> turno(impl_->turno_pedidos);
  // What a caller was let go for reaches the site a moment later (a click's
  // own checks, a form its page sends after a while), and sooner or later
  // than the next one's: the floor counts from whichever came last, the
  // turn or the request itself, and a request may begin while this waits.
  const detalle::Instante llegada = detalle::RelojMonotono::now();
  for (;;) {
    const detalle::Instante pedido = std::min(ultimo_pedido_de_sus_paginas(*impl_), llegada + kEsperaMaximaPorLasPaginas);
    const detalle::Instante listo = std::max(impl_->ultimo_pedido, pedido) + piso;
    if (detalle::RelojMonotono::now() >= listo) break;
    std::this_thread::sleep_until(listo);
  }
  impl_->ultimo_pedido = detalle::RelojMonotono::now();
  return impl_->ultimo_pedido;
}

}  // namespace navegador
