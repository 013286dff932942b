// The connection over a fake Chrome: answers routed by id, events by the
// handler, errors and deadlines, and a browser that dies with calls pending.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <stdexcept>
#include <thread>

#include "canal_falso.h"
#include "navegador/cdp/conexion.h"

namespace {

using navegador::cdp::Json;
using navegador::cdp::Milisegundos;
using navegador::cdp::Comando;
using navegador::cdp::Conexion;
using navegador::cdp::TransporteMarcos;

// Members are built in declaration order and destroyed in reverse, so conexion has to stay last:
// its callbacks use every field above it, from another thread, from the moment it exists until it
// is gone. Tests that start calls with std::async declare the futures after the Fixture, because
// such a future's destructor waits for its call, which still needs the connection.
struct Fixture {
  pruebas::ChromeFalso chrome;
  std::mutex m;
  std::condition_variable cv;
  std::vector<Json> eventos;
  int cierres = 0;
  // Read without taking m, so a test assigns it before injecting the first event.
  std::function<void(const Json&)> al_evento;
  Conexion conexion{std::make_unique<TransporteMarcos>(chrome.canal()),
                    [this](const Json& e) {
                      // Runs before the lock and before the event is stored. A hook that throws
                      // therefore leaves its event out of eventos, and a hook may take its time
                      // without holding m.
                      if (al_evento) al_evento(e);
                      std::lock_guard<std::mutex> b(m);
                      eventos.push_back(e);
                    },
                    [this] {
                      std::lock_guard<std::mutex> b(m);
                      ++cierres;
                      cv.notify_all();
                    }};

  // How many times the connection told of its end, once it has, or 0 if it
  // did not within a deadline generous for a loaded machine.
  int cierres_al_terminar() {
    std::unique_lock<std::mutex> b(m);
    // The predicate is checked before sleeping, so an end announced before this call is not
    // missed.
    cv.wait_for(b, std::chrono::seconds(10), [this] { return cierres > 0; });
    return cierres;
  }
};

TEST(Conexion, CadaLlamadaRecibeSuRespuestaAunqueLleguenDesordenadas) {
  Fixture f;
  // llamar blocks until its answer comes, so it runs on another thread while the test thread plays
  // Chrome.
  auto a = std::async(std::launch::async, [&] { return f.conexion.llamar({"A.uno"}, Milisegundos(5000)); });
  auto b = std::async(std::launch::async, [&] {
    return f.conexion.llamar({"B.dos", {{"x", 1}}, "S1"}, Milisegundos(5000));
  });
  // The two calls race to be written, so the checks below tell them apart by method and not by
  // position.
  const auto enviados = f.chrome.esperar_escritos(2);
  ASSERT_EQ(enviados.size(), 2u);
  for (const auto& m : enviados) {
    EXPECT_TRUE(m.contains("id"));
    EXPECT_TRUE(m.contains("params"));
    if (m["method"] == "B.dos") {
      EXPECT_EQ(m["sessionId"], "S1");
      EXPECT_EQ(m["params"]["x"], 1);
    } else {
      EXPECT_FALSE(m.contains("sessionId")) << "el navegador mismo no tiene sesión";
    }
  }
  // The answers come back in the other order, with an event between them.
  for (auto it = enviados.rbegin(); it != enviados.rend(); ++it) {
    // Each result carries the method of the message whose id it answers, so an answer handed to
    // the wrong caller would show the other name.
    f.chrome.inyectar({{"id", (*it)["id"]}, {"result", {{"soy", (*it)["method"]}}}});
    f.chrome.inyectar({{"method", "Page.algo"}, {"params", Json::object()}, {"sessionId", "S1"}});
  }
  EXPECT_EQ(a.get()["soy"], "A.uno");
  EXPECT_EQ(b.get()["soy"], "B.dos");
}

TEST(Conexion, LosEventosVanAlManejadorYLasRespuestasSinDuenoSeDescartan) {
  Fixture f;
  f.chrome.inyectar({{"id", 999}, {"result", Json::object()}});  // nobody waits for it
  f.chrome.inyectar({{"method", "Target.attachedToTarget"}, {"params", {{"sessionId", "S"}}}});
  // The NUL ends a message on this pipe. It is appended as a char because one written inside the
  // literal would be cut off when the string is built.
  f.chrome.inyectar_bytes(std::string("no es json") + '\0');
  f.chrome.inyectar({{"method", "Page.loadEventFired"}, {"params", Json::object()}, {"sessionId", "S"}});
  // This call also works as a barrier: its answer is injected after both events, so once it has
  // arrived they have already been through the handler.
  auto r = std::async(std::launch::async, [&] { return f.conexion.llamar({"X.y"}, Milisegundos(5000)); });
  f.chrome.responder("X.y", {{"ok", true}});
  EXPECT_EQ(r.get()["ok"], true);
  std::lock_guard<std::mutex> b(f.m);
  ASSERT_EQ(f.eventos.size(), 2u);
  EXPECT_EQ(f.eventos[0]["method"], "Target.attachedToTarget");
  EXPECT_EQ(f.eventos[1]["method"], "Page.loadEventFired");
}

TEST(Conexion, UnErrorDeChromeLlegaConSuMensaje) {
  Fixture f;
  auto r = std::async(std::launch::async, [&] { return f.conexion.llamar({"Page.navigate"}, Milisegundos(5000)); });
  const auto enviados = f.chrome.esperar_escritos(1);
  f.chrome.inyectar({{"id", enviados[0]["id"]}, {"error", {{"code", -32000}, {"message", "Cannot navigate"}}}});
  try {
    // get() rethrows here what llamar threw on its own thread.
    r.get();
    FAIL() << "debió fallar";
  } catch (const navegador::cdp::ErrorCdp& e) {
    EXPECT_EQ(e.codigo(), -32000);
    EXPECT_EQ(e.mensaje_chrome(), "Cannot navigate");
    EXPECT_NE(std::string(e.what()).find("Page.navigate"), std::string::npos);
  }
}

TEST(Conexion, SinRespuestaSeAgotaElTiempoYLaRespuestaTardiaNoMolesta) {
  Fixture f;
  EXPECT_THROW(f.conexion.llamar({"Lento.metodo"}, Milisegundos(50)), navegador::cdp::TiempoAgotado);
  const auto enviados = f.chrome.esperar_escritos(1);
  // Answers an id whose caller has already given up. It must neither disturb the connection nor
  // reach the next call, which expects a 2 of its own.
  f.chrome.inyectar({{"id", enviados[0]["id"]}, {"result", Json::object()}});
  auto r = std::async(std::launch::async, [&] { return f.conexion.llamar({"Otro.metodo"}, Milisegundos(5000)); });
  f.chrome.responder("Otro.metodo", {{"v", 2}});
  EXPECT_EQ(r.get()["v"], 2);
}

TEST(Conexion, VariasLlamadasSeEnvianAntesDeEsperarYVuelvenEnOrden) {
  Fixture f;
  auto r = std::async(std::launch::async, [&] {
    return f.conexion.llamar_varios({{"M.a"}, {"M.b"}, {"M.c"}}, Milisegundos(5000));
  });
  const auto enviados = f.chrome.esperar_escritos(3);
  ASSERT_EQ(enviados.size(), 3u) << "las tres salen sin esperar la primera respuesta";
  // Answered from last to first, each with its position in the writing order: M.c gets 2 first,
  // M.a gets 0 last. The loop below then finds i at index i only if results follow the order of
  // the commands, not that of arrival.
  for (int i = 2; i >= 0; --i) f.chrome.inyectar({{"id", enviados[i]["id"]}, {"result", {{"i", i}}}});
  const auto resultados = r.get();
  ASSERT_EQ(resultados.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(resultados[i]["i"], i);
}

TEST(Conexion, SiChromeMuereTodasLasLlamadasPendientesFallanEnseguida) {
  Fixture f;
  std::vector<std::future<void>> pendientes;
  for (int i = 0; i < 5; ++i) {
    pendientes.push_back(std::async(std::launch::async, [&] {
      // A deadline far away: only the end of the pipe can end this wait.
      f.conexion.llamar({"Espera.larga"}, std::chrono::hours(1));
    }));
  }
  // All five have to be written before the pipe ends, or some would fail for starting late instead
  // of for being interrupted.
  f.chrome.esperar_escritos(5);
  f.chrome.morir();
  for (auto& p : pendientes) {
    ASSERT_EQ(p.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_THROW(p.get(), navegador::cdp::NavegadorCerrado);
  }
  EXPECT_FALSE(f.conexion.abierta());
  // The calls may fail before the closing callback has run, so the count is waited for and not
  // read directly.
  EXPECT_EQ(f.cierres_al_terminar(), 1);
  EXPECT_THROW(f.conexion.llamar({"Despues.de.morir"}, std::chrono::hours(1)), navegador::cdp::NavegadorCerrado);
  // enviar waits for no answer, so a closed browser is not reported to its caller as an exception.
  EXPECT_NO_THROW(f.conexion.enviar({"Sin.respuesta"}));
}

TEST(Conexion, LoQueEsperabaUnaSesionQueSeFueFallaEnseguidaYLoDemasSigue) {
  Fixture f;
  auto de_la_ida = std::async(std::launch::async, [&] {
    f.conexion.llamar({"Runtime.evaluate", {}, "S1"}, std::chrono::hours(1));
  });
  auto de_otra = std::async(std::launch::async, [&] {
    return f.conexion.llamar({"Runtime.evaluate", {}, "S2"}, std::chrono::hours(1));
  });
  f.chrome.esperar_escritos(2);
  f.conexion.abandonar_sesion("S1", "La página se cerró");
  ASSERT_EQ(de_la_ida.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  try {
    de_la_ida.get();
    FAIL();
  } catch (const navegador::cdp::NavegadorCerrado&) {
    FAIL() << "el navegador sigue abierto";
  } catch (const navegador::cdp::Error& e) {
    EXPECT_STREQ(e.what(), "La página se cerró");
  }
  // Either call may have been written first. Both answers carry the same value, so the check on S2
  // holds in either order.
  f.chrome.responder("Runtime.evaluate", {{"de", "S2"}});  // the first unanswered is S1's: answered and dropped
  f.chrome.responder("Runtime.evaluate", {{"de", "S2"}});
  EXPECT_EQ(de_otra.get()["de"], "S2");
}

TEST(Conexion, ElManejadorPuedeEnviarSinEsperarDesdeElHiloLector) {
  Fixture f;
  f.al_evento = [&](const Json& e) {
    if (e.value("method", "") == "Target.attachedToTarget") {
      // A llamar here would block the thread that has to read its answer, so the handler can only
      // send.
      f.conexion.enviar({"Runtime.runIfWaitingForDebugger", Json::object(), "S9"});
    }
  };
  f.chrome.inyectar({{"method", "Target.attachedToTarget"}, {"params", Json::object()}});
  const auto enviados = f.chrome.esperar_escritos(1);
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0]["method"], "Runtime.runIfWaitingForDebugger");
  EXPECT_EQ(enviados[0]["sessionId"], "S9");
}

TEST(Conexion, CerrarDejaDeEscribirYDespiertaAlLector) {
  Fixture f;
  auto pendiente = std::async(std::launch::async, [&] { f.conexion.llamar({"Algo"}, std::chrono::hours(1)); });
  f.chrome.esperar_escritos(1);
  f.conexion.cerrar();
  // Checked with no wait, so the channel must already be closed when cerrar returns.
  EXPECT_TRUE(f.chrome.cerrado_por_nosotros());
  ASSERT_EQ(pendiente.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW(pendiente.get(), navegador::cdp::NavegadorCerrado);
}

// The handler runs on the only thread that reads Chrome's answers: when it
// throws, what waited on the event's session (the browser's own calls for an
// event without one) fails with its error, and everything else goes on.
TEST(Conexion, UnManejadorQueFallaSoloHaceFallarLoQueEsperabaEsaSesion) {
  // The two rows mirror each other: a page's event must spare a browser call, and a browser's
  // event must spare a page's call.
  const struct {
    const char* etiqueta;
    const char* sesion_del_evento;  // "" = the browser's
    const char* sesion_ajena;
  } kCasos[] = {{"evento de una página", "S1", ""}, {"evento del navegador", "", "S2"}};
  for (const auto& c : kCasos) {
    SCOPED_TRACE(c.etiqueta);
    Fixture f;
    f.al_evento = [](const Json& e) {
      if (e.value("method", "") == "Page.raro") throw std::runtime_error("dato inesperado");
    };
    auto afectada = std::async(std::launch::async, [&] {
      f.conexion.llamar({"Runtime.evaluate", {}, c.sesion_del_evento}, std::chrono::hours(1));
    });
    f.chrome.esperar_escritos(1);
    auto ajena = std::async(std::launch::async, [&] {
      return f.conexion.llamar({"Page.navigate", {}, c.sesion_ajena}, std::chrono::hours(1));
    });
    // Both calls must be pending when the event arrives, otherwise the test could not show that
    // one fails and the other survives.
    f.chrome.esperar_escritos(2);
    Json evento = {{"method", "Page.raro"}, {"params", Json::object()}};
    if (*c.sesion_del_evento) evento["sessionId"] = c.sesion_del_evento;
    f.chrome.inyectar(evento);

    ASSERT_EQ(afectada.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    try {
      afectada.get();
      ADD_FAILURE() << "debía fallar";
    } catch (const navegador::cdp::NavegadorCerrado&) {
      ADD_FAILURE() << "el navegador sigue abierto";
    } catch (const navegador::cdp::Error& e) {
      EXPECT_NE(std::string(e.what()).find("Page.raro"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("dato inesperado"), std::string::npos) << e.what();
    }
    // Injected before the answer to Page.navigate, so when ajena finishes this event has been
    // stored and is the last one.
    f.chrome.inyectar({{"method", "Page.despues"}, {"params", Json::object()}});
    f.chrome.responder("Page.navigate", {{"sigue", true}});
    EXPECT_EQ(ajena.get()["sigue"], true);
    EXPECT_TRUE(f.conexion.abierta());
    std::lock_guard<std::mutex> b(f.m);
    ASSERT_FALSE(f.eventos.empty());
    EXPECT_EQ(f.eventos.back()["method"], "Page.despues") << "los eventos siguientes siguen llegando";
  }
}

}  // namespace
