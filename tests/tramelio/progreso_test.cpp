// A task's events: its start first and its end last on every way out, the
// documents counted from several threads, and the stop.
#include "tramelio/progreso.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "soporte/eventos_progreso.h"
#include "tramelio/acceso.h"

namespace {

namespace pg = tramelio::progreso;

using Eventos = pruebas::EventosDeProgreso;

class Progreso : public ::testing::Test {
 protected:
  void TearDown() override { pg::olvidar_detencion(); }
};

// How a task's body leaves: what the guard tells at the end.
struct CasoFin {
  const char* caso;
  std::function<void(pg::TareaEnCurso&)> cuerpo;  // may throw
  pg::FinTarea fin;
  std::string mensaje;
  int guardados;
};

const CasoFin kFines[] = {
    {"terminada con sus cuentas",
     [](pg::TareaEnCurso& t) { t.terminar({.fin = pg::FinTarea::incompleta, .guardados = 4, .fallidos = 1}); },
     pg::FinTarea::incompleta, "", 4},
    {"falla con un error del motor", [](pg::TareaEnCurso&) { throw tramelio::ErrorTramelio("No pude entrar"); },
     pg::FinTarea::fallida, "No pude entrar", 1},
    {"detenida", [](pg::TareaEnCurso&) { throw pg::TareaDetenida(); }, pg::FinTarea::detenida,
     "La tarea se detuvo a pedido.", 1},
    // A wait the stop cut short, told in other words by the code around it.
    {"otra falla con la detención pedida",
     [](pg::TareaEnCurso&) {
       pg::pedir_detencion();
       throw std::runtime_error("No encontré el botón");
     },
     pg::FinTarea::detenida, "La tarea se detuvo a pedido.", 1},
    {"falla que no es una excepción estándar", [](pg::TareaEnCurso&) { throw 7; }, pg::FinTarea::fallida, "", 0},
};

TEST_F(Progreso, LaTareaEmpiezaPrimeroYTerminaUltimoPorCualquierSalida) {
  for (const CasoFin& c : kFines) {
    const Eventos eventos;
    try {
      pg::correr_como_tarea({.tipo = pg::TipoTarea::chequeo_cedulas}, [&](pg::TareaEnCurso& t) {
        // One document settled before the end, so a failure's counts show.
        const auto cuenta = pg::documentos_de_la_tarea();
        cuenta->encolado();
        cuenta->terminado(pg::EstadoDocumento::guardado, "a.pdf");
        c.cuerpo(t);
      });
    } catch (...) {
    }
    const std::vector<pg::Evento> todos = eventos.todos();
    ASSERT_EQ(todos.size(), 3u) << c.caso;
    ASSERT_TRUE(std::holds_alternative<pg::TareaIniciada>(todos.front())) << c.caso;
    ASSERT_TRUE(std::holds_alternative<pg::TareaTerminada>(todos.back())) << c.caso;
    const auto& fin = std::get<pg::TareaTerminada>(todos.back());
    EXPECT_EQ(fin.tipo, pg::TipoTarea::chequeo_cedulas) << c.caso;
    EXPECT_EQ(fin.fin, c.fin) << c.caso;
    EXPECT_EQ(fin.mensaje, c.mensaje) << c.caso;
    EXPECT_EQ(fin.guardados, c.guardados) << c.caso;
    EXPECT_FALSE(pg::detencion_pedida()) << c.caso << ": la detención sigue pedida después de la tarea";
  }
}

TEST_F(Progreso, UnaDetencionPedidaAntesDeEmpezarNoDetieneLaTareaSiguiente) {
  pg::pedir_detencion();
  const Eventos eventos;
  pg::correr_como_tarea({.tipo = pg::TipoTarea::alta_manual}, [](pg::TareaEnCurso& t) {
    EXPECT_NO_THROW(pg::detener_si_se_pidio());
    t.terminar({});
  });
  EXPECT_EQ(eventos.de_tipo<pg::TareaTerminada>().at(0).fin, pg::FinTarea::completa);
}

// A folder check started beside a running download tells its own start and
// end, and leaves the download's stop request and documents alone.
TEST_F(Progreso, UnaTareaAlLadoDeOtraNoLeBorraLaDetencionNiLosDocumentos) {
  const Eventos eventos;
  pg::TareaEnCurso descarga({.tipo = pg::TipoTarea::descarga_expediente});
  const auto documentos = pg::documentos_de_la_tarea();
  pg::pedir_detencion();
  {
    pg::TareaEnCurso revision({.tipo = pg::TipoTarea::revision_carpeta});
    revision.documentos().terminado(pg::EstadoDocumento::guardado, "de la carpeta.pdf");
    revision.terminar({});
  }
  EXPECT_TRUE(pg::detencion_pedida());
  EXPECT_EQ(pg::documentos_de_la_tarea(), documentos);
  EXPECT_EQ(documentos->guardados(), 0);
  const auto fines = eventos.de_tipo<pg::TareaTerminada>();
  ASSERT_EQ(fines.size(), 1u);
  EXPECT_EQ(fines[0].tipo, pg::TipoTarea::revision_carpeta);
}

// The pool's three threads settle documents at once: every event carries one
// more than the one before, and none is told once its task has ended.
TEST_F(Progreso, LosDocumentosDeVariosHilosSeCuentanEnOrdenYSoloMientrasCorreLaTarea) {
  constexpr int kPorHilo = 200;
  const Eventos eventos;
  std::shared_ptr<pg::CuentaDocumentos> cuenta;
  {
    pg::TareaEnCurso tarea({.tipo = pg::TipoTarea::descarga_expediente, .descripcion = "CCC 16351/2025"});
    cuenta = pg::documentos_de_la_tarea();
    for (int i = 0; i < 3 * kPorHilo; ++i) cuenta->encolado();
    std::vector<std::thread> hilos;
    for (int h = 0; h < 3; ++h) {
      hilos.emplace_back([&, h] {
        for (int i = 0; i < kPorHilo; ++i) {
          cuenta->terminado(h == 0 && i % 10 == 0 ? pg::EstadoDocumento::fallido : pg::EstadoDocumento::ya_estaba,
                            "doc");
        }
      });
    }
    for (std::thread& h : hilos) h.join();
    tarea.terminar({.guardados = cuenta->guardados(), .fallidos = cuenta->fallidos()});
  }
  cuenta->terminado(pg::EstadoDocumento::guardado, "tarde.pdf");  // a job that outlived its task

  const std::vector<pg::DocumentoTerminado> docs = eventos.de_tipo<pg::DocumentoTerminado>();
  ASSERT_EQ(docs.size(), 3u * kPorHilo);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(docs[i].guardados + docs[i].fallidos, static_cast<int>(i + 1)) << i;
    EXPECT_EQ(docs[i].encolados, 3 * kPorHilo) << i;
  }
  EXPECT_EQ(docs.back().fallidos, kPorHilo / 10);
  const pg::TareaTerminada fin = eventos.de_tipo<pg::TareaTerminada>().at(0);
  EXPECT_EQ(fin.guardados + fin.fallidos, 3 * kPorHilo);
  EXPECT_TRUE(std::holds_alternative<pg::TareaTerminada>(eventos.todos().back()));
  EXPECT_EQ(cuenta->guardados(), fin.guardados + 1);  // counted, not told
}

}  // namespace
