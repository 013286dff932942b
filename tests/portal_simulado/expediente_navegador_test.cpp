// The proceedings table as headless Chromium draws it when the page's own
// script adds the rows: one at a time, and after a page whose bar and footer
// already name the new page (by a link, or redrawn in place with the
// previous page's rows still showing).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "navegador/navegador.h"
#include "portal_en_navegador.h"
#include "portal_simulado/portal.h"

namespace {

using namespace std::chrono_literals;
using portal_simulado::Escenario;

// The footer and the first cell of every proceedings row (the date), in one call.
constexpr const char* kLeerTabla =
    "function () { var pie = document.querySelector('.pie-tabla'); return { pie: pie ? pie.innerText : '', "
    "fechas: Array.from(document.querySelectorAll('#tablaActuaciones tr.fila-actuacion'), function (tr) { "
    "return tr.cells[1].innerText; }) }; }";

struct Tabla {
  std::string pie;
  std::vector<std::string> fechas;
};

class TablaPorScript : public pruebas::PortalEnNavegador {
 protected:
  // Signed on, the demo's case file changed by `cambio`, its first page loaded.
  void abrir(const std::function<void(portal_simulado::Paginacion&)>& cambio) {
    ingresar("demo", [&](Escenario& e) { cambio(e.expedientes.at("principal").paginacion); });
    pagina_->ir_a(portal_->url_expediente("principal"), navegador::Carga::domcontentloaded);
  }

  Tabla tabla() {
    const auto j = pagina_->leer_con_funcion(kLeerTabla);
    return {j.at("pie").get<std::string>(), j.at("fechas").get<std::vector<std::string>>()};
  }

  void siguiente() {
    pagina_->leer_con_funcion(
        "function () { document.querySelector('.paginacion-inferior .flecha-adelante').click(); return true; }");
  }
};

const std::vector<std::string> kFechasPagina1 = {"05/03/2025", "03/03/2025", "28/02/2025",
                                                 "27/02/2025", "25/02/2025", "20/02/2025"};

// The rows arrive one by one, in order, until the page holds all of them:
// a reader that takes the first rows it sees has an incomplete page.
TEST_F(TablaPorScript, LasFilasLleganDeAUna) {
  for (const auto mecanica : {portal_simulado::Mecanica::enlaces, portal_simulado::Mecanica::js}) {
    SCOPED_TRACE(mecanica == portal_simulado::Mecanica::js ? "js" : "enlaces");
    abrir([&](portal_simulado::Paginacion& p) {
      p.filas_de_a_una_ms = 150;
      p.mecanica = mecanica;
    });
    std::size_t vistas = 0;
    std::vector<std::size_t> cantidades;
    esperar([&] {
      const Tabla t = tabla();
      if (cantidades.empty() || cantidades.back() != t.fechas.size()) cantidades.push_back(t.fechas.size());
      vistas = t.fechas.size();
      return vistas == 6;
    });
    EXPECT_GE(cantidades.size(), 4u) << "se vieron tablas a medio dibujar";
    const Tabla completa = tabla();
    EXPECT_EQ(completa.pie, "Página 1 de 3") << "el pie está desde el principio";
    EXPECT_EQ(completa.fechas.size(), 6u);
    EXPECT_EQ(completa.fechas.front(), "05/03/2025");
    siguiente();
    esperar([&] { return tabla().pie == "Página 2 de 3"; });
    esperar([&] { return tabla().fechas.size() == 6; });
    EXPECT_EQ(tabla().fechas.front(), "18/02/2025");
  }
}

// The page (its bar and footer) comes before its rows: by a link the table is
// empty meanwhile; redrawn in place it still shows the previous page's rows.
TEST_F(TablaPorScript, LaPaginaLlegaAntesQueSusFilas) {
  struct Caso {
    portal_simulado::Mecanica mecanica;
    std::vector<std::string> mientras_tanto;
  };
  const Caso casos[] = {
      {portal_simulado::Mecanica::enlaces, {}},
      {portal_simulado::Mecanica::js, kFechasPagina1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mientras_tanto.empty() ? "enlaces" : "js");
    abrir([&](portal_simulado::Paginacion& p) {
      p.filas_despues_ms = 1500;
      p.mecanica = c.mecanica;
    });
    esperar([&] { return tabla().fechas == kFechasPagina1; });
    siguiente();
    esperar([&] { return tabla().pie == "Página 2 de 3"; });
    EXPECT_EQ(tabla().fechas, c.mientras_tanto);
    esperar([&] { return !tabla().fechas.empty() && tabla().fechas.front() == "18/02/2025"; });
    EXPECT_EQ(tabla().fechas.size(), 6u);
    EXPECT_EQ(tabla().pie, "Página 2 de 3");
  }
}

}  // namespace
