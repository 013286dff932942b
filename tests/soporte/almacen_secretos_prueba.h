// A system secret store of the test's own: a private session bus and a
// Secret Service (GNOME Keyring) on it, unlocked with a known password, with
// its keyrings in a fresh folder. Programs reach it through entorno(); the
// user's real keyring is never touched. Both daemons are stopped when the
// object goes.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>

namespace pruebas {

class AlmacenSecretosDePrueba {
 public:
  // Whether the two daemons are installed (the install script adds them).
  static bool instalado();

  AlmacenSecretosDePrueba();
  ~AlmacenSecretosDePrueba();
  AlmacenSecretosDePrueba(const AlmacenSecretosDePrueba&) = delete;
  AlmacenSecretosDePrueba& operator=(const AlmacenSecretosDePrueba&) = delete;

  // The variables that lead a program to this store.
  std::map<std::string, std::string> entorno() const;

  // How many secrets its default keyring holds.
  int secretos() const;

 private:
  std::string carpeta_;
  std::string direccion_;
  pid_t bus_ = -1;
  pid_t llavero_ = -1;
};

}  // namespace pruebas
