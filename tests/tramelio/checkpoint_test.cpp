// The checkpoint and the download's metadata in their stored and returned
// forms: a checkpoint file left by a walk, an older version or a hand is read
// whatever it holds, and the forms the engine writes keep their keys and
// their order.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "comun/json.h"
#include "tramelio/descarga.h"

namespace {

using comun::Registro;

// A stored text and the checkpoint it must be read as. Members left out of `esperado` keep their
// defaults, which include the type "descarga_expediente"; that is why cases without a usable type
// set `.tipo` to "" themselves.
struct CasoCheckpoint {
  const char* etiqueta;
  const char* guardado;
  tramelio::Checkpoint esperado;
};

// A missing page and an unusable one differ: without the key the page is 1, while null, "3" or
// 1e300 leave it empty. Values aren't converted between types, so the number 16351 gives an empty
// text and "true" doesn't count as true. A decimal counts only when it is whole: 4.0 is page 4,
// but 2.5 is no option. 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer
// holds.
const CasoCheckpoint kCheckpoints[] = {
    {"completo",
     R"({"tipo": "descarga_expediente", "jurisdiccion": "CCC", "numero": "16351", "anio": "2025",
         "referencia": "Pérez", "excluir_cedulas": true, "pagina_logica": 5, "resultado_opcion": 2,
         "fecha": "2025-03-01 10:00:00"})",
     {.causa = {"CCC", "16351", "2025", "Pérez"},
      .excluir_cedulas = true,
      .pagina_logica = 5,
      .resultado_opcion = 2,
      .fecha = "2025-03-01 10:00:00"}},
    // Without a page the walk starts from the first.
    {"vacío", "{}", {.tipo = "", .pagina_logica = 1}},
    {"no es un mapa", R"(["descarga_expediente", 5])", {.tipo = "", .pagina_logica = 1}},
    {"todo nulo",
     R"({"tipo": null, "jurisdiccion": null, "numero": null, "anio": null, "referencia": null,
         "excluir_cedulas": null, "pagina_logica": null, "resultado_opcion": null, "fecha": null})",
     {.tipo = "", .pagina_logica = std::nullopt}},
    {"tipos cambiados",
     R"({"tipo": "descarga_expediente", "jurisdiccion": "CCC", "numero": 16351, "anio": ["2025"],
         "excluir_cedulas": "true", "pagina_logica": "3", "resultado_opcion": "1", "fecha": 20250301})",
     {.causa = {"CCC", "", ""}, .pagina_logica = std::nullopt}},
    {"números enormes",
     R"({"tipo": "descarga_expediente", "pagina_logica": 1e300, "resultado_opcion": 18446744073709551616})",
     {.pagina_logica = std::nullopt, .resultado_opcion = std::nullopt}},
    {"el mayor entero",
     R"({"tipo": "descarga_expediente", "pagina_logica": 9223372036854775807, "resultado_opcion": -1})",
     {.pagina_logica = std::numeric_limits<std::int64_t>::max(), .resultado_opcion = -1}},
    {"decimales",
     R"({"tipo": "descarga_expediente", "pagina_logica": 4.0, "resultado_opcion": 2.5})",
     {.pagina_logica = 4, .resultado_opcion = std::nullopt}},
    {"otra clase", R"({"tipo": "descarga_cedulas", "pagina_logica": 2})",
     {.tipo = "descarga_cedulas", .pagina_logica = 2}},
};

TEST(Checkpoint, CualquierArchivoSeLeeSinFallar) {
  for (const CasoCheckpoint& c : kCheckpoints) {
    SCOPED_TRACE(c.etiqueta);
    const tramelio::Checkpoint leido = tramelio::checkpoint_desde_registro(comun::desde_texto_json(c.guardado));
    // Both sides are turned into records first, so what is compared is what would be stored, nulls
    // included.
    EXPECT_EQ(tramelio::a_registro(leido), tramelio::a_registro(c.esperado));
    // Reading a file of another kind doesn't fail, so whoever resumes a download has to ask this
    // before using the page.
    EXPECT_EQ(leido.de_descarga_expediente(), c.esperado.tipo == "descarga_expediente");
  }
}

TEST(Checkpoint, ElQueEscribeElRecorridoVuelveIgualByteAByte) {
  // The literal is parsed and written once, so that `guardado` has the writer's own spacing. The
  // comparison below can then be byte by byte, and shows that an empty reference and a null option
  // keep their keys instead of vanishing.
  const std::string guardado = comun::a_texto_json(comun::desde_texto_json(
      R"({"tipo": "descarga_expediente", "jurisdiccion": "CCC", "numero": "16351", "anio": "2025",
          "referencia": "", "excluir_cedulas": false, "pagina_logica": 3, "resultado_opcion": null,
          "fecha": "2025-03-01 10:00:00"})"));
  const tramelio::Checkpoint leido = tramelio::checkpoint_desde_registro(comun::desde_texto_json(guardado));
  EXPECT_EQ(comun::a_texto_json(tramelio::a_registro(leido)), guardado);
}

TEST(MetadatosDescarga, ClavesEnSuOrdenConNulosParaLoQueNoHubo) {
  // A direct entry into a case file without proceedings.
  // Filled member by member: GCC 12 at -O3 takes the nested braces of a record with text in it for
  // a text destroyed before it was made (-Wmaybe-uninitialized).
  tramelio::MetadatosDescarga directo;
  directo.resultado = {.opcion_elegida = 1, .fila_index = std::nullopt,
                       .texto_resultado = "CCC 016351/2025 | EXPEDIENTE ÚNICO DIRECTO"};
  directo.carpeta_causa = "/datos/Ccc_16351_2025";
  directo.resumen_descarga = {.paginas_recorridas = 1, .errores = 1};
  EXPECT_EQ(comun::a_texto_json_linea(tramelio::a_registro(directo)),
            R"({"resultado_opcion": 1, "resultado_fila_index": null, )"
            R"("resultado_texto": "CCC 016351/2025 | EXPEDIENTE ÚNICO DIRECTO", )"
            R"("carpeta_causa": "/datos/Ccc_16351_2025", "ultima_actuacion_fecha": null, )"
            R"("ultima_actuacion_firma": null, "resumen_descarga": {"paginas_recorridas": 1, )"
            R"("archivos_descargados": 0, "multimedia_encolados": 0, "multimedia_descargados": 0, "errores": 1}, )"
            R"("completitud": {"guardadas": 0, "pendientes": 0, "excluidas": 0, "sin_documento": 0, )"
            R"("sin_desenlace": 0, "total": 0, "todas_registradas": true}, "retomada": null})");

  // A resumed walk says from which page, and how many documents the pages it passed over left in the folder.
  directo.resumen_descarga.retomada = tramelio::Retomada{.desde_pagina = 5, .documentos_de_antes = 40};
  EXPECT_EQ(tramelio::a_registro(directo)["retomada"], (Registro{{"desde_pagina", 5}, {"documentos_de_antes", 40}}));

  tramelio::MetadatosDescarga elegido;
  elegido.resultado = {.opcion_elegida = 2, .fila_index = 7, .texto_resultado = "x"};
  elegido.ultima_actuacion = {"2025-03-05", "2025-03-05|AUTOS|..."};
  const Registro r = tramelio::a_registro(elegido);
  EXPECT_EQ(comun::entero_de(r, "resultado_fila_index"), 7);
  EXPECT_EQ(comun::texto_de(r, "ultima_actuacion_fecha"), "2025-03-05");
  EXPECT_EQ(comun::texto_de(r, "ultima_actuacion_firma"), "2025-03-05|AUTOS|...");
}

}  // namespace
