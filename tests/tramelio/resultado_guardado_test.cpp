// The rule by which a saved result text meets today's row, and the detail
// record a check keeps of each proceeding it handled.
#include <gtest/gtest.h>

#include "tramelio/seguimiento.h"
#include "tramelio/seguimiento/novedades.h"
#include "tramelio/seguimiento/revision_causa.h"

namespace {

// An absent text is a case of its own: it must give the same empty string as a text with nothing
// in it to keep.
struct CasoNormalizado {
  const char* etiqueta;
  std::optional<std::string> texto;
  const char* esperado;
};

// Tabs, line breaks and U+00A0 all count as blanks: a run of them becomes one space and the ends
// are trimmed. Dates and the words EN DESPACHO and PENDIENTE are dropped, but EN TRAMITE stays.
// Dropping works on whole words only, so "A5/03/2025" and "PENDIENTES" survive, and "CIV 1/2/2024
// x 1/2/2024" leaves "CIV X".
const CasoNormalizado kNormalizados[] = {
    {"nada", std::nullopt, ""},
    {"mayúsculas y blancos", std::string(" ccc 016351/2025\tjuzgado\n\u00a0nro. 12 "), "CCC 016351/2025 JUZGADO NRO. 12"},
    {"acentos y eñe", std::string("Pérez c/ Muñoz"), "PÉREZ C/ MUÑOZ"},
    {"fechas fuera", std::string("CCC 016351/2025\tEN TRAMITE\t05/03/2025"), "CCC 016351/2025 EN TRAMITE"},
    {"fecha corta", std::string("CIV 1/2/2024 x 1/2/2024"), "CIV X"},
    {"una fecha pegada a letras no es fecha", std::string("A5/03/2025"), "A5/03/2025"},
    {"el número de causa no es una fecha", std::string("CCC 016351/2025/1"), "CCC 016351/2025/1"},
    {"situaciones que cambian", std::string("CIV 004521/2024/1\tGOMEZ\tEN DESPACHO\t12/03/2025"), "CIV 004521/2024/1 GOMEZ"},
    {"pendiente", std::string("CIV 004521/2024/1\tGOMEZ\tpendiente\t10/02/2025"), "CIV 004521/2024/1 GOMEZ"},
    {"sólo palabras enteras", std::string("PENDIENTES EN DESPACHOS"), "PENDIENTES EN DESPACHOS"},
};

TEST(ResultadoGuardado, TextoNormalizado) {
  for (const CasoNormalizado& c : kNormalizados) {
    EXPECT_EQ(tramelio::normalizar_texto_resultado(c.texto), c.esperado) << c.etiqueta;
  }
  // Both rows reduce to "CIV 004521/2024/1 GOMEZ", so a row whose status and date moved on still
  // matches the saved one.
  EXPECT_EQ(tramelio::normalizar_texto_resultado(std::string("CIV 004521/2024/1\tGOMEZ\tPENDIENTE\t10/02/2025")),
            tramelio::normalizar_texto_resultado(std::string("CIV 004521/2024/1\tGOMEZ\tEN DESPACHO\t12/03/2025")))
      << "la misma fila otro día";
}

TEST(Novedades, DetalleDeUnaActuacion) {
  tramelio::Actuacion audio;
  // The row also says AUDIENCIA, yet the expected file name is built from fecha and detalle alone,
  // with each word of the detail capitalised.
  audio.texto_fila = "Descargar\t14/03/2025\tSECRETARIA N. 23\tAUDIENCIA\nDetalle:\nRegistro de audio";
  audio.fecha = "2025-03-14";
  audio.detalle = "Registro de audio";
  audio.tiene_ver = false;
  const tramelio::DetalleActuacion omitido = tramelio::armar_detalle_actuacion_reporte(audio, "/c", false);
  EXPECT_EQ(omitido.archivo, "2025-03-14 Registro De Audio.pdf") << "siempre el nombre .pdf";
  EXPECT_EQ(omitido.ruta_archivo, "/c/2025-03-14 Registro De Audio.pdf");
  EXPECT_TRUE(omitido.omitido_multimedia);
  EXPECT_FALSE(omitido.ya_existia);
  EXPECT_FALSE(tramelio::armar_detalle_actuacion_reporte(audio, "/c", true, true).omitido_multimedia)
      << "bajado, no fue omitido";
  // Only tiene_ver changes from the first call, so this flag alone decides whether a proceeding
  // that was not downloaded counts as skipped multimedia.
  audio.tiene_ver = true;
  EXPECT_FALSE(tramelio::armar_detalle_actuacion_reporte(audio, "/c", false).omitido_multimedia)
      << "con Ver no es multimedia aunque no se haya bajado";
}

// What a tab reads off the case file's heading to tell whether it shows its
// own cause: the number and year of the heading that names a case file,
// zeros aside; a heading that names none tells nothing.
struct CasoEncabezado {
  const char* etiqueta;
  const char* texto;
  std::optional<tramelio::Causa> causa;
};

// Leading zeros go but one digit must remain: "016351" gives "16351" and "0000" gives "0". The
// incident in "004521/2024/1" is left out, so the fourth field stays empty. Blanks after the slash
// are accepted, as in "7/ 2019".
const CasoEncabezado kEncabezados[] = {
    {"con ceros", "Expediente CCC 016351/2025", tramelio::Causa{"CCC", "16351", "2025", ""}},
    {"con dos puntos e incidente", "Expediente: CIV 004521/2024/1", tramelio::Causa{"CIV", "4521", "2024", ""}},
    {"en minúsculas y con blancos", "expediente  com 7/ 2019", tramelio::Causa{"COM", "7", "2019", ""}},
    {"sólo ceros", "Expediente CFP 0000/2020", tramelio::Causa{"CFP", "0", "2020", ""}},
    {"sin número", "Consulta de expedientes", std::nullopt},
    {"la palabra dentro de otra", "Subexpediente CCC 1/2020", std::nullopt},
    {"sin año", "Expediente CCC 16351", std::nullopt},
};

TEST(EncabezadoDelExpediente, NombraLaCausaQueMuestra) {
  for (const CasoEncabezado& c : kEncabezados) {
    // Both sides are optionals, so one comparison covers the headings that name a cause and those
    // that must give nothing.
    EXPECT_EQ(tramelio::causa_del_encabezado(c.texto), c.causa) << c.etiqueta;
  }
}

}  // namespace
