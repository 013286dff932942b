// The portal's sessions and the one-time codes of the sign-on exchange.
//
// Threads: every method locks; the server's threads call them at once.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace portal_simulado::detalle {

enum class AlcanceSesion {
  ninguno,          // no session, or an ended one
  solo_documentos,  // lost for the pages, documents still answered
  completo,
};

class Sesiones {
 public:
  // 32 hexadecimal digits from a seeded generator: unguessable enough for a
  // portal that only ever listens on the loopback.
  std::string nueva_clave();

  std::string emitir_codigo(const std::string& usuario);
  // The user the code was issued to; a code serves once.
  std::optional<std::string> canjear_codigo(const std::string& codigo);

  std::string abrir(const std::string& usuario);
  AlcanceSesion alcance(const std::string& clave) const;
  std::string usuario(const std::string& clave) const;
  // The session stops serving pages; it keeps serving documents when asked.
  void perder(const std::string& clave, bool documentos_siguen);
  void cerrar(const std::string& clave);
  void cerrar_todas();
  int activas() const;

 private:
  mutable std::mutex mutex_;
  std::mt19937_64 azar_{std::random_device{}()};
  std::map<std::string, std::string> codigos_;  // code -> user
  struct Sesion {
    AlcanceSesion alcance = AlcanceSesion::completo;
    std::string usuario;
  };
  std::map<std::string, Sesion> sesiones_;
};

}  // namespace portal_simulado::detalle
