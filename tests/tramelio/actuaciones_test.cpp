/*
 * Checks how the text of a row gives a date and a description, and how both join the whole text in
 * a signature. The first test walks a table of rows, and the second compares finished signatures.
 */
#include <gtest/gtest.h>

#include "tramelio/descarga.h"

namespace {

struct CasoFila {
  const char* etiqueta;
  const char* texto;
  const char* fecha;
  const char* detalle;
};

// The description is the line after "Detalle:" when there is one, and otherwise the last line,
// trimmed. Dates are only rearranged, so 31/02/2024 gives 2024-02-31.
const CasoFila kFilas[] = {
    {"día y mes de un dígito", "1/2/2024 Se agrega escrito", "2024-02-01", "1/2/2024 Se agrega escrito"},
    {"sin validar la fecha", "31/02/2024\nDespacho", "2024-02-31", "Despacho"},
    {"la línea después de Detalle:", "05/03/2025\nDetalle:\nSe agrega escrito\nFirmado", "2025-03-05",
     "Se agrega escrito"},
    {"Detalle: al final es la descripción", "05/03/2025\nDetalle:", "2025-03-05", "Detalle:"},
    {"sin fecha", "DESPACHO\n  Autos  ", "SIN_FECHA", "Autos"},
    {"fecha pegada a letras no cuenta", "x05/03/2025 y", "SIN_FECHA", "x05/03/2025 y"},
    {"año de cinco dígitos no cuenta", "05/03/20251", "SIN_FECHA", "05/03/20251"},
    {"la primera fecha gana", "Fecha 02/01/2023 - 09/09/2024", "2023-01-02", "Fecha 02/01/2023 - 09/09/2024"},
    {"sin líneas", "   ", "SIN_FECHA", "SIN_DETALLE"},
};

TEST(Actuaciones, ExtraerDatosFila) {
  for (const auto& c : kFilas) {
    const auto [fecha, detalle] = tramelio::extraer_datos_fila(c.texto);
    EXPECT_EQ(fecha, c.fecha) << c.etiqueta;
    EXPECT_EQ(detalle, c.detalle) << c.etiqueta;
  }
}

// The parts are date, description and whole text, the last two in capitals. Only the whole text
// has its whitespace collapsed: "de  notificación" keeps both spaces in the second part and has
// one in the third.
TEST(Actuaciones, FirmaEstableDeLaActuacion) {
  EXPECT_EQ(tramelio::firma_actuacion("05/03/2025\tDESPACHO\nDetalle:\nAutos a sentencia"),
            "2025-03-05|AUTOS A SENTENCIA|05/03/2025 DESPACHO DETALLE: AUTOS A SENTENCIA");
  // Accents and non-breaking spaces follow the full character set.
  EXPECT_EQ(tramelio::firma_actuacion("Cédula\u00a0de  notificación"),
            "SIN_FECHA|CÉDULA\u00a0DE  NOTIFICACIÓN|CÉDULA DE NOTIFICACIÓN");
  // Same date and description, another signatory: another signature.
  EXPECT_NE(tramelio::firma_actuacion("05/03/2025 Juez A\nDetalle:\nDespacho"),
            tramelio::firma_actuacion("05/03/2025 Juez B\nDetalle:\nDespacho"));
}

}  // namespace
