// The whole case-file download on real Chromium against the simulated portal:
// every page walked, every document fetched once under its name, the
// checkpoint and its resumption, the lost login, and the fetch paths.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "entorno_e2e.h"
#include "portal_simulado/documentos.h"
#include "soporte/guion.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace fs = std::filesystem;

namespace {

using comun::Registro;
using V = std::vector<std::string>;

// The documents of the demo case file, by the names they are stored under.
const std::map<std::string, std::string> kDocumentosDemo = {
    {"2025-03-05 Autos A Sentencia.pdf", "4810231"},
    {"2025-03-03 Se Agrega Escrito De La Defensa.pdf", "4810187"},
    {"2025-02-28 Registro De Audio De La Audiencia Preliminar.mp3", "4809950"},
    {"2025-02-27 Cédula De Notificación A La Querella.pdf", "4809911"},
    {"2025-02-25 Téngase Presente.pdf", "4809870"},
    {"2025-02-20 Oficio A La Policía De La Ciudad.pdf", "4809512"},
    {"2025-02-14 Fotografía Del Lugar Del Hecho.jpg", "4809233"},
    {"2025-02-11 Video De La Cámara De Seguridad.mp4", "4809102"},
    {"2025-02-07 Se Fija Audiencia.pdf", "4808871"},
    {"2025-02-03 Solicita Copias.pdf", "4808650"},
    {"2024-12-30 Notificación A La Defensa.pdf", "4807995"},
    {"2024-12-20 Se Ordena La Citación Del Imputado.pdf", "4807502"},
    {"2024-12-12 Declaración Testimonial Grabada.wav", "4807110"},
    {"2024-12-02 Informe Pericial.pdf", "4806540"},
    {"2024-11-25 Se Delega La Investigación.pdf", "4806102"},
    {"2024-11-18 Denuncia De La Víctima.pdf", "4805777"},
    {"2024-11-15 Inicio De La Causa.pdf", "4805601"},
};

std::string carpeta_causa(const std::string& referencia = "") {
  return tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025", referencia});
}

std::set<std::string> nombres_demo() {
  std::set<std::string> n;
  for (const auto& [nombre, id] : kDocumentosDemo) n.insert(nombre);
  return n;
}

// Every document of the demo under its name, with the portal's bytes.
void esperar_todos_los_documentos(const std::string& carpeta) {
  EXPECT_EQ(e2e::documentos_en(carpeta), nombres_demo());
  const portal_simulado::Escenario e = e2e::portal().escenario();
  for (const auto& [nombre, id] : kDocumentosDemo) {
    const std::string ruta = comun::unir_ruta(carpeta, nombre);
    if (comun::existe(ruta)) {
      EXPECT_TRUE(portal_simulado::archivo_coincide(e.documento(id), ruta)) << nombre;
    }
  }
}

std::string pendientes(const std::string& carpeta) {
  return e2e::leer_si_existe(comun::unir_ruta(carpeta, tramelio::kPendientesMultimedia));
}

// The desktop's download, in the record form its summary reads.
Registro descargar(bool excluir_cedulas = false, const std::string& referencia = "") {
  return tramelio::a_registro(tramelio::descargar_expediente_y_devolver_metadata(
      {"demo", "demo"}, {"CCC", "16351", "2025", referencia}, excluir_cedulas));
}

std::vector<std::string> claves(const Registro& r) {
  std::vector<std::string> c;
  for (const auto& [k, v] : r.items()) c.push_back(k);
  return c;
}

// A checkpoint of the desktop's download of the demo cause (reference and
// notices choice as `descargar` passes them, the first result), as a walk
// that stopped on that page leaves it.
Registro checkpoint_de_prueba(const Registro& pagina, const std::string& referencia = "", bool excluir = false,
                              const Registro& opcion = 1) {
  return Registro{{"tipo", "descarga_expediente"}, {"jurisdiccion", "CCC"},      {"numero", "16351"},
                  {"anio", "2025"},                {"referencia", referencia},   {"excluir_cedulas", excluir},
                  {"pagina_logica", pagina},       {"resultado_opcion", opcion}, {"fecha", "2025-03-01 10:00:00"}};
}

// A checkpoint file as a walk, an older version or a hand left it.
void escribir_checkpoint(const Registro& checkpoint) {
  comun::crear_carpetas(comun::rutas().DATA_DIR);
  comun::guardar_json(comun::rutas().CHECKPOINT_FILE, checkpoint);
}

void guardar_checkpoint_de_prueba(const Registro& pagina) { escribir_checkpoint(checkpoint_de_prueba(pagina)); }

// The checkpoint as the engine reads it back, in its stored form.
std::optional<Registro> checkpoint_guardado() {
  const std::optional<tramelio::Checkpoint> cp = tramelio::cargar_checkpoint();
  return cp ? std::optional(tramelio::a_registro(*cp)) : std::nullopt;
}

// The headings of the pages walked, in order.
std::vector<int> paginas_anunciadas(const std::vector<std::string>& lineas) {
  const std::string titulo = "=== Página de actuaciones ";
  std::vector<int> paginas;
  for (const std::string& l : lineas) {
    if (comun::empieza_con(l, titulo)) paginas.push_back(std::stoi(l.substr(titulo.size())));
  }
  return paginas;
}

std::vector<int> de_1_a(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

// A case file's documents by the names they are stored under, with the page
// each one shows on.
struct DocumentoEsperado {
  std::string id;
  int pagina;
};

std::map<std::string, DocumentoEsperado> documentos_del_expediente(const std::string& clave = "principal") {
  const portal_simulado::Escenario e = e2e::portal().escenario();
  const portal_simulado::Expediente& exp = e.expediente(clave);
  std::map<std::string, DocumentoEsperado> docs;
  for (std::size_t i = 0; i < exp.actuaciones.size(); ++i) {
    const portal_simulado::Actuacion& a = exp.actuaciones[i];
    if (a.documento.empty() || !a.descargar) continue;
    const std::string nombre = tramelio::construir_nombre_archivo(a.fecha + "\nDetalle:\n" + a.detalle, "",
                                                                  tramelio::extension_por_tipo(e.documento(a.documento).tipo));
    docs[nombre] = {a.documento, static_cast<int>(i) / exp.paginacion.filas_por_pagina + 1};
  }
  return docs;
}

// Every document of the case file in the folder under its name, with the portal's bytes.
void esperar_expediente_completo(const std::string& carpeta) {
  const std::map<std::string, DocumentoEsperado> esperados = documentos_del_expediente();
  std::set<std::string> nombres;
  for (const auto& [nombre, doc] : esperados) nombres.insert(nombre);
  EXPECT_EQ(e2e::documentos_en(carpeta), nombres);
  const portal_simulado::Escenario e = e2e::portal().escenario();
  for (const auto& [nombre, doc] : esperados) {
    const std::string ruta = comun::unir_ruta(carpeta, nombre);
    if (comun::existe(ruta)) {
      EXPECT_TRUE(portal_simulado::archivo_coincide(e.documento(doc.id), ruta)) << nombre;
    }
  }
}

class Descarga : public ::testing::Test {
 protected:
  void SetUp() override { tramelio::limpiar_checkpoint(); }
};

// The same download on the demo portal and on one whose pages break, in
// their own JavaScript world, the built-ins and the name the browser layer's
// helpers would use: the sign-on, the search, the result and every page read
// the same.
class DescargaCompleta : public Descarga, public ::testing::WithParamInterface<const char*> {};

TEST_P(DescargaCompleta, ExpedienteDeVariasPaginasDesdeElEscritorio) {
  e2e::usar_escenario(GetParam());
  pruebas::Guion guion({});
  const Registro m = descargar();

  EXPECT_EQ(claves(m), (V{"resultado_opcion", "resultado_fila_index", "resultado_texto", "carpeta_causa",
                          "ultima_actuacion_fecha", "ultima_actuacion_firma", "resumen_descarga", "completitud",
                          "retomada"}));
  EXPECT_TRUE(m["retomada"].is_null());
  EXPECT_EQ(m["resultado_opcion"], 1);
  EXPECT_TRUE(m["resultado_fila_index"].is_number());
  EXPECT_EQ(m["carpeta_causa"], carpeta_causa());
  EXPECT_EQ(m["ultima_actuacion_fecha"], "2025-03-05");
  EXPECT_TRUE(comun::empieza_con(m["ultima_actuacion_firma"].get<std::string>(), "2025-03-05|AUTOS A SENTENCIA|"));
  EXPECT_EQ(m["resumen_descarga"], (Registro{{"paginas_recorridas", 3},
                                             {"archivos_descargados", 0},
                                             {"multimedia_encolados", 17},
                                             {"multimedia_descargados", 17},
                                             {"errores", 0}}));
  EXPECT_EQ(claves(m["resumen_descarga"]), (V{"paginas_recorridas", "archivos_descargados", "multimedia_encolados",
                                              "multimedia_descargados", "errores"}));
  esperar_todos_los_documentos(carpeta_causa());
  for (const auto& [nombre, id] : kDocumentosDemo) EXPECT_EQ(e2e::portal().descargas_de(id), 1) << nombre;
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
  EXPECT_EQ(pendientes(carpeta_causa()), "");
  EXPECT_TRUE(e2e::contiene_en_orden(
      guion.lineas(), {"Iniciando descarga de todas las páginas del expediente...", "=== Página de actuaciones 1 ===",
                       "Cantidad total de filas <tr>: ", "  ↷ Archivo encolado para descarga paralela.",
                       "Intentando ir a la página 2...", "✅ Avance detectado con número 2.",
                       "=== Página de actuaciones 2 ===", "=== Página de actuaciones 3 ===",
                       "Es la última página del expediente. El recorrido termina acá.", "Recorrido terminado.",
                       "Esperando finalización de 17 descarga(s) multimedia lanzadas en paralelo...",
                       "Descargas multimedia paralelas terminadas.", "Multimedia descargados: 17",
                       "Multimedia fallidos: 0"}))
      << guion.salida();
}

INSTANTIATE_TEST_SUITE_P(Portal, DescargaCompleta,
                         ::testing::Values("demo", "globales_redefinidos", "demoras_aleatorias_decimo"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST_F(Descarga, ExpedienteDeUnaPagina) {
  e2e::usar_escenario("expediente_una_pagina");
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(r["paginas_recorridas"], 1);
  EXPECT_EQ(r["errores"], 0);
  EXPECT_EQ(r["multimedia_descargados"], 17);
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
  esperar_todos_los_documentos(carpeta_causa());
}

TEST_F(Descarga, RetomaDesdeElCheckpointYRecorreOtraVezLaPaginaGuardada) {
  e2e::usar_escenario("demo");
  // A checkpoint left at page 2 by a walk whose page-2 documents never arrived.
  guardar_checkpoint_de_prueba(2);
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(),
                                     {"Se detectó una descarga anterior incompleta.",
                                      "Intentaré retomar desde la página 2.", "=== Página de actuaciones 1 ===",
                                      "Intentando ir a la página 2...", "=== Página de actuaciones 2 ===",
                                      "Intentando ir a la página 3...", "=== Página de actuaciones 3 ==="}))
      << guion.salida();
  esperar_todos_los_documentos(carpeta_causa());
  EXPECT_EQ(r["paginas_recorridas"], 3);
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

TEST_F(Descarga, UnCheckpointDeOtraCausaSeReemplaza) {
  e2e::usar_escenario("expediente_una_pagina");
  escribir_checkpoint(Registro{{"tipo", "descarga_expediente"},
                                        {"jurisdiccion", "CIV"},
                                        {"numero", "1"},
                                        {"anio", "2020"},
                                        {"pagina_logica", 7}});
  pruebas::Guion guion({});
  descargar();
  EXPECT_EQ(guion.salida().find("Se detectó una descarga anterior incompleta."), std::string::npos);
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"=== Página de actuaciones 1 ==="}));
}

TEST_F(Descarga, RetomaUnaPaginaLejanaLlegandoAEllaPaginaPorPagina) {
  // From the first page the paginator shows numbers 1 to 5 only: the saved
  // page 50 is reached by moving one page at a time.
  e2e::usar_escenario("paginacion_ventana_60");
  guardar_checkpoint_de_prueba(50);
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(paginas_anunciadas(guion.lineas()), de_1_a(60)) << guion.salida();
  EXPECT_EQ(r["paginas_recorridas"], 12);  // the first page shown, then 50 to 60
  EXPECT_EQ(r["errores"], 0);
  for (const auto& [nombre, doc] : documentos_del_expediente()) {
    const bool bajada = doc.pagina == 1 || doc.pagina >= 50;
    EXPECT_EQ(e2e::portal().descargas_de(doc.id), bajada ? 1 : 0) << nombre << " (página " << doc.pagina << ")";
  }
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

TEST_F(Descarga, UnExpedienteMasLargoQueElLimiteQuedaIncompletoYConservaElCheckpoint) {
  e2e::usar_escenario("expediente_105_paginas");
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(paginas_anunciadas(guion.lineas()), de_1_a(100)) << guion.salida();
  EXPECT_TRUE(e2e::contiene_en_orden(
      guion.lineas(), {"Intentando ir a la página 101...",
                       "El expediente tiene más de 100 páginas: la descarga llegó hasta la 100 y quedó incompleta."}))
      << guion.salida();
  EXPECT_EQ(r["paginas_recorridas"], 100);
  EXPECT_EQ(r["multimedia_descargados"], 100);
  EXPECT_EQ(r["errores"], 1);
  const auto cp = checkpoint_guardado();
  ASSERT_TRUE(cp);
  EXPECT_EQ((*cp)["pagina_logica"], 100);
  for (const auto& [nombre, doc] : documentos_del_expediente()) {
    EXPECT_EQ(comun::existe(comun::unir_ruta(carpeta_causa(), nombre)), doc.pagina <= 100) << nombre;
  }
}

struct CasoSinRetomar {
  const char* nombre;
  Registro checkpoint;
};

void PrintTo(const CasoSinRetomar& c, std::ostream* os) { *os << c.nombre; }

// Checkpoints of the same cause that are not this download's, or whose page
// cannot be one of it: each starts over at page 1 and is replaced.
std::vector<CasoSinRetomar> casos_sin_retomar() {
  return {
      {"OtraReferencia", checkpoint_de_prueba(4, "Pérez c/ Gómez")},
      {"OtroResultado", checkpoint_de_prueba(4, "", false, 2)},
      {"SinResultado", checkpoint_de_prueba(4, "", false, nullptr)},
      {"OtraEleccionDeCedulas", checkpoint_de_prueba(4, "", true)},
      {"PaginaCero", checkpoint_de_prueba(0)},
      {"PaginaNegativa", checkpoint_de_prueba(-3)},
      {"PaginaPasadaDelLimite", checkpoint_de_prueba(101)},
      {"PaginaMil", checkpoint_de_prueba(1000)},
      {"Pagina2A31", checkpoint_de_prueba(2147483648LL)},
      {"Pagina2A64", comun::desde_texto_json(R"({"tipo": "descarga_expediente", "jurisdiccion": "CCC",
          "numero": "16351", "anio": "2025", "referencia": "", "excluir_cedulas": false,
          "pagina_logica": 18446744073709551616, "resultado_opcion": 1})")},
      {"Pagina1e300", checkpoint_de_prueba(1e300)},
      {"PaginaConDecimales", checkpoint_de_prueba(2.5)},
      {"PaginaEnTexto", checkpoint_de_prueba("3")},
  };
}

class CheckpointAjeno : public ::testing::TestWithParam<CasoSinRetomar> {};

TEST_P(CheckpointAjeno, EmpiezaDesdeLaPrimeraPagina) {
  e2e::usar_escenario("demo");
  escribir_checkpoint(GetParam().checkpoint);
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(guion.salida().find("Se detectó una descarga anterior incompleta."), std::string::npos) << guion.salida();
  EXPECT_EQ(paginas_anunciadas(guion.lineas()), de_1_a(3)) << guion.salida();
  EXPECT_EQ(r["paginas_recorridas"], 3);
  esperar_todos_los_documentos(carpeta_causa());
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

INSTANTIATE_TEST_SUITE_P(Portal, CheckpointAjeno, ::testing::ValuesIn(casos_sin_retomar()),
                         [](const ::testing::TestParamInfo<CasoSinRetomar>& i) { return std::string(i.param.nombre); });

TEST_F(Descarga, ElCheckpointSeReemplazaEnLaPrimeraPaginaCuandoNoEsDeEstaDescarga) {
  e2e::usar_escenario("sesion_perdida_pagina_2");
  escribir_checkpoint(checkpoint_de_prueba(4, "", true));
  pruebas::Guion guion({});
  EXPECT_THROW(descargar(), tramelio::ErrorTramelio);
  const auto cp = checkpoint_guardado();
  ASSERT_TRUE(cp);
  EXPECT_EQ((*cp)["pagina_logica"], 1);
  EXPECT_EQ((*cp)["excluir_cedulas"], false);
}

struct CasoPaginador {
  const char* escenario;
  int paginas;
  int errores;
  const char* fin;  // the walk's last line before "Recorrido terminado."
};

void PrintTo(const CasoPaginador& c, std::ostream* os) { *os << c.escenario; }

const char* const kUltima = "Es la última página del expediente. El recorrido termina acá.";

// Every paginator the portal has shown is walked to its end. The table's own
// end (no next control, one marked disabled, or one the portal answers
// without another page while no later page number shows) costs no error.
const CasoPaginador kPaginadores[] = {
    {"paginacion_numeros", 3, 0, kUltima},
    {"paginacion_flechas", 3, 0, kUltima},
    {"paginacion_siguiente_arriba_abajo", 3, 0, kUltima},
    {"paginacion_flecha_vacia", 3, 0, kUltima},
    {"paginacion_next_aria", 3, 0, kUltima},  // a <button disabled> at the end
    {"paginacion_mayor", 3, 0, kUltima},
    {"paginacion_angulo", 3, 0, kUltima},
    {"paginacion_doble", 3, 0, kUltima},
    {"paginacion_numero_inerte", 3, 0, kUltima},
    {"paginacion_ultima_oculta", 3, 0, kUltima},
    {"paginacion_ventana", 8, 0, kUltima},
    {"paginacion_js", 3, 0, kUltima},
    // The redraw arrives after the click's checks gave up: the next try sees it.
    {"paginacion_js_lenta", 3, 0, kUltima},
    // A live-looking control that changes nothing once the portal has answered, with no page number
    // beyond the one showing: the table's end, like a disabled one.
    {"paginacion_ultima_inerte", 3, 0, kUltima},
    // The last page's arrow loads (or redraws) the same page again.
    {"paginacion_ultima_recarga", 3, 0, kUltima},
    {"paginacion_ultima_recarga_js", 3, 0, kUltima},
    // Rows the page's script draws: one at a time, or after a bar and footer that already name the page.
    {"tabla_fila_por_fila", 3, 0, kUltima},
    {"paginacion_filas_tardias", 3, 0, kUltima},
    {"paginacion_filas_tardias_js", 3, 0, kUltima},
};

class Paginador : public ::testing::TestWithParam<CasoPaginador> {};

TEST_P(Paginador, RecorreTodasLasPaginasHastaElFinalDeLaTablaSinErrores) {
  const CasoPaginador& c = GetParam();
  e2e::usar_escenario(c.escenario);
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(paginas_anunciadas(guion.lineas()), de_1_a(c.paginas)) << guion.salida();
  EXPECT_EQ(r["paginas_recorridas"], c.paginas);
  EXPECT_EQ(r["errores"], c.errores) << guion.salida();
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"=== Página de actuaciones " + std::to_string(c.paginas) + " ===",
                                                      c.fin, "Recorrido terminado."}))
      << guion.salida();
  esperar_expediente_completo(carpeta_causa());
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

INSTANTIATE_TEST_SUITE_P(Portal, Paginador, ::testing::ValuesIn(kPaginadores),
                         [](const ::testing::TestParamInfo<CasoPaginador>& i) { return std::string(i.param.escenario); });

// ---- A portal slower than the pauses ------------------------------------------------------

// The portal answers one page of the case file (the first, the one after a
// click on a number, a table redrawn in place) `ms` late, every time.
void pagina_lenta(int pagina, int ms) {
  e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
    e.respuestas_lentas.push_back(
        {.de = portal_simulado::RespuestaDe::pagina_expediente, .pagina = pagina, .clave = "principal", .ms = ms});
  });
}

struct CasoLento {
  const char* nombre;
  const char* escenario;
  int pagina;
};

void PrintTo(const CasoLento& c, std::ostream* os) { *os << c.nombre; }

const CasoLento kLentos[] = {
    {"PrimeraPagina", "demo", 1},
    {"PaginaDeUnNumero", "demo", 2},
    {"TablaRedibujada", "paginacion_js", 3},
};

class PaginaLenta : public Descarga, public ::testing::WithParamInterface<CasoLento> {};

// 6 s: slower than every pause that follows a click at the suite's pace,
// well inside the network deadline. The page is waited for, and one run
// saves every document.
TEST_P(PaginaLenta, SeEsperaSuRespuestaYUnaSolaDescargaGuardaTodo) {
  e2e::usar_escenario(GetParam().escenario);
  pagina_lenta(GetParam().pagina, 6000);
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(paginas_anunciadas(guion.lineas()), de_1_a(3)) << guion.salida();
  EXPECT_EQ(r["errores"], 0) << guion.salida();
  EXPECT_EQ(r["multimedia_descargados"], 17);
  esperar_todos_los_documentos(carpeta_causa());
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
  EXPECT_EQ(guion.salida().find("no produjo cambio real"), std::string::npos) << guion.salida();
}

INSTANTIATE_TEST_SUITE_P(Portal, PaginaLenta, ::testing::ValuesIn(kLentos),
                         [](const ::testing::TestParamInfo<CasoLento>& i) { return std::string(i.param.nombre); });

struct CasoSinRespuesta {
  const char* nombre;
  int pagina;
  const char* error;                       // the start of the download's failure
  std::optional<int> pagina_checkpoint;    // nothing: the walk never started
  std::vector<std::string> lineas;         // printed on the way, in order
};

void PrintTo(const CasoSinRespuesta& c, std::ostream* os) { *os << c.nombre; }

const CasoSinRespuesta kSinRespuesta[] = {
    {"ElExpediente", 1, "No pude abrir el expediente elegido: el portal no respondió en 3 s.", std::nullopt,
     {"Abrir expediente seleccionado (fila "}},
    {"UnaPaginaDelRecorrido", 2,
     "No pude llegar a la página 2 del expediente: la descarga quedó incompleta. Las páginas anteriores quedaron "
     "procesadas y el punto de control queda guardado para retomar desde la página 2.",
     2,
     {"=== Página de actuaciones 1 ===", "Probando número 2: ", "⏳ El portal no respondió al click en número 2 en 3 s.",
      "No encontré forma de avanzar. El recorrido se detiene acá.", "Descargas multimedia paralelas terminadas."}},
};

class SinRespuesta : public Descarga, public ::testing::WithParamInterface<CasoSinRespuesta> {};

// The portal answers one page later than the network deadline (shortened
// here to 3 s, the page 8 s late): the download fails saying which page did
// not come and what was kept, and nothing of it reads as done. The next
// download, with the deadline the product has, waits the 8 s and completes
// it from the checkpoint.
TEST_P(SinRespuesta, LaDescargaFallaConservaElCheckpointYLaSiguienteTermina) {
  const CasoSinRespuesta& c = GetParam();
  e2e::usar_escenario("demo");
  pagina_lenta(c.pagina, 8000);
  {
    const tramelio::PlazoDeRed plazo(3000);
    pruebas::Guion guion({});
    try {
      descargar();
      ADD_FAILURE() << "la descarga debía fallar\n" << guion.salida();
    } catch (const tramelio::ErrorTramelio& e) {
      EXPECT_STREQ(e.what(), c.error) << guion.salida();
    }
    EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), c.lineas)) << guion.salida();
    const auto cp = checkpoint_guardado();
    ASSERT_EQ(cp.has_value(), c.pagina_checkpoint.has_value()) << guion.salida();
    if (cp) {
      EXPECT_EQ((*cp)["pagina_logica"], *c.pagina_checkpoint);
    }
  }
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  if (c.pagina_checkpoint) {
    EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"Intentaré retomar desde la página 2."})) << guion.salida();
  }
  EXPECT_EQ(r["errores"], 0) << guion.salida();
  esperar_todos_los_documentos(carpeta_causa());
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

INSTANTIATE_TEST_SUITE_P(Portal, SinRespuesta, ::testing::ValuesIn(kSinRespuesta),
                         [](const ::testing::TestParamInfo<CasoSinRespuesta>& i) { return std::string(i.param.nombre); });

TEST_F(Descarga, UnNavegadorQueMuereNoSeConfundeConUnaSesionPerdida) {
  e2e::usar_escenario("demo");
  pruebas::Guion guion({});
  const e2e::VigiaDeLinea vigia("=== Página de actuaciones 2 ===", e2e::matar_chrome);
  try {
    descargar();
    ADD_FAILURE() << "la descarga debía fallar\n" << guion.salida();
  } catch (const tramelio::ErrorTramelio& e) {
    EXPECT_STREQ(e.what(), "El navegador se cerró o dejó de responder durante la descarga del expediente.");
  }
  EXPECT_EQ(guion.salida().find("La sesión de Lex se perdió"), std::string::npos) << guion.salida();
  const auto cp = checkpoint_guardado();
  ASSERT_TRUE(cp);
  EXPECT_LE((*cp)["pagina_logica"].get<int>(), 2);
}

// Ten cuts at random pages, each further on than the last, each resumed:
// every other one a lost login as the page is asked for, the others Chrome
// dying as the page shows.
TEST_F(Descarga, CortadaDiezVecesEnPaginasAlAzarTerminaConTodosLosDocumentos) {
  e2e::usar_escenario("paginacion_ventana_60");
  std::vector<int> paginas(59);
  std::iota(paginas.begin(), paginas.end(), 2);
  std::mt19937 azar(std::random_device{}());
  std::shuffle(paginas.begin(), paginas.end(), azar);
  paginas.resize(10);
  std::sort(paginas.begin(), paginas.end());
  for (std::size_t corte = 0; corte < paginas.size(); ++corte) {
    const int n = paginas[corte];
    const bool sesion = corte % 2 == 0;
    SCOPED_TRACE((sesion ? "sesión perdida al pedir la página " : "Chrome muere en la página ") + std::to_string(n));
    e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
      e.perdida_sesion.pagina = sesion ? n : 0;
      e.perdida_sesion.veces = 1;
    });
    pruebas::Guion guion({});
    const e2e::VigiaDeLinea vigia(sesion ? "" : "=== Página de actuaciones " + std::to_string(n) + " ===", e2e::matar_chrome);
    EXPECT_THROW(descargar(), tramelio::ErrorTramelio) << guion.salida();
    ASSERT_TRUE(checkpoint_guardado()) << guion.salida();
  }
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) { e.perdida_sesion.pagina = 0; });
  pruebas::Guion guion({});
  EXPECT_EQ(descargar()["resumen_descarga"]["errores"], 0) << guion.salida();
  tramelio::esperar_descargas_en_segundo_plano();
  esperar_expediente_completo(carpeta_causa());
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

struct CasoSesion {
  const char* nombre;
  const char* escenario;
  // When > 0, the page shows and the session ends this long after; the walk
  // is held at the end of that page's pass until it has ended, so the order
  // is the same on a loaded machine.
  int demora_ms;
  const char* mensaje;
  int pagina_checkpoint;
};

void PrintTo(const CasoSesion& c, std::ostream* os) { *os << c.nombre; }

const CasoSesion kSesiones[] = {
    // The move to page 2 lands on the sign-on page: no page of the case file
    // shows, and the move fails; the login is tested again before the walk
    // could end as if the case file were over.
    {"AlMoverseAlIngreso", "sesion_perdida_pagina_2", 0, "La sesión de Lex se perdió durante la descarga del expediente.", 1},
    {"ConsultaPublicaEnLaPagina", "sesion_perdida_consulta_publica", 0,
     "La sesión de Lex se perdió durante la descarga del expediente.", 1},
    // Page 2 shows and its documents are handed over; the session ends before the walk moves on.
    {"DurantePaginaAntesDeAvanzar", "sesion_perdida_durante_pagina", 2500,
     "La sesión de Lex se perdió justo antes de avanzar a la siguiente página.", 2},
};

class SesionPerdida : public ::testing::TestWithParam<CasoSesion> {};

TEST_P(SesionPerdida, FallaConSuMensajeYConservaElCheckpoint) {
  const CasoSesion& c = GetParam();
  tramelio::limpiar_checkpoint();
  e2e::usar_escenario(c.escenario);
  if (c.demora_ms > 0) {
    e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) { e.perdida_sesion.demora_ms = c.demora_ms; });
  }
  pruebas::Guion guion({});
  const e2e::VigiaDeLinea fin_de_pasada(
      c.demora_ms > 0 ? "Total fallidos en esta página" : "",
      [&] { std::this_thread::sleep_for(std::chrono::milliseconds(c.demora_ms + 500)); }, c.pagina_checkpoint);
  try {
    descargar();
    ADD_FAILURE() << "la descarga debía fallar\n" << guion.salida();
  } catch (const tramelio::ErrorTramelio& e) {
    EXPECT_STREQ(e.what(), c.mensaje) << guion.salida();
  }
  const auto cp = checkpoint_guardado();
  ASSERT_TRUE(cp);
  EXPECT_EQ((*cp)["pagina_logica"], c.pagina_checkpoint);
  EXPECT_EQ((*cp)["jurisdiccion"], "CCC");
  // The documents already handed over still finish; none is stored as a sign-on page.
  tramelio::esperar_descargas_en_segundo_plano();
  for (const std::string& nombre : e2e::documentos_en(carpeta_causa())) {
    EXPECT_EQ(nombres_demo().count(nombre), 1u) << nombre;
  }
}

INSTANTIATE_TEST_SUITE_P(Portal, SesionPerdida, ::testing::ValuesIn(kSesiones),
                         [](const ::testing::TestParamInfo<CasoSesion>& i) { return std::string(i.param.nombre); });

// The portal sends a lost session to a sign-on page of its own whose address
// says only "login": the walk reports the lost session, and the documents
// asked for after it are left pending, none kept as the sign-on page.
TEST_F(Descarga, UnaSesionPerdidaHaciaUnaDireccionDeLoginSeInformaYNingunDocumentoEsLaPaginaDeIngreso) {
  e2e::usar_escenario("sesion_perdida_reingreso_propio");
  e2e::documentos_lentos();  // so that some are still to be asked for when the session goes
  pruebas::Guion guion({});
  try {
    descargar();
    ADD_FAILURE() << "la descarga debía fallar\n" << guion.salida();
  } catch (const tramelio::ErrorTramelio& e) {
    EXPECT_STREQ(e.what(), "La sesión de Lex se perdió durante la descarga del expediente.") << guion.salida();
  }
  tramelio::esperar_descargas_en_segundo_plano();
  const std::string log = pendientes(carpeta_causa());
  EXPECT_NE(log.find("el portal respondió con la página de ingreso en lugar del documento (" +
                     e2e::portal().url_base() + "/login)"),
            std::string::npos)
      << log << guion.salida();
  e2e::documentos_completos(carpeta_causa());
  ASSERT_TRUE(checkpoint_guardado());
}

TEST_F(Descarga, RetomarTrasPerderLaSesionNoPierdeNingunDocumento) {
  e2e::usar_escenario("sesion_perdida_pagina_2");
  {
    pruebas::Guion guion({});
    EXPECT_THROW(descargar(), tramelio::ErrorTramelio);
    tramelio::esperar_descargas_en_segundo_plano();
  }
  e2e::usar_escenario("demo");  // the portal is fine again
  pruebas::Guion guion({});
  descargar();
  esperar_todos_los_documentos(carpeta_causa());
  EXPECT_FALSE(comun::existe(comun::rutas().CHECKPOINT_FILE));
}

TEST_F(Descarga, ExcluirCedulasSinAcento) {
  e2e::usar_escenario("actuaciones_variadas");
  pruebas::Guion guion({});
  const Registro r = descargar(true)["resumen_descarga"];
  const std::set<std::string> docs = e2e::documentos_en(carpeta_causa());
  EXPECT_EQ(docs.count("2025-02-27 Notificación A La Querella.pdf"), 0u);  // CEDULA ELECTRONICA
  EXPECT_EQ(docs.count("2025-02-26 Notificación A La Defensa.pdf"), 1u);   // CÉDULA, with its accent
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"  - Es una cédula. La salteo por elección del usuario."}));
  // The same "Descargar" address in two rows is handed over once.
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"  - Ya procesado en esta página, lo salteo"}));
  EXPECT_EQ(e2e::portal().descargas_de("6000001"), 1);
  // Same day, same description, another signatory: two documents, both kept.
  EXPECT_EQ(docs.count("2025-03-05 Autos A Sentencia.pdf"), 1u);
  EXPECT_EQ(docs.count("2025-03-05 Autos A Sentencia_1.pdf"), 1u);
  EXPECT_EQ(r["multimedia_descargados"], r["multimedia_encolados"]);
}

TEST_F(Descarga, DocumentosQueFallanQuedanPendientes) {
  e2e::usar_escenario("documentos_estados");
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  const std::string log = pendientes(carpeta_causa());
  EXPECT_NE(log.find("Motivo: Status HTTP 404\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Motivo: Status HTTP 206\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Motivo: Error al descargar en paralelo: "), std::string::npos) << log;
  EXPECT_NE(log.find("Link descarga: " + e2e::portal().url_descarga("7000404") + "\n"), std::string::npos) << log;
  EXPECT_GT(r["errores"].get<int>(), 3);
  EXPECT_EQ(r["multimedia_encolados"].get<int>(), r["multimedia_descargados"].get<int>() + r["errores"].get<int>());
  for (const std::string& nombre : e2e::documentos_en(carpeta_causa())) {
    EXPECT_EQ(nombre.find("404"), std::string::npos) << nombre;
  }
}

// The browser-request path, with the HTTP client as its fallback.
class FetchNavegador : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::usar_escenario("documentos_estados");
    consulta_ = std::make_unique<e2e::ConsultaAbierta>();
  }

  bool bajar(const std::string& id) {
    return tramelio::descargar_archivo_desde_href(*consulta_->pagina, e2e::portal().url_descarga(id),
                                                  "01/01/2025\nDetalle:\nDoc " + id, carpeta_, log_, 3, 30000);
  }
  std::string log() const { return e2e::leer_si_existe(log_); }

  pruebas::Guion guion_{{}};
  std::unique_ptr<e2e::ConsultaAbierta> consulta_;
  const std::string carpeta_ = carpeta_causa();
  const std::string log_ = comun::unir_ruta(carpeta_, tramelio::kPendientesSeguimiento);
};

TEST_F(FetchNavegador, EstadosYExtensiones) {
  EXPECT_FALSE(bajar("7000404"));
  EXPECT_NE(log().find("Fila: 3\nMotivo: Status HTTP 404\n"), std::string::npos) << log();
  EXPECT_TRUE(bajar("7000206"));  // any 2xx is an answer on this path
  const std::set<std::string> docs = e2e::documentos_en(carpeta_);
  EXPECT_EQ(docs.count("2025-01-01 Doc 7000206.pdf"), 1u) << guion_.salida();
  EXPECT_EQ(log().find("7000206"), std::string::npos);
}

TEST_F(FetchNavegador, SinSesionNoGuardaLaPaginaDeIngreso) {
  e2e::portal().cerrar_sesiones();
  EXPECT_FALSE(bajar("7000206"));
  // One entry per attempt: the HTTP client's, then the browser's.
  EXPECT_NE(log().find("Motivo: Error al descargar en paralelo: "), std::string::npos) << log();
  EXPECT_NE(log().find("Motivo: Error al descargar: "), std::string::npos) << log();
  EXPECT_TRUE(e2e::documentos_en(carpeta_).empty());
}

}  // namespace
