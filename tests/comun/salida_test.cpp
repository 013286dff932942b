#include "comun/salida.h"

#include <string>
#include <thread>
#include <vector>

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

// ---- Held lines -----------------------------------------------------------------------------

// Two threads print at once, each holding its lines: nothing shows until the
// one that started them writes them, and then each thread's lines come whole,
// in the order it asks for, whatever order the threads printed in. A line of
// a thread that holds nothing goes out at once.
TEST(Salida, LasLineasRetenidasDeCadaHiloSeEscribenEnterasEnElOrdenQueSePide) {
  Captura captura;
  std::vector<std::string> de_a;
  std::vector<std::string> de_b;
  {
    std::jthread b([&] {
      comun::LineasRetenidas retenidas;
      for (int i = 0; i < 50; ++i) comun::imprimir("b" + std::to_string(i));
      de_b = retenidas.tomar();
    });
    std::jthread a([&] {
      comun::LineasRetenidas retenidas;
      for (int i = 0; i < 50; ++i) comun::imprimir("a" + std::to_string(i));
      de_a = retenidas.tomar();
    });
    comun::imprimir("en vivo");
  }
  EXPECT_EQ(captura.texto(), "en vivo\n");
  comun::escribir_retenidas(de_a);
  comun::escribir_retenidas(de_b);
  std::string esperado = "en vivo\n";
  for (const char* hilo : {"a", "b"}) {
    for (int i = 0; i < 50; ++i) esperado += hilo + std::to_string(i) + "\n";
  }
  EXPECT_EQ(captura.texto(), esperado);
}

// A question on a thread that holds its lines first runs the holder's hook,
// which lets what is held out before the prompt; the thread's later lines go
// out at once. Once the holder is gone, the thread's lines go out as before.
TEST(Salida, UnaPreguntaSueltaLoRetenidoAntesDelPrompt) {
  Captura captura;
  const comun::Entrada anterior = comun::instalar_entrada_visible([](const std::string& prompt) {
    comun::imprimir("[" + prompt + "]");
    return std::string("1");
  });
  int avisos = 0;
  {
    comun::LineasRetenidas retenidas([&](comun::LineasRetenidas& propias) {
      ++avisos;
      propias.soltar();
    });
    comun::imprimir("antes");
    EXPECT_EQ(captura.texto(), "");
    EXPECT_EQ(comun::pedir_linea("¿Cuál?"), "1");
    comun::imprimir("después");
    comun::antes_de_preguntar();
    EXPECT_TRUE(retenidas.tomar().empty());
  }
  comun::imprimir("fuera");
  comun::instalar_entrada_visible(anterior);
  EXPECT_EQ(avisos, 1) << "ya suelto, no hay nada que soltar";
  EXPECT_EQ(captura.texto(), "antes\n[¿Cuál?]\ndespués\nfuera\n");
}
