// The remembered credentials in the window: read once while it is built,
// written or deleted at every task start and at the close, as the box says,
// and written when the portal accepts a task's login.
//
// A password is remembered only once the portal has accepted it: until then
// the file keeps the user and the ticked box, without the password. The pair
// read back at the start counts as accepted.
//
// The file's key lives in the system's secret store where there is one, and
// the store may take long to answer (it may wait for the lawyer to unlock it):
// none of that runs on the UI thread. What a store does is decided there, from
// the box and the fields, and carried out on the task's thread at a start; at
// the window's build and at its close, on a thread of its own that the UI
// thread waits for without running anything else meanwhile.
//
// Threads: decided on the UI thread, carried out on a thread Qt runs (the
// secret store needs its event loop); the state both share is locked.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tramelio/acceso.h"

namespace interfaz_tramelio {

class Bitacora;

class CredencialesRecordadas {
 public:
  struct Leidas {
    std::string usuario;
    std::string contrasena;
    bool recordar = false;
  };

  explicit CredencialesRecordadas(std::shared_ptr<Bitacora> bitacora);

  // The file read back; nothing when there is none, or when it did not open
  // (which the console is told, and which leaves the file to be replaced only
  // by credentials remembered anew).
  std::optional<Leidas> cargar();

  // A task starts with these fields: what the store does, decided now, to be
  // carried out on the task's thread.
  std::function<void()> al_empezar_tarea(const std::string& usuario, const std::string& contrasena,
                                         bool recordar) const;
  // What the portal accepting a task's login does, on the task's thread;
  // `recordar`: the box when the task started.
  tramelio::AvisoIngreso al_aceptar_ingreso(bool recordar) const;
  // The window closes: decided and carried out before it goes.
  void al_cerrar(const std::string& usuario, const std::string& contrasena, bool recordar);

 private:
  struct Estado {
    std::mutex m;
    // The credentials the portal last accepted in a task, or the ones read
    // back at the start: the only password the file may hold.
    std::optional<tramelio::Credenciales> aceptadas;
    // The file did not open when the window was built.
    bool ilegibles = false;
  };

  std::shared_ptr<Bitacora> bitacora_;
  std::shared_ptr<Estado> estado_;
};

}  // namespace interfaz_tramelio
