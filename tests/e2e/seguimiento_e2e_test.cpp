// The watch-list checks' own steps on real Chromium: the walk down to the
// reference through every kind of paging it meets, the check of one paused
// cause, and entries of one cause under two case files, one of them removed
// while the check runs.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "soporte/guion.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"
#include "tramelio/seguimiento/novedades.h"

namespace {

using comun::Registro;

// ---- The walk ------------------------------------------------------------------------------

struct CasoRecorrido {
  const char* etiqueta;
  const char* expediente;    // a case file of seguimiento_paginas: 3 pages of 4
  int pagina_referencia;     // 0: a signature that is on no page
  int indice_referencia;
  int max_paginas;
  bool encontrada;
  std::size_t nuevas;
  int paginas_recorridas;
  const char* linea;  // printed on the way
};

const CasoRecorrido kRecorridos[] = {
    {"la primera de la primera página", "numeros", 1, 0, 30, true, 0, 1, "Referencia encontrada en página 1, índice 0."},
    {"la tercera de la segunda página", "numeros", 2, 2, 30, true, 6, 2, "Referencia encontrada en página 2, índice 2."},
    {"en ninguna de las tres páginas", "numeros", 0, 0, 30, false, 12, 3, "No encontré forma de seguir paginando."},
    {"sólo la flecha padding-pagination", "flecha", 3, 1, 30, true, 9, 3, "Referencia encontrada en página 3, índice 1."},
    {"los números muestran la misma página", "redibuja", 2, 0, 30, true, 4, 2,
     "Referencia encontrada en página 2, índice 0."},
    {"la flecha vuelve a una página vista", "vuelve", 0, 0, 30, false, 8, 3,
     "La paginación volvió a una página ya vista. Corto para evitar bucle."},
    {"la tabla se redibuja en el lugar", "numeros_js", 3, 0, 30, true, 8, 3,
     "Referencia encontrada en página 3, índice 0."},
    {"el límite de páginas", "numeros", 0, 0, 2, false, 8, 3, "No apareció la referencia en página 2."},
};

class Recorrido : public ::testing::TestWithParam<CasoRecorrido> {};

TEST_P(Recorrido, JuntaLoQueEstaArribaDeLaReferencia) {
  const CasoRecorrido& c = GetParam();
  e2e::usar_escenario("seguimiento_paginas");
  e2e::ConsultaAbierta consulta;
  navegador::Pagina& pagina = *consulta.pagina;
  const auto ir = [&](int n) {
    pagina.ir_a(e2e::portal().url_expediente(c.expediente, n), navegador::Carga::load,
                tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
  };
  std::string firma = "una actuación que no está";
  std::vector<tramelio::Actuacion> esperadas;
  for (int n = 1; n <= 3; ++n) {
    ir(n);
    const std::vector<tramelio::Actuacion> de_la_pagina = tramelio::obtener_actuaciones_visibles(pagina);
    ASSERT_EQ(de_la_pagina.size(), 4u);
    esperadas.insert(esperadas.end(), de_la_pagina.begin(), de_la_pagina.end());
    if (n == c.pagina_referencia) firma = de_la_pagina.at(static_cast<std::size_t>(c.indice_referencia)).firma;
  }
  ir(1);

  pruebas::Guion guion({});
  const tramelio::RecoleccionActuaciones r =
      tramelio::recolectar_actuaciones_hasta_referencia(pagina, firma, c.max_paginas);
  EXPECT_EQ(r.referencia_encontrada, c.encontrada) << guion.salida();
  EXPECT_EQ(r.paginas_recorridas, c.paginas_recorridas) << guion.salida();
  ASSERT_EQ(r.actuaciones_nuevas.size(), c.nuevas) << guion.salida();
  for (std::size_t i = 0; i < c.nuevas; ++i) EXPECT_EQ(r.actuaciones_nuevas[i].firma, esperadas[i].firma) << i;
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"Página de seguimiento 1 | firma página: viewer.seam?id=", c.linea}))
      << guion.salida();
}

INSTANTIATE_TEST_SUITE_P(Chequeo, Recorrido, ::testing::ValuesIn(kRecorridos),
                         [](const ::testing::TestParamInfo<CasoRecorrido>& i) {
                           std::string nombre;
                           for (const char c : std::string(i.param.etiqueta)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) nombre += c;
                           }
                           return nombre + std::to_string(i.index);
                         });

// ---- Checks from the engine's entry points ---------------------------------------------------

class Chequeo : public ::testing::Test {
 protected:
  void SetUp() override {
    tramelio::asegurar_estructura();
    comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, "[]");
  }
  static Registro guardada() { return comun::leer_json(comun::rutas().LISTA_SEGUIMIENTO_FILE); }
  // The prompts of a check at the console: user, password, do not remember.
  static std::vector<std::string> respuestas_de_ingreso() { return {"demo", "n"}; }
};

TEST_F(Chequeo, UnaCausaPausadaSeRevisaSiSeLaPideSola) {
  e2e::usar_escenario("seguimiento");
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "16351", "2025", ""}});
  Registro lista = guardada();
  lista[0]["activa"] = false;
  comun::guardar_json(comun::rutas().LISTA_SEGUIMIENTO_FILE, lista);
  const tramelio::EntradaSeguimiento pausada = tramelio::cargar_lista_seguimiento()[0];

  {
    pruebas::Guion guion(respuestas_de_ingreso(), "demo");
    tramelio::chequear_causas_lista_seguimiento();
    EXPECT_EQ(guion.salida(), "\nNo hay causas activas en la lista de seguimiento.\n");
  }
  pruebas::Guion guion(respuestas_de_ingreso(), "demo");
  tramelio::chequear_una_causa_lista_seguimiento(pausada);
  EXPECT_TRUE(e2e::contiene_en_orden(
      guion.lineas(), {"=== CHEQUEAR UNA SOLA CAUSA DE LA LISTA DE SEGUIMIENTO ===", "Login OK",
                       std::string(80, '-'), "Revisando solo esta causa: CCC 16351/2025",
                       "La causa no tenía expediente definido guardado. Intento resolverlo automáticamente...",
                       "Seguimiento inicializado correctamente.", "RESUMEN FINAL DEL REPORTE: seguimiento_causas",
                       "causas_totales: 1", "causas_revisadas: 1", "archivos_descargados: 1"}))
      << guion.salida();
  const Registro despues = guardada()[0];
  EXPECT_EQ(despues["activa"], false) << "el chequeo no la reactiva";
  EXPECT_EQ(despues["seguimiento_inicializado"], true);

  pruebas::Guion nada({});
  tramelio::chequear_una_causa_lista_seguimiento(std::nullopt);
  EXPECT_EQ(nada.salida(), "\nNo se recibió ninguna causa para revisar.\n");
}

// The case file comes well after the click on its result, on the first
// check (the result resolved anew) as on the second (the saved one): both
// read the case file, not the results page, and the second finds no news
// instead of "no proceedings".
TEST_F(Chequeo, UnExpedienteQueTardaEnLlegarSeLeeIgual) {
  e2e::usar_escenario("apertura_lenta");
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "16351", "2025", ""}});
  for (const char* esperada : {"Seguimiento inicializado correctamente.", "Sin novedades."}) {
    SCOPED_TRACE(esperada);
    pruebas::Guion guion(respuestas_de_ingreso(), "demo");
    tramelio::chequear_una_causa_lista_seguimiento(tramelio::cargar_lista_seguimiento()[0]);
    EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {esperada, "causas_revisadas: 1"})) << guion.salida();
    EXPECT_EQ(guion.salida().find("No se encontró ninguna actuación descargable visible."), std::string::npos);
  }
}

// Two entries of one cause, each on its own case file (added by hand, the
// second and the third result): each check writes back the entry it
// loaded. The first is removed while the check runs, right after its
// search: it does not come back, and the second keeps its own case file.
TEST_F(Chequeo, CadaEntradaDeUnaMismaCausaSeGuardaEnSuLugarYUnaQuitadaNoVuelve) {
  e2e::usar_escenario("seguimiento");
  for (const char* opcion : {"2", "3"}) {
    pruebas::Guion guion({"demo", "n", "CIV", "4521", "2024", "", opcion}, "demo");
    EXPECT_TRUE(tramelio::agregar_causa_manual_con_resolucion().ok) << guion.salida();
  }
  ASSERT_EQ(guardada().size(), 2u);
  const std::vector<tramelio::EntradaSeguimiento> cargadas = tramelio::cargar_lista_seguimiento();
  ASSERT_TRUE(comun::empieza_con(cargadas[0].resultado_texto.value_or(""), "CIV 004521/2024/1\t"));
  ASSERT_TRUE(comun::empieza_con(cargadas[1].resultado_texto.value_or(""), "CIV 004521/2024/2\t"));

  e2e::portal().limpiar_solicitudes();
  std::jthread desde_la_ventana([&] {
    const bool buscada = e2e::portal().esperar_solicitudes(
        [](const std::vector<portal_simulado::Solicitud>& s) {
          for (const auto& x : s) {
            if (x.metodo == "POST" && x.ruta == "/scw/home.seam") return true;
          }
          return false;
        },
        std::chrono::seconds(120));
    EXPECT_TRUE(buscada);
    EXPECT_TRUE(tramelio::quitar_causa_de_lista(cargadas[0]));
  });
  pruebas::Guion guion(respuestas_de_ingreso(), "demo");
  tramelio::chequear_causas_lista_seguimiento();
  desde_la_ventana.join();

  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"[1/2] Revisando CIV 4521/2024", "Seguimiento inicializado correctamente.",
                                                      "[2/2] Revisando CIV 4521/2024",
                                                      "Seguimiento inicializado correctamente."}))
      << guion.salida();
  const Registro lista = guardada();
  ASSERT_EQ(lista.size(), 1u) << lista.dump();
  EXPECT_TRUE(comun::empieza_con(lista[0].value("resultado_texto", ""), "CIV 004521/2024/2\t"));
  EXPECT_EQ(lista[0]["ultima_actuacion_fecha"], "2025-01-28") << "la referencia de su propio expediente";
  EXPECT_TRUE(comun::empieza_con(lista[0].value("ultima_actuacion_firma", ""), "2025-01-28|SE DECRETA EL EMBARGO"));
  EXPECT_TRUE(lista[0]["ultimo_chequeo"].is_string());
}

// The case file chosen among three under one number (the second result) no
// longer shows among the results; the other two do. The one of the same
// cause that opens is named, nothing of it is taken for the chosen one (no
// reference, no download, the entry as it was), and the cause counts among
// those with an error.
TEST_F(Chequeo, ElExpedienteElegidoQueYaNoFiguraSeNombraYCuentaComoError) {
  e2e::usar_escenario("seguimiento");
  {
    pruebas::Guion guion({"demo", "n", "CIV", "4521", "2024", "", "2"}, "demo");
    ASSERT_TRUE(tramelio::agregar_causa_manual_con_resolucion().ok) << guion.salida();
  }
  const Registro antes = guardada();
  const tramelio::EntradaSeguimiento elegida = tramelio::cargar_lista_seguimiento().at(0);
  ASSERT_TRUE(comun::empieza_con(elegida.resultado_texto.value_or(""), "CIV 004521/2024/1\t"));
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
    for (portal_simulado::Causa& c : e.causas) {
      std::erase_if(c.resultados, [](const portal_simulado::Resultado& r) { return r.expediente == "civil_b"; });
    }
  });
  e2e::portal().limpiar_solicitudes();
  pruebas::Guion guion(respuestas_de_ingreso(), "demo");
  tramelio::chequear_una_causa_lista_seguimiento(elegida);
  EXPECT_TRUE(e2e::contiene_en_orden(
      guion.lineas(),
      {"Buscando expediente previamente definido...",
       "El expediente guardado (CIV 004521/2024/1) ya no figura entre los resultados de la búsqueda; sólo hay otros "
       "de la misma causa.",
       "Abrí en su lugar el expediente CIV 004521/2024, que no es el guardado.",
       "Error al revisar esta causa: El expediente elegido para esta causa (CIV 004521/2024/1) ya no figura entre "
       "los resultados de la búsqueda; se abrió en su lugar CIV 004521/2024, que es otro expediente.",
       "causas_revisadas: 0", "causas_con_error: 1",
       "  - CIV 4521/2024: El expediente elegido para esta causa (CIV 004521/2024/1) ya no figura"}))
      << guion.salida();
  EXPECT_EQ(guion.salida().find("abierto correctamente"), std::string::npos) << guion.salida();
  EXPECT_EQ(guardada(), antes) << "la entrada queda como estaba";
  for (const auto& s : e2e::portal().solicitudes()) EXPECT_FALSE(s.descarga) << "nada se descargó: " << s.documento;
}

// ---- A portal slower than the pauses ---------------------------------------------------------

// Causes of seguimiento_paginas watched from the second proceeding of their
// page 2: each check walks page 1 and page 2 to meet the reference, and
// finds five new proceedings (four on page 1, one on page 2).
struct CausaVigilada {
  const char* numero;
  const char* expediente;
};

const CausaVigilada kVigiladas[] = {{"40001", "numeros"}, {"40005", "numeros_js"}};

constexpr std::size_t kNovedadesPorCausa = 5;

// The watch list of those causes, each with its reference read off the portal.
void vigilar(const std::vector<CausaVigilada>& causas) {
  e2e::ConsultaAbierta consulta;
  for (const CausaVigilada& c : causas) {
    consulta.pagina->ir_a(e2e::portal().url_expediente(c.expediente, 2), navegador::Carga::load,
                          tramelio::tiempo_navegador(navegador::kTiempoNavegacion));
    const tramelio::Actuacion referencia = tramelio::obtener_actuaciones_visibles(*consulta.pagina).at(1);
    tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", c.numero, "2025", ""},
                                               .ultima_actuacion = {referencia.fecha, referencia.firma},
                                               .seguimiento_inicializado = true});
  }
}

// Page 2 of every case file comes `ms` late, every time it is asked for.
void segunda_pagina_lenta(int ms) {
  e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
    e.respuestas_lentas.push_back({.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = 2, .ms = ms});
  });
}

std::vector<tramelio::DetalleCausa> detalles_del_ultimo_reporte(Registro* resumen) {
  const std::optional<tramelio::ReporteLeido> r = tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento");
  EXPECT_TRUE(r);
  if (!r) return {};
  *resumen = r->resumen;
  std::vector<tramelio::DetalleCausa> detalles;
  for (const Registro& d : r->detalles) {
    tramelio::DetalleCausa c;
    c.causa = comun::texto_de(d, "causa");
    c.hubo_novedades = comun::verdadero_de(d, "hubo_novedades");
    c.cantidad_novedades = comun::entero_de(d, "cantidad_novedades");
    for (const Registro& o : comun::lista_de(d, "observaciones")) c.observaciones.push_back(o.get<std::string>());
    c.error = comun::texto_opcional_de(d, "error");
    detalles.push_back(c);
  }
  return detalles;
}

// Page 2 answers 6 s late: slower than the pause after the click on its
// number (or the redraw), faster than the network deadline. The walk waits
// for it, and every cause is counted with its news, all of them saved.
// A check of the causes watched by `vigilar` (the console's prompts answered
// with `respuestas`) counts every one with its news, all of them saved.
void chequear_y_esperar_todas_las_novedades(const std::vector<CausaVigilada>& causas,
                                            const std::vector<std::string>& respuestas) {
  pruebas::Guion guion(respuestas, "demo");
  tramelio::chequear_causas_lista_seguimiento();
  Registro resumen;
  const std::vector<tramelio::DetalleCausa> detalles = detalles_del_ultimo_reporte(&resumen);
  EXPECT_EQ(resumen["causas_totales"], causas.size()) << guion.salida();
  EXPECT_EQ(resumen["causas_con_novedades"], causas.size()) << guion.salida();
  EXPECT_EQ(resumen["causas_con_error"], 0) << guion.salida();
  EXPECT_EQ(resumen["novedades_totales_detectadas"], causas.size() * kNovedadesPorCausa);
  EXPECT_EQ(resumen["archivos_descargados"], causas.size() * kNovedadesPorCausa);
  for (const tramelio::DetalleCausa& d : detalles) {
    EXPECT_EQ(d.cantidad_novedades, static_cast<std::int64_t>(kNovedadesPorCausa)) << d.causa;
  }
  for (const tramelio::EntradaSeguimiento& e : tramelio::cargar_lista_seguimiento()) {
    EXPECT_TRUE(e.ultimo_chequeo) << e.causa.numero;
  }
}

TEST_F(Chequeo, UnaSegundaPaginaLentaSeEsperaYCadaCausaCuentaSusNovedades) {
  e2e::usar_escenario("seguimiento_paginas");
  const std::vector<CausaVigilada> causas(std::begin(kVigiladas), std::end(kVigiladas));
  vigilar(causas);
  segunda_pagina_lenta(6000);
  chequear_y_esperar_todas_las_novedades(causas, respuestas_de_ingreso());
}

// Every answer of the portal comes after a random delay (one in twenty
// longer than the pauses): nothing of any cause is missed.
TEST_F(Chequeo, ConDemorasAlAzarCadaCausaCuentaSusNovedades) {
  e2e::usar_escenario("seguimiento_paginas");
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
    e.demoras_aleatorias = portal_simulado::cargar_escenario("demoras_aleatorias_decimo").demoras_aleatorias;
  });
  const std::vector<CausaVigilada> causas(std::begin(kVigiladas), std::end(kVigiladas));
  vigilar(causas);
  chequear_y_esperar_todas_las_novedades(causas, respuestas_de_ingreso());
  EXPECT_GT(e2e::respuestas_demoradas_mas_de(150), 0) << "alguna respuesta tardó más que las pausas";
}

// Page 2 answers later than the network deadline (shortened here to 3 s,
// the page 8 s late): the cause is counted among those with an error, its
// detail says the result is uncertain and why, the console's summary names
// it, nothing is downloaded and its reference stays. The next check, with
// the deadline the product has, waits for the page and finds the news.
TEST_F(Chequeo, UnaPaginaQueNoLlegaEnElPlazoDejaLaCausaConErrorYElProximoChequeoHallaLasNovedades) {
  e2e::usar_escenario("seguimiento_paginas");
  vigilar({kVigiladas[0]});
  const tramelio::EntradaSeguimiento antes = tramelio::cargar_lista_seguimiento().at(0);
  segunda_pagina_lenta(8000);
  {
    const tramelio::PlazoDeRed plazo(3000);
    pruebas::Guion guion(respuestas_de_ingreso(), "demo");
    tramelio::chequear_causas_lista_seguimiento();
    EXPECT_TRUE(e2e::contiene_en_orden(
        guion.lineas(),
        {"No apareció la referencia en página 1. Acumulo toda la página y sigo.",
         "El portal no respondió en 3 s al pedido de la página 2.",
         "No pude llegar a la página 2 del expediente, y la referencia guardada no estaba antes.",
         "Por prudencia, no se descargará nada automáticamente en esta revisión.",
         "Error al revisar esta causa: No pude llegar a la página 2 del expediente", "causas_con_error: 1",
         "Causas con error o resultado incierto (conviene revisarlas):",
         "  - CCC 40001/2025: No pude llegar a la página 2 del expediente"}))
        << guion.salida();
    Registro resumen;
    const std::vector<tramelio::DetalleCausa> detalles = detalles_del_ultimo_reporte(&resumen);
    EXPECT_EQ(resumen["causas_revisadas"], 1);
    EXPECT_EQ(resumen["causas_con_novedades"], 0);
    EXPECT_EQ(resumen["causas_sin_novedades"], 0);
    EXPECT_EQ(resumen["causas_con_error"], 1);
    EXPECT_EQ(resumen["archivos_descargados"], 0);
    ASSERT_EQ(detalles.size(), 1u);
    EXPECT_TRUE(comun::empieza_con(detalles[0].error.value_or(""), "No pude llegar a la página 2 del expediente"));
    EXPECT_EQ(detalles[0].observaciones.back(),
              "Resultado incierto: no fue posible determinar novedades porque el recorrido no llegó hasta la "
              "referencia.");
    const tramelio::EntradaSeguimiento despues = tramelio::cargar_lista_seguimiento().at(0);
    EXPECT_EQ(despues.ultima_actuacion, antes.ultima_actuacion) << "la referencia no se mueve";
    EXPECT_FALSE(despues.ultimo_chequeo) << "un chequeo fallido no se anota";
    for (const auto& s : e2e::portal().solicitudes()) EXPECT_FALSE(s.descarga) << "nada se descargó: " << s.documento;
  }
  pruebas::Guion guion(respuestas_de_ingreso(), "demo");
  tramelio::chequear_causas_lista_seguimiento();
  Registro resumen;
  const std::vector<tramelio::DetalleCausa> detalles = detalles_del_ultimo_reporte(&resumen);
  EXPECT_EQ(resumen["causas_con_novedades"], 1) << guion.salida();
  EXPECT_EQ(resumen["causas_con_error"], 0) << guion.salida();
  EXPECT_EQ(resumen["archivos_descargados"], kNovedadesPorCausa);
  ASSERT_EQ(detalles.size(), 1u);
  EXPECT_EQ(detalles[0].cantidad_novedades, static_cast<std::int64_t>(kNovedadesPorCausa));
}

}  // namespace
