/*
 * Checks the HTTP client end to end, over real sockets, against two test servers that run in the
 * same process. SetUp registers the routes of both servers and then starts them; each route acts
 * out one server behaviour, such as echoing cookies, redirecting, streaming a patterned body,
 * stalling or dripping bytes. The tests call http::obtener for a whole response, or
 * http::obtener_en_flujo, which hands over the headers first and then the body in pieces. The
 * handlers run on server threads, so what they report back to a test goes through the fixture's
 * atomics.
 */
#include "http/cliente.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "soporte/servidor_http.h"

namespace {

using pruebas::ServidorHttp;

constexpr std::size_t kTrozo = 64 * 1024;          // what the test server writes at a time
// 8 MiB, exactly 128 pieces of kTrozo.
constexpr std::size_t kCuerpoGrande = 8 << 20;     // several curl buffers, so the body comes in many pieces
constexpr std::size_t kCuerpoEnorme = 1ull << 30;  // would take long to read: a stop must not read it

// The second term makes the pieces differ from one another. i * 7 alone repeats every 256 bytes,
// so every 64 KiB piece would be the same and two swapped ones would go unnoticed. With it, piece
// k starts with byte k: position 0 gives 0, position 65536 gives 1, and the last of the 128 pieces
// starts with 127.
char byte_de(std::size_t i) { return static_cast<char>((i * 7 + i / kTrozo) & 0xFF); }

std::string cuerpo_grande() {
  std::string s(kCuerpoGrande, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = byte_de(i);
  return s;
}

http::Solicitud solicitud(const std::string& url) {
  http::Solicitud s;
  s.url = url;
  return s;
}

// Echoes the Cookie header it received, so a test sees what was sent.
void eco_cookies(const httplib::Request& req, httplib::Response& res) {
  res.set_content(req.get_header_value("Cookie"), "text/plain");
}

class ClienteHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& r = servidor_.rutas();
    r.Get(R"(/estado/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      // A 204 carries no body by definition, so the handler sets none and the test expects an
      // empty one.
      if (res.status != 204) res.set_content("estado " + std::string(req.matches[1]), "text/plain");
    });
    r.Get("/cabeceras", [](const httplib::Request&, httplib::Response& res) {
      // The blanks around the value, the repeated name and the byte \xf3, which is not valid UTF-8
      // here, each feed one check of CabecerasConNombresEnMinusculas.
      res.set_header("X-Mixto-Caso", "  con blancos  ");
      res.set_header("X-Doble", "primero");
      res.set_header("X-Doble", "segundo");
      res.set_header("Content-Disposition", "attachment; filename=\"resoluci\xf3n.pdf\"");
      res.set_content("ok", "text/plain; charset=utf-8");
    });
    r.Get("/redirigir", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Solo-Redireccion", "si");
      res.set_redirect("/final");
      // The redirect gets a body and a header of its own so that a test can tell whether either
      // leaks into the final answer.
      res.set_content("cuerpo de la redirección", "text/plain");
    });
    r.Get("/final", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Final", "si");
      res.set_content("final", "text/plain");
    });
    r.Get("/a-grande", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/grande"); });
    r.Get("/grande", [](const httplib::Request&, httplib::Response& res) {
      // Chunked, so no Content-Length is declared and the client learns the size only by reading.
      // The provider is called again with the offset reached so far until it calls done().
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t desde, httplib::DataSink& sink) {
        if (desde >= kCuerpoGrande) {
          sink.done();
          return true;
        }
        std::string trozo(std::min(kTrozo, kCuerpoGrande - desde), '\0');
        for (std::size_t i = 0; i < trozo.size(); ++i) trozo[i] = byte_de(desde + i);
        return sink.write(trozo.data(), trozo.size());
      });
    });
    r.Get("/enorme", [this](const httplib::Request&, httplib::Response& res) {
      // Here the length is declared up front, unlike in /grande. The provider ignores the offset
      // and the length asked for, which works because 1 GiB is a whole number of pieces (16384 of
      // 64 KiB); another size could write past the declared length.
      res.set_content_provider(kCuerpoEnorme, "application/octet-stream",
                               [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 static const std::string trozo(kTrozo, 'x');
                                 // A failed write is how the server learns that the client has
                                 // closed the connection.
                                 if (!sink.write(trozo.data(), trozo.size())) {
                                   enorme_cortado_ = true;
                                   return false;
                                 }
                                 // Counts what the socket accepted, which can be more than the
                                 // client read, since the system buffers data on both ends.
                                 enorme_enviados_ += trozo.size();
                                 return true;
                               });
    });
    r.Get("/colgado", [this](const httplib::Request&, httplib::Response& res) {
      // httplib sends the response after the handler returns, so while this waits the client gets
      // not even a status line.
      servidor_.esperar_fin(20000);
      res.set_content("tarde", "text/plain");
    });
    r.Get("/colgado-a-mitad", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](std::size_t desde, httplib::DataSink& sink) {
        // The 13 bytes move the offset to 13, so the next call falls through to the wait. The
        // client is left with headers and part of a body, and then silence.
        if (desde == 0) return sink.write("primera parte", 13);
        servidor_.esperar_fin(20000);
        return false;
      });
    });
    r.Get("/goteo", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t desde, httplib::DataSink& sink) {
        // One byte every 100 ms, 100 bytes in all: about 10 seconds without a long pause, so only
        // a limit on the total time can cut it short.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (desde >= 100) {
          sink.done();
          return true;
        }
        return sink.write(".", 1);
      });
    });
    r.Get("/a-archivo", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "file:///etc/hostname");
    });
    r.Get("/eco", eco_cookies);
    // The same echo under a second path, to compare cookies limited to /privado with those for the
    // whole host.
    r.Get("/privado/eco", eco_cookies);
    r.Get("/a-otro-host", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(otro_.url("/eco"));
    });
    otro_.rutas().Get("/eco", eco_cookies);
    // Started last, because httplib reads its route table without a lock while it serves.
    servidor_.iniciar();
    otro_.iniciar();
  }

  std::string url(const std::string& ruta) const { return servidor_.url(ruta); }

  // Declared before the servers so that they outlive them: members are destroyed in reverse order,
  // and the /enorme handler writes to both from a server thread.
  std::atomic<bool> enorme_cortado_{false};
  std::atomic<std::size_t> enorme_enviados_{0};
  ServidorHttp servidor_;
  // Another loopback address: a different host as far as cookies are concerned, though on the same
  // machine.
  ServidorHttp otro_{"127.0.0.2"};
};

// Error statuses come back as ordinary responses, with their bodies; exceptions are left for
// transfers that fail.
TEST_F(ClienteHttp, CualquierEstadoEsUnaRespuesta) {
  const struct {
    int status;
    const char* cuerpo;
  } casos[] = {{200, "estado 200"}, {404, "estado 404"}, {500, "estado 500"}, {206, "estado 206"}, {204, ""}};
  for (const auto& c : casos) {
    const http::Respuesta r = http::obtener(solicitud(url("/estado/" + std::to_string(c.status))));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.cuerpo, c.cuerpo) << c.status;
  }
}

TEST_F(ClienteHttp, CabecerasConNombresEnMinusculas) {
  const http::Respuesta r = http::obtener(solicitud(url("/cabeceras")));
  EXPECT_EQ(r.valores.at("x-mixto-caso"), "con blancos");
  EXPECT_EQ(r.valores.at("content-type"), "text/plain; charset=utf-8");
  // Both X-Doble lines are sent; the later one replaces the earlier in the map.
  EXPECT_EQ(r.valores.at("x-doble"), "segundo");
  // An ISO-8859-1 file name stays byte for byte.
  EXPECT_EQ(r.valores.at("content-disposition"), "attachment; filename=\"resoluci\xf3n.pdf\"");
  EXPECT_EQ(r.valores.count("X-Mixto-Caso"), 0u);
}

TEST_F(ClienteHttp, RedireccionSeguidaConCabecerasSoloDeLaRespuestaFinal) {
  int llamadas = 0;
  std::string cuerpo;
  const http::Cabeceras c = http::obtener_en_flujo(
      solicitud(url("/redirigir")),
      [&](const http::Cabeceras& cab) {
        // Counted to show that the 302 does not reach this function: it runs once, for the 200,
        // and without the headers of the earlier hop.
        ++llamadas;
        EXPECT_EQ(cab.status, 200);
        EXPECT_EQ(cab.valores.count("x-solo-redireccion"), 0u);
        EXPECT_EQ(cab.valores.count("location"), 0u);
        return true;
      },
      [&](std::string_view pieza) { cuerpo += pieza; });
  EXPECT_EQ(llamadas, 1);
  EXPECT_EQ(cuerpo, "final");  // the redirect's own body is not part of the answer
  EXPECT_EQ(c.url, url("/final"));
  EXPECT_EQ(c.valores.at("x-final"), "si");

  http::Solicitud sin_seguir = solicitud(url("/redirigir"));
  sin_seguir.seguir_redirecciones = false;
  const http::Respuesta r = http::obtener(sin_seguir);
  EXPECT_EQ(r.status, 302);
  // The value as the server sent it, still relative, not resolved against the request's address.
  EXPECT_EQ(r.valores.at("location"), "/final");
}

// A redirect to another host carries none of the first host's cookies, as in a browser.
TEST_F(ClienteHttp, CookiesConAlcanceNoSiguenUnaRedireccionAOtroHost) {
  http::Solicitud s = solicitud(url("/a-otro-host"));
  s.cookies_con_alcance = {{"sesion", "abc123", "127.0.0.1", "/", false}, {"JSESSIONID", "x.y", "127.0.0.1", "/", false}};
  const http::Respuesta r = http::obtener(s);
  // Checked first so that the empty body below means something: /eco on the other host did answer,
  // and it received no Cookie header.
  EXPECT_EQ(r.url, otro_.url("/eco"));
  EXPECT_EQ(r.cuerpo, "");
}

TEST_F(ClienteHttp, CookiesConAlcanceSoloDondeCorresponden) {
  // Names under .localhost resolve to loopback, so the last two cases reach servidor_ under other
  // host names, provided they use its port.
  const std::string puerto = ":" + std::to_string(servidor_.puerto());
  // The fields are name, value, domain, path and whether the cookie needs https. A leading dot in
  // the domain takes in the subdomains; without it only that exact host matches, so
  // docs.quelvo.localhost gets "sub" but not "exacto".
  const std::vector<http::CookieConAlcance> cookies = {
      {"host", "1", "127.0.0.1", "/", false},
      {"ruta", "2", "127.0.0.1", "/privado", false},
      {"otro", "3", "127.0.0.2", "/", false},
      {"segura", "4", "127.0.0.2", "/", true},
      {"sub", "5", ".quelvo.localhost", "/", false},
      {"exacto", "6", "quelvo.localhost", "/", false},
  };
  const struct {
    const char* caso;
    std::string url;
    const char* enviadas;
  } casos[] = {
      {"host exacto", url("/eco"), "host=1"},
      {"ruta dentro del alcance", url("/privado/eco"), "ruta=2; host=1"},
      {"otro host, sin la segura por http", otro_.url("/eco"), "otro=3"},
      {"subdominio", "http://docs.quelvo.localhost" + puerto + "/eco", "sub=5"},
      {"dominio mismo", "http://quelvo.localhost" + puerto + "/eco", "exacto=6; sub=5"},
  };
  for (const auto& c : casos) {
    http::Solicitud s = solicitud(c.url);
    s.cookies_con_alcance = cookies;
    // The order is compared too, and it is not that of the list: "ruta" goes before "host" for its
    // longer path, and "exacto" before "sub" though it was added later.
    EXPECT_EQ(http::obtener(s).cuerpo, c.enviadas) << c.caso;
  }
}

TEST_F(ClienteHttp, ElCuerpoLlegaEnOrdenDespuesDeLasCabeceras) {
  std::string recibido;
  int piezas = 0;
  bool cabeceras_antes = false;
  http::obtener_en_flujo(
      solicitud(url("/a-grande")),
      [&](const http::Cabeceras& c) {
        // True only if no body piece came earlier. The request goes through a redirect, so this
        // also covers headers that belong to the second hop.
        cabeceras_antes = recibido.empty();
        return c.status == 200;
      },
      [&](std::string_view pieza) {
        recibido += pieza;
        ++piezas;
      });
  EXPECT_TRUE(cabeceras_antes);
  EXPECT_GT(piezas, 1);
  ASSERT_EQ(recibido.size(), kCuerpoGrande);
  // Compared inside EXPECT_TRUE so that a failure does not print two 8 MiB strings, as EXPECT_EQ
  // would.
  EXPECT_TRUE(recibido == cuerpo_grande());
}

TEST_F(ClienteHttp, DetenerseEnLasCabecerasNoLeeElCuerpo) {
  std::size_t recibidos = 0;
  const http::Cabeceras c = http::obtener_en_flujo(
      solicitud(url("/enorme")), [](const http::Cabeceras&) { return false; },
      [&](std::string_view pieza) { recibidos += pieza.size(); });
  // Returning false from the headers function is a normal way to end: the call returns those
  // headers and does not throw.
  EXPECT_EQ(c.status, 200);
  EXPECT_EQ(c.valores.at("content-length"), std::to_string(kCuerpoEnorme));
  EXPECT_EQ(recibidos, 0u);
  // The server sees the connection closed long before the body is through.
  for (int i = 0; i < 200 && !enorme_cortado_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The loop above allows up to 10 seconds (200 waits of 50 ms), because the server notices the
  // close only at a later write, after the client's call has returned.
  EXPECT_TRUE(enorme_cortado_);
  EXPECT_LT(enorme_enviados_.load(), kCuerpoEnorme);
}

// The limit is inclusive: an 8 MiB body passes with a limit of exactly 8 MiB. With 1 MiB, /enorme
// fails on its declared length, while /grande declares none and has to be counted as it arrives.
TEST_F(ClienteHttp, TamanoMaximoDeLaRespuesta) {
  constexpr std::uint64_t kTecho = 1 << 20;
  const struct {
    const char* caso;
    const char* ruta;
    std::uint64_t tamano_maximo;
    bool excede;
  } casos[] = {
      {"largo declarado por encima: falla antes del cuerpo", "/enorme", kTecho, true},
      {"cuerpo sin largo que pasa el techo: se corta", "/grande", kTecho, true},
      {"redirección a un cuerpo que pasa el techo", "/a-grande", kTecho, true},
      {"cuerpo justo en el techo", "/grande", kCuerpoGrande, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    http::Solicitud s = solicitud(url(c.ruta));
    s.tamano_maximo = c.tamano_maximo;
    std::uint64_t recibidos = 0;
    const auto pedir = [&] {
      http::obtener_en_flujo(s, [](const http::Cabeceras&) { return true; },
                             [&](std::string_view pieza) { recibidos += pieza.size(); });
    };
    if (!c.excede) {
      EXPECT_NO_THROW(pedir());
      EXPECT_EQ(recibidos, kCuerpoGrande);
      continue;
    }
    EXPECT_THROW(pedir(), http::TamanoExcedido);
    // The caller is never handed more than the limit, even when the transfer fails for exceeding
    // it.
    EXPECT_LE(recibidos, c.tamano_maximo);
    if (std::string(c.ruta) == "/enorme") {
      EXPECT_EQ(recibidos, 0u);
    }
  }
}

// A type the client knows nothing about, so catching it by name proves the exception was neither
// wrapped nor replaced by one of the client's own.
struct FalloDelLlamador : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST_F(ClienteHttp, LaExcepcionDeUnaFuncionDelLlamadorLlegaIntacta) {
  const auto en_cabeceras = [&] {
    // The return type has to be written out: a lambda that only throws would deduce void, and this
    // function must return bool.
    http::obtener_en_flujo(
        solicitud(url("/grande")), [](const http::Cabeceras&) -> bool { throw FalloDelLlamador("en cabeceras"); },
        [](std::string_view) {});
  };
  const auto en_cuerpo = [&] {
    http::obtener_en_flujo(
        solicitud(url("/grande")), [](const http::Cabeceras&) { return true; },
        [](std::string_view) { throw FalloDelLlamador("disco lleno"); });
  };
  // std::function gives both tuples the same type, which the braced list needs; the two lambdas
  // have different ones.
  for (const auto& [caso, llamar, mensaje] :
       {std::tuple{"cabeceras", std::function<void()>(en_cabeceras), "en cabeceras"},
        std::tuple{"cuerpo", std::function<void()>(en_cuerpo), "disco lleno"}}) {
    try {
      llamar();
      ADD_FAILURE() << caso << ": no lanzó";
    } catch (const FalloDelLlamador& e) {
      EXPECT_STREQ(e.what(), mensaje) << caso;
    }
  }
}

TEST_F(ClienteHttp, TiemposAgotados) {
  pruebas::PuertoSinRespuesta sin_respuesta;
  // The arguments are the limits for connecting, for silence between data, and for the whole
  // transfer. Each case gives a short time only to the limit it is about, so that is the one
  // expected to end it: /goteo needs some 10 seconds and its total is 500 ms.
  const auto armar = [&](const std::string& u, int conexion_ms, int sin_datos_ms, int total_ms) {
    http::Solicitud s = solicitud(u);
    s.tiempo_conexion = http::Milisegundos(conexion_ms);
    s.tiempo_sin_datos = http::Milisegundos(sin_datos_ms);
    s.tiempo_total = http::Milisegundos(total_ms);
    return s;
  };
  const struct {
    const char* caso;
    http::Solicitud s;
  } casos[] = {
      {"servidor que no contesta", armar(url("/colgado"), 30000, 1000, 0)},
      {"servidor que se calla a mitad del cuerpo", armar(url("/colgado-a-mitad"), 30000, 1000, 0)},
      {"conexión que nunca se completa", armar(sin_respuesta.url(), 300, 0, 0)},
      {"datos que siguen llegando pero pasan del total", armar(url("/goteo"), 30000, 0, 500)},
  };
  for (const auto& c : casos) {
    EXPECT_THROW(http::obtener(c.s), http::TiempoAgotado) << c.caso;
  }
}

// A stop asked from another thread, while the transfer waits or reads.
TEST_F(ClienteHttp, UnaTransferenciaAbandonadaAPedidoTerminaEnseguida) {
  pruebas::PuertoSinRespuesta sin_respuesta;
  const struct {
    const char* caso;
    std::string url;
  } casos[] = {
      {"servidor que no contesta", url("/colgado")},
      {"servidor que se calla a mitad del cuerpo", url("/colgado-a-mitad")},
      {"conexión que nunca se completa", sin_respuesta.url()},
      {"cuerpo que no termina nunca", url("/enorme")},
  };
  for (const auto& c : casos) {
    std::atomic<bool> abandonar{false};
    http::Solicitud s = solicitud(c.url);
    // Far longer than the server keeps any of them waiting: only the stop ends them.
    s.tiempo_conexion = http::Milisegundos(120000);
    s.tiempo_sin_datos = http::Milisegundos(120000);
    // Read by the client while the flag is written by the other thread, hence the atomic.
    s.interrumpir = [&abandonar] { return abandonar.load(); };
    std::thread pedido([&abandonar] {
      // The delay lets the transfer get under way, so the stop finds it connecting, waiting or
      // reading rather than not yet begun.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      abandonar = true;
    });
    EXPECT_THROW(http::obtener_en_flujo(s, [](const http::Cabeceras&) { return true; }, [](std::string_view) {}),
                 http::Interrumpida)
        << c.caso;
    // Must come before the end of the iteration: the thread holds a reference to abandonar, and
    // destroying an unjoined std::thread ends the program. EXPECT_THROW catches whatever the call
    // throws, so this line is reached even when the check fails.
    pedido.join();
  }
  EXPECT_LT(enorme_enviados_.load(), kCuerpoEnorme);
}

TEST_F(ClienteHttp, FallasQueNoSonTiempoAgotado) {
  http::Solicitud con_salto = solicitud(url("/eco"));
  // Sent as it is, the line break would end the Cookie header and start another one, X-Inyectada.
  // The request must fail instead; /eco answers normally, so the cookie is the only cause of
  // failure.
  con_salto.cookies_con_alcance = {{"a", "1\r\nX-Inyectada: si", "127.0.0.1", "/", false}};
  const struct {
    const char* caso;
    http::Solicitud s;
  } casos[] = {
      {"redirección a file://", solicitud(url("/a-archivo"))},
      {"dirección file://", solicitud("file:///etc/hostname")},
      {"otro esquema", solicitud("ftp://127.0.0.1/")},
      {"puerto cerrado", solicitud("http://127.0.0.1:1/")},
      {"cookie con salto de línea", con_salto},
  };
  for (const auto& c : casos) {
    try {
      http::obtener(c.s);
      ADD_FAILURE() << c.caso << ": no falló";
    } catch (const http::TiempoAgotado& e) {
      // Handlers are tried in order, so a timeout is caught here, before the general http::Error,
      // and counts as a failure: callers must be able to tell the two apart.
      ADD_FAILURE() << c.caso << ": " << e.what();
    } catch (const http::Error& e) {
      EXPECT_NE(std::string(e.what()), "") << c.caso;
    }
  }
}

TEST_F(ClienteHttp, TresTransferenciasALaVez) {
  const std::string esperado = cuerpo_grande();
  // Sized before the threads start, since each one writes to its own element by reference and
  // growing the vector would move them. The bodies are read only after every join.
  std::vector<std::string> cuerpos(3);
  std::vector<std::thread> hilos;
  for (auto& cuerpo : cuerpos) {
    hilos.emplace_back([&] { cuerpo = http::obtener(solicitud(url("/grande"))).cuerpo; });
  }
  for (auto& h : hilos) h.join();
  for (const auto& cuerpo : cuerpos) EXPECT_TRUE(cuerpo == esperado);
}

}  // namespace
