// The agile mode as the engine takes it: what its caller set, from any
// thread, over QUELVO_AGIL; nothing set, QUELVO_AGIL. Run once without
// QUELVO_AGIL and once with QUELVO_AGIL=1 ("agil:…").
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "comun/ajustes.h"
#include "tramelio/acceso.h"

namespace {

bool en_otro_hilo() { return std::async(std::launch::async, [] { return tramelio::modo_agil(); }).get(); }

TEST(AjustesModoAgil, LoFijadoMandaSobreLaVariableHastaQueSeQuita) {
  const bool variable = comun::ajustes().agil;
  ASSERT_EQ(tramelio::modo_agil(), variable);
  struct Caso {
    std::optional<bool> fijado;
    bool esperado;
  };
  const Caso casos[] = {{true, true}, {false, false}, {std::nullopt, variable}, {!variable, !variable},
                        {std::nullopt, variable}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.fijado ? (*caso.fijado ? "prendido" : "apagado") : "sin fijar");
    tramelio::fijar_modo_agil(caso.fijado);
    EXPECT_EQ(tramelio::modo_agil(), caso.esperado);
    EXPECT_EQ(en_otro_hilo(), caso.esperado);
  }
}

}  // namespace
