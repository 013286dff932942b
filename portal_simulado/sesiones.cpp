/*
 * Keeps sign-on codes and sessions in two in-memory maps behind one mutex. A code stands for its
 * user until it is redeemed, and a session stands under its random key until it is closed or lost.
 * Lookups with an unknown key report no session and an empty user.
 */
#include "portal_simulado/sesiones.h"

#include <cstdio>

namespace portal_simulado::detalle {

// Takes the lock itself, and std::mutex is not recursive, so emitir_codigo and abrir must call it
// before they lock.
std::string Sesiones::nueva_clave() {
  std::lock_guard bloqueo(mutex_);
  char texto[40];
  std::snprintf(texto, sizeof texto, "%016llx%016llx", static_cast<unsigned long long>(azar_()),
                static_cast<unsigned long long>(azar_()));
  return texto;
}

std::string Sesiones::emitir_codigo(const std::string& usuario) {
  std::string codigo = nueva_clave();
  std::lock_guard bloqueo(mutex_);
  codigos_[codigo] = usuario;
  return codigo;
}

std::optional<std::string> Sesiones::canjear_codigo(const std::string& codigo) {
  // Lookup and removal share one lock, so two simultaneous redemptions of a code cannot both
  // succeed.
  std::lock_guard bloqueo(mutex_);
  const auto it = codigos_.find(codigo);
  if (it == codigos_.end()) return std::nullopt;
  std::string usuario = it->second;
  codigos_.erase(it);
  return usuario;
}

std::string Sesiones::abrir(const std::string& usuario) {
  std::string clave = nueva_clave();
  std::lock_guard bloqueo(mutex_);
  sesiones_[clave] = {AlcanceSesion::completo, usuario};
  return clave;
}

AlcanceSesion Sesiones::alcance(const std::string& clave) const {
  std::lock_guard bloqueo(mutex_);
  const auto it = sesiones_.find(clave);
  return it == sesiones_.end() ? AlcanceSesion::ninguno : it->second.alcance;
}

std::string Sesiones::usuario(const std::string& clave) const {
  std::lock_guard bloqueo(mutex_);
  const auto it = sesiones_.find(clave);
  return it == sesiones_.end() ? "" : it->second.usuario;
}

void Sesiones::perder(const std::string& clave, bool documentos_siguen) {
  std::lock_guard bloqueo(mutex_);
  // Without this test the operator[] below would create a session for an unknown key.
  if (!sesiones_.count(clave)) return;
  if (documentos_siguen) {
    sesiones_[clave].alcance = AlcanceSesion::solo_documentos;
  } else {
    sesiones_.erase(clave);
  }
}

void Sesiones::cerrar(const std::string& clave) {
  std::lock_guard bloqueo(mutex_);
  sesiones_.erase(clave);
}

void Sesiones::cerrar_todas() {
  std::lock_guard bloqueo(mutex_);
  sesiones_.clear();
}

int Sesiones::activas() const {
  std::lock_guard bloqueo(mutex_);
  int n = 0;
  // Adds 1 or 0 per session: two complete ones and one reduced to documents give 2.
  for (const auto& [clave, sesion] : sesiones_) n += sesion.alcance == AlcanceSesion::completo;
  return n;
}

}  // namespace portal_simulado::detalle
