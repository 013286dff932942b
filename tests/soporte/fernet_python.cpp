/*
 * Puts the imports and the SHA-256 key derivation in front of a Python snippet and runs both as
 * one `-c` argument; the checked variant also expects exit status 0.
 */
#include "soporte/fernet_python.h"

#include <gtest/gtest.h>

namespace pruebas {

Ejecucion python_fernet_sin_revisar(const std::string& programa, const std::string& personal) {
  OpcionesEjecucion o;
  // `expanduser('~')` reads HOME first, so this changes the derived key too.
  if (!personal.empty()) o.entorno["HOME"] = personal;
  return ejecutar({"/usr/bin/python3", "-c",
                   "import base64, hashlib, os, sys\nfrom cryptography.fernet import Fernet\n"
                   "key = base64.urlsafe_b64encode(hashlib.sha256((os.path.expanduser('~') + sys.platform + "
                   "'QuelvoCredenciales').encode()).digest())\n" +
                       programa},
                  "", o);
}

std::string python_fernet(const std::string& programa, const std::string& personal) {
  const Ejecucion e = python_fernet_sin_revisar(programa, personal);
  EXPECT_EQ(e.codigo, 0) << e.salida;
  return e.salida;
}

}  // namespace pruebas
