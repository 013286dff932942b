// Pages: navigation and its waits (network idle among them), the pages a
// click opens, reading the whole page, printing and closing.

#include <gtest/gtest.h>

#include <atomic>

#include "sitio.h"

namespace {

using navegador::Carga;
using navegador::Milisegundos;

const char* const kInicio = R"html(<!doctype html><html><head><title>Inicio</title></head><body>
<a id="blank" href="/destino" target="_blank">Consultas</a>
<button id="ventana" onclick="window.open('/destino')">Notificaciones</button>
<button id="nada">Nada</button>
<a id="ancla" href="#abajo">Abajo</a>
</body></html>)html";

const char* const kDestino = R"html(<!doctype html><html><head><title>Destino</title></head><body>
<img src="/lento?ms=300"><p id="texto">Llegaste</p></body></html>)html";

// A request that finishes well after the load event.
const char* const kTardia = R"html(<!doctype html><html><head><title>Tardía</title></head><body>
<script>
  window.listo = false;
  addEventListener('load', () => fetch('/lento?ms=700').then(() => { window.listo = true; }));
</script></body></html>)html";

// A page that leaves for the next one as soon as it is there, without end.
const char* const kVaiven = R"html(<!doctype html><html><head><title>Vaivén</title></head><body>
<p id="n">de paso</p><script>setTimeout(() => { location.href = '/vaiven?n=' + Math.random(); }, 25);</script>
</body></html>)html";

// A tab whose document was never navigated: the opener writes into it.
const char* const kEscribe = R"html(<!doctype html><html><head><title>Escribe</title></head><body>
<button id="escribir" onclick="const v = window.open('', '_blank');
  v.document.write('<title>Escrita</title><p id=x>escrito por quien la abrió</p>'); v.document.close();">Escribir</button>
</body></html>)html";

const char* const kSinFin = R"html(<!doctype html><html><head><title>Sin fin</title></head><body>
<script>fetch('/lento?ms=20000');</script></body></html>)html";

// Set when the suite ends, so that slow answers still being served stop.
std::atomic<bool> parar{false};

class Paginas : public pruebas::ConNavegador {
 protected:
  static void SetUpTestSuite() {
    abrir(std::make_unique<pruebas::Sitio>(
        std::map<std::string, std::string>{
            {"/", kInicio}, {"/destino", kDestino}, {"/tardia", kTardia}, {"/sin-fin", kSinFin},
            {"/vaiven", kVaiven}, {"/escribe", kEscribe}},
        [](httplib::Server& s) {
          s.Get("/lento", [](const httplib::Request& q, httplib::Response& r) {
            const int ms = std::stoi(q.get_param_value("ms"));
            for (int hecho = 0; hecho < ms && !parar; hecho += 10) std::this_thread::sleep_for(Milisegundos(10));
            r.set_content("ok", "text/plain");
          });
        }));
  }
  static void TearDownTestSuite() {
    parar = true;
    ConNavegador::TearDownTestSuite();
  }
};

TEST_F(Paginas, UnClickQueAbrePestanaDevuelveEsaPaginaYSuDocumento) {
  pagina().ir_a(sitio().url("/"));
  for (const char* boton : {"#blank", "#ventana"}) {
    SCOPED_TRACE(boton);
    auto nueva = contexto().esperar_pagina_nueva([&] { pagina().localizar(boton).click(); });
    nueva.esperar_carga(Carga::domcontentloaded);
    EXPECT_EQ(nueva.url(), sitio().url("/destino"));
    EXPECT_EQ(nueva.titulo(), "Destino");
    EXPECT_EQ(nueva.localizar("#texto").texto_interno(), "Llegaste");
    nueva.esperar_carga(Carga::load);
    nueva.cerrar();
    EXPECT_TRUE(nueva.cerrada());
    EXPECT_THROW(nueva.titulo(), navegador::Error);
  }
  EXPECT_EQ(pagina().titulo(), "Inicio") << "la página que abrió sigue en uso";
  EXPECT_EQ(contexto().paginas().size(), 1u);
  EXPECT_THROW(contexto().esperar_pagina_nueva([&] { pagina().localizar("#nada").click(); }, Milisegundos(500)),
               navegador::TiempoAgotado);
}

TEST_F(Paginas, LaRedOciosaEsperaAQueTermineElUltimoPedido) {
  pagina().ir_a(sitio().url("/tardia"), Carga::networkidle);
  EXPECT_EQ(pagina().evaluar("window.listo"), true);
  pagina().ir_a(sitio().url("/sin-fin"), Carga::load);
  EXPECT_THROW(pagina().esperar_carga(Carga::networkidle, Milisegundos(900)), navegador::TiempoAgotado);
  pagina().esperar_carga(Carga::load, Milisegundos(100));  // already there: at once
}

TEST_F(Paginas, NavegarYLeerLaPagina) {
  pagina().ir_a(sitio().url("/"), Carga::domcontentloaded);
  EXPECT_EQ(pagina().url(), sitio().url("/"));
  EXPECT_EQ(pagina().titulo(), "Inicio");
  const std::string html = pagina().html();
  EXPECT_EQ(html.rfind("<!DOCTYPE html><html><head><title>Inicio</title>", 0), 0u) << html.substr(0, 80);
  pagina().localizar("#ancla").click();
  EXPECT_EQ(pagina().url(), sitio().url("/#abajo"));
  pagina().ir_a(sitio().url("/#otra"));
  EXPECT_EQ(pagina().url(), sitio().url("/#otra")) << "solo cambió el fragmento: no hay documento nuevo que esperar";
  const std::string pdf = pagina().imprimir_pdf();
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  try {
    pagina().ir_a("http://127.0.0.1:1/");  // nothing listens on port 1
    FAIL();
  } catch (const navegador::Error& e) {
    EXPECT_NE(std::string(e.what()).find("No pude abrir http://127.0.0.1:1/: net::ERR_"), std::string::npos)
        << e.what();
  }
}

// Reads run in the helpers' own world of each document: a document that goes
// away under a read never makes it fail, it reads the next one.
TEST_F(Paginas, LasLecturasNoFallanMientrasLaPaginaCambiaDeDocumento) {
  pagina().ir_a(sitio().url("/vaiven"));
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < hasta) {
    EXPECT_EQ(pagina().url().rfind(sitio().url("/vaiven"), 0), 0u);
    // A document just begun may not have parsed its title yet.
    const navegador::Json titulo = pagina().leer_con_funcion("() => document.title");
    EXPECT_TRUE(titulo == "Vaivén" || titulo == "") << titulo;
    EXPECT_LE(pagina().localizar("#n").contar(), 1);
    for (const auto& p : pagina().localizar("p").leer_todos()) EXPECT_EQ(p.texto, "de paso");
  }
  // A tab that never navigated has its first, empty document still: the
  // helpers' world comes to it too.
  auto otra = contexto().nueva_pagina();
  otra.ir_a(sitio().url("/escribe"));
  auto escrita = contexto().esperar_pagina_nueva([&] { otra.localizar("#escribir").click(); });
  EXPECT_EQ(escrita.localizar("#x").texto_interno(), "escrito por quien la abrió");
  EXPECT_EQ(escrita.titulo(), "Escrita");
}

// What the library does not wrap is one raw command away, on the page's own session.
TEST_F(Paginas, UnComandoDelProtocoloVaComoEstaALaSesionDeLaPagina) {
  pagina().ir_a(sitio().url("/destino"));
  const navegador::Json arbol = pagina().enviar_comando_cdp("Page.getFrameTree");
  EXPECT_EQ(arbol.at("frameTree").at("frame").at("url"), sitio().url("/destino"));
  const navegador::Json r = pagina().enviar_comando_cdp(
      "Runtime.evaluate", {{"expression", "document.getElementById('texto').textContent"}, {"returnByValue", true}});
  EXPECT_EQ(r.at("result").at("value"), "Llegaste");
  try {
    pagina().enviar_comando_cdp("Page.noExiste");
    FAIL() << "Chrome no conoce ese comando";
  } catch (const navegador::ErrorCdp& e) {
    EXPECT_EQ(e.codigo(), -32601) << e.what();  // JSON-RPC's "method not found"
    EXPECT_NE(e.mensaje_chrome().find("Page.noExiste"), std::string::npos) << e.mensaje_chrome();
  }
  auto otra = contexto().nueva_pagina();
  otra.cerrar();
  EXPECT_THROW(otra.enviar_comando_cdp("Page.getFrameTree"), navegador::Error);
}

TEST_F(Paginas, UnaPaginaCerradaSeVaDelContextoYNoSeUsaMas) {
  auto otra = contexto().nueva_pagina();
  otra.ir_a(sitio().url("/destino"));
  EXPECT_EQ(contexto().paginas().size(), 2u);
  otra.cerrar();
  EXPECT_TRUE(otra.cerrada());
  EXPECT_EQ(contexto().paginas().size(), 1u);
  EXPECT_THROW(otra.localizar("#texto").texto_interno(Milisegundos(200)), navegador::Error);
  EXPECT_NO_THROW(otra.cerrar()) << "cerrar dos veces no es un error";
}

}  // namespace
