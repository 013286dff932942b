/*
 * Hands out conversation ids from one counter shared by all sessions and keeps, for each pair of
 * session and id, the case file it shows.
 */
#include "portal_simulado/conversaciones.h"

namespace portal_simulado::detalle {

int Conversaciones::abrir(const std::string& sesion, const std::string& expediente, ModoConversacion modo) {
  std::lock_guard bloqueo(mutex_);
  int id = proxima_;
  if (modo == ModoConversacion::una_por_sesion) {
    const auto [it, nueva] = unica_.try_emplace(sesion, proxima_);
    id = it->second;
    // The number is spent only on the session's first opening; later ones reuse the stored id.
    if (nueva) ++proxima_;
  } else {
    ++proxima_;
  }
  abiertas_[{sesion, id}] = expediente;
  return id;
}

std::optional<std::string> Conversaciones::expediente(const std::string& sesion, int id) const {
  std::lock_guard bloqueo(mutex_);
  const auto it = abiertas_.find({sesion, id});
  if (it == abiertas_.end()) return std::nullopt;
  return it->second;
}

}  // namespace portal_simulado::detalle
