// bench_cedulas: the notices check (chequear_y_descargar_cedulas, as console
// option 6 runs it) on an inbox of 20 pages × 25 notices: the first run,
// which saves only the newest notice, and then a run with 60 new notices above
// the reference, across three pages. The engine's own time beyond the fixed
// pauses: per saved notice, and for the whole run; and the engine process's
// peak memory in each run.
//
// The portal runs as a program of its own (so is Chrome): the process's
// memory is the engine's. The second run's inbox is the first one's with 60
// notices on top, served by a new portal program at the same address.
// "Own time" is wall time less what the check's thread slept in the fixed
// pauses; it still holds Chrome's work (opening each viewer, reading each
// table) and the portal's answers.
#include "tramelio/cedulas.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "soporte.h"
#include "tramelio/acceso.h"

namespace {

using bench_tramelio::Marca;
using bench_tramelio::Reloj;
using comun::Registro;

// A twentieth of every fixed pause: short, and the portal's scripts still keep up.
constexpr const char* kEscalaEsperas = "0.05";
constexpr int kRepeticionesPorDefecto = 3;
constexpr int kPaginas = 20;
constexpr int kPorPagina = 25;
constexpr int kNuevas = 60;
constexpr double kObjetivoMsPorCedula = 250;
constexpr double kObjetivoMemoriaMib = 32;

const char* const kNueva = "Descargando cédula nueva: ";
const char* const kGuardada = "✅ Cédula guardada en: ";
const char* const kFinRecorrido = "Nueva referencia actualizada: ";
const char* const kBase = "Primera corrida: ";
const char* const kBaseGuardada = "Cédula base descargada: ";

// The inbox with `nuevas` notices above the first run's 500 (ids counting
// down, five a day; the old ones keep their ids and dates).
std::string escribir_escenario(const std::string& carpeta, int nuevas) {
  const int total = kPaginas * kPorPagina + nuevas;
  const Registro escenario{{"basado_en", "notificaciones_extensa"},
                           {"nombre", "bench_cedulas"},
                           {"descripcion", "bandeja para bench_cedulas"},
                           {"notificaciones",
                            {{"generar",
                              {{"cantidad", total},
                               {"id_inicial", std::to_string(25000000001000LL + nuevas)},
                               {"fecha_inicial", nuevas == 0 ? "19/12/2025" : "31/12/2025"}}}}}};
  const std::string ruta = comun::unir_ruta(carpeta, "cedulas_" + std::to_string(nuevas) + ".json");
  comun::guardar_json(ruta, escenario);
  return ruta;
}

// The engine's state of notices back to a fresh installation's.
void empezar_de_cero() {
  const comun::RutasQuelvo& r = comun::rutas();
  comun::borrar_archivo(r.CEDULAS_DESCARGADAS_FILE);
  comun::borrar_archivo(r.CEDULAS_PENDIENTES_FILE);
  std::filesystem::remove_all(comun::ruta(r.CEDULAS_DIR));
  tramelio::asegurar_estructura();
}

struct Corrida {
  double pared_ms = 0;
  double esperas_ms = 0;
  double propio_ms() const { return pared_ms - esperas_ms; }
  // Own time from one notice's "Descargando" line to the next one's, and
  // from the first one to the end of the walk spread over every notice.
  std::vector<double> propio_entre_cedulas;
  double propio_por_cedula_ms = 0;
  double propio_base_ms = 0;  // the first run's one notice, from choosing it to its registration
  double pico_mib = 0;
  std::size_t guardadas = 0;
};

double propio_entre(const Marca& desde, const Marca& hasta) {
  return bench_tramelio::ms_entre(desde.cuando, hasta.cuando) -
         static_cast<double>(hasta.ms_esperados - desde.ms_esperados);
}

Corrida correr_chequeo(bench_tramelio::SalidaDelMotor& salida) {
  salida.reiniciar();
  bench_tramelio::reiniciar_pico_de_memoria();
  Corrida c;
  const std::int64_t dormido_antes = comun::ms_esperados_en_este_hilo();
  const auto inicio = Reloj::now();
  {
    const bench_tramelio::RespuestasDemo respuestas;
    tramelio::chequear_y_descargar_cedulas();
  }
  c.pared_ms = bench_tramelio::ms_entre(inicio, Reloj::now());
  c.esperas_ms = static_cast<double>(comun::ms_esperados_en_este_hilo() - dormido_antes);
  c.pico_mib = bench_tramelio::memoria_del_proceso().pico_mib;
  c.guardadas = salida.marcas(kGuardada).size();
  const std::vector<Marca> nuevas = salida.marcas(kNueva);
  const std::vector<Marca> fin = salida.marcas(kFinRecorrido);
  for (std::size_t i = 0; i + 1 < nuevas.size(); ++i)
    c.propio_entre_cedulas.push_back(propio_entre(nuevas[i], nuevas[i + 1]));
  const std::vector<Marca> base = salida.marcas(kBase);
  const std::vector<Marca> base_guardada = salida.marcas(kBaseGuardada);
  if (!base.empty() && !base_guardada.empty()) c.propio_base_ms = propio_entre(base.front(), base_guardada.front());
  if (!nuevas.empty() && !fin.empty()) {
    c.propio_por_cedula_ms = propio_entre(nuevas.front(), fin.back()) / static_cast<double>(nuevas.size());
  }
  return c;
}

void exigir(bool condicion, const std::string& que) {
  if (!condicion) throw std::runtime_error(que);
}

struct Resultados {
  std::vector<double> primera_propio, primera_pared, primera_base, primera_pico;
  std::vector<double> nuevas_propio, nuevas_pared, nuevas_por_cedula, nuevas_mediana_entre, nuevas_pico;
};

void imprimir(const Resultados& r, double escala, int repeticiones) {
  std::printf("\nbench_cedulas: chequeo de cédulas en una bandeja de %d páginas × %d\n", kPaginas, kPorPagina);
  std::printf("Escala de esperas %.2f, %d repeticiones; portal simulado y Chrome en procesos aparte.\n\n", escala,
              repeticiones);
  std::printf("Primera corrida (guarda sólo la más nueva)\n");
  bench_tramelio::imprimir_cifra("pared", r.primera_pared, "ms", "incluye las esperas fijas escaladas");
  bench_tramelio::imprimir_cifra("tiempo propio (pared - esperas)", r.primera_propio, "ms",
                                 "referencia: ingreso, módulo, una página y una cédula");
  bench_tramelio::imprimir_cifra("tiempo propio de la cédula base (elegirla, abrirla, guardarla, registrarla)",
                                 r.primera_base, "ms", "referencia");
  std::printf("\nCorrida con %d cédulas nuevas (tres páginas)\n", kNuevas);
  bench_tramelio::imprimir_cifra("pared", r.nuevas_pared, "ms", "incluye las esperas fijas escaladas");
  bench_tramelio::imprimir_cifra("tiempo propio (pared - esperas)", r.nuevas_propio, "ms", "referencia");
  const double por_cedula = bench_tramelio::mediana(r.nuevas_por_cedula);
  bench_tramelio::imprimir_cifra("tiempo propio por cédula (de la primera nueva al fin del recorrido / 60)",
                                 r.nuevas_por_cedula, "ms",
                                 "objetivo: < " + bench_tramelio::cifra(kObjetivoMsPorCedula, "ms", 0) + " → " +
                                     bench_tramelio::veredicto(por_cedula < kObjetivoMsPorCedula));
  bench_tramelio::imprimir_cifra("tiempo propio entre dos cédulas seguidas (mediana de cada corrida)",
                                 r.nuevas_mediana_entre, "ms", "referencia: sin el paso de página");
  std::printf("\nMemoria del proceso del motor (sin Chrome ni el portal)\n");
  for (const auto& [nombre, valores] :
       {std::pair{"primera corrida", &r.primera_pico}, std::pair{"corrida con 60 nuevas", &r.nuevas_pico}}) {
    const double pico = *std::max_element(valores->begin(), valores->end());
    std::printf("  pico residente (VmHWM), %-22s %6.1f MiB  [objetivo: < %.0f MiB → %s]\n", nombre, pico,
                kObjetivoMemoriaMib, bench_tramelio::veredicto(pico < kObjetivoMemoriaMib).c_str());
  }
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor& salida) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  const bench_tramelio::CarpetaTemporal escenarios("quelvo-bench-cedulas");
  const std::string primera = escribir_escenario(escenarios.ruta(), 0);
  const std::string con_nuevas = escribir_escenario(escenarios.ruta(), kNuevas);
  Resultados r;
  int puerto = 0;
  for (int i = 0; i < repeticiones; ++i) {
    empezar_de_cero();
    Corrida a;
    {
      const bench_tramelio::PortalExterno portal(primera, puerto);
      if (puerto == 0) {
        puerto = std::stoi(portal.url_base().substr(portal.url_base().rfind(':') + 1));
        bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
      }
      a = correr_chequeo(salida);
    }
    exigir(a.guardadas == 1, "la primera corrida guardó " + std::to_string(a.guardadas) + " cédulas, no 1");
    Corrida b;
    {
      const bench_tramelio::PortalExterno portal(con_nuevas, puerto);
      b = correr_chequeo(salida);
    }
    exigir(b.guardadas == static_cast<std::size_t>(kNuevas),
           "la segunda corrida guardó " + std::to_string(b.guardadas) + " cédulas, no " + std::to_string(kNuevas));
    exigir(tramelio::cargar_cedulas_descargadas()["cedulas"].size() == kNuevas + 1u, "el registro no tiene 61 cédulas");
    r.primera_pared.push_back(a.pared_ms);
    r.primera_propio.push_back(a.propio_ms());
    r.primera_base.push_back(a.propio_base_ms);
    r.primera_pico.push_back(a.pico_mib);
    r.nuevas_pared.push_back(b.pared_ms);
    r.nuevas_propio.push_back(b.propio_ms());
    r.nuevas_por_cedula.push_back(b.propio_por_cedula_ms);
    r.nuevas_mediana_entre.push_back(bench_tramelio::mediana(b.propio_entre_cedulas));
    r.nuevas_pico.push_back(b.pico_mib);
    bench_tramelio::avisar_avance("repetición", i + 1, repeticiones,
                                  bench_tramelio::cifra(b.propio_por_cedula_ms, "ms propios por cédula"));
  }
  imprimir(r, entorno.escala(), repeticiones);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto,
                                            {kNueva, kGuardada, kFinRecorrido, kBase, kBaseGuardada}, correr);
}
