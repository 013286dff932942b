// Waiting inside the page for a condition: it ends when the page does what
// was waited for (also after a navigation), and a deadline that passes says
// nothing about the page.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "sitio.h"

namespace {

using navegador::Condicion;
using navegador::Espera;
using navegador::Milisegundos;

// A row appears 400 ms after the page is there.
const char* const kTarde = R"html(<!doctype html><html><body><table id="t"></table>
<script>setTimeout(() => { document.getElementById('t').insertRow().insertCell().textContent = 'llegó'; }, 400);</script>
</body></html>)html";

// Ten rows drawn one by one, 60 ms apart.
const char* const kFilaPorFila = R"html(<!doctype html><html><body><table id="t"></table>
<script>let n = 0; const t = setInterval(() => {
  document.getElementById('t').insertRow().insertCell().textContent = 'fila ' + (++n);
  if (n === 10) clearInterval(t);
}, 60);</script></body></html>)html";

// Leaves for another document 300 ms after it is there.
const char* const kSeVa = R"html(<!doctype html><html><body><p>de paso</p>
<script>setTimeout(() => { location.href = '/destino'; }, 300);</script></body></html>)html";

const char* const kDestino = R"html(<!doctype html><html><body><p id="llegada">Llegaste</p></body></html>)html";

// Leaves for a document that takes 4 s to come.
const char* const kHaciaLento = R"html(<!doctype html><html><body><p>antes</p>
<script>setTimeout(() => { location.href = '/lento'; }, 100);</script></body></html>)html";

constexpr int kDemoraLentoMs = 4000;

// Set when the suite ends, so that a slow answer still being served stops.
std::atomic<bool> parar{false};

class EsperaCondicion : public pruebas::ConNavegador {
 protected:
  static void SetUpTestSuite() {
    abrir(std::make_unique<pruebas::Sitio>(
        std::map<std::string, std::string>{{"/tarde", kTarde},
                                           {"/fila-por-fila", kFilaPorFila},
                                           {"/se-va", kSeVa},
                                           {"/destino", kDestino},
                                           {"/hacia-lento", kHaciaLento}},
        [](httplib::Server& s) {
          s.Get("/lento", [](const httplib::Request&, httplib::Response& r) {
            for (int hecho = 0; hecho < kDemoraLentoMs && !parar; hecho += 10) {
              std::this_thread::sleep_for(Milisegundos(10));
            }
            r.set_content(kDestino, "text/html");
          });
        }));
  }
  static void TearDownTestSuite() {
    parar = true;
    ConNavegador::TearDownTestSuite();
  }
};

struct Caso {
  const char* nombre;
  const char* ruta;
  Condicion condicion;
  int plazo_ms;
  Espera esperada;
  // Read right after the wait, in the page: what the page shows then.
  const char* lectura;
  navegador::Json leido;
};

const Caso kCasos[] = {
    {"el DOM cambia después: se cumple al cambiar", "/tarde",
     {.predicado = "() => document.querySelectorAll('td').length > 0"}, 10000, Espera::cumplida,
     "() => document.querySelector('td').textContent", "llegó"},
    {"con argumentos", "/tarde",
     {.predicado = "(texto) => [...document.querySelectorAll('td')].some(td => td.textContent === texto)",
      .argumentos = navegador::Json::array({"llegó"})},
     10000, Espera::cumplida, "() => document.querySelectorAll('td').length", 1},
    {"una tabla que se dibuja fila por fila se cumple cuando deja de crecer", "/fila-por-fila",
     {.predicado = "() => document.querySelectorAll('tr').length > 0", .quietud = Milisegundos(400)}, 10000,
     Espera::cumplida, "() => document.querySelectorAll('tr').length", 10},
    {"lo que basta termina la espera sin esperar la quietud", "/fila-por-fila",
     {.predicado = "() => document.querySelectorAll('tr').length > 0",
      .quietud = Milisegundos(400),
      .basta = "() => document.querySelectorAll('tr').length >= 5"},
     10000, Espera::cumplida, "() => document.querySelectorAll('tr').length < 10", true},
    {"nunca se cumple: vence, y la página sigue como estaba", "/tarde",
     {.predicado = "() => document.querySelector('#nunca') !== null"}, 1200, Espera::vencida,
     "() => document.querySelectorAll('td').length", 1},
    {"una navegación en el medio: se cumple en el documento nuevo", "/se-va",
     {.predicado = "() => document.querySelector('#llegada') !== null"}, 10000, Espera::cumplida,
     "() => location.pathname", "/destino"},
};

class EsperaPorCaso : public EsperaCondicion, public ::testing::WithParamInterface<Caso> {};

TEST_P(EsperaPorCaso, TerminaComoLaPaginaDice) {
  const Caso& c = GetParam();
  pagina().ir_a(sitio().url(c.ruta));
  EXPECT_EQ(pagina().esperar_condicion(c.condicion, Milisegundos(c.plazo_ms)), c.esperada);
  EXPECT_EQ(pagina().leer_con_funcion(c.lectura), c.leido);
}

INSTANTIATE_TEST_SUITE_P(Pagina, EsperaPorCaso, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return "caso" + std::to_string(i.index); });

// Chrome holds a read of the page while its next document is on its way: the
// wait still ends at its deadline, well before that document comes.
TEST_F(EsperaCondicion, UnDocumentoQueTardaNoRetieneLaEsperaPasadoSuPlazo) {
  pagina().ir_a(sitio().url("/hacia-lento"));
  const auto desde = std::chrono::steady_clock::now();
  EXPECT_EQ(pagina().esperar_condicion({.predicado = "() => document.querySelector('#llegada') !== null"},
                                       Milisegundos(1500)),
            Espera::vencida);
  EXPECT_LT(std::chrono::steady_clock::now() - desde, Milisegundos(kDemoraLentoMs));
  EXPECT_EQ(pagina().esperar_condicion({.predicado = "() => document.querySelector('#llegada') !== null"},
                                       Milisegundos(10000)),
            Espera::cumplida)
      << "cuando llega, la próxima espera lo ve";
}

TEST_F(EsperaCondicion, UnPredicadoQueFallaEsUnErrorDelScriptNoUnVencimiento) {
  pagina().ir_a(sitio().url("/tarde"));
  EXPECT_THROW(pagina().esperar_condicion({.predicado = "() => noExiste.nada"}, Milisegundos(2000)),
               navegador::ErrorScript);
}

}  // namespace
