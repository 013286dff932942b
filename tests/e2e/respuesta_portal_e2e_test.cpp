// The wait for the portal's answer to a click, on real Chromium: an answer
// slower than the pause is waited for, a control that asks for nothing (or
// shows the same page again) is told once the portal has answered, and an
// answer slower than the network deadline is no answer, however the page
// looks meanwhile.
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

class RespuestaDelPortal : public ::testing::TestWithParam<CasoRespuesta> {};

TEST_P(RespuestaDelPortal, TerminaPorLoQueElPortalContesto) {
  const CasoRespuesta& c = GetParam();
  e2e::usar_escenario(c.escenario);
  if (c.lenta_ms > 0) {
    e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
      e.respuestas_lentas.push_back(
          {.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = c.pagina + 1, .ms = c.lenta_ms});
    });
  }
  pruebas::Guion guion({});
  e2e::ConsultaAbierta consulta;
  navegador::Pagina& pagina = *consulta.pagina;
  pagina.ir_a(e2e::portal().url_expediente("principal", c.pagina), navegador::Carga::load,
              tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
  const std::optional<std::string> antes = tramelio::obtener_primer_href_descarga(pagina);
  ASSERT_TRUE(antes);

  pagina.marcar_red();
  pagina.localizar("a.flecha-adelante").primero().click({.forzado = true, .tiempo = tramelio::tiempo_navegador()});
  const RespuestaPortal r = tramelio::esperar_respuesta_del_portal(
      pagina,
      [&] {
        const std::optional<std::string> ahora = tramelio::obtener_primer_href_descarga(pagina);
        return ahora && ahora != antes;
      },
      100, kPausaMs, c.plazo_ms);
  EXPECT_EQ(r, c.esperada);
}

INSTANTIATE_TEST_SUITE_P(Portal, RespuestaDelPortal, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoRespuesta>& i) { return std::string(i.param.nombre); });

}  // namespace
