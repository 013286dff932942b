// bench_respuestas_lentas: a whole download and a watch-list check on a
// portal that answers one page later than the pause that follows a click,
// at the product's pace (scale 1, unless QUELVO_ESCALA_ESPERAS says
// otherwise): what each one saved, how it ended, how long it took.
//
// The download: the demo's case file (3 pages, 17 documents), its page 2
// answered 12 s late, past the 10 s the walk gives a click on a page number
// at scale 1. The check: the demo's cause watched from the second
// proceeding of its page 2, that page answered 17 s late, past the 15 s a
// check gives a click on a page number: seven new proceedings to find (the
// audio among them is left out, as checks do). Both must end as if the
// portal had been quick, in one run: every document saved, the cause
// counted with its news, no checkpoint left.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/tiempo.h"
#include "portal_simulado/portal.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace {

using bench_tramelio::Reloj;
using comun::Registro;

constexpr const char* kEscalaEsperas = "1";
constexpr int kRepeticionesPorDefecto = 1;
constexpr int kDemoraDescargaMs = 12000;
constexpr int kDemoraChequeoMs = 17000;
constexpr int kDocumentosDemo = 17;
constexpr int kNovedadesEsperadas = 7;  // the 6 of page 1 and the first of page 2

const tramelio::Causa kCausa{"CCC", "16351", "2025", ""};

// The demo, its page 2 answered `ms` late every time.
portal_simulado::Escenario con_pagina_2_lenta(int ms) {
  portal_simulado::Escenario e = portal_simulado::cargar_escenario("demo");
  e.respuestas_lentas.push_back({.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = 2, .ms = ms});
  return e;
}

void vaciar_descargas() {
  std::filesystem::remove_all(comun::ruta(tramelio::obtener_o_crear_carpeta_causa(kCausa)));
  tramelio::limpiar_checkpoint();
}

struct Descarga {
  double pared_ms = 0;
  std::size_t guardados = 0;
  int errores = -1;
  bool checkpoint = false;
  std::string fallo;
  bool completa() const {
    return fallo.empty() && errores == 0 && !checkpoint && guardados == static_cast<std::size_t>(kDocumentosDemo);
  }
};

Descarga medir_descarga() {
  vaciar_descargas();
  Descarga d;
  const auto inicio = Reloj::now();
  try {
    d.errores = tramelio::descargar_expediente_y_devolver_metadata({"demo", "demo"}, kCausa).resumen_descarga.errores;
  } catch (const std::exception& e) {
    d.fallo = e.what();
  }
  d.pared_ms = bench_tramelio::ms_entre(inicio, Reloj::now());
  tramelio::esperar_descargas_en_segundo_plano();
  d.guardados = bench_tramelio::documentos_en(tramelio::obtener_o_crear_carpeta_causa(kCausa));
  d.checkpoint = comun::existe(comun::rutas().CHECKPOINT_FILE);
  return d;
}

// The reference: the second proceeding of page 2, read while the portal is quick.
tramelio::Actuacion referencia_de_la_pagina_2(const portal_simulado::Portal& portal) {
  tramelio::SesionPortal sesion = tramelio::abrir_portal();
  tramelio::ingresar_al_portal(sesion, {"demo", "demo"});
  navegador::Pagina consulta = tramelio::abrir_consultas_en_nueva_pestana(sesion.pagina);
  consulta.ir_a(portal.url_expediente("principal", 2), navegador::Carga::load,
                tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
  const tramelio::Actuacion a = tramelio::obtener_actuaciones_visibles(consulta).at(1);
  sesion.navegador->cerrar();
  return a;
}

struct Chequeo {
  double pared_ms = 0;
  Registro resumen = Registro::object();
  bool referencia_movida = false;
  bool completo() const {
    return comun::entero_de(resumen, "causas_con_novedades") == 1 &&
           comun::entero_de(resumen, "novedades_totales_detectadas") == kNovedadesEsperadas &&
           comun::entero_de(resumen, "causas_con_error") == 0 && referencia_movida;
  }
};

Chequeo medir_chequeo(const tramelio::Actuacion& referencia) {
  vaciar_descargas();
  tramelio::guardar_lista_seguimiento({});
  tramelio::agregar_causa_lista_seguimiento(
      {.causa = kCausa, .ultima_actuacion = {referencia.fecha, referencia.firma}, .seguimiento_inicializado = true});
  Chequeo c;
  const auto inicio = Reloj::now();
  tramelio::chequear_causas_lista_seguimiento();
  c.pared_ms = bench_tramelio::ms_entre(inicio, Reloj::now());
  if (const std::optional<tramelio::ReporteLeido> r = tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento")) {
    c.resumen = r->resumen;
  }
  c.referencia_movida = tramelio::cargar_lista_seguimiento().at(0).ultima_actuacion.firma != referencia.firma;
  return c;
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor&) {
  const bench_tramelio::EntornoMotor entorno(kEscalaEsperas);
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("demo"));
  portal.iniciar();
  bench_tramelio::EntornoMotor::apuntar_al_portal(portal.url_login());
  tramelio::asegurar_estructura();
  // The check's prompts, answered the way the desktop answers them.
  tramelio::_tramelio_gui = true;
  comun::instalar_entrada_visible([](const std::string&) { return std::string("demo"); });
  comun::instalar_entrada_oculta([](const std::string&) { return std::string("demo"); });
  const tramelio::Actuacion referencia = referencia_de_la_pagina_2(portal);

  std::vector<Descarga> descargas;
  std::vector<Chequeo> chequeos;
  for (int i = 0; i < repeticiones; ++i) {
    portal.modificar_escenario([](portal_simulado::Escenario& e) { e = con_pagina_2_lenta(kDemoraDescargaMs); });
    descargas.push_back(medir_descarga());
    bench_tramelio::avisar_avance("descarga", i + 1, repeticiones,
                                  bench_tramelio::cifra(descargas.back().pared_ms / 1000, "s", 1));
    portal.modificar_escenario([](portal_simulado::Escenario& e) { e = con_pagina_2_lenta(kDemoraChequeoMs); });
    chequeos.push_back(medir_chequeo(referencia));
    bench_tramelio::avisar_avance("chequeo", i + 1, repeticiones,
                                  bench_tramelio::cifra(chequeos.back().pared_ms / 1000, "s", 1));
  }

  std::printf("\nbench_respuestas_lentas: escala de esperas %.2f, %d corrida(s); portal en este proceso, Chrome aparte.\n",
              entorno.escala(), repeticiones);
  std::printf("\nDescarga del expediente de la demo (3 páginas, %d documentos), su página 2 %d s tarde\n",
              kDocumentosDemo, kDemoraDescargaMs / 1000);
  std::vector<double> pared;
  for (const Descarga& d : descargas) {
    pared.push_back(d.pared_ms / 1000);
    std::printf("  guardados %zu de %d, errores %d, punto de control %s%s → %s\n", d.guardados, kDocumentosDemo,
                d.errores, d.checkpoint ? "guardado" : "borrado", d.fallo.empty() ? "" : (", falló: " + d.fallo).c_str(),
                bench_tramelio::veredicto(d.completa()).c_str());
  }
  bench_tramelio::imprimir_cifra("descarga entera, pared", pared, "s", "referencia (la página lenta adentro)");

  std::printf("\nChequeo de la causa desde la 2.ª actuación de la página 2, esa página %d s tarde\n",
              kDemoraChequeoMs / 1000);
  pared.clear();
  for (const Chequeo& c : chequeos) {
    pared.push_back(c.pared_ms / 1000);
    std::printf("  novedades %lld de %d, archivos %lld, con error %lld, referencia %s → %s\n",
                static_cast<long long>(comun::entero_de(c.resumen, "novedades_totales_detectadas")), kNovedadesEsperadas,
                static_cast<long long>(comun::entero_de(c.resumen, "archivos_descargados")),
                static_cast<long long>(comun::entero_de(c.resumen, "causas_con_error")),
                c.referencia_movida ? "movida" : "sin mover", bench_tramelio::veredicto(c.completo()).c_str());
  }
  bench_tramelio::imprimir_cifra("chequeo entero, pared", pared, "s", "referencia (la página lenta adentro)");
  vaciar_descargas();
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {}, correr);
}
