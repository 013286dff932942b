// The operating system's store of secrets: the Credential Manager on Windows
// (protected by the user's login), the Secret Service of a Linux desktop
// (GNOME Keyring, KWallet), through QtKeychain.
//
// Threads: QtKeychain runs its jobs on Qt's event loop, and these calls wait
// for them in a loop of their own; so they need the program's
// QCoreApplication (made by ejecutar_programa, or the desktop's
// QApplication) and must be called on its thread. Anywhere else they answer
// that there is no store.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace comun {

// The store cannot be used: the machine has none (a server without a
// desktop session), it does not answer, or it refused.
class SinAlmacenSecretos : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The secret kept under the service and name; nothing when the store has
// none. Throws SinAlmacenSecretos.
std::optional<std::string> leer_secreto(const std::string& servicio, const std::string& nombre);

// Keeps the secret under the service and name, replacing any other. Throws
// SinAlmacenSecretos.
void guardar_secreto(const std::string& servicio, const std::string& nombre, const std::string& valor);

}  // namespace comun
