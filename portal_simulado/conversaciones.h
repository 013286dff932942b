// The server's conversations, as the portal's framework keeps them: a case
// file opened from its results becomes a conversation whose id, not the
// case file's key, is what the page's addresses carry.
//
// Threads: every method locks; the server's threads call them at once.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "portal_simulado/escenario.h"

namespace portal_simulado::detalle {

class Conversaciones {
 public:
  // The conversation that now shows `expediente` for the session: a new one
  // per opening, or, when the session has a single one, that one (every tab
  // of the login that still holds its id now reads this case file).
  int abrir(const std::string& sesion, const std::string& expediente, ModoConversacion modo);
  // The case file a conversation of the session shows; nothing for an id it never had.
  std::optional<std::string> expediente(const std::string& sesion, int id) const;

 private:
  mutable std::mutex mutex_;
  int proxima_ = 1;
  std::map<std::pair<std::string, int>, std::string> abiertas_;  // (session, id) -> case file
  std::map<std::string, int> unica_;                              // session -> its single conversation
};

}  // namespace portal_simulado::detalle
