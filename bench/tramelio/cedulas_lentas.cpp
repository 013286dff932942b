// bench_cedulas_lentas: the notices check (chequear_y_descargar_cedulas, as
// console option 6 runs it) at the product's own pauses (wait scale 1)
// against a portal slower than them, as a busy court portal is now and then:
//
//   1. page 2 of the list comes 15 s after its click, more than the 12 s the
//      pagination watches the list before it takes a click as answered
//      without a change; six new notices on three pages, the reference on
//      page 4 and a notice to retry below it;
//   2. every new notice's PDF comes 20 s after its click, more than the 18 s
//      wait for a viewer and the 10 s wait for a download, through a blob:
//      page, a tab on the PDF, a viewer with a download button and a blob:
//      page again.
//
// Each scenario runs the check once and, when that run reports its walk
// incomplete, once more. Printed: what each run saved, whether every file
// holds its own notice's PDF (and none another's), what became of the
// reference and of the notices to retry, what was reported as gone from the
// list, and how long each run took. It meets its goal when every notice
// ends saved and right, possibly by the second run, and no file ever holds
// another notice's document. The runs take minutes: this is no test.
#include "tramelio/cedulas.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/tiempo.h"
#include "portal_simulado/documentos.h"
#include "portal_simulado/portal.h"
#include "soporte.h"
#include "tramelio/acceso.h"

namespace {

using bench_tramelio::Reloj;
using comun::Registro;
using portal_simulado::Escenario;
using portal_simulado::RespuestaDe;

// The product's own pauses, unless QUELVO_ESCALA_ESPERAS says otherwise.
constexpr const char* kEscalaEsperas = "1";
constexpr int kRepeticionesPorDefecto = 1;
// Slower than the pause each one outlasts at scale 1, within the 30 s network deadline.
constexpr int kPagina2Ms = 15000;
constexpr int kPdfMs = 20000;

const char* const kIncompleto = "⚠️ El recorrido de notificaciones quedó incompleto";
const char* const kDesaparecida = "Aviso: la cédula ";

struct Escena {
  const char* nombre;
  std::function<void(Escenario&)> preparar;
  const char* registro;    // the registry before the first run
  const char* pendientes;  // the retry list before it; empty: none
  std::vector<std::string> esperadas;  // the notices that must end saved
};

portal_simulado::Cedula nueva_cedula(const std::string& id, portal_simulado::VisorCedula visor) {
  portal_simulado::Cedula c;
  c.id = id;
  c.fecha = "6 ene";
  c.expediente = "CCC 016351/2025 - IMPUTADO: PEREZ, JUAN CARLOS s/ ROBO";
  c.autor = "JUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 12";
  c.visor = visor;
  c.documento.id = "cedula-" + id;
  c.documento.tamano = 16 * 1024;
  c.documento.titulo = "CEDULA DE NOTIFICACION " + id;
  return c;
}

void lenta(Escenario& e, RespuestaDe de, int pagina, const std::string& clave, int ms) {
  portal_simulado::RespuestaLenta r;
  r.de = de;
  r.pagina = pagina;
  r.clave = clave;
  r.ms = ms;
  e.respuestas_lentas.push_back(r);
}

std::vector<Escena> escenas() {
  using portal_simulado::VisorCedula;
  return {
      {"Página 2 de la lista 15 s tarde (seis nuevas en tres páginas, la referencia en la 4 y una para reintentar)",
       [](Escenario& e) {
         e.notificaciones.cedulas.resize(8);
         e.notificaciones.filas_por_pagina = 2;
         lenta(e, RespuestaDe::pagina_notificaciones, 2, "", kPagina2Ms);
       },
       R"({"ultima_cedula_id": "20241223000119", "cedulas": {}})",
       R"({"cedulas": {"20241219000112": {"fecha_envio": "2024-12-19", "fecha_txt": "19/12/2024",
           "expediente": "", "autor": "", "fallida_en": "2025-01-04 10:00:00", "intentos": 1, "ultimo_error": "500"}}})",
       {"20250105000151", "20250104000148", "20250103000140", "20250102000139", "20241230000133", "20241227000127",
        "20241219000112"}},
      {"PDF de cada cédula nueva 20 s tarde (blob, pestaña con el PDF, visor con botón, blob)",
       [](Escenario& e) {
         const std::vector<portal_simulado::Cedula> nuevas = {
             nueva_cedula("20250106000244", VisorCedula::blob_pagina), nueva_cedula("20250106000243", VisorCedula::pdf),
             nueva_cedula("20250106000242", VisorCedula::html_descarga),
             nueva_cedula("20250106000241", VisorCedula::blob_pagina)};
         e.notificaciones.cedulas.insert(e.notificaciones.cedulas.begin(), nuevas.begin(), nuevas.end());
         for (const auto& c : nuevas) lenta(e, RespuestaDe::documento, 0, c.documento.id, kPdfMs);
       },
       R"({"ultima_cedula_id": "20250105000151", "cedulas": {}})", "",
       {"20250106000244", "20250106000243", "20250106000242", "20250106000241"}},
  };
}

// The notice whose document a saved file holds, among the scenario's; empty for none.
std::string cedula_del_archivo(const Escenario& e, const std::string& ruta) {
  for (const auto& c : e.notificaciones.cedulas) {
    if (portal_simulado::archivo_coincide(c.documento, ruta)) return c.id;
  }
  return "";
}

struct Resultado {
  double segundos = 0;
  int guardadas_bien = 0;  // of the expected, registered with a file holding its own PDF
  int ajenas = 0;          // files under the notices folder that hold another notice's PDF, or none
  std::string referencia;
  std::size_t pendientes = 0;
  std::size_t desaparecidas = 0;
  bool incompleto = false;
};

Resultado medir(const Escenario& e, const Escena& escena, bench_tramelio::SalidaDelMotor& salida) {
  salida.reiniciar();
  Resultado r;
  const auto inicio = Reloj::now();
  {
    const bench_tramelio::RespuestasDemo respuestas;
    tramelio::chequear_y_descargar_cedulas();
  }
  r.segundos = bench_tramelio::ms_entre(inicio, Reloj::now()) / 1000.0;
  r.incompleto = !salida.marcas(kIncompleto).empty();
  r.desaparecidas = salida.marcas(kDesaparecida).size();
  const Registro registro = tramelio::cargar_cedulas_descargadas();
  r.referencia = registro["ultima_cedula_id"].is_string() ? registro["ultima_cedula_id"].get<std::string>() : "null";
  r.pendientes = tramelio::cargar_cedulas_pendientes().size();
  std::map<std::string, std::string> de_quien;  // file → the notice its bytes are
  for (const auto& a : std::filesystem::recursive_directory_iterator(comun::ruta(comun::rutas().CEDULAS_DIR))) {
    if (a.is_regular_file()) de_quien[comun::texto_de_ruta(a.path())] = cedula_del_archivo(e, comun::texto_de_ruta(a.path()));
  }
  for (const auto& [ruta, id] : de_quien) {
    const bool suya = registro["cedulas"].contains(id) && comun::texto_de(registro["cedulas"][id], "archivo") == ruta;
    if (!suya) ++r.ajenas;
  }
  for (const std::string& id : escena.esperadas) {
    if (!registro["cedulas"].contains(id)) continue;
    const auto it = de_quien.find(comun::texto_de(registro["cedulas"][id], "archivo"));
    if (it != de_quien.end() && it->second == id) ++r.guardadas_bien;
  }
  return r;
}

void empezar(const Escena& escena) {
  const comun::RutasQuelvo& rutas = comun::rutas();
  std::filesystem::remove_all(comun::ruta(rutas.CEDULAS_DIR));
  comun::borrar_archivo(rutas.CEDULAS_PENDIENTES_FILE);
  tramelio::asegurar_estructura();
  comun::escribir_archivo_atomico(rutas.CEDULAS_DESCARGADAS_FILE, escena.registro);
  if (*escena.pendientes) comun::escribir_archivo_atomico(rutas.CEDULAS_PENDIENTES_FILE, escena.pendientes);
}

void imprimir_corrida(int n, const Resultado& r, std::size_t esperadas) {
  std::printf("  corrida %d: %d de %zu guardadas con su propio PDF, %d archivo(s) con el PDF de otra o de ninguna; "
              "referencia %s; para reintentar %zu; informadas como desaparecidas %zu; recorrido %s; %.1f s\n",
              n, r.guardadas_bien, esperadas, r.ajenas, r.referencia.c_str(), r.pendientes, r.desaparecidas,
              r.incompleto ? "incompleto" : "completo", r.segundos);
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor& salida) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("demo"));
  portal.iniciar();
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
  std::printf("\nbench_cedulas_lentas: chequeo de cédulas con un portal más lento que las pausas\n");
  std::printf("Escala de esperas %.2f, %d repetición(es); portal simulado en este proceso.\n", entorno.escala(),
              repeticiones);
  bool cumple = true;
  for (int i = 0; i < repeticiones; ++i) {
    for (const Escena& escena : escenas()) {
      const Escenario base = portal_simulado::cargar_escenario("demo");
      portal.modificar_escenario([&](Escenario& e) {
        e = base;
        escena.preparar(e);
      });
      portal.cerrar_sesiones();
      const Escenario e = portal.escenario();
      empezar(escena);
      std::printf("\n%s\n", escena.nombre);
      Resultado r = medir(e, escena, salida);
      imprimir_corrida(1, r, escena.esperadas.size());
      bool bien = r.ajenas == 0 && r.desaparecidas == 0;
      const bool segunda = r.incompleto;
      if (segunda) {
        r = medir(e, escena, salida);
        imprimir_corrida(2, r, escena.esperadas.size());
        bien = bien && r.ajenas == 0 && r.desaparecidas == 0;
      }
      bien = bien && r.guardadas_bien == static_cast<int>(escena.esperadas.size());
      std::printf("  → todas guardadas con su propio PDF%s, ninguna con el de otra: %s\n",
                  segunda ? " (en la segunda corrida)" : "", bench_tramelio::veredicto(bien).c_str());
      std::fflush(stdout);
      cumple = cumple && bien;
    }
    bench_tramelio::avisar_avance("repetición", i + 1, repeticiones, cumple ? "cumple" : "NO CUMPLE");
  }
  if (!cumple) throw std::runtime_error("alguna cédula no quedó guardada con su propio PDF");
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {kIncompleto, kDesaparecida},
                                            correr);
}
