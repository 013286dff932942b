// The notices check from the console, as a lawyer runs it (menu option 6),
// against the simulated notifications module: the first run, notices that
// came since the last one (across two pages, through every kind of viewer),
// runs cut short, a reference no longer listed, an empty inbox, notices that
// cannot be saved and their retries, rows that arrive above the one being
// saved, a portal slower than the pauses (a page of the list, the PDFs), a
// list without end, a registry or retry list Quelvo did not write, a
// rejected sign-on and the module opened in its own tab. Every saved PDF is
// compared with what the portal served for that notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "entorno_e2e.h"
#include "portal_simulado/documentos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace fs = std::filesystem;

namespace {

using comun::Registro;
using portal_simulado::Cedula;
using portal_simulado::Escenario;
using portal_simulado::VisorCedula;

// The typed input of a whole session, one answer per line: menu option 6, user, password, "n" to
// the yes/no question, and 0 to leave the menu.
const std::string kChequeo = "6\ndemo\ndemo\nn\n0\n";
// File names are derived from this caption: the "/" of the case number becomes "-", the label
// before the name is dropped, "s/" turns into a separator and the capitals into title case, giving
// "Ccc 016351-2025 - Perez, Juan Carlos - Robo".
const std::string kPerez = "CCC 016351/2025 - IMPUTADO: PEREZ, JUAN CARLOS s/ ROBO";
const std::string kJuzgado12 = "JUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 12";
// The newest notice of the demo's inbox, dated by the hour only ("10:45"): today.
const std::string kMasNuevaDemo = "20250105000151";

// Builds a notice whose document id, file name and title all carry the notice's id, so that a
// saved PDF can be traced to its own notice. The default caption and author are shared on purpose:
// notices of one day then compete for the same file name.
Cedula cedula(const std::string& id, const std::string& fecha, VisorCedula visor,
              const std::string& expediente = kPerez, const std::string& autor = kJuzgado12) {
  Cedula c;
  c.id = id;
  c.fecha = fecha;
  c.expediente = expediente;
  c.autor = autor;
  c.visor = visor;
  c.documento.id = "cedula-" + id;
  c.documento.tamano = 16 * 1024;
  c.documento.nombre = "cedula_" + id + ".pdf";
  c.documento.titulo = "CEDULA DE NOTIFICACION " + id;
  return c;
}

// Inserts the block at the front in the order given, so the first element becomes the top row,
// which is the newest notice.
void agregar_arriba(const std::vector<Cedula>& nuevas) {
  e2e::portal().modificar_escenario([&](Escenario& e) {
    auto& lista = e.notificaciones.cedulas;
    lista.insert(lista.begin(), nuevas.begin(), nuevas.end());
  });
}

// Three notices of one day on top of the list, shown as blob: pages, with the
// ids `base` + 3, + 2 and + 1 from the top down.
void tres_nuevas_arriba(long long base) {
  // Counts down because the list runs from newest to oldest: a base of 20250106000190 gives 193,
  // 192 and 191 from the top.
  std::vector<Cedula> nuevas;
  for (long long i = 3; i >= 1; --i)
    nuevas.push_back(cedula(std::to_string(base + i), "6 ene", VisorCedula::blob_pagina));
  agregar_arriba(nuevas);
}

// Changes the notice in the running portal, so the next run sees it. An id that is not listed
// changes nothing.
void cambiar_cedula(const std::string& id, const std::function<void(Cedula&)>& cambio) {
  e2e::portal().modificar_escenario([&](Escenario& e) {
    for (Cedula& c : e.notificaciones.cedulas) {
      if (c.id == id) cambio(c);
    }
  });
}

// The bytes the portal would serve for this notice, taken from its current scenario. A notice no
// longer listed gives an empty string, so comparisons must be made while it is still there.
std::string pdf_de(const std::string& id) {
  const Escenario e = e2e::portal().escenario();
  const Cedula* c = e.notificaciones.buscar(id);
  return c ? portal_simulado::contenido_documento(c->documento) : "";
}

// The lines appear in the program's output in this order (others may stand
// between); on failure, with the whole output.
::testing::AssertionResult en_orden(const pruebas::Ejecucion& e, const std::vector<std::string>& lineas) {
  ::testing::AssertionResult r = e2e::contiene_en_orden(comun::separar_lineas(e.salida), lineas);
  // The whole output is added only on failure, because a run prints a great deal.
  if (!r) r << "\n" << e.salida;
  return r;
}

class Cedulas : public ::testing::Test {
 protected:
  // A new folder for each test, so no reference or saved notice passes from one test to another.
  void SetUp() override {
    perfil_ = pruebas::carpeta_temporal_nueva("cedulas");
    opciones_ = e2e::opciones_de_consola(perfil_);
  }

  // One complete run of the console program as a separate process. It expects exit code 0 even
  // when notices fail, since those failures go to the report; a run that is to be killed or given
  // other input calls `ejecutar` directly.
  pruebas::Ejecucion chequear() {
    auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, kChequeo, opciones_);
    EXPECT_EQ(e.codigo, 0) << e.salida;
    return e;
  }

  std::string datos(const std::string& archivo) const { return perfil_ + "/Local/Quelvo/data/" + archivo; }
  std::string carpeta_cedulas() const { return perfil_ + "/Documents/Quelvo/descargas/cedulas"; }
  std::string carpeta_reportes() const { return perfil_ + "/Documents/Quelvo/reportes/cedulas"; }

  Registro registro() const { return comun::leer_json(datos("cedulas_descargadas.json")); }
  // The failed notices by id. A retry file that does not exist counts as an empty list, so tests
  // can ask for it before anything has failed.
  Registro pendientes() const {
    const std::string ruta = datos("cedulas_pendientes.json");
    return comun::existe(ruta) ? comun::leer_json(ruta)["cedulas"] : Registro::object();
  }

  // Writes the text as given, without parsing it, so a test can also seed a registry of the wrong
  // shape.
  void sembrar_registro(const std::string& texto) {
    comun::crear_carpetas(perfil_ + "/Local/Quelvo/data");
    comun::escribir_archivo_atomico(datos("cedulas_descargadas.json"), texto);
  }

  // The newest notices report.
  Registro reporte() const {
    // Picks the greatest path by string comparison, which relies on the part after the prefix
    // sorting in time order.
    std::string ultimo;
    for (const auto& e : fs::directory_iterator(carpeta_reportes())) {
      const std::string nombre = e.path().filename().string();
      // The folder also holds the TXT reports and the HTML diagnostics, which are not wanted here.
      if (comun::empieza_con(nombre, "reporte_cedulas_") && comun::termina_con(nombre, ".json")) {
        ultimo = std::max(ultimo, e.path().string());
      }
    }
    return ultimo.empty() ? Registro() : comun::leer_json(ultimo);
  }

  // One "id state" string per entry, in report order, so a single comparison covers both the
  // states and the order of the walk.
  std::vector<std::string> estados(const Registro& r) const {
    std::vector<std::string> lista;
    for (const auto& d : r["detalles"])
      lista.push_back(comun::texto_de(d, "id_cedula") + " " + comun::texto_de(d, "estado"));
    return lista;
  }

  // Every file under the notices folder, by its path below it.
  std::map<std::string, std::string> archivos() const {
    std::map<std::string, std::string> todos;
    // The folder may not exist before the first save, and iterating over a missing folder would
    // throw.
    if (!comun::existe(carpeta_cedulas())) return todos;
    for (const auto& e : fs::recursive_directory_iterator(carpeta_cedulas())) {
      if (!e.is_regular_file()) continue;
      todos[fs::relative(e.path(), carpeta_cedulas()).string()] = comun::leer_archivo(e.path().string());
    }
    return todos;
  }

  // Each saved file holds exactly the PDF the portal served for its notice;
  // on failure, with the run's whole output.
  void verificar_guardadas(const pruebas::Ejecucion& e, const std::map<std::string, std::string>& esperadas) const {
    const auto hay = archivos();
    std::set<std::string> nombres;
    for (const auto& [nombre, contenido] : hay) nombres.insert(nombre);
    std::set<std::string> esperados;
    for (const auto& [nombre, id] : esperadas) esperados.insert(nombre);
    EXPECT_EQ(nombres, esperados) << e.salida;
    for (const auto& [nombre, id] : esperadas) {
      const auto it = hay.find(nombre);
      // Already reported by the comparison of names above.
      if (it == hay.end()) continue;
      // EXPECT_TRUE over `==` rather than EXPECT_EQ, which would print both PDFs on failure.
      EXPECT_TRUE(it->second == pdf_de(id)) << nombre << " no tiene los bytes de la cédula " << id;
    }
  }

  // Three notices of one day on top of the reference, two to a page, each
  // through another viewer (a blob: PDF, a page with "Descargar", a tab on
  // the PDF), on `escenario`: the second run's output.
  pruebas::Ejecucion tres_nuevas_en_dos_paginas(const char* escenario) {
    e2e::usar_escenario(escenario);
    e2e::portal().modificar_escenario([](Escenario& e) { e.notificaciones.filas_por_pagina = 2; });
    chequear();
    agregar_arriba({cedula("20250106000183", "6 ene", VisorCedula::blob),
                    cedula("20250106000182", "6 ene", VisorCedula::html_descarga),
                    cedula("20250106000181", "6 ene", VisorCedula::pdf)});
    return chequear();
  }

  // The reference and those three saved, each with its own PDF; same day and caption: numbered names.
  void verificar_tres_nuevas_guardadas(const pruebas::Ejecucion& e) const {
    const std::string hoy = comun::fecha_local();
    const std::string base = "2025-01-06/2025-01-06 - Ccc 016351-2025 - Perez, Juan Carlos - Robo";
    verificar_guardadas(e, {{hoy + "/" + hoy + " - Ccc 016351-2025 - Perez, Juan Carlos - Robo.pdf", kMasNuevaDemo},
                         {base + ".pdf", "20250106000183"},
                         {base + "_1.pdf", "20250106000182"},
                         {base + "_2.pdf", "20250106000181"}});
  }

  std::string perfil_;
  pruebas::OpcionesEjecucion opciones_;
};

// With no reference to stop at, a first run must not fetch the whole inbox: it saves the top
// notice and leaves the rest alone. This test also fixes the exact shape of the registry and of
// the report that the later tests rely on.
TEST_F(Cedulas, PrimeraCorridaGuardaSoloLaMasNuevaYLaTomaDeReferencia) {
  e2e::usar_escenario("demo");
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"=== CHEQUEAR CÉDULAS / NOTIFICACIONES ===",
                           "Login OK",
                           "Esperando pantalla principal...",
                           "Intentando abrir Notificaciones...",
                           "Notificaciones abiertas en nueva pestaña",
                           "URL nueva pestaña: " + e2e::portal().url_base() + "/notificaciones",
                           "=== Página de notificaciones 1 ===",
                           "Se detectaron 5 cédula(s) visibles tras esperar ",
                           "Referencia inicial de esta corrida fijada en primera cédula visible: " + kMasNuevaDemo,
                           "Primera corrida: no hay referencia previa. Bajo solo la más nueva.",
                           "Probando 3 elemento(s) clickeables en toda la fila...",
                           "    ↷ Lo salteo: no parece botón útil.",
                           "    ↷ Lo salteo: claramente es el botón de expediente.",
                           "    → Se abrió popup con URL: blob:",
                           "    ✅ El elemento 2 abrió la cédula correcta.",
                           "Intentando guardar cédula desde popup: blob:",
                           "✅ Cédula guardada en: ",
                           "Cédula base descargada: " + kMasNuevaDemo,
                           "Se descargaron 1 cédula(s) nueva(s).",
                           "Nueva referencia actualizada: " + kMasNuevaDemo,
                           "RESUMEN FINAL DEL REPORTE: cedulas_notificaciones",
                           "Reporte TXT guardado en: ",
                           "Reporte JSON guardado en: "}));
  // The prompts leave no line end, so these two share their lines with them.
  EXPECT_NE(e.salida.find("(s/n): Abriendo sistema...\n"), std::string::npos);
  EXPECT_NE(e.salida.find("Saliendo de Quelvo."), std::string::npos);

  // The portal shows this notice by the hour alone, so both its folder and its file name take
  // today's date.
  const std::string hoy = comun::fecha_local();
  const std::string nombre = hoy + "/" + hoy + " - Ccc 016351-2025 - Perez, Juan Carlos - Robo.pdf";
  verificar_guardadas(e, {{nombre, kMasNuevaDemo}});

  const Registro reg = registro();
  EXPECT_EQ(reg["ultima_cedula_id"], kMasNuevaDemo);
  ASSERT_EQ(reg["cedulas"].size(), 1u);
  const Registro& entrada = reg["cedulas"][kMasNuevaDemo];
  EXPECT_EQ(entrada["fecha_envio"], hoy);
  // The date as the portal shows it is kept beside the resolved one in `fecha_envio`.
  EXPECT_EQ(entrada["fecha_txt"], "10:45");
  EXPECT_EQ(entrada["expediente"], kPerez);
  EXPECT_EQ(entrada["autor"], kJuzgado12);
  EXPECT_EQ(entrada["archivo"], carpeta_cedulas() + "/" + nombre);
  EXPECT_TRUE(comun::leer_marca_local(entrada["descargada_en"].get<std::string>()));
  const std::string texto = comun::leer_archivo(datos("cedulas_descargadas.json"));
  // Fixes the layout of the file byte by byte: CRLF line ends, two-space indent and
  // `ultima_cedula_id` before `cedulas`.
  EXPECT_EQ(texto.rfind("{\r\n  \"ultima_cedula_id\": \"" + kMasNuevaDemo + "\",\r\n  \"cedulas\": {\r\n", 0), 0u)
      << texto;
  EXPECT_EQ(texto.back(), '}') << "sin fin de línea al final";

  const Registro r = reporte();
  // Five notices were visible, but one counts as reviewed, because the first run stops after the
  // base notice.
  EXPECT_EQ(r["resumen"], Registro::parse(R"({"paginas_recorridas": 1, "cedulas_revisadas": 1,
      "cedulas_nuevas_descargadas": 1, "cedulas_ya_registradas": 0, "cedulas_referencia_encontrada": 0, "errores": 0})"));
  ASSERT_EQ(r["detalles"].size(), 1u);
  // The whole record is compared, so an added or missing key fails too; `error` is present as null
  // when nothing went wrong.
  EXPECT_EQ(r["detalles"][0], Registro({{"pagina", 1},
                                        {"id_cedula", kMasNuevaDemo},
                                        {"fecha", hoy},
                                        {"expediente", kPerez},
                                        {"autor", kJuzgado12},
                                        {"estado", "descargada_como_base_inicial"},
                                        {"archivo", carpeta_cedulas() + "/" + nombre},
                                        {"error", nullptr}}));
  EXPECT_TRUE(r["errores"].empty());
}

// Three notices came since the last run, two pages long, each through another
// viewer: a blob: PDF Chrome saves as a download, a page with a "Descargar"
// button and a tab on the PDF. Same day and caption: numbered names.
TEST_F(Cedulas, TresNuevasSobreLaReferenciaUnaEnLaSegundaPagina) {
  const auto e = tres_nuevas_en_dos_paginas("demo");
  EXPECT_TRUE(en_orden(
      e, {"=== Página de notificaciones 1 ===", "Descargando cédula nueva: 20250106000183 | 2025-01-06",
          "✅ Cédula guardada en: ", "Descargando cédula nueva: 20250106000182 | 2025-01-06", "✅ Cédula guardada en: ",
          "Primera cédula antes de paginar: 20250106000183", "✅ Página siguiente detectada correctamente.",
          "=== Página de notificaciones 2 ===", "Descargando cédula nueva: 20250106000181 | 2025-01-06",
          "✅ Cédula guardada en: ", "Referencia encontrada: " + kMasNuevaDemo, "Se descargaron 3 cédula(s) nueva(s).",
          "Nueva referencia actualizada: 20250106000183"}));

  verificar_tres_nuevas_guardadas(e);
  const std::string base = "2025-01-06/2025-01-06 - Ccc 016351-2025 - Perez, Juan Carlos - Robo";
  const Registro reg = registro();
  EXPECT_EQ(reg["ultima_cedula_id"], "20250106000183");
  std::vector<std::string> orden;
  for (const auto& [id, v] : reg["cedulas"].items()) orden.push_back(id);
  EXPECT_EQ(orden, (std::vector<std::string>{kMasNuevaDemo, "20250106000183", "20250106000182", "20250106000181"}));
  EXPECT_EQ(reg["cedulas"]["20250106000182"]["archivo"], carpeta_cedulas() + "/" + base + "_1.pdf");

  const Registro r = reporte();
  EXPECT_EQ(r["resumen"], Registro::parse(R"({"paginas_recorridas": 2, "cedulas_revisadas": 4,
      "cedulas_nuevas_descargadas": 3, "cedulas_ya_registradas": 0, "cedulas_referencia_encontrada": 1, "errores": 0})"));
  EXPECT_EQ(estados(r),
            (std::vector<std::string>{"20250106000183 descargada", "20250106000182 descargada",
                                      "20250106000181 descargada", kMasNuevaDemo + " referencia_previa_encontrada"}));
  std::vector<std::int64_t> paginas;
  for (const auto& d : r["detalles"]) paginas.push_back(d["pagina"].get<std::int64_t>());
  EXPECT_EQ(paginas, (std::vector<std::int64_t>{1, 1, 2, 2}));
}

// Every answer of the portal comes after a random delay, one in twenty
// longer than the pauses: the three new notices on two pages are all saved,
// each with its own PDF, and the reference moves to the newest.
TEST_F(Cedulas, ConDemorasAlAzarNingunaNuevaQuedaAfuera) {
  const auto e = tres_nuevas_en_dos_paginas("demoras_aleatorias_decimo");
  verificar_tres_nuevas_guardadas(e);
  EXPECT_EQ(registro()["ultima_cedula_id"], "20250106000183") << e.salida;
  EXPECT_EQ(reporte()["resumen"]["errores"], 0) << e.salida;
  EXPECT_GT(e2e::respuestas_demoradas_mas_de(150), 0) << "alguna respuesta tardó más que las pausas";
}

// Cut after the second of three new notices: the two saved are registered
// already, and the next run still finds the third (the reference stays where
// it was until a run ends).
TEST_F(Cedulas, UnaCorridaCortadaNoDejaPasarLasQueFaltaban) {
  e2e::usar_escenario("demo");
  chequear();
  tres_nuevas_arriba(20250106000190);
  // The program is killed once its output announces the third notice, when the first two are saved
  // and registered.
  opciones_.matar_si = [](const std::string& salida) {
    return comun::contiene(salida, "Descargando cédula nueva: 20250106000191");
  };
  const auto cortada = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, kChequeo, opciones_);
  // -9 stands for death by signal 9, so the program had no chance to finish its work or write a
  // final state.
  EXPECT_EQ(cortada.codigo, -9) << cortada.salida;
  const Registro antes = registro();
  EXPECT_TRUE(antes["cedulas"].contains("20250106000193"));
  EXPECT_TRUE(antes["cedulas"].contains("20250106000192")) << "cada cédula se registra apenas se guarda";
  // Were the reference already at the top, the next run would stop there and the third notice
  // would be lost.
  EXPECT_EQ(antes["ultima_cedula_id"], kMasNuevaDemo);

  // The next run announces the same notice, so the condition must be removed or that run would be
  // killed as well.
  opciones_.matar_si = nullptr;
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"↷ Ya registrada: 20250106000193", "↷ Ya registrada: 20250106000192",
                           "Descargando cédula nueva: 20250106000191", "Referencia encontrada: " + kMasNuevaDemo}));
  // Files are identified by their bytes, not by their names, which are numbered and say nothing
  // about the id.
  std::set<std::string> ids_guardados;
  for (const auto& [nombre, contenido] : archivos()) {
    EXPECT_EQ(contenido.rfind("%PDF", 0), 0u) << nombre;
    for (const char* id : {"20250106000193", "20250106000192", "20250106000191"}) {
      if (contenido == pdf_de(id)) ids_guardados.insert(id);
    }
  }
  EXPECT_EQ(ids_guardados, (std::set<std::string>{"20250106000193", "20250106000192", "20250106000191"}));
  // The base notice plus the three new ones.
  EXPECT_EQ(archivos().size(), 4u) << "ninguna se guardó dos veces";
  // The reference moves to the top only now, at the end of a complete run.
  EXPECT_EQ(registro()["ultima_cedula_id"], "20250106000193");
}

// A first run cut right after its notice was registered leaves the registry
// with that entry and no reference yet: the next run is a first run again,
// saves it no second time and makes it the reference.
TEST_F(Cedulas, UnaPrimeraCorridaCortadaNoGuardaDosVecesLaMasNueva) {
  e2e::usar_escenario("demo");
  sembrar_registro(R"({"ultima_cedula_id": null, "cedulas": {"20250105000151": {}}})");
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Primera corrida: no hay referencia previa. Bajo solo la más nueva.",
                           "↷ Ya registrada: " + kMasNuevaDemo, "No había cédulas nuevas para descargar.",
                           "Nueva referencia actualizada: " + kMasNuevaDemo}));
  EXPECT_TRUE(archivos().empty()) << e.salida;
  EXPECT_EQ(registro()["ultima_cedula_id"], kMasNuevaDemo);
}

TEST_F(Cedulas, UnaReferenciaQueYaNoFiguraRecorreHastaElFinal) {
  e2e::usar_escenario("demo");
  e2e::portal().modificar_escenario([](Escenario& e) {
    // Keeps the first four notices, which makes two full pages. The seeded registry knows the
    // second and the fourth, so each page holds one notice to save and one to skip.
    e.notificaciones.cedulas.resize(4);
    e.notificaciones.filas_por_pagina = 2;
  });
  sembrar_registro(R"({"ultima_cedula_id": "99999999999", "cedulas": {"20250104000148": {}, "20250102000139": {}}})");
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Descargando cédula nueva: " + kMasNuevaDemo, "↷ Ya registrada: 20250104000148",
                           "=== Página de notificaciones 2 ===", "Descargando cédula nueva: 20250103000140",
                           "↷ Ya registrada: 20250102000139", "No encontré candidatos claros para avanzar página.",
                           "Se guardó HTML de diagnóstico de paginación en: ",
                           "No pude avanzar a la siguiente página o se terminó la paginación.",
                           "Se descargaron 2 cédula(s) nueva(s).", "Nueva referencia actualizada: " + kMasNuevaDemo,
                           "Aviso: no encontré la referencia anterior en las páginas recorridas."}));
  const Registro r = reporte();
  // `errores` stays at 0: failing to find the reference is a warning about the run, listed in the
  // report's text errors below, not a failed notice.
  EXPECT_EQ(r["resumen"], Registro::parse(R"({"paginas_recorridas": 2, "cedulas_revisadas": 4,
      "cedulas_nuevas_descargadas": 2, "cedulas_ya_registradas": 2, "cedulas_referencia_encontrada": 0, "errores": 0})"));
  // Besides notices, `detalles` also takes entries with a `tipo` and no id; this one marks where
  // the walk ended.
  EXPECT_EQ(r["detalles"].back(), Registro({{"pagina", 2},
                                            {"tipo", "fin_paginacion"},
                                            {"observacion", "No se pudo avanzar más en notificaciones."}}));
  EXPECT_EQ(r["errores"], Registro({"No se encontró la referencia anterior en las páginas recorridas."}));
  // The unlisted reference is replaced by the top notice, so the next run has something it can
  // find.
  EXPECT_EQ(registro()["ultima_cedula_id"], kMasNuevaDemo);
  bool diagnostico = false;
  for (const auto& a : fs::directory_iterator(carpeta_reportes())) {
    diagnostico = diagnostico || comun::empieza_con(a.path().filename().string(), "debug_paginacion_notificaciones_");
  }
  EXPECT_TRUE(diagnostico);
}

TEST_F(Cedulas, UnaBandejaVaciaNoCambiaLaReferencia) {
  e2e::usar_escenario("notificaciones_vacia");
  sembrar_registro(R"({"ultima_cedula_id": "20250105000151", "cedulas": {}})");
  const auto e = chequear();
  EXPECT_TRUE(en_orden(
      e,
      {"AVISO: la página de notificaciones cargó contenido, pero no pude reconocer cédulas luego de esperar bastante "
       "tiempo.",
       "Se guardó copia HTML para revisión en: ", "No encontré cédulas visibles en esta página.",
       "No había cédulas nuevas para descargar.",
       "Aviso: no encontré la referencia anterior en las páginas recorridas."}));
  const Registro r = reporte();
  EXPECT_EQ(r["detalles"], Registro::parse(R"([{"pagina": 1, "tipo": "pagina_vacia",
      "observacion": "No se encontraron cédulas visibles luego de esperar suficientemente la carga."}])"));
  EXPECT_EQ(r["resumen"]["paginas_recorridas"], 1);
  EXPECT_EQ(r["resumen"]["errores"], 0);
  EXPECT_EQ(r["errores"].size(), 1u);
  EXPECT_EQ(registro()["ultima_cedula_id"], "20250105000151");
  EXPECT_TRUE(archivos().empty());
  // The page's copy holds the lawyer's notices: the owner's alone.
  int copias = 0;
  for (const auto& f : fs::directory_iterator(carpeta_reportes())) {
    if (!comun::empieza_con(f.path().filename().string(), "debug_notificaciones_")) continue;
    ++copias;
    EXPECT_EQ(fs::status(f.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_GT(copias, 0);
}

// Every kind of viewer leaves the whole PDF; a row without a notice button
// and an answer that is no PDF are errors, leave no file, and wait in the
// retry list; the reference still moves to the top.
TEST_F(Cedulas, CadaVisorDejaElPdfEnteroYLoQueNoEsPdfEsUnError) {
  e2e::usar_escenario("notificaciones_visores");
  // The reference lies below the seven notices under test, so the walk covers them all and stops
  // there.
  sembrar_registro(R"({"ultima_cedula_id": "20241230000208", "cedulas": {}})");
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Descargando cédula nueva: 20250105000201",
                           "Intentando guardar cédula desde popup: blob:", "Descargando cédula nueva: 20250105000202",
                           "Descargando cédula nueva: 20250104000203", "Descargando cédula nueva: 20250104000204",
                           "Descargando cédula nueva: 20250103000205", "Descargando cédula nueva: 20250103000206",
                           "Descargando cédula nueva: 20250102000207", "Referencia encontrada: 20241230000208"}));
  const std::map<std::string, std::string> esperadas = {
      {"2025-01-05/2025-01-05 - Ccc 016351-2025 - Perez, Juan Carlos - Robo.pdf", "20250105000201"},
      {"2025-01-05/2025-01-05 - Ccc 045120-2023 - Gomez, Raul - Estafa.pdf", "20250105000202"},
      {"2025-01-04/2025-01-04 - Cfp 002210-2024 - Ruiz, Ana - Defraudación.pdf", "20250104000203"},
      {"2025-01-04/2025-01-04 - Com 011045-2024 - Fernandez, Luis - Sucesión.pdf", "20250104000204"},
      {"2025-01-03/2025-01-03 - Ccc 030017-2024 - Diaz, Pablo - Calumnias.pdf", "20250103000205"},
  };
  verificar_guardadas(e, esperadas);

  const Registro r = reporte();
  EXPECT_EQ(r["resumen"]["cedulas_nuevas_descargadas"], 5);
  // Five saved and two failed account for the seven notices.
  EXPECT_EQ(r["resumen"]["errores"], 2);
  // Report entries follow the page order, so positions 5 and 6 are the sixth and seventh rows.
  EXPECT_EQ(estados(r)[5], "20250103000206 error");
  EXPECT_EQ(r["detalles"][5]["error"], "No encontré ningún elemento de la fila que abra la cédula");
  EXPECT_EQ(estados(r)[6], "20250102000207 error");
  EXPECT_TRUE(comun::contiene(comun::texto_de(r["detalles"][6], "error"), "no es un PDF")) << r["detalles"][6];
  EXPECT_TRUE(r["detalles"][6]["archivo"].is_null());
  const Registro reg = registro();
  // Later runs stop at this reference and would pass over the two failed notices below it; that is
  // why they are kept in the retry list.
  EXPECT_EQ(reg["ultima_cedula_id"], "20250105000201") << "la referencia sube igual";
  // A failed notice must stay out of the registry, or it would later be skipped as already
  // registered.
  EXPECT_FALSE(reg["cedulas"].contains("20250103000206"));
  EXPECT_FALSE(reg["cedulas"].contains("20250102000207"));
  const Registro p = pendientes();
  EXPECT_EQ(p.size(), 2u);
  EXPECT_TRUE(p.contains("20250103000206"));
  EXPECT_TRUE(p.contains("20250102000207"));
}

// The report entry of a notice in a run.
Registro entrada_de(const Registro& reporte, const std::string& id) {
  // Returns the first entry with this id, or null if there is none. `value` with a default is
  // needed because entries such as `fin_paginacion` carry no id.
  for (const auto& d : reporte["detalles"]) {
    if (d.value("id_cedula", "") == id) return d;
  }
  return Registro();
}

// A notice that failed is tried again by the next runs until it is saved, or
// until it is no longer listed: then it is reported once more and dropped.
TEST_F(Cedulas, LasQueFallaronSeReintentanHastaGuardarlasOQueDesaparezcan) {
  e2e::usar_escenario("demo");
  chequear();
  // Gives 213, 212 and 211 from the top. The two lower ones are made to fail in different ways:
  // one answers with HTML in place of a PDF, the other with HTTP status 500.
  tres_nuevas_arriba(20250106000210);
  cambiar_cedula("20250106000212", [](Cedula& c) { c.responde_html = true; });
  cambiar_cedula("20250106000211", [](Cedula& c) { c.documento.status = 500; });
  // Saves 213 and moves the reference to it, which leaves both failed notices below the reference.
  chequear();
  EXPECT_EQ(pendientes().size(), 2u);
  EXPECT_EQ(estados(reporte())[1], "20250106000212 error");
  EXPECT_EQ(estados(reporte())[2], "20250106000211 error");

  // The portal gives one of them now; the other still fails.
  cambiar_cedula("20250106000212", [](Cedula& c) { c.responde_html = false; });
  const auto reintento = chequear();
  EXPECT_NE(reintento.salida.find("Cédulas para reintentar (fallaron en corridas anteriores): 2\n"), std::string::npos);
  // The retried notices come up before the line about the reference.
  EXPECT_TRUE(en_orden(reintento, {"Reintentando cédula que no se pudo guardar antes: 20250106000212 | 2025-01-06",
                                   "✅ Cédula guardada en: ", "Cédula reintentada y guardada: 20250106000212",
                                   "Reintentando cédula que no se pudo guardar antes: 20250106000211 | 2025-01-06",
                                   "❌ La cédula 20250106000211 volvió a fallar: ",
                                   "Referencia encontrada: 20250106000213", "Se descargaron 1 cédula(s) nueva(s)."}));
  const Registro reg = registro();
  EXPECT_TRUE(reg["cedulas"].contains("20250106000212"));
  EXPECT_EQ(reg["ultima_cedula_id"], "20250106000213");
  EXPECT_EQ(pendientes().size(), 1u);
  // The count includes the original failure: one attempt in the previous run and one in this one.
  EXPECT_EQ(pendientes()["20250106000211"]["intentos"], 2);
  const Registro r = reporte();
  const Registro guardada = entrada_de(r, "20250106000212");
  EXPECT_EQ(guardada["estado"], "descargada");
  EXPECT_EQ(guardada["reintento"], "guardada en el reintento");
  EXPECT_EQ(guardada["archivo"], reg["cedulas"]["20250106000212"]["archivo"]);
  const Registro otra_vez = entrada_de(r, "20250106000211");
  EXPECT_EQ(otra_vez["estado"], "error");
  EXPECT_EQ(otra_vez["reintento"], "falló otra vez; se reintenta en la próxima corrida");
  EXPECT_TRUE(comun::empieza_con(comun::texto_de(otra_vez, "error"), "Falló otra vez al reintentarla: "));
  // A notice saved on retry counts as a new download, and the one that fails again counts as an
  // error of this run too.
  EXPECT_EQ(r["resumen"]["cedulas_nuevas_descargadas"], 1);
  EXPECT_EQ(r["resumen"]["errores"], 1);

  // Gone from the list: the walk goes on past the reference to the end, says so once, and drops it.
  e2e::portal().modificar_escenario([](Escenario& e) {
    auto& lista = e.notificaciones.cedulas;
    // Takes the still failing notice off the list, the other way out of the retry list besides
    // being saved.
    lista.erase(std::remove_if(lista.begin(), lista.end(), [](const Cedula& c) { return c.id == "20250106000211"; }),
                lista.end());
  });
  const auto sin_ella = chequear();
  EXPECT_TRUE(en_orden(sin_ella, {"Referencia encontrada: 20250106000213", "=== Página de notificaciones 3 ===",
                                  "Aviso: la cédula 20250106000211, que no se pudo guardar antes, ya no figura"}));
  EXPECT_TRUE(pendientes().empty());
  const Registro desaparecida = entrada_de(reporte(), "20250106000211");
  EXPECT_EQ(desaparecida["estado"], "error");
  EXPECT_EQ(desaparecida["reintento"], "ya no figura en la lista; no se reintenta más");
  // Page 0, since the notice was not found on any page.
  EXPECT_EQ(desaparecida["pagina"], 0);
  EXPECT_EQ(reporte()["resumen"]["errores"], 1);

  std::set<std::string> guardadas;
  for (const auto& [nombre, contenido] : archivos()) {
    for (const char* id : {"20250106000213", "20250106000212"}) {
      if (contenido == pdf_de(id)) guardadas.insert(id);
    }
    EXPECT_EQ(contenido.rfind("%PDF", 0), 0u) << nombre << ": nada que no sea un PDF entero";
  }
  // The two notices that could be saved are on disk; the id that failed has no file, as everything
  // present starts with the PDF signature.
  EXPECT_EQ(guardadas, (std::set<std::string>{"20250106000213", "20250106000212"}));

  // One more run shows that the dropped notice leaves no trace: no error text and a counter of 0.
  chequear();
  EXPECT_TRUE(reporte()["errores"].empty());
  EXPECT_EQ(reporte()["resumen"]["errores"], 0) << "la que desapareció se informa una sola vez";
}

// Opening the first new notice brings two more to the top of the list and
// the page's rows are fetched again: every other row moves two places down.
// Each notice is still saved from its own row.
TEST_F(Cedulas, FilasQueLleganArribaNoCambianLaCedulaQueSeGuarda) {
  e2e::usar_escenario("notificaciones_llegadas");
  // The first run opens one notice, the base, so the second opening is that of the first new
  // notice in the next run. The arrivals then come in the middle of the walk.
  e2e::portal().modificar_escenario([](Escenario& e) { e.notificaciones.llegadas[0].tras_aperturas = 2; });
  chequear();
  tres_nuevas_arriba(20250106000220);
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Descargando cédula nueva: 20250106000223", "Descargando cédula nueva: 20250106000222",
                           "Descargando cédula nueva: 20250106000221", "Referencia encontrada: " + kMasNuevaDemo}));
  const Registro reg = registro();
  for (const char* id : {"20250106000223", "20250106000222", "20250106000221"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(reg["cedulas"].contains(id));
    // The file is reached through the registry by id, so a PDF taken from a shifted row would
    // differ here even if its name looked right.
    EXPECT_TRUE(comun::leer_archivo(reg["cedulas"][id]["archivo"].get<std::string>()) == pdf_de(id))
        << "se guardó otra cédula con su nombre";
  }
  // The base and the three new notices; the two late arrivals were not among the rows read at the
  // start.
  EXPECT_EQ(archivos().size(), 4u) << "las que llegaron después de leer la página quedan para la próxima";
  EXPECT_EQ(reg["ultima_cedula_id"], "20250106000223");

  const auto siguiente = chequear();
  // The arrivals have lower ids than the reference, 171 and 170 against 223, and are still taken
  // as new: what decides is their place above the reference in the list, not the value of the id.
  EXPECT_TRUE(
      en_orden(siguiente, {"Descargando cédula nueva: 20250106000171", "Descargando cédula nueva: 20250106000170",
                           "Referencia encontrada: 20250106000223"}));
}

// The saved file of every notice holds that notice's own PDF; on failure,
// with the run's whole output.
void verificar_cada_una(const pruebas::Ejecucion& e, const Registro& registro, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(registro["cedulas"].contains(id)) << e.salida;
    const std::string archivo = comun::texto_de(registro["cedulas"][id], "archivo");
    EXPECT_TRUE(comun::leer_archivo(archivo) == pdf_de(id)) << archivo << " no tiene el PDF de su cédula\n" << e.salida;
  }
}

void respuesta_lenta(portal_simulado::RespuestaDe de, int pagina, const std::string& clave, int ms, int veces) {
  e2e::portal().modificar_escenario([&](Escenario& e) {
    portal_simulado::RespuestaLenta r;
    r.de = de;
    r.pagina = pagina;
    r.clave = clave;
    r.ms = ms;
    r.veces = veces;
    e.respuestas_lentas.push_back(r);
  });
}

// Page 2 of the list answers later than the network deadline: the walk says
// it stopped there, keeps the reference and the notice to retry (it may be
// listed further down), and the next run, with page 2 slow but within the
// deadline, saves every notice and the one to retry, and drops none as gone.
TEST_F(Cedulas, UnRecorridoQueNoPasaDeLaPagina2NoMueveLaReferenciaNiDescartaLasPendientes) {
  e2e::usar_escenario("demo");
  e2e::portal().modificar_escenario([](Escenario& e) {
    e.notificaciones.cedulas.resize(8);  // four pages: 151 148 | 140 139 | 133 127 | 119 112
    e.notificaciones.filas_por_pagina = 2;
  });
  opciones_.entorno["QUELVO_ESCALA_ESPERAS"] = "0.2";
  sembrar_registro(R"({"ultima_cedula_id": "20241223000119", "cedulas": {"20250105000151": {}, "20250104000148": {}}})");
  comun::escribir_archivo_atomico(datos("cedulas_pendientes.json"), R"({"cedulas": {"20241219000112": {
      "fecha_envio": "2024-12-19", "fecha_txt": "19/12/2024", "expediente": "CCC 030017/2024 - QUERELLADO: DIAZ, PABLO s/ CALUMNIAS",
      "autor": "", "fallida_en": "2025-01-04 10:00:00", "intentos": 1, "ultimo_error": "el portal respondió 500"}}})");
  // Slower than a short network deadline, then a portal as slow but within the usual one.
  opciones_.entorno["QUELVO_PLAZO_RED"] = "3";
  respuesta_lenta(portal_simulado::RespuestaDe::pagina_notificaciones, 2, "", 5000, 1);

  const auto cortada = chequear();
  EXPECT_TRUE(en_orden(cortada, {"↷ Ya registrada: 20250104000148", "Primera cédula antes de paginar: 20250105000151",
                                 "El portal no respondió en 3 s al click en el candidato índice ",
                                 "No pude pasar a la página 2 de notificaciones.",
                                 "⚠️ El recorrido de notificaciones quedó incompleto en la página 1",
                                 "No muevo la referencia ni descarto cédulas para reintentar",
                                 "No había cédulas nuevas para descargar."}));
  EXPECT_EQ(cortada.salida.find("Nueva referencia actualizada"), std::string::npos) << cortada.salida;
  EXPECT_EQ(cortada.salida.find("ya no figura"), std::string::npos) << cortada.salida;
  EXPECT_EQ(cortada.salida.find("=== Página de notificaciones 2 ==="), std::string::npos)
      << "ningún otro control lleva a otra página mientras el portal no contestó\n" << cortada.salida;
  EXPECT_EQ(registro()["ultima_cedula_id"], "20241223000119");
  EXPECT_EQ(pendientes().size(), 1u);
  EXPECT_EQ(pendientes()["20241219000112"]["intentos"], 1);
  const Registro r = reporte();
  EXPECT_EQ(r["resumen"]["errores"], 1);
  ASSERT_EQ(r["errores"].size(), 1u) << r["errores"];
  EXPECT_TRUE(comun::contiene(r["errores"][0].get<std::string>(), "incompleto")) << r["errores"];

  opciones_.entorno.erase("QUELVO_PLAZO_RED");
  e2e::portal().modificar_escenario([](Escenario& e) { e.respuestas_lentas.clear(); });
  respuesta_lenta(portal_simulado::RespuestaDe::pagina_notificaciones, 2, "", 5000, 0);
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"↷ Ya registrada: 20250104000148", "=== Página de notificaciones 2 ===",
                           "Descargando cédula nueva: 20250103000140", "Descargando cédula nueva: 20250102000139",
                           "=== Página de notificaciones 3 ===", "Descargando cédula nueva: 20241227000127",
                           "=== Página de notificaciones 4 ===",
                           "Cédula reintentada y guardada: 20241219000112",
                           "Referencia encontrada: 20241223000119", "Se descargaron 5 cédula(s) nueva(s).",
                           "Nueva referencia actualizada: 20250105000151"}));
  EXPECT_EQ(e.salida.find("ya no figura"), std::string::npos) << e.salida;
  const Registro reg = registro();
  verificar_cada_una(e, reg, {"20250103000140", "20250102000139", "20241230000133", "20241227000127", "20241219000112"});
  EXPECT_EQ(reg["ultima_cedula_id"], "20250105000151");
  EXPECT_TRUE(pendientes().empty());
  EXPECT_EQ(reporte()["resumen"]["errores"], 0);
  EXPECT_TRUE(reporte()["errores"].empty()) << reporte()["errores"];
}

// The list's first page still waits for the portal at the network deadline:
// that is no empty list. The run says the walk stopped there and counts it
// as an error, the reference stays, and the next run saves every new notice.
TEST_F(Cedulas, UnaPrimeraPaginaQueNoLlegaNoEsUnaListaSinCedulasNuevas) {
  e2e::usar_escenario("demo");
  sembrar_registro(R"({"ultima_cedula_id": "20241230000133", "cedulas": {}})");
  opciones_.entorno["QUELVO_PLAZO_RED"] = "3";
  respuesta_lenta(portal_simulado::RespuestaDe::pagina_notificaciones, 1, "", 12000, 1);

  const auto cortada = chequear();
  EXPECT_TRUE(en_orden(cortada, {"=== Página de notificaciones 1 ===",
                                 "⚠️ El recorrido de notificaciones quedó incompleto en la página 1",
                                 "No muevo la referencia ni descarto cédulas para reintentar"}));
  EXPECT_EQ(cortada.salida.find("Nueva referencia actualizada"), std::string::npos) << cortada.salida;
  EXPECT_EQ(registro()["ultima_cedula_id"], "20241230000133");
  EXPECT_EQ(reporte()["resumen"]["errores"], 1) << cortada.salida;

  opciones_.entorno.erase("QUELVO_PLAZO_RED");
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Descargando cédula nueva: 20250105000151", "Descargando cédula nueva: 20250102000139",
                           "Referencia encontrada: 20241230000133", "Se descargaron 4 cédula(s) nueva(s)."}));
  verificar_cada_una(e, registro(), {"20250105000151", "20250104000148", "20250103000140", "20250102000139"});
}

// Every notice's PDF comes later than the pause that waits for its viewer
// (and for its download): each one is waited for, through a blob: page, a tab
// on the PDF and a viewer with a download button, and no file holds the PDF
// of the notice before it.
TEST_F(Cedulas, UnPdfQueLlegaTardeSeEsperaYNuncaQuedaConElNombreDeOtraCedula) {
  e2e::usar_escenario("demo");
  chequear();
  agregar_arriba({cedula("20250106000234", "6 ene", VisorCedula::blob_pagina),
                  cedula("20250106000233", "6 ene", VisorCedula::pdf),
                  cedula("20250106000232", "6 ene", VisorCedula::html_descarga),
                  cedula("20250106000231", "6 ene", VisorCedula::blob_pagina)});
  respuesta_lenta(portal_simulado::RespuestaDe::documento, 0, "cedula-20250106000234", 7000, 0);
  respuesta_lenta(portal_simulado::RespuestaDe::documento, 0, "cedula-20250106000233", 11000, 0);
  respuesta_lenta(portal_simulado::RespuestaDe::documento, 0, "cedula-20250106000232", 11000, 0);
  opciones_.entorno["QUELVO_ESCALA_ESPERAS"] = "0.2";
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Descargando cédula nueva: 20250106000234", "Descargando cédula nueva: 20250106000233",
                           "Descargando cédula nueva: 20250106000232", "Descargando cédula nueva: 20250106000231",
                           "Referencia encontrada: " + kMasNuevaDemo, "Se descargaron 4 cédula(s) nueva(s)."}));
  verificar_cada_una(e, registro(), {"20250106000234", "20250106000233", "20250106000232", "20250106000231"});
  EXPECT_EQ(archivos().size(), 5u) << e.salida;
  EXPECT_TRUE(pendientes().empty());
  EXPECT_EQ(reporte()["resumen"]["errores"], 0) << e.salida;
}

// The portal answers a notice's address with the PDF of the notice above it:
// that PDF names another notice of the list and not this one, so it is not
// saved under this one's name; the notice fails and waits to be retried.
TEST_F(Cedulas, UnPdfQueNombraOtraCedulaDeLaListaNoSeGuardaConElNombreDeEsta) {
  e2e::usar_escenario("demo");
  chequear();
  tres_nuevas_arriba(20250106000250);
  const portal_simulado::Documento ajeno = e2e::portal().escenario().notificaciones.buscar("20250106000253")->documento;
  cambiar_cedula("20250106000252", [&](Cedula& c) { c.documento = ajeno; });
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Descargando cédula nueva: 20250106000252",
                           "La cédula 20250106000252 queda para reintentar en la próxima corrida.",
                           "Referencia encontrada: " + kMasNuevaDemo}));
  const Registro reg = registro();
  verificar_cada_una(e, reg, {"20250106000253", "20250106000251"});
  EXPECT_FALSE(reg["cedulas"].contains("20250106000252"));
  EXPECT_TRUE(comun::contiene(comun::texto_de(entrada_de(reporte(), "20250106000252"), "error"),
                              "es la cédula 20250106000253"))
      << entrada_de(reporte(), "20250106000252");
  int con_ese_pdf = 0;
  for (const auto& [nombre, contenido] : archivos()) con_ese_pdf += contenido == pdf_de("20250106000253") ? 1 : 0;
  EXPECT_EQ(con_ese_pdf, 1) << e.salida;
  EXPECT_TRUE(pendientes().contains("20250106000252"));
}

// A list that never ends is walked for 50 pages and no further, and the run
// says so: the reference was not met, so it stays where it was.
TEST_F(Cedulas, UnaListaSinFinSeRecorreHastaLaPagina50YLoDice) {
  e2e::usar_escenario("demo");
  std::string registradas;
  e2e::portal().modificar_escenario([&](Escenario& e) {
    e.notificaciones.cedulas.clear();
    for (long long i = 0; i < 60; ++i) {
      const std::string id = std::to_string(20241100000999 - i);
      e.notificaciones.cedulas.push_back(cedula(id, "5/11/2024", VisorCedula::blob_pagina));
      registradas += std::string(registradas.empty() ? "" : ", ") + "\"" + id + "\": {}";
    }
    e.notificaciones.filas_por_pagina = 1;
    e.notificaciones.demora_ms = 0;
  });
  sembrar_registro(R"({"ultima_cedula_id": "99999999999", "cedulas": {)" + registradas + "}}");
  opciones_.entorno["QUELVO_ESCALA_ESPERAS"] = "0.05";
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"=== Página de notificaciones 50 ===", "↷ Ya registrada: 20241100000950",
                           "Llegué al límite de 50 páginas de notificaciones: no reviso las siguientes.",
                           "Aviso: no encontré la referencia anterior en las páginas recorridas."}));
  EXPECT_EQ(e.salida.find("=== Página de notificaciones 51 ==="), std::string::npos) << e.salida;
  const Registro r = reporte();
  EXPECT_EQ(r["resumen"]["paginas_recorridas"], 50);
  EXPECT_EQ(r["resumen"]["cedulas_ya_registradas"], 50);
  EXPECT_TRUE(comun::contiene(r["errores"].dump(), "límite de 50 páginas")) << r["errores"];
  EXPECT_EQ(registro()["ultima_cedula_id"], "99999999999") << "ni la referencia ni el final de la lista";
}

// A registry or a retry list that is not what Quelvo wrote is named, left
// byte for byte, and the check does not run: read as empty, it would make
// the run a first one and move the reference past every notice below the
// newest.
TEST_F(Cedulas, UnRegistroOUnaListaDeReintentosAjenosDetienenElChequeo) {
  e2e::usar_escenario("demo");
  struct Caso {
    const char* archivo;
    const char* contenido;
    const char* nombre;  // as the message names it
  };
  const Caso casos[] = {
      {"cedulas_descargadas.json", "[]", "el registro de cédulas descargadas"},
      {"cedulas_descargadas.json", "[1,2,3]", "el registro de cédulas descargadas"},
      {"cedulas_descargadas.json", R"({"otra": 1, "mas": [2]})", "el registro de cédulas descargadas"},
      {"cedulas_pendientes.json", "[1,2,3]", "la lista de cédulas para reintentar"},
      {"cedulas_pendientes.json", R"({"otra": 1})", "la lista de cédulas para reintentar"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.archivo) + " " + c.contenido);
    sembrar_registro(R"({"ultima_cedula_id": "20250104000148", "cedulas": {}})");
    comun::borrar_archivo(datos("cedulas_pendientes.json"));
    comun::escribir_archivo_atomico(datos(c.archivo), c.contenido);
    const auto e = chequear();
    // The prompts leave no line end: the error shares its line with the last one.
    EXPECT_NE(e.salida.find(std::string("(s/n): Error: No pude leer ") + c.nombre + " (" + datos(c.archivo) + ")"),
              std::string::npos)
        << e.salida;
    EXPECT_EQ(e.salida.find("Abriendo sistema..."), std::string::npos) << "ni siquiera abre el navegador";
    EXPECT_EQ(comun::leer_archivo(datos(c.archivo)), c.contenido) << "el archivo queda como estaba";
    EXPECT_TRUE(archivos().empty());
  }
  EXPECT_FALSE(comun::existe(carpeta_reportes()) && !fs::is_empty(carpeta_reportes())) << "ningún chequeo corrió";
}

TEST_F(Cedulas, UnIngresoRechazadoEsUnErrorGeneralYElReporteSeEscribe) {
  e2e::usar_escenario("demo");
  const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, "6\ndemo\nmal\nn\n0\n", opciones_);
  EXPECT_EQ(e.codigo, 0) << e.salida;
  const std::string rechazo = "El portal no aceptó el ingreso: Usuario o contraseña incorrectos. Revisá el usuario y "
                              "la contraseña de Lex.";
  EXPECT_TRUE(en_orden(e, {"Error en opción 6: " + rechazo, "Reporte JSON guardado en: "}));
  EXPECT_EQ(e.salida.find("Login OK"), std::string::npos) << e.salida;
  const Registro r = reporte();
  EXPECT_EQ(r["resumen"]["errores"], 1);
  EXPECT_EQ(r["errores"], Registro::array({rechazo}));
  EXPECT_EQ(registro()["ultima_cedula_id"], nullptr);
}

TEST_F(Cedulas, ElModuloEnLaMismaPestana) {
  e2e::usar_escenario("notificaciones_misma_pestana");
  // Without a new tab the program has to go on in the page it already has; saving the base notice
  // proves that the rest of the run works from there.
  const auto e = chequear();
  EXPECT_TRUE(en_orden(e, {"Notificaciones abiertas en la misma pestaña",
                           "URL notificaciones: " + e2e::portal().url_base() + "/notificaciones",
                           "Cédula base descargada: " + kMasNuevaDemo}));
}

}  // namespace
