// Keeping the pages one context asks for apart in time, whichever of its
// tabs and threads asks.
#include <algorithm>
#include <thread>

#include "navegador/internos.h"

namespace navegador {
namespace {

// A page that asks again and again of its own accord (a poll), or a request
// that waits long for a connection, stops holding the next caller back this
// long after the caller came.
constexpr Milisegundos kEsperaMaximaPorLasPaginas{2000};
// How long a turn waits for the request of the turn before to begin: a
// turn whose action asks for nothing holds the next one back this much.
constexpr Milisegundos kEsperaMaximaPorElTurnoAnterior{1000};
// How often a caller looks again while it waits for a request to begin or leave.
constexpr Milisegundos kVuelta{10};

// What the context's pages have asked for: when the last page request left,
// and whether one is still waiting in the browser for a connection (it
// leaves later, and the floor then counts from then).
struct PedidosDeSusPaginas {
  detalle::Instante ultimo{};
  bool alguno_sin_enviar = false;
};

PedidosDeSusPaginas pedidos_de_sus_paginas(const detalle::ContextoImpl& contexto) {
  std::lock_guard<std::mutex> bloqueo(contexto.nav->m);
  PedidosDeSusPaginas r;
  for (const auto& [sesion, pagina] : contexto.nav->paginas) {
    if (pagina->contexto_id != contexto.id) continue;
    r.ultimo = std::max(r.ultimo, pagina->ultimo_pedido_de_pagina);
    for (const auto& [id, pedido] : pagina->en_vuelo) r.alguno_sin_enviar |= pedido.de_pagina && !pedido.enviado;
  }
  return r;
}

// The page the turn before was for has begun a page request since that turn.
bool empezo_su_pedido(const detalle::ContextoImpl& contexto, const std::shared_ptr<detalle::PaginaImpl>& pagina) {
  std::lock_guard<std::mutex> bloqueo(contexto.nav->m);
  return pagina->cerrada || pagina->ultimo_pedido_de_pagina > contexto.ultimo_pedido;
}

}  // namespace

std::chrono::steady_clock::time_point Contexto::espaciar_pedidos(Milisegundos piso, const Pagina* para) {
  // Held while waiting: the next caller's turn counts from this one's.
  std::lock_guard<std::mutex> turno(impl_->turno_pedidos);
  // What a caller was let go for reaches the site a moment later (a click's
  // own checks, a form its page sends after a while, a request that waits
  // for a connection), and sooner or later than the next one's: the floor
  // counts from whichever came last, the turn or the request itself, once
  // the request of the turn before has begun and left.
  const detalle::Instante llegada = detalle::RelojMonotono::now();
  if (const std::shared_ptr<detalle::PaginaImpl> anterior = impl_->turno_para.lock()) {
    const detalle::Instante tope = llegada + kEsperaMaximaPorElTurnoAnterior;
    while (!empezo_su_pedido(*impl_, anterior) && detalle::RelojMonotono::now() < tope) {
      std::this_thread::sleep_for(kVuelta);
    }
  }
  const detalle::Instante tope = llegada + kEsperaMaximaPorLasPaginas;
  for (;;) {
    const PedidosDeSusPaginas pedidos = pedidos_de_sus_paginas(*impl_);
    const detalle::Instante ahora = detalle::RelojMonotono::now();
    if (pedidos.alguno_sin_enviar && ahora < tope) {
      std::this_thread::sleep_for(kVuelta);
      continue;
    }
    const detalle::Instante listo = std::max(impl_->ultimo_pedido, std::min(pedidos.ultimo, tope)) + piso;
    if (ahora >= listo) break;
    std::this_thread::sleep_until(listo);
  }
  impl_->ultimo_pedido = detalle::RelojMonotono::now();
  impl_->turno_para = para ? para->impl_ : nullptr;
  return impl_->ultimo_pedido;
}

}  // namespace navegador
