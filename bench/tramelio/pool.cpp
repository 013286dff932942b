// bench_pool: three 200 MB documents fetched at once by the download pool
// (three threads running tramelio::descargar_archivo_http with the session's
// cookie map, as the whole download does), against three `curl` programs in
// parallel on the same loopback portal, alternating, in one run; and the
// engine process's peak memory while the three stream.
//
// The portal runs as a program of its own, so its buffers are not in this
// process's memory. The session is made the product's way: Chrome signs on and
// the cookie map is built from its context; Chrome is closed before any
// transfer. Both sides write to the same temporary folder; the files are
// deleted after every transfer.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "portal_simulado/portal.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/descarga/pool_descargas.h"

namespace {

namespace fs = std::filesystem;
using bench_tramelio::Reloj;
using comun::Registro;

// Sign-on and the query tab only: a twentieth of the fixed pauses is enough.
constexpr const char* kEscalaEsperas = "0.05";
constexpr int kRepeticionesPorDefecto = 3;
constexpr int kHilos = 3;  // the whole download's pool
constexpr int kTiempoLimiteS = 180;  // the whole download's limit without data
constexpr double kMibPorDocumento = 200;
constexpr double kObjetivoMemoriaMib = 64;
constexpr double kObjetivoProporcion = 0.80;

struct Documento {
  const char* id;
  const char* tipo;
  const char* texto_fila;  // gives the file's name
};

const Documento kDocumentos[kHilos] = {
    {"8100001", "audio/mpeg", "05/03/2025\nDetalle:\nAudio completo del juicio"},
    {"8100002", "video/mp4", "04/03/2025\nDetalle:\nVideo completo del juicio"},
    {"8100003", "video/quicktime", "03/03/2025\nDetalle:\nVideo de la audiencia preliminar"},
};

// The demo with the three large documents, written where the portal program can read it.
std::string escribir_escenario(const std::string& carpeta) {
  Registro documentos = Registro::object();
  for (const Documento& d : kDocumentos) {
    documentos[d.id] = {{"tipo", d.tipo}, {"tamano", "200 MB"}};
  }
  const std::string ruta = comun::unir_ruta(carpeta, "bench_pool.json");
  comun::escribir_archivo_atomico(ruta, Registro{{"basado_en", "demo"}, {"documentos", documentos}}.dump(2));
  return ruta;
}

// The cookie map of a signed-on session, built from Chrome's context as the whole download does.
tramelio::MapaCookies iniciar_sesion() {
  tramelio::SesionPortal sesion = tramelio::abrir_portal();
  tramelio::ingresar_al_portal(sesion, {"demo", "demo"});
  tramelio::abrir_consultas_en_nueva_pestana(sesion.pagina);
  tramelio::MapaCookies cookies = tramelio::construir_cookies_para_http(sesion.contexto);
  sesion.navegador->cerrar();
  return cookies;
}

// The cookies as one Cookie header value (all of them are the portal's).
std::string cabecera_cookie(const tramelio::MapaCookies& cookies) {
  std::string texto;
  for (const auto& c : cookies) texto += (texto.empty() ? "" : "; ") + c.nombre + "=" + c.valor;
  return texto;
}

// Checks that the folder holds the three whole documents, and empties it.
void comprobar_y_vaciar(const std::string& carpeta, const char* quien) {
  std::uintmax_t bytes = 0;
  int archivos = 0;
  for (const auto& e : fs::directory_iterator(comun::ruta(carpeta))) {
    if (e.path().extension() == ".txt") {
      throw std::runtime_error(std::string(quien) + " dejó pendientes: " + comun::leer_archivo(comun::texto_de_ruta(e.path())));
    }
    bytes += e.file_size();
    ++archivos;
  }
  fs::remove_all(comun::ruta(carpeta));
  fs::create_directory(comun::ruta(carpeta));
  const auto esperados = static_cast<std::uintmax_t>(kHilos * kMibPorDocumento * 1024 * 1024);
  if (archivos != kHilos || bytes != esperados) {
    throw std::runtime_error(std::string(quien) + " dejó " + std::to_string(archivos) + " archivos de " +
                             std::to_string(bytes) + " bytes en total");
  }
}

struct Ronda {
  double mib_por_s = 0;
  double pico_mib = 0;
};

double mib_por_s(Reloj::time_point inicio) {
  return kHilos * kMibPorDocumento / (bench_tramelio::ms_entre(inicio, Reloj::now()) / 1000.0);
}

Ronda ronda_pool(const std::string& url_base, const tramelio::MapaCookies& cookies, const std::string& carpeta) {
  const std::string pendientes = comun::unir_ruta(carpeta, tramelio::kPendientesMultimedia);
  bench_tramelio::reiniciar_pico_de_memoria();
  const auto inicio = Reloj::now();
  tramelio::PoolDescargas pool(kHilos);
  std::vector<tramelio::TrabajoDescarga> trabajos;
  for (int i = 0; i < kHilos; ++i) {
    const Documento& d = kDocumentos[i];
    const std::string url = url_base + "/scw/" + portal_simulado::Portal::href_descarga(d.id);
    trabajos.push_back(pool.enviar([url, d, carpeta, pendientes, &cookies, i] {
      return tramelio::descargar_archivo_http(url, d.texto_fila, carpeta, pendientes, cookies, i, kTiempoLimiteS);
    }));
  }
  bool todos = true;
  for (const tramelio::TrabajoDescarga& t : trabajos) todos = t.resultado() && todos;
  pool.cerrar();
  const Ronda r{mib_por_s(inicio), bench_tramelio::memoria_del_proceso().pico_mib};
  if (!todos) throw std::runtime_error("el pool no pudo bajar los tres documentos");
  comprobar_y_vaciar(carpeta, "el pool");
  return r;
}

double ronda_curl(const std::string& url_base, const std::string& cookie, const std::string& carpeta) {
  const auto inicio = Reloj::now();
  std::vector<pid_t> procesos;
  for (int i = 0; i < kHilos; ++i) {
    const std::string url = url_base + "/scw/" + portal_simulado::Portal::href_descarga(kDocumentos[i].id);
    procesos.push_back(bench_tramelio::lanzar_programa(
        {"curl", "--silent", "--show-error", "--fail", "--location", "--cookie", cookie, "--output",
         comun::unir_ruta(carpeta, "curl_" + std::to_string(i + 1)), url}));
  }
  bool bien = true;
  for (pid_t p : procesos) bien = bench_tramelio::esperar_programa(p) == 0 && bien;
  const double velocidad = mib_por_s(inicio);
  if (!bien) throw std::runtime_error("curl no pudo bajar los tres documentos");
  comprobar_y_vaciar(carpeta, "curl");
  return velocidad;
}

void imprimir(const std::vector<Ronda>& pool, const std::vector<double>& curl, double pico_ingreso) {
  std::vector<double> velocidad_pool, pico, proporcion;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    velocidad_pool.push_back(pool[i].mib_por_s);
    pico.push_back(pool[i].pico_mib);
    proporcion.push_back(100.0 * pool[i].mib_por_s / curl[i]);
  }
  const double p = bench_tramelio::mediana(proporcion) / 100.0;
  const double m = bench_tramelio::mediana(pico);
  char objetivo_memoria[96];
  char objetivo_proporcion[96];
  std::snprintf(objetivo_memoria, sizeof objetivo_memoria, "objetivo: < %.0f MiB → %s", kObjetivoMemoriaMib,
                bench_tramelio::veredicto(m < kObjetivoMemoriaMib).c_str());
  std::snprintf(objetivo_proporcion, sizeof objetivo_proporcion, "objetivo: >= %.0f %% → %s",
                kObjetivoProporcion * 100, bench_tramelio::veredicto(p >= kObjetivoProporcion).c_str());
  std::printf("\nbench_pool: tres documentos de 200 MiB a la vez, pool de descargas contra curl\n");
  std::printf("Portal simulado en un proceso aparte (127.0.0.1); %zu rondas alternadas tras una de calentamiento\n"
              "que no se cuenta; archivos en el mismo disco.\n\n",
              pool.size());
  bench_tramelio::imprimir_cifra("pool de 3 hilos (descargar_archivo_http)", velocidad_pool, "MiB/s", "600 MiB en total");
  bench_tramelio::imprimir_cifra("3 programas curl en paralelo", curl, "MiB/s", "600 MiB en total");
  bench_tramelio::imprimir_cifra("pool / curl (por ronda)", proporcion, "%", objetivo_proporcion);
  bench_tramelio::imprimir_cifra("pico residente (VmHWM) mientras bajan", pico, "MiB", objetivo_memoria);
  std::printf("  pico residente del proceso durante el ingreso con Chrome, antes de bajar: %.1f MiB\n", pico_ingreso);
}

void correr(int rondas) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  const bench_tramelio::CarpetaTemporal trabajo("quelvo-bench-pool");
  const std::string carpeta = comun::unir_ruta(trabajo.ruta(), "descargas");
  comun::crear_carpetas(carpeta);
  const bench_tramelio::PortalExterno portal(escribir_escenario(trabajo.ruta()));
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());

  const tramelio::MapaCookies cookies = iniciar_sesion();
  const double pico_ingreso = bench_tramelio::memoria_del_proceso().pico_mib;
  if (!bench_tramelio::reiniciar_pico_de_memoria()) {
    std::printf("Aviso: el sistema no deja reiniciar VmHWM; el pico incluye el ingreso con Chrome.\n");
  }
  // One untimed round of each first: the first transfers into a fresh folder
  // and a fresh portal pay for what later ones find ready.
  ronda_pool(portal.url_base(), cookies, carpeta);
  ronda_curl(portal.url_base(), cabecera_cookie(cookies), carpeta);
  std::vector<Ronda> pool;
  std::vector<double> curl;
  for (int i = 0; i < rondas; ++i) {
    pool.push_back(ronda_pool(portal.url_base(), cookies, carpeta));
    curl.push_back(ronda_curl(portal.url_base(), cabecera_cookie(cookies), carpeta));
    bench_tramelio::avisar_avance("ronda", i + 1, rondas,
                                  "pool " + bench_tramelio::cifra(pool.back().mib_por_s, "MiB/s", 0) + ", curl " +
                                      bench_tramelio::cifra(curl.back(), "MiB/s", 0) + ", pico " +
                                      bench_tramelio::cifra(pool.back().pico_mib, "MiB"));
  }
  imprimir(pool, curl, pico_ingreso);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {},
                                            [](int rondas, bench_tramelio::SalidaDelMotor&) { correr(rondas); });
}
