// bench_ingreso: the engine's own time from launching Chrome to reading the
// proceedings of the case file it opened (sign-on, case-query tab, search,
// result), beyond the fixed pauses, and the engine process's peak memory over
// that sequence.
//
// The portal runs as a program of its own and Chrome is a process of its
// own, so this process's resident memory is the engine's (with the browser
// layer and the libraries it loads). The engine's own time is the wall time
// less what this thread slept in the fixed pauses: it still holds Chrome's
// work on the pages and the portal's answers, which the engine waits for.
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/tiempo.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace {

using bench_tramelio::Reloj;

// A twentieth of every fixed pause: short, and the portal's scripts still keep up.
constexpr const char* kEscalaEsperas = "0.05";
constexpr int kRepeticionesPorDefecto = 5;
constexpr double kObjetivoMemoriaMib = 32;

// The steps of the sequence, in order.
const char* const kPasos[] = {"abrir_portal (lanza Chrome, abre el ingreso)",
                              "ingresar_al_portal",
                              "abrir_consultas_en_nueva_pestana",
                              "completar_busqueda_unificada",
                              "resolver_resultado_o_expediente_directo",
                              "obtener_actuaciones_visibles"};
constexpr std::size_t kCantidadPasos = std::size(kPasos);

struct Medicion {
  double pared_ms = 0;
  double esperas_ms = 0;
  double propio_ms() const { return pared_ms - esperas_ms; }
};

// Times one step: its wall time and what this thread slept in it.
Medicion medir(const std::function<void()>& paso) {
  const std::int64_t dormido_antes = comun::ms_esperados_en_este_hilo();
  const auto inicio = Reloj::now();
  paso();
  return {bench_tramelio::ms_entre(inicio, Reloj::now()),
          static_cast<double>(comun::ms_esperados_en_este_hilo() - dormido_antes)};
}

struct Arranque {
  double hasta_version_ms = 0;
  double hasta_pagina_ms = 0;
};

// Launch to Chrome's first answer, and on to a context with its first page.
Arranque medir_arranque() {
  const auto inicio = Reloj::now();
  std::unique_ptr<navegador::Navegador> nav = tramelio::abrir_chrome_quelvo();
  nav->version();
  const auto con_version = Reloj::now();
  navegador::Contexto contexto = nav->nuevo_contexto();
  contexto.nueva_pagina();
  const auto con_pagina = Reloj::now();
  nav->cerrar();
  return {bench_tramelio::ms_entre(inicio, con_version), bench_tramelio::ms_entre(inicio, con_pagina)};
}

// The whole sequence, step by step; fails when the case file shows no proceedings.
std::vector<Medicion> medir_secuencia() {
  std::vector<Medicion> pasos;
  std::unique_ptr<tramelio::SesionPortal> sesion;
  std::unique_ptr<navegador::Pagina> consulta;
  std::vector<tramelio::Actuacion> actuaciones;
  pasos.push_back(medir([&] { sesion = std::make_unique<tramelio::SesionPortal>(tramelio::abrir_portal()); }));
  pasos.push_back(medir([&] { tramelio::ingresar_al_portal(*sesion, {"demo", "demo"}); }));
  pasos.push_back(medir([&] {
    consulta = std::make_unique<navegador::Pagina>(tramelio::abrir_consultas_en_nueva_pestana(sesion->pagina));
  }));
  const tramelio::Causa causa{"CCC", "16351", "2025"};
  pasos.push_back(medir([&] { tramelio::completar_busqueda_unificada(*consulta, causa); }));
  pasos.push_back(medir([&] { tramelio::resolver_resultado_o_expediente_directo(*consulta, causa); }));
  pasos.push_back(medir([&] { actuaciones = tramelio::obtener_actuaciones_visibles(*consulta); }));
  sesion->navegador->cerrar();
  if (actuaciones.empty()) throw std::runtime_error("el expediente abierto no mostró actuaciones");
  return pasos;
}

Medicion total(const std::vector<Medicion>& pasos) {
  Medicion t;
  for (const Medicion& m : pasos) {
    t.pared_ms += m.pared_ms;
    t.esperas_ms += m.esperas_ms;
  }
  return t;
}

struct Resultados {
  std::vector<double> hasta_version, hasta_pagina, pared, esperas, propio;
  std::vector<std::vector<double>> propio_por_paso = std::vector<std::vector<double>>(kCantidadPasos);
  double pico_primera_mib = 0;
};

void imprimir(const Resultados& r, double escala, int corridas) {
  const bench_tramelio::Memoria memoria = bench_tramelio::memoria_del_proceso();
  std::printf("\nbench_ingreso: del lanzamiento de Chrome a las actuaciones del expediente abierto\n");
  std::printf("Escala de esperas %.2f, %d corridas; portal simulado (demo) y Chrome en procesos aparte.\n\n", escala,
              corridas);
  std::printf("Arranque del navegador\n");
  bench_tramelio::imprimir_cifra("lanzar + primera respuesta (version)", r.hasta_version, "ms",
                                 "sin objetivo fijado: referencia");
  bench_tramelio::imprimir_cifra("lanzar + contexto + primera página", r.hasta_pagina, "ms",
                                 "sin objetivo fijado: referencia");
  std::printf("\nSecuencia abrir_portal → ... → obtener_actuaciones_visibles\n");
  bench_tramelio::imprimir_cifra("pared", r.pared, "ms", "incluye las esperas fijas escaladas");
  bench_tramelio::imprimir_cifra("esperas fijas dormidas por el hilo", r.esperas, "ms", "excluidas");
  bench_tramelio::imprimir_cifra("tiempo propio del motor (pared - esperas)", r.propio, "ms",
                                 "sin objetivo fijado; incluye el trabajo de Chrome y las respuestas del portal");
  std::printf("\nTiempo propio por paso (pared - esperas)\n");
  for (std::size_t i = 0; i < kCantidadPasos; ++i) {
    bench_tramelio::imprimir_cifra(kPasos[i], r.propio_por_paso[i], "ms", "referencia");
  }
  std::printf("  (ingresar_al_portal espera además la quietud de red del navegador, 500 ms sin pedidos en curso,\n"
              "  que no es una espera fija y no se escala)\n");
  std::printf("\nMemoria del proceso del motor (sin Chrome ni el portal)\n");
  std::printf("  pico residente (VmHWM) tras la primera secuencia: %6.1f MiB  [objetivo: < %.0f MiB → %s]\n",
              r.pico_primera_mib, kObjetivoMemoriaMib,
              bench_tramelio::veredicto(r.pico_primera_mib < kObjetivoMemoriaMib).c_str());
  std::printf("  pico residente (VmHWM) tras todas las corridas:   %6.1f MiB  [objetivo: < %.0f MiB → %s]\n",
              memoria.pico_mib, kObjetivoMemoriaMib,
              bench_tramelio::veredicto(memoria.pico_mib < kObjetivoMemoriaMib).c_str());
  std::printf("  residente ahora (VmRSS):                          %6.1f MiB\n", memoria.residente_mib);
}

void correr(int corridas) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  const bench_tramelio::PortalExterno portal("demo");
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
  Resultados r;
  for (int i = 0; i < corridas; ++i) {
    const Arranque a = medir_arranque();
    r.hasta_version.push_back(a.hasta_version_ms);
    r.hasta_pagina.push_back(a.hasta_pagina_ms);
    const std::vector<Medicion> pasos = medir_secuencia();
    if (i == 0) r.pico_primera_mib = bench_tramelio::memoria_del_proceso().pico_mib;
    const Medicion t = total(pasos);
    r.pared.push_back(t.pared_ms);
    r.esperas.push_back(t.esperas_ms);
    r.propio.push_back(t.propio_ms());
    for (std::size_t p = 0; p < kCantidadPasos; ++p) r.propio_por_paso[p].push_back(pasos[p].propio_ms());
    bench_tramelio::avisar_avance("corrida", i + 1, corridas, bench_tramelio::cifra(t.propio_ms(), "ms propios"));
  }
  imprimir(r, entorno.escala(), corridas);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {},
                                            [](int corridas, bench_tramelio::SalidaDelMotor&) { correr(corridas); });
}
