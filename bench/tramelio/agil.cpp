// bench_agil: the default mode and the agile mode (QUELVO_AGIL=1) side by
// side in one run, at the product's pauses (scale 1 unless
// QUELVO_ESCALA_ESPERAS says otherwise), on a portal whose every answer comes
// after a seeded random delay: (a) 50–300 ms, (b) the same with one answer in
// twenty taking 2–8 s. Two tasks: a whole download of an 80-page case file
// and a check of a 50-cause watch list (its first check: one document each).
//
// Each measurement runs in a child process of this program (the mode is read
// from the environment once, at the engine's first look), in a profile of its
// own, against the portal this process serves, so the portal's log tells
// what the child asked for and when. Per task, scenario and mode: wall time,
// the agile/default ratio, what is missing, the fixed pauses the task's
// thread slept, how many of the engine's waits went on past their fixed
// pause (as the engine counts them), how many answers the portal delayed
// past the engine's shortest pause, and the shortest gap between two page
// requests of the login, against the courtesy floor.
//
//   bench_agil [PAGINAS [CAUSAS [PORTAL]]]    defaults 80, 50 and "ambos"
//
// PORTAL "a" or "b" measures that portal only: two runs, one per portal, at
// the same time on a machine with cores to spare, take half the wall time
// of one run of both, each ratio still from its two modes side by side.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/tiempo.h"
#include "portal_simulado/portal.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/descarga/pool_descargas.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace {

using bench_tramelio::Reloj;
using comun::Registro;

constexpr const char* kEscalaEsperas = "1";
constexpr int kPaginasPorDefecto = 80;
constexpr int kCausasPorDefecto = 50;
constexpr int kFilasPorPagina = 4;
constexpr int kPrimerNumero = 50001;
constexpr int kCortesiaPorDefectoMs = 300;
// The engine's shortest fixed pause at scale 1: an answer delayed longer than
// this (times the wait scale) outlasted whatever fixed pause followed it.
constexpr int kPausaMasCortaMs = 500;
constexpr double kObjetivoRapidas = 0.1;
constexpr double kObjetivoConLentas = 0.25;
const tramelio::Causa kCausa{"CCC", "16351", "2025", ""};

// ---- The portal's side ------------------------------------------------------------

portal_simulado::DemorasAleatorias demoras(bool con_lentas) {
  portal_simulado::DemorasAleatorias d;
  d.activas = true;
  d.semilla = 3;
  d.lentas_cada = con_lentas ? 20 : 0;
  return d;
}

// The demo's cause with `paginas` pages of generated small PDFs behind a paginator that lists every number.
portal_simulado::Escenario escenario_descarga(int paginas) {
  return portal_simulado::escenario_desde_json(Registro{
      {"basado_en", "demo"},
      {"nombre", "bench_agil_descarga"},
      {"paginacion", {{"filas_por_pagina", kFilasPorPagina}, {"numeros", true}, {"ventana", 0}}},
      {"expedientes",
       {{"principal",
         {{"actuaciones", Registro::array()},
          {"generar", {{"cantidad", paginas * kFilasPorPagina}, {"tamano", "4 KB"}}}}}}}});
}

portal_simulado::Escenario escenario_chequeo(int causas) {
  return portal_simulado::escenario_desde_json(bench_tramelio::escenario_de_causas("bench_agil_chequeo", causas, kPrimerNumero));
}

// ---- The child: one task in one mode ---------------------------------------------------

// Missing documents of a whole download of `paginas` pages.
Registro descargar(int paginas) {
  Registro r{{"fallo", ""}};
  try {
    tramelio::descargar_expediente_y_devolver_metadata({"demo", "demo"}, kCausa);
  } catch (const std::exception& e) {
    r["fallo"] = e.what();
  }
  tramelio::esperar_descargas_en_segundo_plano();
  const auto guardados = static_cast<int>(bench_tramelio::documentos_en(tramelio::obtener_o_crear_carpeta_causa(kCausa)));
  r["faltantes"] = paginas * kFilasPorPagina - guardados;
  return r;
}

// Missing documents and causes in error of a first check of `causas` causes.
Registro chequear(int causas) {
  tramelio::asegurar_estructura();
  tramelio::guardar_lista_seguimiento({});
  for (int i = 0; i < causas; ++i) {
    tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", std::to_string(kPrimerNumero + i), "2025", ""}});
  }
  const bench_tramelio::RespuestasDemo respuestas;
  tramelio::_tramelio_gui = true;
  tramelio::chequear_causas_lista_seguimiento();
  const auto reporte = tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento");
  if (!reporte) return Registro{{"fallo", "sin reporte"}, {"faltantes", causas}};
  const std::int64_t archivos = comun::entero_de(reporte->resumen, "archivos_descargados");
  const std::int64_t con_error = comun::entero_de(reporte->resumen, "causas_con_error");
  return Registro{{"fallo", con_error > 0 ? std::to_string(con_error) + " causa(s) con error" : ""},
                  {"faltantes", causas - archivos}};
}

int medir_en_este_proceso(const std::string& tarea, int cantidad, const std::string& url_login, const std::string& salida) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  bench_tramelio::EntornoMotor::apuntar_al_portal(url_login);
  tramelio::asegurar_estructura();
  const auto inicio = Reloj::now();
  Registro r = tarea == "descarga" ? descargar(cantidad) : chequear(cantidad);
  r["pared_ms"] = bench_tramelio::ms_entre(inicio, Reloj::now());
  r["pausas_ms"] = comun::ms_esperados_en_este_hilo();
  r["esperas_largas"] = tramelio::esperas_mas_largas_que_su_pausa();
  comun::guardar_json(salida, r);
  return 0;
}

// ---- The parent: both modes side by side ------------------------------------------------

struct Medida {
  double pared_s = 0;
  double pausas_s = 0;
  int faltantes = 0;
  std::string fallo;
  std::int64_t esperas_largas = 0;  // the engine's waits that went on past their fixed pause
  int lentas = 0;                   // answers (pages, documents, sign-on ...) the portal delayed past the shortest pause
  std::optional<std::chrono::milliseconds> separacion;  // shortest gap between two page requests of the login
};

double escala_de_esperas() {
  const char* valor = std::getenv("QUELVO_ESCALA_ESPERAS");
  return valor ? std::atof(valor) : std::atof(kEscalaEsperas);
}

int pausa_mas_corta_ms() { return static_cast<int>(kPausaMasCortaMs * escala_de_esperas()); }

Medida medir_en_hijo(portal_simulado::Portal& portal, const std::string& tarea, int cantidad, bool agil,
                     const std::string& carpeta) {
  const std::string salida = comun::unir_ruta(carpeta, "medida.json");
  // Both modes meet the same seeded sequence of delays: it starts anew with any change of the scenario.
  portal.modificar_escenario([](portal_simulado::Escenario&) {});
  portal.limpiar_solicitudes();
  if (agil) {
    setenv("QUELVO_AGIL", "1", 1);
  } else {
    unsetenv("QUELVO_AGIL");
  }
  const int nulo = open("/dev/null", O_WRONLY);
  const pid_t hijo = bench_tramelio::lanzar_programa(
      {"/proc/self/exe", "--medir", tarea, std::to_string(cantidad), portal.url_login(), salida}, nulo);
  close(nulo);
  const int estado = bench_tramelio::esperar_programa(hijo);
  unsetenv("QUELVO_AGIL");
  Medida m;
  if (estado != 0 || !comun::existe(salida)) {
    m.fallo = "la medición terminó con estado " + std::to_string(estado);
    m.faltantes = -1;
    return m;
  }
  const Registro r = comun::leer_json(salida);
  std::filesystem::remove(comun::ruta(salida));
  m.pared_s = r["pared_ms"].get<double>() / 1000;
  m.pausas_s = static_cast<double>(r["pausas_ms"].get<std::int64_t>()) / 1000;
  m.faltantes = static_cast<int>(r["faltantes"].get<std::int64_t>());
  m.fallo = r["fallo"].get<std::string>();
  m.esperas_largas = r["esperas_largas"].get<std::int64_t>();
  const std::vector<portal_simulado::Solicitud> registro = portal.solicitudes();
  for (const portal_simulado::Solicitud& s : registro) m.lentas += s.demora_aleatoria_ms > pausa_mas_corta_ms();
  m.separacion = portal_simulado::menor_separacion_entre_paginas(registro);
  return m;
}

int cortesia_ms() {
  const char* valor = std::getenv("QUELVO_CORTESIA_MS");
  return valor ? std::atoi(valor) : kCortesiaPorDefectoMs;
}

bool respeta_el_piso(const Medida& m) { return !m.separacion || m.separacion->count() >= cortesia_ms(); }

void imprimir_modo(const char* modo, const Medida& m) {
  const std::string separacion =
      m.separacion ? std::to_string(m.separacion->count()) + " ms (" + (respeta_el_piso(m) ? "respeta" : "NO respeta") +
                         " el piso de " + std::to_string(cortesia_ms()) + " ms)"
                   : "—";
  std::printf("    %-10s pared %8.1f s  pausas fijas %8.1f s  faltantes %3d  esperas más largas que su pausa %4lld  "
              "respuestas lentas del portal (> %d ms) %3d  menor separación entre páginas %s%s\n",
              modo, m.pared_s, m.pausas_s, m.faltantes, static_cast<long long>(m.esperas_largas), pausa_mas_corta_ms(),
              m.lentas, separacion.c_str(), m.fallo.empty() ? "" : ("  (" + m.fallo + ")").c_str());
}

void comparar(portal_simulado::Portal& portal, const char* titulo, const std::string& tarea, int cantidad,
              double objetivo, const std::string& carpeta) {
  const Medida defecto = medir_en_hijo(portal, tarea, cantidad, false, carpeta);
  bench_tramelio::avisar_avance(tarea.c_str(), 1, 2, "por defecto " + bench_tramelio::cifra(defecto.pared_s, "s"));
  const Medida agil = medir_en_hijo(portal, tarea, cantidad, true, carpeta);
  bench_tramelio::avisar_avance(tarea.c_str(), 2, 2, "ágil " + bench_tramelio::cifra(agil.pared_s, "s"));
  std::printf("\n  %s\n", titulo);
  imprimir_modo("defecto", defecto);
  imprimir_modo("ágil", agil);
  const double razon = defecto.pared_s > 0 ? agil.pared_s / defecto.pared_s : 0;
  const bool sin_faltantes = defecto.faltantes == 0 && agil.faltantes == 0;
  const bool cortes = respeta_el_piso(agil);
  std::printf("    razón ágil/defecto %.3f (objetivo ≤ %.2f) → %s; cero faltantes en los dos → %s; "
              "cortesía del ágil ≥ %d ms → %s\n",
              razon, objetivo, bench_tramelio::veredicto(razon <= objetivo).c_str(),
              bench_tramelio::veredicto(sin_faltantes).c_str(), cortesia_ms(), bench_tramelio::veredicto(cortes).c_str());
}

void correr(int paginas, int causas, const std::string& cual) {
  const bench_tramelio::CarpetaTemporal carpeta("bench_agil");
  std::printf("bench_agil: escala de esperas %.2f, %d páginas de %d, %d causas; portal en este proceso, cada "
              "medición en un proceso hijo.\n"
              "\"esperas más largas que su pausa\": las que el motor contó (esperas de respuesta del portal que "
              "siguieron pasada su pausa; en el ágil también las de una condición que duraron más que la pausa que "
              "reemplazan). \"respuestas lentas del portal\": las que el portal demoró más que la pausa fija más "
              "corta del motor (%d ms a esta escala).\n",
              escala_de_esperas(), paginas, kFilasPorPagina, causas, pausa_mas_corta_ms());
  portal_simulado::Portal portal(escenario_descarga(paginas));
  portal.iniciar();
  struct Portal {
    const char* nombre;
    bool con_lentas;
    double objetivo;
  };
  for (const Portal& p : {Portal{"(a) respuestas de 50-300 ms", false, kObjetivoRapidas},
                          Portal{"(b) además una de cada veinte de 2-8 s", true, kObjetivoConLentas}}) {
    if (cual != "ambos" && cual != (p.con_lentas ? "b" : "a")) continue;
    std::printf("\n%s\n", p.nombre);
    portal.modificar_escenario([&](portal_simulado::Escenario& e) {
      e = escenario_descarga(paginas);
      e.demoras_aleatorias = demoras(p.con_lentas);
    });
    comparar(portal, ("descarga de " + std::to_string(paginas) + " páginas").c_str(), "descarga", paginas, p.objetivo,
             carpeta.ruta());
    portal.modificar_escenario([&](portal_simulado::Escenario& e) {
      e = escenario_chequeo(causas);
      e.demoras_aleatorias = demoras(p.con_lentas);
    });
    comparar(portal, ("chequeo de " + std::to_string(causas) + " causas").c_str(), "chequeo", causas, p.objetivo,
             carpeta.ruta());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--medir") {
    try {
      return medir_en_este_proceso(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_agil --medir: %s\n", e.what());
      return 1;
    }
  }
  const int paginas = argc > 1 ? std::atoi(argv[1]) : kPaginasPorDefecto;
  const int causas = argc > 2 ? std::atoi(argv[2]) : kCausasPorDefecto;
  const std::string cual = argc > 3 ? argv[3] : "ambos";
  if (cual != "a" && cual != "b" && cual != "ambos") {
    std::fprintf(stderr, "bench_agil: el portal es a, b o ambos, no \"%s\"\n", cual.c_str());
    return 2;
  }
  try {
    correr(paginas, causas, cual);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_agil: %s\n", e.what());
    return 1;
  }
  return 0;
}
