// The agile mode's settings as the environment gives them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "comun/ajustes.h"

namespace {

struct CasoAgil {
  const char* nombre;
  // Empty means the variable is not set at all, which is different from setting it to an empty
  // string.
  std::optional<std::string> agil;
  std::optional<std::string> cortesia;
  bool agil_esperado;
  int cortesia_esperada;
};

// Only "1" turns the mode on; "si" does not. A grace of 0 is valid, text or a negative number
// falls back to 300, and 86400000 is cut to 60000.
const CasoAgil kCasos[] = {
    {"sin definir", std::nullopt, std::nullopt, false, 300},
    {"prendido", "1", "1000", true, 1000},
    {"otro valor no lo prende", "si", "0", false, 0},
    {"una cortesía que no es un número queda en la de siempre", "1", "rápido", true, 300},
    {"una cortesía negativa queda en la de siempre", "1", "-5", true, 300},
    {"una cortesía desmedida queda en un minuto", "1", "86400000", true, 60000},
};

class AjustesAgil : public ::testing::TestWithParam<CasoAgil> {
 protected:
  // Runs even after a failed check, so no case inherits variables from the one before.
  void TearDown() override {
    unsetenv("QUELVO_AGIL");
    unsetenv("QUELVO_CORTESIA_MS");
  }
};

TEST_P(AjustesAgil, SeLeenDelEntorno) {
  const CasoAgil& c = GetParam();
  if (c.agil) comun::definir_variable_entorno("QUELVO_AGIL", *c.agil);
  if (c.cortesia) comun::definir_variable_entorno("QUELVO_CORTESIA_MS", *c.cortesia);
  const comun::Ajustes a = comun::leer_ajustes();
  EXPECT_EQ(a.agil, c.agil_esperado);
  EXPECT_EQ(a.cortesia_ms, c.cortesia_esperada);
}

// Named by index because the case names contain spaces, which GoogleTest does not allow in test
// names.
INSTANTIATE_TEST_SUITE_P(Entorno, AjustesAgil, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoAgil>& i) { return "caso" + std::to_string(i.index); });

}  // namespace
