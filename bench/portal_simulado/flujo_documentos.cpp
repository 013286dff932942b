// How fast the simulated portal serves, and that a large document streams
// in flat memory: the process's peak resident size is printed beside the
// throughput of a 200 MB transfer.
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "portal_simulado/documentos.h"
#include "portal_simulado/portal.h"

namespace {

// The process's peak resident set (VmHWM), in MiB; 0 where /proc is absent.
double memoria_pico_mib() {
  std::ifstream estado("/proc/self/status");
  for (std::string linea; std::getline(estado, linea);) {
    if (linea.rfind("VmHWM:", 0) == 0) return std::stod(linea.substr(6)) / 1024.0;  // the line is in kB
  }
  return 0;
}

std::string iniciar_sesion(const portal_simulado::Portal& portal) {
  httplib::Client cliente(portal.url_base());
  const auto login = cliente.Get(portal.url_login().substr(portal.url_base().size()));
  const std::string& html = login->body;
  const auto desde = html.find("action=\"") + 8;
  std::string accion = html.substr(desde, html.find('"', desde) - desde);
  // One char, not the literal "&": GCC 12 at -O3 takes a short literal replacing a longer piece for an
  // overlapping copy (-Wrestrict).
  for (std::size_t i; (i = accion.find("&amp;")) != std::string::npos;) accion.replace(i, 5, 1, '&');
  const auto respuesta = cliente.Post(accion, httplib::Params{{"username", "demo"}, {"password", "demo"}});
  const auto callback = cliente.Get(respuesta->get_header_value("Location").substr(portal.url_base().size()));
  const std::string cookie = callback->get_header_value("Set-Cookie");
  return cookie.substr(0, cookie.find(';'));
}

struct Montaje {
  explicit Montaje(const char* escenario) : portal(portal_simulado::cargar_escenario(escenario)) {
    portal.iniciar();
    cookie = iniciar_sesion(portal);
  }
  portal_simulado::Portal portal;
  std::string cookie;
};

void BM_DocumentoGrandeEnFlujo(benchmark::State& estado) {
  Montaje m("documentos_grandes");
  const std::string ruta = "/scw/" + portal_simulado::Portal::href_descarga("8000001");
  std::uint64_t total = 0;
  for (auto _ : estado) {
    httplib::Client cliente(m.portal.url_base());
    std::uint64_t recibidos = 0;
    cliente.Get(ruta, {{"Cookie", m.cookie}}, [&](const char*, std::size_t n) {
      recibidos += n;
      return true;
    });
    total += recibidos;
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(total));
  estado.counters["memoria_pico_MiB"] = memoria_pico_mib();
}
BENCHMARK(BM_DocumentoGrandeEnFlujo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PaginaDeActuaciones(benchmark::State& estado) {
  Montaje m("expediente_extenso");
  httplib::Client cliente(m.portal.url_base());
  cliente.set_keep_alive(true);
  int pagina = 0;
  for (auto _ : estado) {
    const auto r = cliente.Get("/scw/expediente.seam?id=principal&pagina=" + std::to_string(1 + pagina++ % 30),
                               {{"Cookie", m.cookie}});
    benchmark::DoNotOptimize(r->body.size());
  }
  estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(BM_PaginaDeActuaciones)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GenerarBytes(benchmark::State& estado) {
  portal_simulado::Documento d;
  d.id = "8000002";
  d.tipo = estado.range(0) == 0 ? "video/mp4" : "application/pdf";
  d.tamano = 64u << 20;
  const portal_simulado::ContenidoDocumento contenido(d);
  std::string pieza(64 * 1024, '\0');
  std::uint64_t desde = 0;
  for (auto _ : estado) {
    contenido.copiar(desde, pieza.data(), pieza.size());
    desde = (desde + pieza.size()) % (contenido.tamano() - pieza.size());
    benchmark::DoNotOptimize(pieza.data());
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * pieza.size()));
  estado.SetLabel(d.tipo);
}
BENCHMARK(BM_GenerarBytes)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
