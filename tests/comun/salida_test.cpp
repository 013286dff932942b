#include "comun/salida.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Everything printed while the object lives.
class Captura {
 public:
  Captura() : anterior_(comun::instalar_sumidero([this](std::string_view p) { texto_ += p; })) {}
  ~Captura() { comun::instalar_sumidero(std::move(anterior_)); }
  const std::string& texto() const { return texto_; }

 private:
  std::string texto_;
  comun::Sumidero anterior_;
};

struct CasoLinea {
  const char* etiqueta;
  std::string linea;
  std::string impresa;
};

// Text that comes from the portal reaches the terminal and the desktop's log:
// nothing in it may drive the terminal or turn what follows around.
const CasoLinea kLineas[] = {
    {"texto común sin cambios", "  ✅ Guardado en: /x/2025-03-05 Autos A Sentencia.pdf",
     "  ✅ Guardado en: /x/2025-03-05 Autos A Sentencia.pdf"},
    {"saltos de línea y tabuladores quedan", "Ver Descargar\t05/03/2025\nDetalle:", "Ver Descargar\t05/03/2025\nDetalle:"},
    {"secuencia de escape", "FILA \x1b[2J\x1b[31mrojo", "FILA \u241b[2J\u241b[31mrojo"},
    {"retorno de carro y campana", "a\rb\x07", "a\u240db\u2407"},
    {"nulo y borrar", std::string("a\0b\x7f", 4), "a\u2400b\u2421"},
    {"control C1", "a\u0085b\u009b31m", "a<U+0085>b<U+009B>31m"},
    {"inversión de dirección", "Escrito \u202egpj.exe", "Escrito <U+202E>gpj.exe"},
    {"marcas y aislamientos de dirección", "\u061c\u200e\u200f\u202a\u2066x\u2069",
     "<U+061C><U+200E><U+200F><U+202A><U+2066>x<U+2069>"},
    {"bytes que no son UTF-8 pasan como estaban", "resoluci\xf3n", "resoluci\xf3n"},
};

TEST(Salida, ImprimirMuestraLosControlesSinEjecutarlos) {
  for (const auto& c : kLineas) {
    Captura captura;
    comun::imprimir(c.linea);
    EXPECT_EQ(captura.texto(), c.impresa + "\n") << c.etiqueta;
  }
}

}  // namespace
