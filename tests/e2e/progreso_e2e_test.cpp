// What a task tells of its progress, and its stop, on real Chromium against
// the simulated portal: the pages with their total only where the paginator
// shows it, the documents as they settle, the end on every way out; a
// download stopped and resumed, a check and a notices check stopped, each
// keeping what the next run needs.
#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "portal_simulado/escenario.h"
#include "soporte/eventos_progreso.h"
#include "soporte/guion.h"
#include "soporte/procesos_linux.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"
#include "tramelio/progreso.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace {

namespace pg = tramelio::progreso;
using comun::Registro;
using pruebas::EventosDeProgreso;

const tramelio::Causa kCausa{"CCC", "16351", "2025", ""};

std::string carpeta_causa() { return tramelio::obtener_o_crear_carpeta_causa(kCausa); }

tramelio::MetadatosDescarga descargar() {
  return tramelio::descargar_expediente_y_devolver_metadata({"demo", "demo"}, kCausa);
}

// The stop as the window asks it: from a thread of its own. Joined before
// the task goes on, so the task meets it at its next look.
void detener_desde_otro_hilo() { std::thread([] { pg::pedir_detencion(); }).join(); }

// Files a transfer was writing, ".{name}.tmp-{pid}-{n}", anywhere under the folder.
std::vector<std::string> temporales_en(const std::string& carpeta) {
  std::vector<std::string> t;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(comun::ruta(carpeta), ec)) {
    const std::string nombre = comun::texto_de_ruta(e.path().filename());
    if (comun::contiene(nombre, ".tmp-")) t.push_back(nombre);
  }
  return t;
}

template <class T>
T ultimo_de(const std::vector<pg::Evento>& eventos) {
  return std::get<T>(eventos.back());
}

class Progreso : public ::testing::Test {
 protected:
  void SetUp() override {
    tramelio::asegurar_estructura();
    tramelio::limpiar_checkpoint();
    std::error_code ec;
    std::filesystem::remove_all(comun::ruta(carpeta_causa()), ec);
  }
  void TearDown() override {
    pg::olvidar_detencion();
    tramelio::fijar_modo_agil(std::nullopt);
  }
};

// ---- The paginator's total -------------------------------------------------------------------

struct CasoTotal {
  const char* escenario;
  int pagina;
  std::optional<int> total;
};

const CasoTotal kTotales[] = {
    // A last-page control names it, from the first page on.
    {"expediente_30_paginas", 1, 30},
    {"expediente_30_paginas", 17, 30},
    {"expediente_30_paginas", 30, 30},
    // Numbers and a live "Siguiente": the numbers could be a window of more.
    {"demo", 1, std::nullopt},
    {"demo", 2, std::nullopt},
    {"demo", 3, 3},
    {"paginacion_numeros", 1, std::nullopt},
    {"paginacion_numeros", 3, 3},
    {"paginacion_ultima_oculta", 3, 3},
    {"paginacion_js", 3, 3},
    // A window of numbers: unknown until its last page.
    {"paginacion_ventana", 1, std::nullopt},
    {"paginacion_ventana", 6, std::nullopt},
    {"paginacion_ventana", 7, std::nullopt},
    {"paginacion_ventana", 8, 8},
    {"paginacion_ventana_60", 1, std::nullopt},
    {"paginacion_ventana_60", 58, std::nullopt},
    {"paginacion_ventana_60", 59, std::nullopt},
    {"paginacion_ventana_60", 60, 60},
    // No numbers at all, or a last arrow that still looks live: never claimed.
    {"paginacion_flechas", 3, std::nullopt},
    {"paginacion_next_aria", 3, std::nullopt},
    {"paginacion_ultima_inerte", 3, std::nullopt},
    {"paginacion_ultima_recarga", 3, std::nullopt},
    {"expediente_una_pagina", 1, std::nullopt},
};

TEST_F(Progreso, ElTotalDePaginasSoloCuandoElPaginadorLoMuestra) {
  e2e::usar_escenario("demo");
  e2e::ConsultaAbierta consulta;
  navegador::Pagina& pagina = *consulta.pagina;
  for (const CasoTotal& c : kTotales) {
    // Another case file's paging, under the same session.
    const portal_simulado::Escenario escenario = portal_simulado::cargar_escenario(c.escenario);
    e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) { e = escenario; });
    pagina.ir_a(e2e::portal().url_expediente("principal", c.pagina), navegador::Carga::load,
                tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
    EXPECT_EQ(tramelio::ultima_pagina_a_la_vista(pagina, c.pagina), c.total) << c.escenario << ", página " << c.pagina;
  }
}

// ---- A whole download -----------------------------------------------------------------------

TEST_F(Progreso, UnaDescargaDeTreintaPaginasDiceCadaPaginaDeTreintaYCadaDocumento) {
  e2e::usar_escenario("expediente_30_paginas");
  const EventosDeProgreso eventos;
  pruebas::Guion guion({});
  const tramelio::MetadatosDescarga m = descargar();

  const std::vector<pg::Evento> todos = eventos.todos();
  ASSERT_FALSE(todos.empty());
  const auto& inicio = std::get<pg::TareaIniciada>(todos.front());
  EXPECT_EQ(inicio.tipo, pg::TipoTarea::descarga_expediente);
  EXPECT_EQ(inicio.descripcion, "CCC 16351/2025");
  EXPECT_FALSE(inicio.retomada_desde);
  const pg::TareaTerminada fin = ultimo_de<pg::TareaTerminada>(todos);
  EXPECT_EQ(fin.fin, pg::FinTarea::completa) << fin.mensaje;
  EXPECT_EQ(fin.guardados, 60);
  EXPECT_EQ(fin.fallidos, 0);
  EXPECT_FALSE(fin.retomada_desde);

  std::vector<int> paginas;
  int documentos_antes_de_la_ultima_pagina = 0;
  int documentos = 0;
  for (const pg::Evento& e : todos) {
    if (const auto* p = std::get_if<pg::PaginaEnCurso>(&e)) {
      paginas.push_back(p->numero);
      EXPECT_EQ(p->total, 30) << "página " << p->numero;
      if (p->numero == 30) documentos_antes_de_la_ultima_pagina = documentos;
    } else if (const auto* d = std::get_if<pg::DocumentoTerminado>(&e)) {
      ++documentos;
      EXPECT_EQ(d->guardados, documentos);  // one more at every document
      EXPECT_EQ(d->fallidos, 0);
      EXPECT_GE(d->encolados, d->guardados);
      EXPECT_EQ(d->estado, pg::EstadoDocumento::guardado) << d->nombre;
    }
  }
  std::vector<int> de_1_a_30;
  for (int i = 1; i <= 30; ++i) de_1_a_30.push_back(i);
  EXPECT_EQ(paginas, de_1_a_30);
  EXPECT_EQ(documentos, 60);
  // The documents are told as the walk goes, not at its end.
  EXPECT_GT(documentos_antes_de_la_ultima_pagina, 0);
  EXPECT_FALSE(m.resumen_descarga.retomada);
  EXPECT_TRUE(tramelio::a_registro(m)["retomada"].is_null());
}

TEST_F(Progreso, UnaDescargaQueFallaTerminaDiciendoSuError) {
  e2e::usar_escenario("sesion_perdida_pagina_2");
  const EventosDeProgreso eventos;
  pruebas::Guion guion({});
  EXPECT_THROW(descargar(), tramelio::ErrorTramelio);
  tramelio::esperar_descargas_en_segundo_plano();
  const std::vector<pg::Evento> todos = eventos.todos();
  ASSERT_FALSE(todos.empty());
  EXPECT_TRUE(std::holds_alternative<pg::TareaIniciada>(todos.front()));
  const pg::TareaTerminada fin = ultimo_de<pg::TareaTerminada>(todos);
  EXPECT_EQ(fin.fin, pg::FinTarea::fallida);
  EXPECT_EQ(fin.mensaje, "La sesión de Lex se perdió durante la descarga del expediente.");
}

// Stopped at its second page with the first page's documents on their way:
// they are given up (no temporary left, none taken for a failure), the
// checkpoint stays, and the download resumed from it ends with every one.
TEST_F(Progreso, DetenidaAMitadYRetomadaTerminaConTodosLosDocumentos) {
  e2e::usar_escenario("demo");
  e2e::documentos_lentos();
  {
    const EventosDeProgreso eventos([](const pg::Evento& e) {
      const auto* p = std::get_if<pg::PaginaEnCurso>(&e);
      if (p && p->numero == 2) detener_desde_otro_hilo();
    });
    pruebas::Guion guion({});
    EXPECT_THROW(descargar(), pg::TareaDetenida) << guion.salida();
    EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"=== Página de actuaciones 2 ===",
                                                        "Descarga detenida a pedido: abandono los documentos en "
                                                        "curso. El punto de control queda guardado para retomar."}))
        << guion.salida();
    const pg::TareaTerminada fin = ultimo_de<pg::TareaTerminada>(eventos.todos());
    EXPECT_EQ(fin.fin, pg::FinTarea::detenida);
    EXPECT_EQ(fin.mensaje, "La tarea se detuvo a pedido.");
  }
  EXPECT_FALSE(pg::detencion_pedida());
  const std::optional<tramelio::Checkpoint> cp = tramelio::cargar_checkpoint();
  ASSERT_TRUE(cp);
  ASSERT_TRUE(cp->pagina_logica);
  EXPECT_LE(*cp->pagina_logica, 2);
  const std::string carpeta = carpeta_causa();
  EXPECT_EQ(temporales_en(carpeta), std::vector<std::string>{});
  std::size_t pedidos = 0;
  for (const auto& s : e2e::portal().solicitudes()) pedidos += s.descarga ? 1 : 0;
  EXPECT_LT(e2e::documentos_completos(carpeta), pedidos) << "ningún documento en camino quedó abandonado";
  EXPECT_EQ(e2e::leer_si_existe(comun::unir_ruta(carpeta, tramelio::kPendientesMultimedia)), "")
      << "un documento abandonado no es un documento pendiente";
  EXPECT_EQ(tramelio::totales_de(tramelio::leer_manifiesto(carpeta)).pendientes, 0);

  e2e::usar_escenario("demo");  // documents at full speed again
  const EventosDeProgreso eventos;
  pruebas::Guion guion({});
  const tramelio::MetadatosDescarga m = descargar();
  EXPECT_EQ(std::get<pg::TareaIniciada>(eventos.todos().front()).retomada_desde, *cp->pagina_logica);
  const pg::TareaTerminada fin = ultimo_de<pg::TareaTerminada>(eventos.todos());
  EXPECT_EQ(fin.fin, pg::FinTarea::completa) << fin.mensaje;
  EXPECT_EQ(fin.retomada_desde, *cp->pagina_logica);
  EXPECT_EQ(fin.guardados + fin.de_antes, 17);
  ASSERT_TRUE(m.resumen_descarga.retomada);
  EXPECT_EQ(e2e::documentos_completos(carpeta), 17u);
  EXPECT_EQ(temporales_en(carpeta), std::vector<std::string>{});
  EXPECT_FALSE(tramelio::cargar_checkpoint());
}

// A resumed download passes over the pages the stopped run had settled: its
// summary counts their documents, which the folder's index knows, beside
// this run's.
TEST_F(Progreso, UnaDescargaRetomadaCuentaLosDocumentosDeLasPaginasQueYaEstaban) {
  e2e::usar_escenario("demo");
  {
    pruebas::Guion guion({});
    descargar();
  }
  comun::guardar_json(comun::rutas().CHECKPOINT_FILE,
                      tramelio::a_registro(tramelio::Checkpoint{.causa = kCausa, .pagina_logica = 3, .resultado_opcion = 1}));
  e2e::portal().limpiar_solicitudes();
  const EventosDeProgreso eventos;
  pruebas::Guion guion({});
  const tramelio::MetadatosDescarga m = descargar();

  int de_la_pagina_2 = 0;
  for (const auto& s : e2e::portal().solicitudes()) de_la_pagina_2 += s.descarga ? 1 : 0;
  const int en_la_carpeta = static_cast<int>(e2e::documentos_en(carpeta_causa()).size());
  de_la_pagina_2 = en_la_carpeta - de_la_pagina_2;  // the documents not asked for again
  ASSERT_GT(de_la_pagina_2, 0);
  const pg::TareaTerminada fin = ultimo_de<pg::TareaTerminada>(eventos.todos());
  EXPECT_EQ(fin.retomada_desde, 3);
  EXPECT_EQ(fin.de_antes, de_la_pagina_2);
  EXPECT_EQ(fin.guardados + fin.de_antes, en_la_carpeta);
  EXPECT_EQ(tramelio::a_registro(m)["retomada"], (Registro{{"desde_pagina", 3}, {"documentos_de_antes", de_la_pagina_2}}));
}

// ---- Checks ---------------------------------------------------------------------------------

// Stopped in the third of three causes, while it walks the pages of its
// case file: the two finished stay as checked; the one in course counts as
// not checked (its counts go back, its reference and last check stay), and
// the report this run hands back says how far it got.
TEST_F(Progreso, UnChequeoDetenidoDejaLaListaEnteraYSuReporteLoDice) {
  e2e::usar_escenario("seguimiento_errores");
  comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, "[]");
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "30001", "2025", ""}});
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "30002", "2025", ""}});  // its search fails
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "30005", "2025", ""},
                                             .ultima_actuacion = {"2025-03-01", "una referencia que no figura"},
                                             .seguimiento_inicializado = true});
  const Registro antes = comun::leer_json(comun::rutas().LISTA_SEGUIMIENTO_FILE);
  bool en_la_tercera = false;
  const EventosDeProgreso eventos([&](const pg::Evento& e) {
    if (const auto* c = std::get_if<pg::CausaEnCurso>(&e)) en_la_tercera = c->indice == 3;
    if (en_la_tercera && std::holds_alternative<pg::PaginaEnCurso>(e)) detener_desde_otro_hilo();
  });
  pruebas::Guion guion({"demo", "n"}, "demo");
  const tramelio::ReporteDeCorrida corrida = tramelio::chequear_causas_lista_seguimiento();

  const Registro despues = comun::leer_json(comun::rutas().LISTA_SEGUIMIENTO_FILE);
  ASSERT_EQ(despues.size(), 3u);
  EXPECT_TRUE(despues[0]["seguimiento_inicializado"].get<bool>());
  for (const char* clave : {"ultima_actuacion_fecha", "ultima_actuacion_firma", "ultimo_chequeo"}) {
    EXPECT_EQ(despues[2][clave], antes[2][clave]) << clave;
  }

  const std::optional<tramelio::ReporteLeido> r = tramelio::leer_reporte_de_corrida(corrida);
  ASSERT_TRUE(r) << guion.salida();
  EXPECT_EQ(r->detalles.size(), 2u);
  EXPECT_EQ(r->errores, std::vector<std::string>{"Chequeo detenido a pedido: se revisaron 2 de 3 causa(s). CCC "
                                                 "30005/2025 quedó sin revisar, como estaba en la lista."});
  EXPECT_EQ(r->resumen["causas_totales"], 3);
  EXPECT_EQ(r->resumen["causas_revisadas"], 1);  // the first; the second's search failed, the third was stopped
  EXPECT_EQ(r->resumen["causas_con_error"], 1);
  EXPECT_EQ(r->resumen["causas_sin_novedades"], 1);

  std::vector<int> causas;
  for (const pg::CausaEnCurso& c : eventos.de_tipo<pg::CausaEnCurso>()) {
    causas.push_back(c.indice);
    EXPECT_EQ(c.total, 3);
    EXPECT_EQ(c.terminadas, c.indice - 1);
  }
  EXPECT_EQ(causas, (std::vector<int>{1, 2, 3}));
  const pg::TareaTerminada fin = ultimo_de<pg::TareaTerminada>(eventos.todos());
  EXPECT_EQ(fin.fin, pg::FinTarea::detenida);
  EXPECT_EQ(fin.con_error, 1);
  EXPECT_EQ(fin.mensaje, r->errores.at(0));
}

// Stopped in agile mode on three tabs, while the first cause waits for its
// slow case file and a tab has already finished a later one: every cause
// whose entry the check stored is in the report, with its lines printed
// whole; every other one stays as it was for the next check, as on one tab;
// the browser is closed.
TEST_F(Progreso, UnChequeoEnPestanasDetenidoReportaCadaCausaQueGuardo) {
  e2e::usar_escenario("seguimiento_errores");
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
    e.respuestas_lentas.push_back(
        {.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = 1, .clave = "en_orden", .ms = 3000});
  });
  tramelio::fijar_modo_agil(true);
  comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, "[]");
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "30001", "2025", ""}});
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "30003", "2025", ""}});  // no proceedings
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "30005", "2025", ""},
                                             .ultima_actuacion = {"2025-03-01", "una referencia que no figura"},
                                             .seguimiento_inicializado = true});
  const Registro antes = comun::leer_json(comun::rutas().LISTA_SEGUIMIENTO_FILE);
  std::atomic<bool> detenido{false};
  const EventosDeProgreso eventos([&](const pg::Evento& e) {
    const auto* c = std::get_if<pg::CausaEnCurso>(&e);
    if (c && c->terminadas >= 1 && !detenido.exchange(true)) detener_desde_otro_hilo();
  });
  pruebas::Guion guion({"demo", "n"}, "demo");
  const tramelio::ReporteDeCorrida corrida = tramelio::chequear_causas_lista_seguimiento();
  const std::string salida = guion.salida();
  ASSERT_TRUE(detenido) << "ninguna pestaña terminó una causa mientras la primera esperaba\n" << salida;

  const std::optional<tramelio::ReporteLeido> r = tramelio::leer_reporte_de_corrida(corrida);
  ASSERT_TRUE(r) << salida;
  std::set<std::string> reportadas;
  for (const Registro& d : r->detalles) reportadas.insert(d["causa"].get<std::string>());
  const Registro despues = comun::leer_json(comun::rutas().LISTA_SEGUIMIENTO_FILE);
  ASSERT_EQ(despues.size(), 3u);
  std::set<std::string> guardadas;
  for (std::size_t i = 0; i < despues.size(); ++i) {
    const std::string causa = "CCC " + despues[i]["numero"].get<std::string>() + "/2025";
    if (despues[i]["ultimo_chequeo"] != antes[i]["ultimo_chequeo"]) {
      guardadas.insert(causa);
      EXPECT_TRUE(comun::contiene(salida, "] Revisando " + causa + "\n")) << causa << "\n" << salida;
      continue;
    }
    for (const char* clave : {"ultima_actuacion_fecha", "ultima_actuacion_firma", "seguimiento_inicializado"}) {
      EXPECT_EQ(despues[i][clave], antes[i][clave]) << causa << " " << clave;
    }
  }
  EXPECT_TRUE(guardadas.count("CCC 30003/2025")) << salida;
  EXPECT_EQ(reportadas, guardadas) << "cada causa guardada está en el reporte, y sólo ellas\n" << salida;
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"[2/3] Revisando CCC 30003/2025",
                                                      "No se encontró ninguna actuación descargable visible."}))
      << salida;

  ASSERT_EQ(r->errores.size(), 1u);
  EXPECT_TRUE(comun::empieza_con(r->errores[0], "Chequeo detenido a pedido: se revisaron " +
                                                    std::to_string(reportadas.size()) + " de 3 causa(s)."))
      << r->errores[0];
  for (const char* causa : {"CCC 30001/2025", "CCC 30003/2025", "CCC 30005/2025"}) {
    EXPECT_TRUE(reportadas.count(causa) || comun::contiene(r->errores[0], causa)) << causa << ": " << r->errores[0];
  }
  EXPECT_EQ(r->resumen["causas_sin_novedades"].get<int>() + r->resumen["causas_con_novedades"].get<int>() +
                r->resumen["causas_con_error"].get<int>(),
            static_cast<int>(r->detalles.size()));
  EXPECT_EQ(ultimo_de<pg::TareaTerminada>(eventos.todos()).fin, pg::FinTarea::detenida);
  EXPECT_EQ(pruebas::arbol_de_procesos(::getpid()), std::set<int>{::getpid()}) << "el navegador quedó abierto";
}

// Stopped at its second new notice: a walk that did not complete. The
// reference and the notice waiting for a retry stay; the notice in course
// is no failure; the report says it was stopped.
TEST_F(Progreso, UnChequeoDeCedulasDetenidoConservaLaReferenciaYLasPendientes) {
  e2e::usar_escenario("demo");  // five notices a page: 151 148 140 139 133 | ...
  const std::string referencia = "20241230000133";
  comun::escribir_archivo_atomico(comun::rutas().CEDULAS_DESCARGADAS_FILE,
                                  R"({"ultima_cedula_id": ")" + referencia + R"(", "cedulas": {}})");
  const std::string pendientes = R"({"cedulas": {"20241209000091": {"fecha_envio": "2024-12-09", "fecha_txt": "9/12/2024",
      "expediente": "CCC 016351/2025", "autor": "", "fallida_en": "2025-01-04 10:00:00", "intentos": 1,
      "ultimo_error": "el portal respondió 500"}}})";
  comun::escribir_archivo_atomico(comun::rutas().CEDULAS_PENDIENTES_FILE, pendientes);
  const Registro pendientes_antes = comun::leer_json(comun::rutas().CEDULAS_PENDIENTES_FILE);
  const EventosDeProgreso eventos([](const pg::Evento& e) {
    const auto* c = std::get_if<pg::CedulaEnCurso>(&e);
    if (c && c->indice == 2) detener_desde_otro_hilo();
  });
  pruebas::Guion guion({"demo", "n"}, "demo");
  const tramelio::ReporteDeCorrida corrida = tramelio::chequear_y_descargar_cedulas();

  const Registro registro = comun::leer_json(comun::rutas().CEDULAS_DESCARGADAS_FILE);
  EXPECT_EQ(registro["ultima_cedula_id"], referencia);
  EXPECT_TRUE(registro["cedulas"].contains("20250105000151")) << guion.salida();
  EXPECT_EQ(comun::leer_json(comun::rutas().CEDULAS_PENDIENTES_FILE), pendientes_antes);

  const std::optional<tramelio::ReporteLeido> r = tramelio::leer_reporte_de_corrida(corrida);
  ASSERT_TRUE(r) << guion.salida();
  ASSERT_EQ(r->errores.size(), 1u);
  EXPECT_TRUE(comun::empieza_con(r->errores[0], "Chequeo detenido a pedido en la página 1 de notificaciones"))
      << r->errores[0];
  EXPECT_EQ(r->resumen["errores"], 1);
  for (const Registro& d : r->detalles) EXPECT_NE(comun::texto_de(d, "estado"), "error") << d;

  const std::vector<pg::CedulaEnCurso> cedulas = eventos.de_tipo<pg::CedulaEnCurso>();
  ASSERT_EQ(cedulas.size(), 2u);
  EXPECT_EQ(cedulas[0].id_cedula, "20250105000151");
  EXPECT_EQ(cedulas[0].total, 4);  // the reference shows on this page, under four new ones
  EXPECT_EQ(cedulas[1].total, 4);
  EXPECT_EQ(ultimo_de<pg::TareaTerminada>(eventos.todos()).fin, pg::FinTarea::detenida);
  EXPECT_EQ(temporales_en(comun::rutas().CEDULAS_DIR), std::vector<std::string>{});
}

}  // namespace
