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

// How long a turn waits for the request of the turn before to begin: a
// turn whose action asks for nothing holds the next one back this much.
constexpr Milisegundos kEsperaMaximaPorElTurnoAnterior{1000};
constexpr Milisegundos kVueltaPorElTurnoAnterior{10};

// The page the turn before was for has begun a page request since that turn.
bool empezo_su_pedido(const detalle::ContextoImpl& contexto, const std::shared_ptr<detalle::PaginaImpl>& pagina) {
  std::lock_guard<std::mutex> bloqueo(contexto.nav->m);
  return pagina->cerrada || pagina->ultimo_pedido_de_pagina > contexto.ultimo_pedido;
}

detalle::Instante ultimo_pedido_de_sus_paginas(const detalle::ContextoImpl& contexto) {
  std::lock_guard<std::mutex> bloqueo(contexto.nav->m);
  detalle::Instante ultimo{};
  for (const auto& [sesion, pagina] : contexto.nav->paginas) {
    if (pagina->contexto_id == contexto.id) ultimo = std::max(ultimo, pagina->ultimo_pedido_de_pagina);
  }
  return ultimo;
}

}  // namespace

std::chrono::steady_clock::time_point Contexto::espaciar_pedidos(Milisegundos piso, const Pagina* para) {
  // Held while waiting: the next caller's turn counts from this one's.
  std::lock_guard<std::mutex> turno(impl_->turno_pedidos);
  // What a caller was let go for reaches the site a moment later (a click's
  // own checks, a form its page sends after a while), and sooner or later
  // than the next one's: the floor counts from whichever came last, the
  // turn or the request itself, and a request may begin while this waits.
  const detalle::Instante llegada = detalle::RelojMonotono::now();
  if (const std::shared_ptr<detalle::PaginaImpl> anterior = impl_->turno_para.lock()) {
    const detalle::Instante tope = llegada + kEsperaMaximaPorElTurnoAnterior;
    while (!empezo_su_pedido(*impl_, anterior) && detalle::RelojMonotono::now() < tope) {
      std::this_thread::sleep_for(kVueltaPorElTurnoAnterior);
    }
  }
  for (;;) {
    const detalle::Instante pedido = std::min(ultimo_pedido_de_sus_paginas(*impl_), llegada + kEsperaMaximaPorLasPaginas);
    const detalle::Instante listo = std::max(impl_->ultimo_pedido, pedido) + piso;
    if (detalle::RelojMonotono::now() >= listo) break;
    std::this_thread::sleep_until(listo);
  }
  impl_->ultimo_pedido = detalle::RelojMonotono::now();
  impl_->turno_para = para ? para->impl_ : nullptr;
  return impl_->ultimo_pedido;
}

}  // namespace navegador
