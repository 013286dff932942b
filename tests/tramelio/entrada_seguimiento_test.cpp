// A watch-list entry and its stored record. The file is shared with older
// versions and edited by hand: every record is read whatever it holds, and
// written back changing nothing but what changed, in its place.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "comun/json.h"
#include "tramelio/seguimiento.h"

namespace {

using comun::Registro;

// An entry as the add writes it.
const char* const kEntradaDelAlta = R"({
  "jurisdiccion": "CCC",
  "numero": "16351",
  "anio": "2025",
  "referencia": "Pérez c/ Gómez",
  "fecha_alta": "2025-03-01 10:00:00",
  "modo_alta": "descarga_completa",
  "activa": true,
  "ultimo_chequeo": null,
  "ultima_referencia_tipo": "ultima_actuacion",
  "ultima_actuacion_fecha": "2025-03-05",
  "ultima_actuacion_firma": "2025-03-05|AUTOS A SENTENCIA|05/03/2025 AUTOS A SENTENCIA",
  "resultado_opcion": 1,
  "resultado_fila_index": null,
  "resultado_texto": "CCC 016351/2025 | EXPEDIENTE ÚNICO DIRECTO",
  "expediente_pendiente_seleccion": false,
  "carpeta_causa": "/datos/Ccc_16351_2025__Pérez C Gómez",
  "seguimiento_inicializado": true
})";

// One edited by hand: its own order, a key of its own, values of other types.
const char* const kEntradaEditada = R"({
  "numero": 16351,
  "jurisdiccion": "CIV",
  "nota del abogado": {"prioridad": "alta"},
  "anio": "2024",
  "activa": "si",
  "resultado_opcion": "2",
  "resultado_fila_index": 1e300,
  "ultima_actuacion_firma": 123,
  "ultimo_chequeo": false,
  "seguimiento_inicializado": 1,
  "carpeta_causa": null
})";

struct CasoLectura {
  const char* etiqueta;
  const char* guardado;
  tramelio::EntradaSeguimiento esperada;
};

const CasoLectura kLecturas[] = {
    {"la del alta",
     kEntradaDelAlta,
     {.causa = {"CCC", "16351", "2025", "Pérez c/ Gómez"},
      .fecha_alta = "2025-03-01 10:00:00",
      .modo_alta = "descarga_completa",
      .activa = true,
      .ultima_referencia_tipo = "ultima_actuacion",
      .ultima_actuacion = {"2025-03-05", "2025-03-05|AUTOS A SENTENCIA|05/03/2025 AUTOS A SENTENCIA"},
      .resultado_opcion = 1,
      .resultado_texto = "CCC 016351/2025 | EXPEDIENTE ÚNICO DIRECTO",
      .carpeta_causa = "/datos/Ccc_16351_2025__Pérez C Gómez",
      .seguimiento_inicializado = true}},
    // An older version's entry: what is missing reads empty, and it is active.
    {"sólo la causa", R"({"jurisdiccion": "CCC", "numero": "5", "anio": "2020"})", {.causa = {"CCC", "5", "2020"}}},
    {"editada a mano",
     kEntradaEditada,
     // Only an explicit true keeps it active; no number is taken from text.
     {.causa = {"CIV", "", "2024"}, .activa = false}},
    {"nulos",
     R"({"jurisdiccion": null, "activa": null, "ultima_actuacion_fecha": null, "resultado_opcion": null,
         "resultado_texto": null, "expediente_pendiente_seleccion": null})",
     {.activa = false}},
    {"en pausa", R"({"activa": false, "resultado_fila_index": -4})", {.activa = false, .resultado_fila_index = -4}},
    {"no es un mapa", "\"CCC 16351/2025\"", {}},
};

TEST(EntradaSeguimiento, CualquierRegistroSeLeeSinFallar) {
  for (const CasoLectura& c : kLecturas) {
    SCOPED_TRACE(c.etiqueta);
    tramelio::EntradaSeguimiento e = tramelio::entrada_desde_registro(comun::desde_texto_json(c.guardado));
    // Every typed value, compared through the whole form a new entry is written in.
    e.guardada = nullptr;
    EXPECT_EQ(tramelio::a_registro(e), tramelio::a_registro(c.esperada));
  }
}

TEST(EntradaSeguimiento, SinCambiosVuelveByteAByte) {
  for (const CasoLectura& c : kLecturas) {
    SCOPED_TRACE(c.etiqueta);
    const std::string guardado = comun::a_texto_json(comun::desde_texto_json(c.guardado));
    const tramelio::EntradaSeguimiento e = tramelio::entrada_desde_registro(comun::desde_texto_json(guardado));
    EXPECT_EQ(comun::a_texto_json(tramelio::a_registro(e)), guardado);
  }
}

TEST(EntradaSeguimiento, UnCambioSeEscribeEnSuLugarYNadaMasSeToca) {
  tramelio::EntradaSeguimiento e = tramelio::entrada_desde_registro(comun::desde_texto_json(kEntradaEditada));
  e.ultimo_chequeo = "2025-03-06 09:00:00";       // was false: replaced in its place
  e.resultado_texto = "CIV 016351/2024 | PÉREZ";  // the three were missing: they go at the end
  e.ultima_actuacion.fecha = "2025-03-05";
  e.ultima_referencia_tipo = "ultima_actuacion";
  EXPECT_EQ(comun::a_texto_json_linea(tramelio::a_registro(e)),
            R"({"numero": 16351, "jurisdiccion": "CIV", "nota del abogado": {"prioridad": "alta"}, "anio": "2024", )"
            R"("activa": "si", "resultado_opcion": "2", "resultado_fila_index": 1e+300, )"
            R"("ultima_actuacion_firma": 123, )"
            R"("ultimo_chequeo": "2025-03-06 09:00:00", "seguimiento_inicializado": 1, "carpeta_causa": null, )"
            R"("ultima_referencia_tipo": "ultima_actuacion", "ultima_actuacion_fecha": "2025-03-05", )"
            R"("resultado_texto": "CIV 016351/2024 | PÉREZ"})");
}

TEST(EntradaSeguimiento, UnRegistroQueNoEsMapaSeReemplazaSoloSiCambia) {
  tramelio::EntradaSeguimiento e = tramelio::entrada_desde_registro(Registro(5));
  EXPECT_EQ(tramelio::a_registro(e), Registro(5));
  e.causa.jurisdiccion = "CCC";
  EXPECT_EQ(comun::a_texto_json_linea(tramelio::a_registro(e)), R"({"jurisdiccion": "CCC"})");
}

TEST(EntradaSeguimiento, UnaNuevaLlevaTodasLasClavesEnElOrdenDelAlta) {
  const tramelio::EntradaSeguimiento leida =
      tramelio::entrada_desde_registro(comun::desde_texto_json(kEntradaDelAlta));
  tramelio::EntradaSeguimiento nueva = leida;
  nueva.guardada = nullptr;
  EXPECT_EQ(comun::a_texto_json(tramelio::a_registro(nueva)),
            comun::a_texto_json(comun::desde_texto_json(kEntradaDelAlta)));
}

}  // namespace
