// bench_paginas: the engine's own time per page of a whole case-file
// download, beyond the fixed pauses and the transfers, on a short and a long
// case file (5 and 80 pages of 10 small documents) whose paginator lists
// every page number, walked alternately in one run: a walk whose cost per
// page grew with the case file would show it as the ratio of the two.
//
// The walk hands every document to the download pool and goes on; only at
// its end ("Recorrido terminado.") does it wait for what the pool has left.
// So the walk's time is taken up to that line, less what the walk's thread
// slept in the fixed pauses; the final wait for the pool (and closing it) is
// measured apart and left out. The transfers themselves run on the pool's
// threads while the walk goes on: they are not subtracted, and their work
// competes with the walk's. Sign-on, search and opening the case file come
// before the clock starts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/tiempo.h"
#include "portal_simulado/portal.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace {

using bench_tramelio::Reloj;
using comun::Registro;

// A twentieth of every fixed pause: short, and the portal's scripts still keep up.
constexpr const char* kEscalaEsperas = "0.05";
constexpr int kRepeticionesPorDefecto = 3;
constexpr int kPaginasCorto = 5;
constexpr int kPaginasLargo = 80;
constexpr int kFilasPorPagina = 10;
constexpr double kObjetivoMsPorPagina = 50;
// The long walk's own time per page may exceed the short one's by this much.
constexpr double kObjetivoRazonLargoCorto = 1.10;

const char* const kFinRecorrido = "Recorrido terminado.";
const char* const kTituloPagina = "=== Página de actuaciones ";
const tramelio::Causa kCausa{"CCC", "16351", "2025", ""};

// The demo's cause with generated proceedings of small PDFs, 10 a page,
// behind a paginator that lists every page number.
portal_simulado::Escenario escenario_extenso(int paginas) {
  return portal_simulado::escenario_desde_json(Registro{
      {"basado_en", "demo"},
      {"nombre", "bench_paginas"},
      {"paginacion", {{"filas_por_pagina", kFilasPorPagina}, {"numeros", true}, {"ventana", 0}}},
      {"expedientes",
       {{"principal",
         {{"actuaciones", Registro::array()},
          {"generar", {{"cantidad", paginas * kFilasPorPagina}, {"tamano", "4 KB"}}}}}}}});
}

struct Recorrido {
  double recorrido_ms = 0;     // start to "Recorrido terminado."
  double esperas_ms = 0;       // slept by the walk's thread in the fixed pauses
  double espera_final_ms = 0;  // "Recorrido terminado." to the return: the pool's remainder, left out
  double cpu_ms = 0;           // processor time of the walk's thread
  int paginas = 0;
  // Each page's own time, from its heading to the next one's (the first from
  // the start, the last to the end of the walk, its failed move included).
  std::vector<double> propio_de_cada_pagina;
  double propio_por_pagina_ms() const { return (recorrido_ms - esperas_ms) / paginas; }
  // The same for the pages that moved on: the last one only finds the
  // table's end, and it weighs 1/5 of a short walk but 1/80 of a long one.
  double propio_por_pagina_con_avance_ms() const {
    const std::vector<double>& p = propio_de_cada_pagina;
    double suma = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) suma += p[i];
    return suma / static_cast<double>(p.size() - 1);
  }
  double cpu_por_pagina_ms() const { return cpu_ms / paginas; }
};

// A fresh start: no documents of an earlier run, no checkpoint.
void vaciar_descargas() {
  std::filesystem::remove_all(comun::ruta(tramelio::obtener_o_crear_carpeta_causa(kCausa)));
  tramelio::limpiar_checkpoint();
}

void exigir_descarga_completa(const tramelio::ResumenDescarga& r, int paginas) {
  if (r.paginas_recorridas != paginas || r.multimedia_descargados != paginas * kFilasPorPagina || r.errores != 0) {
    throw std::runtime_error("la descarga no recorrió todo el expediente: " + tramelio::a_registro(r).dump());
  }
}

// Own time between consecutive marks of the walk's thread: wall less slept.
std::vector<double> propios_entre(const std::vector<bench_tramelio::Marca>& marcas) {
  std::vector<double> propios;
  for (std::size_t i = 1; i < marcas.size(); ++i) {
    propios.push_back(bench_tramelio::ms_entre(marcas[i - 1].cuando, marcas[i].cuando) -
                      static_cast<double>(marcas[i].ms_esperados - marcas[i - 1].ms_esperados));
  }
  return propios;
}

Recorrido medir_recorrido(bench_tramelio::SalidaDelMotor& salida, int paginas) {
  vaciar_descargas();
  tramelio::SesionPortal sesion = tramelio::abrir_portal();
  tramelio::ingresar_al_portal(sesion, {"demo", "demo"});
  navegador::Pagina consulta = tramelio::abrir_consultas_en_nueva_pestana(sesion.pagina);
  tramelio::completar_busqueda_unificada(consulta, kCausa);
  tramelio::resolver_resultado_o_expediente_directo(consulta, kCausa);

  salida.reiniciar();
  const double cpu_antes = bench_tramelio::ms_de_cpu_de_este_hilo();
  const bench_tramelio::Marca inicio{Reloj::now(), comun::ms_esperados_en_este_hilo()};
  const tramelio::ResumenDescarga resumen = tramelio::descargar_todo_el_expediente(consulta, kCausa);
  const bench_tramelio::Marca fin{Reloj::now(), comun::ms_esperados_en_este_hilo()};
  const double cpu = bench_tramelio::ms_de_cpu_de_este_hilo() - cpu_antes;
  sesion.navegador->cerrar();

  exigir_descarga_completa(resumen, paginas);
  const std::vector<bench_tramelio::Marca> fin_recorrido = salida.marcas(kFinRecorrido);
  std::vector<bench_tramelio::Marca> cortes = salida.marcas(kTituloPagina);
  if (fin_recorrido.size() != 1 || cortes.size() != static_cast<std::size_t>(paginas)) {
    throw std::runtime_error("el motor no imprimió una vez por página '" + std::string(kTituloPagina) +
                             "' y una vez '" + kFinRecorrido + "'");
  }
  cortes.front() = inicio;  // the first page's time runs from the start
  cortes.push_back(fin_recorrido.front());
  Recorrido r;
  r.recorrido_ms = bench_tramelio::ms_entre(inicio.cuando, fin_recorrido.front().cuando);
  r.esperas_ms = static_cast<double>(fin.ms_esperados - inicio.ms_esperados);
  r.espera_final_ms = bench_tramelio::ms_entre(fin_recorrido.front().cuando, fin.cuando);
  r.cpu_ms = cpu;
  r.paginas = resumen.paginas_recorridas;
  r.propio_de_cada_pagina = propios_entre(cortes);
  return r;
}

std::vector<double> propios_por_pagina(const std::vector<Recorrido>& corridas) {
  std::vector<double> v;
  for (const Recorrido& r : corridas) v.push_back(r.propio_por_pagina_ms());
  return v;
}

std::vector<double> propios_por_pagina_con_avance(const std::vector<Recorrido>& corridas) {
  std::vector<double> v;
  for (const Recorrido& r : corridas) v.push_back(r.propio_por_pagina_con_avance_ms());
  return v;
}

void imprimir_largo(const std::vector<Recorrido>& corridas, int paginas) {
  std::vector<double> recorrido, esperas, espera_final, cpu, mediana_de_paginas, peor_pagina, ultima_pagina;
  for (const Recorrido& r : corridas) {
    recorrido.push_back(r.recorrido_ms);
    esperas.push_back(r.esperas_ms);
    espera_final.push_back(r.espera_final_ms);
    cpu.push_back(r.cpu_por_pagina_ms());
    const std::vector<double>& p = r.propio_de_cada_pagina;
    mediana_de_paginas.push_back(bench_tramelio::mediana(p));
    peor_pagina.push_back(*std::max_element(p.begin(), p.end() - 1));
    ultima_pagina.push_back(p.back());
  }
  const std::vector<double> por_pagina = propios_por_pagina(corridas);
  char objetivo[96];
  std::snprintf(objetivo, sizeof objetivo, "objetivo: < %.0f ms por página → %s", kObjetivoMsPorPagina,
                bench_tramelio::veredicto(bench_tramelio::mediana(por_pagina) < kObjetivoMsPorPagina).c_str());
  std::printf("\n%d páginas × %d documentos (PDF de 4 KB), paginador con todos los números\n", paginas,
              kFilasPorPagina);
  bench_tramelio::imprimir_cifra("recorrido (inicio → 'Recorrido terminado.')", recorrido, "ms", "pared");
  bench_tramelio::imprimir_cifra("esperas fijas dormidas por el hilo del recorrido", esperas, "ms", "excluidas");
  bench_tramelio::imprimir_cifra("espera final por el pool y su cierre", espera_final, "ms", "excluida");
  bench_tramelio::imprimir_cifra("tiempo propio del motor por página", por_pagina, "ms", objetivo);
  bench_tramelio::imprimir_cifra("— por página que avanza (sin la última)", propios_por_pagina_con_avance(corridas), "ms",
                                 "la que se compara entre largos");
  bench_tramelio::imprimir_cifra("mediana de las páginas", mediana_de_paginas, "ms", "referencia");
  bench_tramelio::imprimir_cifra("la más lenta (sin la última)", peor_pagina, "ms", "referencia");
  bench_tramelio::imprimir_cifra("la última (con el final de la tabla)", ultima_pagina, "ms", "referencia");
  bench_tramelio::imprimir_cifra("CPU del hilo del recorrido por página", cpu, "ms",
                                 "lo que es trabajo de este proceso; el resto es esperar a Chrome");
}

void imprimir(const std::vector<Recorrido>& cortos, const std::vector<Recorrido>& largos, double escala) {
  std::printf("\nbench_paginas: descarga completa, %d y %d páginas recorridas alternadamente en la misma corrida\n",
              kPaginasCorto, kPaginasLargo);
  std::printf("Escala de esperas %.2f, %zu corridas de cada una; portal simulado en este proceso, Chrome aparte.\n",
              escala, cortos.size());
  std::printf("\n  Por página = (recorrido - esperas fijas) / páginas. Incluye el trabajo de Chrome sobre cada\n"
              "  página y las respuestas del portal; las transferencias corren en los 3 hilos del pool mientras\n"
              "  tanto y no se restan. La espera final por lo que le queda al pool no se cuenta.\n");
  imprimir_largo(cortos, kPaginasCorto);
  imprimir_largo(largos, kPaginasLargo);
  const double corto = bench_tramelio::mediana(propios_por_pagina_con_avance(cortos));
  const double largo = bench_tramelio::mediana(propios_por_pagina_con_avance(largos));
  const double razon = largo / corto;
  std::printf("\nRazón %d/%d páginas del tiempo propio por página que avanza: %.2f (objetivo: <= %.2f → %s)\n",
              kPaginasLargo,
              kPaginasCorto, razon, kObjetivoRazonLargoCorto,
              bench_tramelio::veredicto(razon <= kObjetivoRazonLargoCorto).c_str());
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor& salida) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  portal_simulado::Portal portal(escenario_extenso(kPaginasCorto));
  portal.iniciar();
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
  const portal_simulado::Escenario corto = escenario_extenso(kPaginasCorto);
  const portal_simulado::Escenario largo = escenario_extenso(kPaginasLargo);
  std::vector<Recorrido> cortos;
  std::vector<Recorrido> largos;
  for (int i = 0; i < repeticiones; ++i) {
    for (const auto& [escenario, paginas, corridas] :
         {std::tuple{&corto, kPaginasCorto, &cortos}, std::tuple{&largo, kPaginasLargo, &largos}}) {
      portal.modificar_escenario([&](portal_simulado::Escenario& e) { e = *escenario; });
      corridas->push_back(medir_recorrido(salida, paginas));
      bench_tramelio::avisar_avance(paginas == kPaginasCorto ? "corrida corta" : "corrida larga", i + 1, repeticiones,
                                    bench_tramelio::cifra(corridas->back().propio_por_pagina_ms(), "ms propios por página"));
    }
  }
  vaciar_descargas();
  imprimir(cortos, largos, entorno.escala());
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {kTituloPagina, kFinRecorrido},
                                            correr);
}
