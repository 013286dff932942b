// The portal's random answer delays (their distribution, their seed, what
// they add to an answer) and the request log's times and page marks, on
// which a courtesy floor between two page requests of one login is measured.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using namespace std::chrono_literals;
using portal_simulado::DemorasAleatorias;
using portal_simulado::Solicitud;

DemorasAleatorias activas(std::uint64_t semilla) {
  DemorasAleatorias d;
  d.activas = true;
  d.semilla = semilla;
  return d;
}

// The portal's answers, from now on, each delayed within [minimo, maximo] ms, none slow.
void demorar_sin_lentas(portal_simulado::Portal& portal, int minimo, int maximo) {
  portal.modificar_escenario([&](portal_simulado::Escenario& e) {
    e.demoras_aleatorias = activas(5);
    e.demoras_aleatorias.minimo_ms = minimo;
    e.demoras_aleatorias.maximo_ms = maximo;
    e.demoras_aleatorias.lentas_cada = 0;
  });
}

TEST(DemorasAleatorias, LaMayoriaEnSuBandaYUnaDeCadaVeinteLenta) {
  const DemorasAleatorias d = activas(7);
  constexpr int kRespuestas = 4000;
  int lentas = 0;
  int minimo = 1 << 30, maximo = 0;
  for (int n = 0; n < kRespuestas; ++n) {
    const int ms = portal_simulado::demora_aleatoria(d, static_cast<std::uint64_t>(n));
    const bool lenta = ms >= 2000;
    ASSERT_TRUE(lenta ? ms <= 8000 : ms >= 50 && ms <= 300) << "respuesta " << n << ": " << ms << " ms";
    lentas += lenta;
    if (!lenta) minimo = std::min(minimo, ms), maximo = std::max(maximo, ms);
  }
  EXPECT_GT(lentas, kRespuestas / 20 / 2);
  EXPECT_LT(lentas, kRespuestas / 20 * 2);
  EXPECT_LT(minimo, 70) << "la banda se recorre entera";
  EXPECT_GT(maximo, 280);
}

TEST(DemorasAleatorias, LaSemillaDecideLaSecuencia) {
  struct Caso {
    const char* que;
    DemorasAleatorias otra;
    bool igual;
  };
  DemorasAleatorias sin_lentas = activas(7);
  sin_lentas.lentas_cada = 0;
  DemorasAleatorias apagadas = activas(7);
  apagadas.activas = false;
  const Caso casos[] = {
      {"la misma semilla", activas(7), true},
      {"otra semilla", activas(8), false},
      {"sin lentas", sin_lentas, false},
      {"apagadas", apagadas, false},
  };
  const DemorasAleatorias base = activas(7);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    bool iguales = true;
    for (std::uint64_t n = 0; n < 200; ++n) {
      const int ms = portal_simulado::demora_aleatoria(c.otra, n);
      iguales = iguales && ms == portal_simulado::demora_aleatoria(base, n);
      if (!c.otra.activas) {
        EXPECT_EQ(ms, 0);
      } else if (c.otra.lentas_cada == 0) {
        EXPECT_LE(ms, 300);
      }
    }
    EXPECT_EQ(iguales, c.igual);
  }
}

// Every answer waits its delay before it is decided, and the log tells how
// long it was.
TEST(DemorasAleatorias, CadaRespuestaEsperaLaSuya) {
  pruebas::PortalConSesion s("demo");
  demorar_sin_lentas(s.portal, 120, 150);
  s.portal.limpiar_solicitudes();
  const auto inicio = std::chrono::steady_clock::now();
  s.v.get("/scw/expediente.seam?id=principal&pagina=2");
  s.v.get(s.portal.url_descarga("4810231"));
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, 240ms);
  const auto registro = s.portal.solicitudes();
  ASSERT_EQ(registro.size(), 2u);
  for (const Solicitud& r : registro) {
    EXPECT_GE(r.demora_aleatoria_ms, 120) << r.ruta;
    EXPECT_LE(r.demora_aleatoria_ms, 150) << r.ruta;
  }
  EXPECT_EQ(registro[0].status, 200) << "la demora no cambia la respuesta";
}

TEST(RegistroDePaginas, QueCuentaComoPedidoDePagina) {
  pruebas::PortalConSesion s("demo");
  s.portal.limpiar_solicitudes();
  struct Caso {
    const char* destino;
    bool post;
    bool de_pagina;
  };
  const Caso casos[] = {
      {"/inicio", false, true},
      {"/scw/home.seam", false, true},
      {"/scw/expediente.seam?id=principal&pagina=2", false, true},
      {"/scw/viewer.seam?id=4810231&tipoDoc=actuacion&download=true", false, false},
      {"/notificaciones", false, true},
      {"/notificaciones/api/lista?pagina=2", false, true},
      {"/scw/expediente.seam", true, true},
      {"/salir", false, false},
  };
  for (const Caso& c : casos) {
    if (c.post) {
      s.v.post(c.destino, {{"AJAXREQUEST", "_viewRoot"}, {"id", "principal"}, {"pagina", "3"}}, false);
    } else {
      s.v.get(c.destino, false);
    }
  }
  const auto registro = s.portal.solicitudes();
  ASSERT_EQ(registro.size(), std::size(casos));
  for (std::size_t i = 0; i < registro.size(); ++i) {
    SCOPED_TRACE(casos[i].destino);
    EXPECT_EQ(registro[i].de_pagina, casos[i].de_pagina);
    if (i > 0) {
      EXPECT_LE(registro[i - 1].recibida, registro[i].recibida);
    }
  }
  // A redirect is not a page of its own: the sign-on page it leads to is not one either.
  s.v.get("/scw/home.seam", false);
  EXPECT_FALSE(s.portal.solicitudes().back().de_pagina) << "sin sesión el portal redirige";
}

// The floor is measured per login across its tabs: another login's requests
// in between do not shorten it, and the time is the arrival's, before the
// portal's own delay.
TEST(RegistroDePaginas, MenorSeparacionPorSesion) {
  pruebas::PortalConSesion s("demo");
  pruebas::Visitante otro(s.portal);
  otro.ingresar("demo", "demo");
  demorar_sin_lentas(s.portal, 0, 250);
  s.portal.limpiar_solicitudes();
  EXPECT_FALSE(portal_simulado::menor_separacion_entre_paginas(s.portal.solicitudes()));
  for (int i = 1; i <= 3; ++i) {
    s.v.get("/scw/expediente.seam?id=principal&pagina=" + std::to_string(i));
    otro.get("/scw/expediente.seam?id=principal&pagina=" + std::to_string(i));
    s.v.get(s.portal.url_descarga("4810231"));  // documents keep the pool's own limit
    std::this_thread::sleep_for(300ms);
  }
  auto menor = portal_simulado::menor_separacion_entre_paginas(s.portal.solicitudes());
  ASSERT_TRUE(menor);
  EXPECT_GE(*menor, 290ms);
  std::thread pestana([&] { s.v.get("/inicio"); });
  pruebas::Visitante misma_sesion(s.portal);
  misma_sesion.cookies = s.v.cookies;
  misma_sesion.get("/inicio");
  pestana.join();
  menor = portal_simulado::menor_separacion_entre_paginas(s.portal.solicitudes());
  ASSERT_TRUE(menor);
  EXPECT_LT(*menor, 200ms) << "dos pestañas del mismo login pidiendo a la vez";
}

}  // namespace
