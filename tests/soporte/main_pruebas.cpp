/*
 * Points the process at a temporary profile and clears two inherited variables before handing
 * control to GoogleTest, so tests start from the same environment.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "soporte/perfil_temporal.h"

int main(int argc, char** argv) {
  // Before anything computes the profile paths.
  const std::string& perfil = pruebas::carpeta_perfil();
  comun::definir_variable_entorno("HOME", perfil);
  comun::definir_variable_entorno("LOCALAPPDATA", perfil + "/AppData/Local");
  ::unsetenv("LEX_USUARIO");
  ::unsetenv("LEX_PASSWORD");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
