// Figures of the browser layer, printed side by side:
//  (a) a proceedings page of 500 rows, each with a "Ver" and a "Descargar"
//      link, read in one batch call against element by element;
//  (b) the page signature of a 500-link page (the first "Descargar" link to
//      viewer.seam with download=true) in one script call;
//  (c) launch to the first answer of Browser.getVersion, and launch +
//      context + first page;
//  (d) a small locator read with the page script already in the document
//      against sending the script along with every call;
//  (e) a role query (accessibility tree) and a text query on the 500 rows;
//  (f) what the trace of the dialogue with Chrome costs: the same rounds of
//      work on a browser without a trace and on one that writes it, one
//      round of each in turn.
// Headless Chromium; the median of several runs.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "navegador/cdp/conexion.h"
#include "navegador/cdp/lanzamiento.h"
#include "navegador/cdp/proceso.h"
#include "navegador/internos.h"
#include "navegador/navegador.h"

namespace {

using Reloj = std::chrono::steady_clock;
using navegador::Carga;
using navegador::EspecLectura;
using navegador::Json;
using navegador::Navegador;
using navegador::Pagina;

constexpr int kFilas = 500;
constexpr int kEnlaces = 500;

double ms_desde(Reloj::time_point t0) { return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count(); }

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double medir(int veces, const std::function<void()>& hacer) {
  hacer();  // warm-up: the first call also compiles the page's code paths
  std::vector<double> tiempos;
  for (int i = 0; i < veces; ++i) {
    const auto t0 = Reloj::now();
    hacer();
    tiempos.push_back(ms_desde(t0));
  }
  return mediana(tiempos);
}

std::string pagina_actuaciones() {
  std::string html =
      "<!doctype html><html><head><meta charset='utf-8'><title>Actuaciones</title></head><body><table>"
      "<tr><th>Fecha</th><th>Tipo</th><th>Detalle</th><th></th></tr>";
  for (int i = 0; i < kFilas; ++i) {
    const std::string id = std::to_string(100000 + i);
    html += "<tr><td>" + std::to_string(1 + i % 28) + "/0" + std::to_string(1 + i % 9) +
            "/2024</td><td>ESCRITO</td>"
            "<td>Detalle:<br>Se agrega escrito número " +
            id +
            "</td><td>"
            "<a href='viewer.seam?id=" +
            id +
            "'>Ver</a> "
            "<a href='viewer.seam?id=" +
            id + "&amp;download=true'>Descargar</a></td></tr>";
  }
  return html + "</table></body></html>";
}

// Only the last link qualifies, so the search walks the whole page.
std::string pagina_enlaces() {
  std::string html = "<!doctype html><html><head><meta charset='utf-8'></head><body>";
  for (int i = 0; i + 1 < kEnlaces; ++i) {
    html += "<p><a href='viewer.seam?id=" + std::to_string(i) + "'>" + (i % 2 ? "Ver" : "Descargar") + "</a></p>";
  }
  return html + "<p><a href='viewer.seam?id=ultimo&amp;download=true'> Descargar </a></p></body></html>";
}

const char* const kFirma = R"js(() => {
  for (const a of document.querySelectorAll('a')) {
    const t = a.innerText.trim();
    const h = a.getAttribute('href') || '';
    if (t.includes('Descargar') && h.includes('viewer.seam') && h.includes('download=true')) return h;
  }
  return null;
})js";

navegador::OpcionesLanzamiento sin_ventana() {
  navegador::OpcionesLanzamiento o;
  o.headless = true;
  return o;
}

// Launch to the first answer of Browser.getVersion, below the public API.
double hasta_primera_respuesta() {
  namespace d = navegador::cdp;
  d::PerfilTemporal perfil(sin_ventana().prefijo_perfil);
  const auto t0 = Reloj::now();
  auto chrome = d::iniciar_chrome(d::encontrar_chrome(),
                                  d::argumentos_chrome(sin_ventana(), perfil.ruta(), d::es_superusuario()),
                                  d::entorno_chrome(sin_ventana(), perfil.ruta()));
  d::Conexion conexion(
      std::make_unique<d::TransporteMarcos>(std::move(chrome.canal)), [](const Json&) {}, nullptr);
  conexion.llamar({"Browser.getVersion"}, std::chrono::seconds(30));
  const double ms = ms_desde(t0);
  conexion.llamar({"Browser.close"}, std::chrono::seconds(5));
  if (!chrome.proceso->esperar_salida(std::chrono::seconds(5))) chrome.proceso->matar();
  return ms;
}

void arranque() {
  std::vector<double> version, lanzado, con_contexto, completo;
  for (int i = 0; i < 5; ++i) {
    version.push_back(hasta_primera_respuesta());
    const auto t0 = Reloj::now();
    auto nav = Navegador::lanzar(sin_ventana());
    lanzado.push_back(ms_desde(t0));
    auto contexto = nav->nuevo_contexto();
    con_contexto.push_back(ms_desde(t0));
    auto pagina = contexto.nueva_pagina();
    completo.push_back(ms_desde(t0));
  }
  std::printf(
      "(c) arranque, mediana de 5: hasta la primera respuesta de Browser.getVersion %.0f ms; "
      "lanzar + contexto + primera página %.0f ms (meta < 300 ms; lanzado a los %.0f, contexto a los %.0f)\n",
      mediana(version), mediana(completo), mediana(lanzado), mediana(con_contexto));
}

void actuaciones(Pagina& pagina, const std::string& url) {
  pagina.ir_a(url, Carga::load);
  const auto filas = pagina.localizar("tr");
  EspecLectura espec;
  espec.css_hijos = "a";
  espec.texto_hijos = true;
  espec.atributos_hijos = {"href"};
  std::size_t leidas = 0;
  const double lote = medir(20, [&] { leidas = filas.leer_todos(espec).size(); });
  const double una_por_una = medir(2, [&] {
    for (const auto& fila : filas.todos()) {
      fila.texto_interno();
      for (const auto& enlace : fila.localizar("a").todos()) {
        enlace.texto_interno();
        enlace.atributo("href");
      }
    }
  });
  std::printf(
      "(a) %zu filas con 2 enlaces (y el encabezado): por lotes %.1f ms (meta < 40 ms); una por una %.0f ms; "
      "por lotes es %.0fx más rápida (meta >= 20x)\n",
      leidas - 1, lote, una_por_una, una_por_una / lote);

  // (d) The same small read with the script already there, and with the
  // script sent along (it finds itself defined and returns, but the text
  // still travels and is compiled every time).
  const std::string con_script = navegador::detalle::script_pagina() +
                                 ";globalThis.__quelvoNav.contar("
                                 "globalThis.__quelvoNav.resolver([{t:'css',v:'tr'}])).v";
  const double inyectado = medir(50, [&] { filas.contar(); });
  const double enviado = medir(50, [&] { pagina.evaluar(con_script); });
  std::printf(
      "(d) contar filas: con el script ya en el documento %.2f ms; enviándolo en cada llamada %.2f ms "
      "(%zu bytes)\n",
      inyectado, enviado, navegador::detalle::script_pagina().size());
  // What a role query costs on the same page: Chrome's accessibility tree
  // over 1000 links, each candidate mapped back to its element.
  const auto enlaces = pagina.por_rol("link", navegador::Texto::patron("^descargar$"));
  int n = 0;
  const double rol = medir(10, [&] { n = enlaces.contar(); });
  const double texto = medir(10, [&] { pagina.por_texto(navegador::Texto::exactamente("Descargar")).contar(); });
  std::printf("(e) los %d enlaces \"Descargar\" por rol y nombre accesible %.1f ms; por texto %.1f ms\n", n, rol,
              texto);
}

void firma(Pagina& pagina, const std::string& url) {
  pagina.ir_a(url, Carga::load);
  Json href;
  const double ms = medir(50, [&] { href = pagina.evaluar_funcion(kFirma); });
  EspecLectura espec;
  espec.atributos = {"href"};
  const auto enlaces = pagina.localizar("a");
  const double todos = medir(20, [&] { enlaces.leer_todos(espec); });
  std::printf(
      "(b) firma de una página de %d enlaces (%s): una llamada de script %.2f ms (meta < 5 ms); "
      "traer los %d enlaces y filtrar afuera %.1f ms\n",
      kEnlaces, href.dump().c_str(), ms, kEnlaces, todos);
}

// (f) A round: a navigation to the 500-row page, its batch read and 20 small
// reads, some 60 commands with their answers and events.
void traza(const std::string& url) {
  const std::string nombre = "bench_traza_" + std::to_string(navegador::cdp::id_de_este_proceso()) + ".txt";
  const std::filesystem::path archivo = std::filesystem::temp_directory_path() / nombre;
  navegador::OpcionesLanzamiento con_traza = sin_ventana();
  con_traza.traza = archivo.string();
  auto sin = Navegador::lanzar(sin_ventana());
  auto con = Navegador::lanzar(con_traza);
  Pagina pagina_sin = sin->nuevo_contexto().nueva_pagina();
  Pagina pagina_con = con->nuevo_contexto().nueva_pagina();
  EspecLectura espec;
  espec.css_hijos = "a";
  espec.atributos_hijos = {"href"};
  // Wall time, and the CPU time of this process (the trace is written by
  // its threads; Chrome's work is in processes of its own).
  auto ronda = [&](Pagina& p, std::vector<double>& pared, std::vector<double>& cpu) {
    const auto t0 = Reloj::now();
    const std::clock_t c0 = std::clock();
    p.ir_a(url, Carga::load);
    p.localizar("tr").leer_todos(espec);
    for (int i = 0; i < 20; ++i) p.localizar("tr").nth(i).contar();
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
    pared.push_back(ms_desde(t0));
  };
  std::vector<double> t_sin, t_con, cpu_sin, cpu_con;
  ronda(pagina_sin, t_sin, cpu_sin);
  ronda(pagina_con, t_con, cpu_con);
  t_sin.clear(), t_con.clear(), cpu_sin.clear(), cpu_con.clear();
  constexpr int kRondas = 15;
  for (int i = 0; i < kRondas; ++i) {
    ronda(pagina_sin, t_sin, cpu_sin);
    ronda(pagina_con, t_con, cpu_con);
  }
  con->cerrar();
  const double kb = static_cast<double>(std::filesystem::file_size(archivo)) / 1024.0 / (kRondas + 1);
  std::filesystem::remove(archivo);
  std::printf(
      "(f) traza, mediana de %d rondas alternadas (navegar a las %d filas, leerlas por lotes, 20 lecturas chicas): "
      "sin traza %.1f ms, con traza %.1f ms (con/sin %.2f); CPU de este proceso sin traza %.1f ms, con traza %.1f ms "
      "(con/sin %.2f); %.0f KB de traza por ronda\n",
      kRondas, kFilas, mediana(t_sin), mediana(t_con), mediana(t_con) / mediana(t_sin), mediana(cpu_sin),
      mediana(cpu_con), mediana(cpu_con) / mediana(cpu_sin), kb);
}

}  // namespace

int main() {
  httplib::Server servidor;
  const std::string actuaciones_html = pagina_actuaciones();
  const std::string enlaces_html = pagina_enlaces();
  servidor.Get("/actuaciones", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(actuaciones_html, "text/html; charset=utf-8");
  });
  servidor.Get("/enlaces", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(enlaces_html, "text/html; charset=utf-8");
  });
  const int puerto = servidor.bind_to_any_port("127.0.0.1");
  std::thread hilo([&] { servidor.listen_after_bind(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(puerto);
  try {
    arranque();
    auto nav = Navegador::lanzar(sin_ventana());
    auto pagina = nav->nuevo_contexto().nueva_pagina();
    actuaciones(pagina, base + "/actuaciones");
    firma(pagina, base + "/enlaces");
    traza(base + "/actuaciones");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    servidor.stop();
    hilo.join();
    return 1;
  }
  servidor.stop();
  hilo.join();
  return 0;
}
