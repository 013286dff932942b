// bench_chequeo: the check of a watch list of 50 causes on the simulated
// portal, the engine's own time per cause beyond the scaled fixed pauses,
// and how many logins and browsers the whole check takes.
//
// Each run checks the list twice: the first check initialises every cause
// (one document each), the second finds no news (the walk of one page down
// to the reference). A cause's time runs from its "[i/50]" line to the next
// one (the last to the report's first line), less what the check's thread
// slept in the fixed pauses meanwhile; it holds Chrome's work on the pages
// and the portal's answers, which the engine waits for. Beside it, the
// processor time the check's thread used in the same stretch (the engine's
// own work on that cause, without any wait), and that of the whole process
// (which also runs the simulated portal).
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/json.h"
#include "comun/salida.h"
#include "comun/tiempo.h"
#include "portal_simulado/portal.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/seguimiento.h"

namespace {

using comun::Registro;

// The per-cause figure has the slept time taken off, so this scale shortens the run without being
// counted in the result. It is text because EntornoMotor takes it that way.
constexpr const char* kEscalaEsperas = "0.05";
constexpr int kRepeticionesPorDefecto = 1;
// The scenario, the watch list and the mark count in medir all rest on this one number, so the
// three agree when it changes.
constexpr int kCausas = 50;
// Causes take the numbers 50001 to 50050. The scenario and the list both derive them from here,
// which is how a listed cause finds its counterpart on the portal.
constexpr int kPrimerNumero = 50001;
// Compared strictly: a median of exactly 50 ms does not meet it.
constexpr double kObjetivoMsPorCausa = 50;

// Texts looked for in the engine's output. They have to follow the wording the engine prints,
// since the cuts between causes and the counts of browsers and logins come from nothing else.
const char* const kInicioCausa = "[";
const char* const kFinChequeo = "RESUMEN FINAL DEL REPORTE";
const char* const kAbriendo = "Abriendo sistema...";
const char* const kLoginOk = "Login OK";

// 50 causes, each with its own one-page case file of two small PDFs.
portal_simulado::Escenario escenario_de_causas() {
  return portal_simulado::escenario_desde_json(bench_tramelio::escenario_de_causas("bench_chequeo", kCausas, kPrimerNumero));
}

// Empties the list before filling it, so that no entry keeps the reference an earlier repetition
// left. It runs once per pair of checks: the second check needs the entries as the first one left
// them.
void llenar_lista() {
  tramelio::asegurar_estructura();
  tramelio::guardar_lista_seguimiento({});
  for (int i = 0; i < kCausas; ++i) {
    tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", std::to_string(kPrimerNumero + i), "2025", ""}});
  }
}

struct Chequeo {
  std::vector<double> propio_por_causa;  // ms of wall time beyond the fixed pauses
  std::vector<double> cpu_hilo_por_causa;
  std::vector<double> cpu_proceso_por_causa;
  int navegadores = 0;
  int ingresos = 0;
  // Covers the whole check, including what is slept before the first cause and after the last, so
  // it can exceed the pauses taken off the causes.
  double esperas_ms = 0;
  double pared_ms = 0;
};

Chequeo medir(bench_tramelio::SalidaDelMotor& salida) {
  salida.reiniciar();
  const bench_tramelio::Marca inicio{bench_tramelio::Reloj::now(), comun::ms_esperados_en_este_hilo()};
  tramelio::chequear_causas_lista_seguimiento();
  const bench_tramelio::Marca fin{bench_tramelio::Reloj::now(), comun::ms_esperados_en_este_hilo()};
  std::vector<bench_tramelio::Marca> cortes = salida.marcas(kInicioCausa);
  const std::vector<bench_tramelio::Marca> final_del_chequeo = salida.marcas(kFinChequeo);
  if (cortes.size() != static_cast<std::size_t>(kCausas) || final_del_chequeo.empty()) {
    throw std::runtime_error("el chequeo no revisó las " + std::to_string(kCausas) + " causas");
  }
  cortes.push_back(final_del_chequeo.front());
  Chequeo c;
  for (std::size_t i = 1; i < cortes.size(); ++i) {
    c.propio_por_causa.push_back(bench_tramelio::ms_entre(cortes[i - 1].cuando, cortes[i].cuando) -
                                 static_cast<double>(cortes[i].ms_esperados - cortes[i - 1].ms_esperados));
    c.cpu_hilo_por_causa.push_back(cortes[i].ms_cpu_hilo - cortes[i - 1].ms_cpu_hilo);
    c.cpu_proceso_por_causa.push_back(cortes[i].ms_cpu_proceso - cortes[i - 1].ms_cpu_proceso);
  }
  c.navegadores = static_cast<int>(salida.marcas(kAbriendo).size());
  c.ingresos = static_cast<int>(salida.marcas(kLoginOk).size());
  c.esperas_ms = static_cast<double>(fin.ms_esperados - inicio.ms_esperados);
  c.pared_ms = bench_tramelio::ms_entre(inicio.cuando, fin.cuando);
  return c;
}

void imprimir(const char* titulo, const std::vector<Chequeo>& corridas, int ingresos_al_portal) {
  std::vector<double> medianas, peores, esperas, pared, cpu_hilo, cpu_proceso;
  int navegadores = 0;
  int ingresos = 0;
  for (const Chequeo& c : corridas) {
    medianas.push_back(bench_tramelio::mediana(c.propio_por_causa));
    cpu_hilo.push_back(bench_tramelio::mediana(c.cpu_hilo_por_causa));
    cpu_proceso.push_back(bench_tramelio::mediana(c.cpu_proceso_por_causa));
    peores.push_back(*std::max_element(c.propio_por_causa.begin(), c.propio_por_causa.end()));
    esperas.push_back(c.esperas_ms);
    pared.push_back(c.pared_ms);
    navegadores = std::max(navegadores, c.navegadores);
    ingresos = std::max(ingresos, c.ingresos);
  }
  char objetivo[96];
  std::snprintf(objetivo, sizeof objetivo, "objetivo: < %.0f ms → %s", kObjetivoMsPorCausa,
                bench_tramelio::veredicto(bench_tramelio::mediana(medianas) < kObjetivoMsPorCausa).c_str());
  std::printf("\n%s\n", titulo);
  bench_tramelio::imprimir_cifra("chequeo entero, pared", pared, "ms", "referencia");
  bench_tramelio::imprimir_cifra("esperas fijas dormidas", esperas, "ms", "excluidas");
  bench_tramelio::imprimir_cifra("por causa, pared más allá de las esperas (mediana)", medianas, "ms", objetivo);
  bench_tramelio::imprimir_cifra("la causa más lenta, pared más allá de las esperas", peores, "ms", "referencia");
  bench_tramelio::imprimir_cifra("por causa, CPU del hilo del chequeo (mediana)", cpu_hilo, "ms",
                                 "el trabajo propio del motor");
  bench_tramelio::imprimir_cifra("por causa, CPU del proceso (mediana; con el portal simulado)", cpu_proceso, "ms",
                                 "referencia");
  std::printf("  navegadores abiertos: %d, ingresos al portal: %d (el portal vio %d) — objetivo: 1 y 1 → %s\n",
              navegadores, ingresos, ingresos_al_portal,
              bench_tramelio::veredicto(navegadores == 1 && ingresos == 1 && ingresos_al_portal == 1).c_str());
}

// Counts credential posts whatever the portal answered, so a rejected attempt adds one too. Each
// comparison adds 0 or 1 to n.
int ingresos_vistos(const portal_simulado::Portal& portal) {
  int n = 0;
  for (const auto& s : portal.solicitudes()) n += s.metodo == "POST" && s.ruta.find("/login-actions/") != std::string::npos;
  return n;
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor& salida) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  portal_simulado::Portal portal(escenario_de_causas());
  portal.iniciar();
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
  // Answered the way the desktop answers them.
  tramelio::_tramelio_gui = true;
  comun::instalar_entrada_visible([](const std::string&) { return std::string("demo"); });
  comun::instalar_entrada_oculta([](const std::string&) { return std::string("demo"); });

  std::vector<Chequeo> iniciales;
  std::vector<Chequeo> sin_novedades;
  int ingresos_inicial = 0;
  int ingresos_sin_novedades = 0;
  for (int i = 0; i < repeticiones; ++i) {
    llenar_lista();
    portal.limpiar_solicitudes();
    iniciales.push_back(medir(salida));
    ingresos_inicial = std::max(ingresos_inicial, ingresos_vistos(portal));
    bench_tramelio::avisar_avance("chequeo que inicializa", i + 1, repeticiones,
                                  bench_tramelio::cifra(bench_tramelio::mediana(iniciales.back().propio_por_causa),
                                                        "ms propios por causa"));
    portal.limpiar_solicitudes();
    sin_novedades.push_back(medir(salida));
    ingresos_sin_novedades = std::max(ingresos_sin_novedades, ingresos_vistos(portal));
    bench_tramelio::avisar_avance("chequeo sin novedades", i + 1, repeticiones,
                                  bench_tramelio::cifra(bench_tramelio::mediana(sin_novedades.back().propio_por_causa),
                                                        "ms propios por causa"));
  }
  std::printf("\nbench_chequeo: %d causas, escala de esperas %.2f, %d corrida(s); portal en este proceso, Chrome aparte.\n",
              kCausas, entorno.escala(), repeticiones);
  std::printf("  Pared por causa = (de su línea '[i/%d]' a la siguiente; la última, al resumen) - esperas fijas de\n"
              "  ese tramo. Incluye lo que el motor espera a Chrome (sus páginas) y al portal. La CPU del hilo del\n"
              "  chequeo en el mismo tramo es el trabajo propio del motor; la del proceso suma el lector del\n"
              "  protocolo de Chrome y el portal simulado, que corre en este proceso.\n", kCausas);
  imprimir("Primer chequeo: cada causa toma su actuación más nueva como referencia y baja su documento", iniciales,
           ingresos_inicial);
  imprimir("Segundo chequeo: sin novedades (recorre la página hasta la referencia)", sin_novedades,
           ingresos_sin_novedades);
}

}  // namespace

int main(int argc, char** argv) {
  // The four texts are the ones medir asks marks for, so a text added there belongs in this list
  // too.
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {kInicioCausa, kFinChequeo, kAbriendo,
                                                                                  kLoginOk},
                                            correr);
}
