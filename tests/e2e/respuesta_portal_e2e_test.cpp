// The wait for the portal's answer to a click, on real Chromium: an answer
// slower than the pause is waited for, a control that asks for nothing (or
// shows the same page again) is told once the portal has answered, and an
// answer slower than the network deadline is no answer, however the page
// looks meanwhile; the engine counts the waits that outlasted their pause.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "entorno_e2e.h"
#include "soporte/guion.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace {

using tramelio::RespuestaPortal;

struct CasoRespuesta {
  const char* nombre;
  const char* escenario;
  int pagina;         // the page shown before the click on its next arrow
  int lenta_ms;       // how late the portal answers the page after it (0: at once)
  int plazo_ms;       // the network deadline
  RespuestaPortal esperada;
};

void PrintTo(const CasoRespuesta& c, std::ostream* os) { *os << c.nombre; }

// The pause after the click is 1 s paced (a tenth of it at the suite's pace):
// every slow answer here is slower than that.
constexpr int kPausaMs = 1000;

const CasoRespuesta kCasos[] = {
    {"OtraPaginaAlInstante", "demo", 1, 0, 30000, RespuestaPortal::cumplida},
    {"OtraPaginaMasLentaQueLaPausa", "demo", 1, 2500, 30000, RespuestaPortal::cumplida},
    {"TablaRedibujadaMasLentaQueLaPausa", "paginacion_js", 1, 2500, 30000, RespuestaPortal::cumplida},
    {"ControlQueNoPideNada", "paginacion_ultima_inerte", 3, 0, 30000, RespuestaPortal::sin_cambio},
    {"ControlQueVuelveACargarLaPagina", "paginacion_ultima_recarga", 3, 0, 30000, RespuestaPortal::sin_cambio},
    {"ControlQueVuelveADibujarLaTabla", "paginacion_ultima_recarga_js", 3, 0, 30000, RespuestaPortal::sin_cambio},
    {"PaginaMasLentaQueElPlazo", "demo", 1, 5000, 2000, RespuestaPortal::sin_respuesta},
    {"TablaMasLentaQueElPlazo", "paginacion_js", 1, 5000, 2000, RespuestaPortal::sin_respuesta},
};

// How the wait ended, and how many waits the engine counted as longer than
// their pause while it lasted.
struct Espera {
  RespuestaPortal respuesta;
  std::int64_t mas_largas_que_su_pausa;
};

// Page `pagina` of the case file of `escenario`, the page after it `lenta_ms`
// late (0: at once); a click on its next arrow, and the wait for another page
// by `senal` (none: by the interval's pause), as the engine waits.
Espera esperar_la_siguiente(const char* escenario, int pagina_inicial, int lenta_ms, int pausa_ms, int plazo_ms,
                                     const navegador::Condicion& senal = {}) {
  e2e::usar_escenario(escenario);
  if (lenta_ms > 0) {
    e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
      e.respuestas_lentas.push_back(
          {.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = pagina_inicial + 1, .ms = lenta_ms});
    });
  }
  pruebas::Guion guion({});
  e2e::ConsultaAbierta consulta;
  navegador::Pagina& pagina = *consulta.pagina;
  pagina.ir_a(e2e::portal().url_expediente("principal", pagina_inicial), navegador::Carga::load,
              tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
  const std::optional<std::string> antes = tramelio::obtener_primer_href_descarga(pagina);
  EXPECT_TRUE(antes);

  pagina.marcar_red();
  pagina.localizar("a.flecha-adelante").primero().click({.forzado = true, .tiempo = tramelio::tiempo_navegador()});
  const std::int64_t contadas = tramelio::esperas_mas_largas_que_su_pausa();
  const RespuestaPortal r = tramelio::esperar_respuesta_del_portal(
      pagina,
      [&] {
        const std::optional<std::string> ahora = tramelio::obtener_primer_href_descarga(pagina);
        return ahora && ahora != antes;
      },
      senal, 100, pausa_ms, plazo_ms);
  return {r, tramelio::esperas_mas_largas_que_su_pausa() - contadas};
}

class RespuestaDelPortal : public ::testing::TestWithParam<CasoRespuesta> {};

TEST_P(RespuestaDelPortal, TerminaPorLoQueElPortalContesto) {
  const CasoRespuesta& c = GetParam();
  EXPECT_EQ(esperar_la_siguiente(c.escenario, c.pagina, c.lenta_ms, kPausaMs, c.plazo_ms).respuesta, c.esperada);
}

INSTANTIATE_TEST_SUITE_P(Portal, RespuestaDelPortal, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoRespuesta>& i) { return std::string(i.param.nombre); });

// The engine counts a wait as longer than its pause only when the page was
// still answering as the pause ran out: a page slower than the pause counts
// once; one that came within it does not, nor does a control the portal
// answered with the same page; in either mode.
struct CasoEsperaLarga {
  const char* nombre;
  bool agil;
  const char* escenario;
  int pagina;
  int lenta_ms;
  int pausa_ms;
  RespuestaPortal esperada;
  std::int64_t contadas;
};

void PrintTo(const CasoEsperaLarga& c, std::ostream* os) { *os << c.nombre; }

// A pause of 20 s paced is 2 s at the suite's pace: an answer at once comes well within it.
constexpr int kPausaHolgadaMs = 20000;

const CasoEsperaLarga kEsperasLargas[] = {
    {"PorDefectoUnaPaginaMasLentaQueLaPausa", false, "demo", 1, 2500, kPausaMs, RespuestaPortal::cumplida, 1},
    {"PorDefectoUnaPaginaDentroDeLaPausa", false, "demo", 1, 0, kPausaHolgadaMs, RespuestaPortal::cumplida, 0},
    {"PorDefectoUnControlQueNoPideNada", false, "paginacion_ultima_inerte", 3, 0, kPausaHolgadaMs,
     RespuestaPortal::sin_cambio, 0},
    {"AgilUnaPaginaMasLentaQueLaPausa", true, "demo", 1, 2500, kPausaMs, RespuestaPortal::cumplida, 1},
    {"AgilUnaPaginaDentroDeLaPausa", true, "demo", 1, 0, kPausaHolgadaMs, RespuestaPortal::cumplida, 0},
    {"AgilUnControlQueNoPideNada", true, "paginacion_ultima_inerte", 3, 0, kPausaHolgadaMs,
     RespuestaPortal::sin_cambio, 0},
};

class EsperasMasLargas : public ::testing::TestWithParam<CasoEsperaLarga> {
 protected:
  void TearDown() override { tramelio::fijar_modo_agil(std::nullopt); }
};

TEST_P(EsperasMasLargas, CuentaLasQueSiguieronPasadaSuPausa) {
  const CasoEsperaLarga& c = GetParam();
  tramelio::fijar_modo_agil(c.agil);
  const navegador::Condicion hay_filas{.predicado = "() => document.querySelectorAll('tr').length > 0"};
  const Espera e = esperar_la_siguiente(c.escenario, c.pagina, c.lenta_ms, c.pausa_ms, 30000, hay_filas);
  EXPECT_EQ(e.respuesta, c.esperada);
  EXPECT_EQ(e.mas_largas_que_su_pausa, c.contadas);
}

INSTANTIATE_TEST_SUITE_P(Portal, EsperasMasLargas, ::testing::ValuesIn(kEsperasLargas),
                         [](const ::testing::TestParamInfo<CasoEsperaLarga>& i) { return std::string(i.param.nombre); });

}  // namespace

namespace {

// A page of a walk that shows as many rows as the one before it, none of
// that one's rows, and its paginator, is whole: its read needs no stillness.
// Anything short of that waits for the stillness, as a table still drawing
// or redrawing in place would be read half done.
struct CasoTablaEntera {
  const char* nombre;
  // Run in the second page, before the look, with the first page's first
  // download link.
  const char* cambio;
  bool entera;
};

const CasoTablaEntera kTablasEnteras[] = {
    {"LaPaginaSiguienteTalCual", "() => {}", true},
    {"UnaFilaDeLaAnteriorQuedaEnSuLugar", R"js((vieja) => {
      const a = [...document.querySelectorAll('tr a')].find((l) => l.textContent.trim() === 'Descargar');
      a.setAttribute('href', vieja);
    })js",
     false},
    {"UnaFilaMenos", R"js(() => {
      const filas = [...document.querySelectorAll('tr')].filter((f) => f.querySelector('a'));
      filas[filas.length - 1].remove();
    })js",
     false},
    {"ElPaginadorTodaviaNoEsta", R"js(() => {
      document.querySelectorAll('a, button').forEach((el) => {
        const d = [el.textContent, el.className, el.title, el.getAttribute('aria-label')].join(' ');
        if (/^\s*([0-9]+|[>\u203a\u00bb]+)\s*$/.test(el.textContent) || /siguiente|next|ltima|last|flecha/i.test(d)) {
          el.remove();
        }
      });
    })js",
     false},
};

TEST(TablaEntera, LaPaginaQueMuestraTantoComoLaAnteriorSinNadaDeEllaYConSuPaginador) {
  e2e::usar_escenario("demo");
  e2e::ConsultaAbierta consulta;
  navegador::Pagina& pagina = *consulta.pagina;
  const auto ir_a_la_pagina = [&](int n) {
    pagina.ir_a(e2e::portal().url_expediente("principal", n), navegador::Carga::load,
                tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
  };
  ir_a_la_pagina(1);
  const tramelio::HuellaTabla primera = tramelio::huella_de_la_tabla(pagina);
  ASSERT_FALSE(primera.descargas.empty());
  ASSERT_TRUE(primera.paginador);
  const navegador::Condicion& guarda = tramelio::tabla_de_actuaciones_tras(primera).condicion;
  const navegador::Condicion basta{.predicado = guarda.basta, .argumentos = guarda.argumentos};
  for (const CasoTablaEntera& c : kTablasEnteras) {
    SCOPED_TRACE(c.nombre);
    ir_a_la_pagina(2);
    ASSERT_EQ(tramelio::huella_de_la_tabla(pagina).filas, primera.filas) << "la página 2 del escenario está llena";
    pagina.evaluar_funcion(c.cambio, navegador::Json::array({primera.descargas.front()}));
    const navegador::Espera e = pagina.esperar_condicion(basta, navegador::Milisegundos(300));
    EXPECT_EQ(e, c.entera ? navegador::Espera::cumplida : navegador::Espera::vencida);
  }
}

}  // namespace
