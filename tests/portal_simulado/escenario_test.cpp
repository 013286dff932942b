/*
 * Reads portal scenarios from JSON, both the bundled ones by name and files by path, and checks
 * the resulting Escenario. A scenario may name a base with "basado_en"; its own keys are laid over
 * the base's, and the result is then validated and completed with derived values such as row
 * titles, document sizes and generated rows. Tests that need only a variation pass JSON text to
 * escenario_desde_json, while those about names, paths and chains of bases write files to a
 * temporary folder and use cargar_escenario. Faults in a scenario are expected as ErrorEscenario.
 */
#include "portal_simulado/escenario.h"

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"

namespace {

using portal_simulado::ErrorEscenario;
using portal_simulado::Escenario;

comun::Registro json(const char* texto) { return comun::desde_texto_json(texto); }

TEST(Escenario, TodosLosEscenariosIncluidosSeLeen) {
  const auto nombres = portal_simulado::escenarios_disponibles();
  // An empty list would let the loop below pass without reading a scenario, so it stops the test.
  ASSERT_FALSE(nombres.empty());
  for (const std::string& nombre : nombres) {
    SCOPED_TRACE(nombre);
    Escenario e;
    // The assignment sits inside the check so that a scenario that fails to load is reported under
    // its name and the loop goes on to the next one.
    EXPECT_NO_THROW(e = portal_simulado::cargar_escenario(nombre));
    EXPECT_EQ(e.nombre, nombre);
    EXPECT_FALSE(e.descripcion.empty()) << "cada escenario dice qué muestra";
    EXPECT_FALSE(e.causas.empty());
  }
}

TEST(Escenario, DemoTieneTresPaginasDeDocumentosVariados) {
  const Escenario e = portal_simulado::cargar_escenario("demo");
  EXPECT_EQ(e.credenciales.usuario, "demo");
  ASSERT_EQ(e.causas.size(), 1u);
  EXPECT_EQ(e.causas[0].jurisdiccion, "CCC");
  // The number is kept as written, without padding; the zeros appear only in the row's text, "CCC
  // 016351/2025".
  EXPECT_EQ(e.causas[0].numero, "16351");
  ASSERT_EQ(e.causas[0].resultados.size(), 1u);
  const auto& r = e.causas[0].resultados[0];
  EXPECT_EQ(r.texto_expediente, "CCC 016351/2025");
  EXPECT_EQ(r.caratula, "PEREZ, JUAN CARLOS s/ ROBO") << "la fila toma los datos de su expediente";
  EXPECT_EQ(r.ultima_actuacion, "05/03/2025");
  const auto& exp = e.expediente("principal");
  EXPECT_EQ(exp.titulo, "CCC 016351/2025");
  EXPECT_EQ(exp.paginas(), 3);
  EXPECT_EQ(e.documento("4809870").titulo, "DESPACHO - Téngase presente") << "el PDF muestra su actuación";
  std::set<std::string> tipos;
  // The set keeps one entry per type, so its size counts different types and not documents.
  for (const auto& [id, d] : e.documentos) tipos.insert(d.tipo);
  EXPECT_GE(tipos.size(), 4u);
}

TEST(Escenario, BasadoEnSuperponeClavePorClave) {
  // The overlay touches one key in each of three objects. The checks then look at both the changed
  // keys and their untouched neighbours, which shows that the merge goes down into nested objects.
  const Escenario e = portal_simulado::escenario_desde_json(json(R"({
    "basado_en": "demo",
    "login": {"campos": "placeholder"},
    "paginacion": {"flecha": "vacia"},
    "consulta": {"lista_inicial": null}
  })"));
  EXPECT_EQ(e.login.campos, portal_simulado::CamposLogin::placeholder);
  EXPECT_EQ(e.credenciales.contrasena, "demo") << "lo no tocado viene de la base";
  // The text sets "paginacion" at the top level, yet the value is read from the case file
  // "principal": the top-level block reaches the case file's own pagination.
  const auto& pag = e.expediente("principal").paginacion;
  EXPECT_EQ(pag.flecha, portal_simulado::Flecha::vacia);
  EXPECT_EQ(pag.filas_por_pagina, 6) << "un objeto se mezcla, no se reemplaza";
  EXPECT_TRUE(e.consulta.lista_inicial.empty()) << "null quita la clave";
  EXPECT_EQ(e.consulta.pantalla, portal_simulado::Pantalla::lista);
  EXPECT_TRUE(e.descripcion.empty()) << "la descripción de la base no pasa";
}

// Two levels of bases: hijo.json rests on base.json, which rests on the bundled "demo". The user
// comes from demo, the password from base.json.
TEST(Escenario, UnArchivoPuedeBasarseEnOtroPorRuta) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("escenarios");
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "base.json"),
                                  R"({"basado_en": "demo", "credenciales": {"contrasena": "otra"}})");
  // The base is named by its bare file name, while the child is loaded by its full path.
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "hijo.json"),
                                  R"({"basado_en": "base.json", "descripcion": "x"})");
  const Escenario e = portal_simulado::cargar_escenario(comun::unir_ruta(carpeta, "hijo.json"));
  // The name comes from the file name without its extension, as the JSON sets none.
  EXPECT_EQ(e.nombre, "hijo");
  EXPECT_EQ(e.credenciales.usuario, "demo");
  EXPECT_EQ(e.credenciales.contrasena, "otra");
}

TEST(Escenario, LosErroresDeUnFixtureSeNombran) {
  struct Caso {
    const char* json;
    const char* en_el_mensaje;
  };
  // Each case breaks one thing over the valid "demo" base, so the message can only come from that
  // change. Limits are checked after the merge: {"lenta_minimo_ms": 9000} gives only the lower
  // bound and is still refused against the upper bound already in place.
  const Caso casos[] = {
      {R"({"basado_en": "demo", "paginacon": {}})", "clave desconocida 'paginacon'"},
      {R"({"basado_en": "demo", "paginacion": {"flecha": "izquierda"}})", "valor desconocido 'izquierda'"},
      {R"({"basado_en": "demo", "paginacion": {"filas_por_pagina": 0}})", "filas_por_pagina"},
      {R"({"basado_en": "demo", "login": {"texto_extra": "si"}})", "se esperaba true o false"},
      {R"({"basado_en": "demo", "causas": [{"jurisdiccion": "CCC", "numero": 1, "anio": 2025, "expediente": "otro"}]})",
       "no existe el expediente 'otro'"},
      {R"({"basado_en": "demo", "causas": [{"jurisdiccion": "XYZ", "numero": 1, "anio": 2025}]})",
       "XYZ no está entre las opciones"},
      {R"({"basado_en": "demo", "expedientes": {"principal": {"actuaciones": [{"documento": "falta"}]}}})",
       "documento inexistente 'falta'"},
      {R"({"basado_en": "demo", "documentos": {"a/b": {}}})", "no sirve como identificador"},
      {R"({"basado_en": "demo", "documentos": {"x": {"tamano": "3 litros"}}})", "cantidad de bytes"},
      {R"({"basado_en": "demo", "credenciales": {"usuario": ""}})", "faltan las credenciales"},
      {R"({"basado_en": "no_existe"})", "No pude leer el escenario"},
      {R"({"basado_en": "demo", "demoras_aleatorias": {"minimo_ms": 300, "maximo_ms": 50}})", "minimo_ms <= maximo_ms"},
      {R"({"basado_en": "demo", "demoras_aleatorias": {"lenta_minimo_ms": 9000}})", "lenta_minimo_ms <= lenta_maximo_ms"},
      {R"({"basado_en": "demo", "demoras_aleatorias": {"semila": 3}})", "clave desconocida 'semila'"},
      {R"({"basado_en": "demo", "paginacion": {"filas_de_a_una_ms": -5}})", "no pueden ser negativas"},
      {R"({"basado_en": "demo", "conversaciones": "por_pestana"})", "valor desconocido 'por_pestana'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.json);
    try {
      portal_simulado::escenario_desde_json(json(c.json));
      // Reached only when the load did not throw. It records the failure without leaving the test,
      // so the remaining cases still run.
      ADD_FAILURE() << "se esperaba un error";
    } catch (const ErrorEscenario& e) {
      // Only a fragment is compared, so the rest of the message can change freely as long as it
      // still names the faulty key or value.
      EXPECT_NE(std::string(e.what()).find(c.en_el_mensaje), std::string::npos) << e.what();
    }
  }
}

// Each file names the other as its base, so the loader must notice the repetition and throw
// instead of following the chain without end.
TEST(Escenario, UnCicloDeBasesSeDetecta) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("ciclo");
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "a.json"), R"({"basado_en": "b.json"})");
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "b.json"), R"({"basado_en": "a.json"})");
  EXPECT_THROW(portal_simulado::cargar_escenario(comun::unir_ruta(carpeta, "a.json")), ErrorEscenario);
}

TEST(Escenario, TamanosConUnidadYMinimosDelTipo) {
  const Escenario e = portal_simulado::escenario_desde_json(json(R"({
    "basado_en": "demo",
    "documentos": {
      "a": {"tamano": "2 MB", "tipo": "audio/mpeg"},
      "b": {"tamano": 10},
      "c": {"tamano": "1KB", "tipo": "audio/wav"}
    }
  })"));
  // 2 MB is counted in powers of two: 2 << 20 is 2097152 bytes. "1KB" below shows that the space
  // before the unit is optional and that a KB is 1024.
  EXPECT_EQ(e.documento("a").tamano, 2u << 20);
  EXPECT_GT(e.documento("b").tamano, 10u) << "un PDF no cabe en 10 bytes: el tamaño sube al mínimo";
  EXPECT_EQ(e.documento("c").tamano, 1024u);
}

TEST(Escenario, ActuacionesGeneradasConFechasDescendentes) {
  // The empty "actuaciones" list replaces the demo's rows instead of merging with them, so just
  // the 3 generated rows remain.
  const Escenario e = portal_simulado::escenario_desde_json(json(R"({
    "basado_en": "demo",
    "expedientes": {"principal": {"actuaciones": [],
      "generar": {"cantidad": 3, "fecha_inicial": "01/03/2024", "tipos": ["application/pdf", "audio/mpeg"]}}}
  })"));
  const auto& a = e.expediente("principal").actuaciones;
  ASSERT_EQ(a.size(), 3u);
  // Each generated row is one day older than the one before, so the dates run from newest to
  // oldest across the end of February.
  EXPECT_EQ(a[0].fecha, "01/03/2024");
  EXPECT_EQ(a[1].fecha, "29/02/2024") << "2024 es bisiesto";
  EXPECT_EQ(a[2].fecha, "28/02/2024");
  EXPECT_TRUE(a[0].ver);
  EXPECT_FALSE(a[1].ver) << "el audio no tiene Ver";
  // The generated row's document is also registered in the scenario. The types are taken in the
  // order listed: row 0 is the PDF and row 1 the audio.
  EXPECT_EQ(e.documento(a[1].documento).tipo, "audio/mpeg");
}

TEST(Escenario, TextoDeCausaRellenaElNumeroConCeros) {
  // The jurisdiction is put in capitals and the number padded to six digits, so 16351 becomes
  // 016351. A number of seven digits is left whole, not cut.
  EXPECT_EQ(portal_simulado::texto_causa("ccc", "16351", "2025"), "CCC 016351/2025");
  EXPECT_EQ(portal_simulado::texto_causa("CIV", "1234567", "2020"), "CIV 1234567/2020");
}

}  // namespace
