// The NUL framing over a byte channel: messages torn across reads, several in
// one read, and the end of the pipe in the middle of one.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "canal_falso.h"
#include "navegador/cdp/transporte.h"

namespace {

using navegador::cdp::TransporteMarcos;
// Scripts the reads of a fake Chrome channel and compares what TransporteMarcos hands out until it
// returns nothing; then writes from four threads at once and checks the pieces the channel
// collected. The separator is built by count, since a plain "\0" literal would convert to an empty
// string.
const std::string N(1, '\0');

struct CasoMarcos {
  const char* nombre;
  std::vector<std::string> lecturas;  // what each read of the channel returns
  std::vector<std::string> esperados;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its bytes.
void PrintTo(const CasoMarcos& c, std::ostream* os) { *os << c.nombre; }

class Marcos : public ::testing::TestWithParam<CasoMarcos> {};

TEST_P(Marcos, EntregaCadaMensajeEnteroYNadaMas) {
  pruebas::ChromeFalso chrome;
  TransporteMarcos transporte(chrome.canal());
  for (const auto& l : GetParam().lecturas) chrome.inyectar_bytes(l);
  // The end of the channel goes in after all the reads: the loop below stops only when leer
  // returns an empty value.
  chrome.morir();
  std::vector<std::string> leidos;
  while (auto m = transporte.leer()) leidos.push_back(*m);
  EXPECT_EQ(leidos, GetParam().esperados);
}

// Cut below into 70000, 70000 and 60000 bytes with one separator at the very end, so the message
// has to be joined across three reads.
const std::string kLargo(200000, 'x');  // several of Chrome's 64 KiB pieces

INSTANTIATE_TEST_SUITE_P(
    Casos, Marcos,
    ::testing::Values(CasoMarcos{"uno_entero", {"{\"a\":1}" + N}, {"{\"a\":1}"}},
                      CasoMarcos{"partido_en_tres", {"{\"a\"", ":", "1}" + N}, {"{\"a\":1}"}},
                      CasoMarcos{"varios_en_una_lectura", {"{}" + N + "[1]" + N + "\"x\"" + N}, {"{}", "[1]", "\"x\""}},
                      CasoMarcos{"el_separador_llega_solo", {"{\"b\":2}", N, "{}" + N}, {"{\"b\":2}", "{}"}},
                      CasoMarcos{"uno_y_medio_y_el_resto", {"{}" + N + "{\"c\"", ":3}" + N}, {"{}", "{\"c\":3}"}},
                      CasoMarcos{"largo_en_trozos",
                                 {kLargo.substr(0, 70000), kLargo.substr(70000, 70000), kLargo.substr(140000) + N},
                                 {kLargo}},
                      CasoMarcos{"fin_a_mitad_de_un_mensaje", {"{}" + N + "{\"cortado\""}, {"{}"}},
                      CasoMarcos{"sin_nada", {}, {}}),
    [](const auto& c) { return std::string(c.param.nombre); });

TEST(Marcos, CadaEscrituraEsUnMensajeConSuSeparadorAunqueEscribanVariosHilos) {
  pruebas::ChromeFalso chrome;
  TransporteMarcos transporte(chrome.canal());
  constexpr int kPorHilo = 200;
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&, h] {
      for (int i = 0; i < kPorHilo; ++i) {
        // The threads take no lock of their own: two mixed writes would leave a piece that does
        // not parse.
        transporte.escribir(nlohmann::json{{"hilo", h}, {"i", i}, {"relleno", std::string(500, 'r')}}.dump());
      }
    });
  }
  for (auto& t : hilos) t.join();
  const auto escritos = chrome.escritos();  // parses every piece between separators
  ASSERT_EQ(escritos.size(), 4u * kPorHilo);
  // The next number due from each thread. How the threads interleave is left free; only the order
  // within one is checked.
  std::vector<int> siguiente(4, 0);
  for (const auto& m : escritos) {
    const int h = m["hilo"];
    EXPECT_EQ(m["i"], siguiente[h]++) << "los mensajes de un hilo salen en su orden";
  }
}

}  // namespace
