// The operating system's store of secrets: the Credential Manager on Windows
// (protected by the user's login), the Secret Service of a Linux desktop
// (GNOME Keyring, KWallet), through QtKeychain.
//
// Threads: any thread may ask; the call waits, running nothing else
// meanwhile, while the job runs on a thread of the store's own (QtKeychain
// runs its jobs one at a time on one thread's event loop). A store that asks
// the user to unlock it waits for them, so a window asks away from its UI
// thread. Without the program's QCoreApplication (made by ejecutar_programa,
// or the desktop's QApplication) there is no store.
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
