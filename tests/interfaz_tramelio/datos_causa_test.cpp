// The cause's fields checked before anything logs in: the jurisdiction from
// the portal's list (typed in any case, completed from the list), a number of
// digits, a year from 1900 to this one; the message names the field, and no
// download or add starts.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QLineEdit>
#include <QTest>

#include <optional>
#include <set>
#include <string>

#include "entorno_qt.h"
#include "interfaz_tramelio/ventana/datos_causa.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::RespondedorDeCajas;
using interfaz_tramelio::revisar_datos_causa;

// The cause's data is checked at two levels. First revisar_datos_causa alone, which gives nullopt
// for a good cause or the message of the first bad field; then through the window, where the
// message has to appear in a box and neither action may reach the engine. Both levels run from
// tables of cases. The year is fixed here so that messages such as "entre 1900 y 2026" hold
// whenever the tests run; the window uses today's date. The last test covers the editable list the
// jurisdiction is chosen from.
constexpr int kEsteAnio = 2026;

struct CasoCausa {
  const char* caso;
  // Its texts go in the order jurisdiction, number, year; the fourth stays empty because it is not
  // checked here.
  tramelio::Causa causa;
  // nullopt means the cause is accepted.
  std::optional<std::string> mensaje;
};

TEST(DatosCausa, CadaCampoSeRevisaYElMensajeLoNombra) {
  // The year's limits are tried on both sides: 1900 and 2026 pass, 1899 and 2027 do not. The year
  // of twenty digits does not fit in 64 bits and still has to give the message instead of wrapping
  // into some other number. The last row has three bad fields and names just the jurisdiction.
  const CasoCausa casos[] = {
      {"una causa del portal", {"CCC", "16351", "2025", ""}, std::nullopt},
      {"el número con ceros adelante", {"CIV", "016351", "2025", ""}, std::nullopt},
      {"el código de dos letras", {"CC", "1", "1900", ""}, std::nullopt},
      {"un juzgado federal del interior", {"FSM", "4411", "2026", ""}, std::nullopt},
      {"una jurisdicción inventada", {"XYZ", "16351", "2025", ""},
       "Revisá la jurisdicción: \"XYZ\" no es un código del portal. Elegila de la lista (por ejemplo CCC, CIV o COM)."},
      {"el nombre en lugar del código", {"CAMARA CIVIL", "16351", "2025", ""},
       "Revisá la jurisdicción: \"CAMARA CIVIL\" no es un código del portal. Elegila de la lista (por ejemplo CCC, CIV "
       "o COM)."},
      {"la jurisdicción con su guion", {"CCC -", "16351", "2025", ""},
       "Revisá la jurisdicción: \"CCC -\" no es un código del portal. Elegila de la lista (por ejemplo CCC, CIV o COM)."},
      {"el número con el año", {"CCC", "16351/2025", "2025", ""},
       "Revisá el número: \"16351/2025\" tiene que ser solo dígitos, sin la barra ni el año."},
      {"el número con letras", {"CCC", "16351a", "2025", ""},
       "Revisá el número: \"16351a\" tiene que ser solo dígitos, sin la barra ni el año."},
      {"el número con un blanco en medio", {"CCC", "16 351", "2025", ""},
       "Revisá el número: \"16 351\" tiene que ser solo dígitos, sin la barra ni el año."},
      {"el año antes de 1900", {"CCC", "16351", "1899", ""},
       "Revisá el año: \"1899\" tiene que ser un año entre 1900 y 2026."},
      {"el año que viene", {"CCC", "16351", "2027", ""},
       "Revisá el año: \"2027\" tiene que ser un año entre 1900 y 2026."},
      {"el año en dos cifras", {"CCC", "16351", "25", ""}, "Revisá el año: \"25\" tiene que ser un año entre 1900 y 2026."},
      {"el año con letras", {"CCC", "16351", "dos mil", ""},
       "Revisá el año: \"dos mil\" tiene que ser un año entre 1900 y 2026."},
      {"el año larguísimo no desborda", {"CCC", "16351", "99999999999999999999", ""},
       "Revisá el año: \"99999999999999999999\" tiene que ser un año entre 1900 y 2026."},
      {"el primero que falla es el que se nombra", {"XYZ", "a", "1", ""},
       "Revisá la jurisdicción: \"XYZ\" no es un código del portal. Elegila de la lista (por ejemplo CCC, CIV o COM)."},
  };
  for (const CasoCausa& c : casos) {
    EXPECT_EQ(revisar_datos_causa(c.causa, kEsteAnio), c.mensaje) << c.caso;
  }
}

TEST(DatosCausa, LaListaTieneLosCodigosDelPortalSinRepetir) {
  std::set<std::string> codigos;
  for (const auto& j : interfaz_tramelio::jurisdicciones_del_portal()) {
    // insert() gives false in second when the code was already there, which is how a repeated one
    // shows.
    EXPECT_TRUE(codigos.insert(j.codigo).second) << j.codigo;
    // The number and the year are good, so a message here could come just from the code.
    EXPECT_EQ(revisar_datos_causa({j.codigo, "1", "2025", ""}, kEsteAnio), std::nullopt) << j.codigo;
  }
  // The codes of the portal's own search form.
  for (const char* codigo : {"CSJ", "CIV", "CAF", "CCF", "CNE", "CSS", "CPE", "CNT", "CFP", "CCC", "CC", "COM", "CPN",
                             "FSM", "FLP"}) {
    EXPECT_TRUE(codigos.count(codigo)) << codigo;
  }
}

// ---- In the window ---------------------------------------------------------------

struct CampoMal {
  const char* nombre;
  // Points to one of the form's fields, so a single test body can spoil whichever the row names.
  QLineEdit* interfaz_tramelio::CamposFormulario::*campo;
  const char* texto;
  // Quotes the text as the window cleans it, not as typed: "ccx" comes back as "CCX" and "
  // 16351/25 " without its blanks.
  std::string mensaje;
};

void PrintTo(const CampoMal& c, std::ostream* os) { *os << c.nombre; }

class CampoDeCausaMal : public pruebas_ventana::VentanaConMotorFalso, public ::testing::WithParamInterface<CampoMal> {};

TEST_P(CampoDeCausaMal, NoEntraAlPortalNiParaDescargarNiParaAgregar) {
  // Counts the adds that reach the engine; for downloads, pedidos plays the same part.
  int altas = 0;
  alta_manual = [&altas] {
    ++altas;
    return tramelio::AltaManual{};
  };
  abrir();
  // All the fields are filled first and one is spoiled afterwards; the other way round the good
  // value would cover the bad one.
  completar_campos();
  (ventana->campos().*GetParam().campo)->setText(GetParam().texto);
  for (const bool descargar : {true, false}) {
    SCOPED_TRACE(descargar ? "descargar" : "agregar");
    // A new one for each action, so vistas()[0] is this action's box and not the previous one's.
    RespondedorDeCajas cajas;
    EXPECT_FALSE(descargar ? ventana->accion_descargar_expediente() : ventana->accion_agregar_causa());
    ASSERT_EQ(cajas.vistas().size(), 1u);
    EXPECT_EQ(cajas.vistas()[0].titulo, "Dato inválido");
    EXPECT_EQ(cajas.vistas()[0].texto.toStdString(), GetParam().mensaje);
    EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Critical);
    EXPECT_FALSE(ventana->en_ejecucion());
  }
  // Checked after both actions, so neither may have got as far as the engine.
  EXPECT_TRUE(pedidos.empty());
  EXPECT_EQ(altas, 0);
}

using Campos = interfaz_tramelio::CamposFormulario;
// The year's message is built with the current year, because the window is not given kEsteAnio.
const CampoMal kCamposMal[] = {
    {"jurisdiccion", &Campos::jurisdiccion, "ccx",
     "Revisá la jurisdicción: \"CCX\" no es un código del portal. Elegila de la lista (por ejemplo CCC, CIV o COM)."},
    {"numero", &Campos::numero, " 16351/25 ",
     "Revisá el número: \"16351/25\" tiene que ser solo dígitos, sin la barra ni el año."},
    {"anio", &Campos::anio, "1850",
     "Revisá el año: \"1850\" tiene que ser un año entre 1900 y " + std::to_string(QDate::currentDate().year()) + "."},
};

// The row's nombre becomes part of the test's name, so it holds plain letters: "anio", not "año".
INSTANTIATE_TEST_SUITE_P(Campos, CampoDeCausaMal, ::testing::ValuesIn(kCamposMal),
                         [](const ::testing::TestParamInfo<CampoMal>& f) { return std::string(f.param.nombre); });

class ListaDeJurisdicciones : public pruebas_ventana::VentanaConMotorFalso {};

TEST_F(ListaDeJurisdicciones, SeEligeDeLaListaYSeCompletaAlEscribir) {
  abrir();
  QComboBox* lista = ventana->campos().jurisdicciones;
  ASSERT_NE(lista, nullptr);
  EXPECT_TRUE(lista->isEditable());
  // The list's editor and the form's field are one object, so text set through jurisdiccion is the
  // list's text too.
  EXPECT_EQ(lista->lineEdit(), ventana->campos().jurisdiccion);
  EXPECT_EQ(lista->count(), static_cast<int>(interfaz_tramelio::jurisdicciones_del_portal().size()));
  EXPECT_EQ(lista->itemText(lista->findText("CIV")), "CIV");
  // The item shows just the code; the full name is in its tooltip.
  EXPECT_EQ(lista->itemData(lista->findText("CIV"), Qt::ToolTipRole).toString(),
            "Cámara Nacional de Apelaciones en lo Civil");
  // Typed in lower case, the list offers the codes that start so.
  lista->setFocus();
  // "co" matches COM alone, CCC and CC having no O, hence the single completion expected.
  QTest::keyClicks(lista->lineEdit(), "co");
  QCompleter* completado = lista->completer();
  ASSERT_NE(completado, nullptr);
  EXPECT_EQ(completado->completionCount(), 1);
  EXPECT_EQ(completado->currentCompletion(), "COM");
  // Enter on a code typed by hand keeps the list as it is.
  lista->lineEdit()->setText("XYZ");
  // By default an editable QComboBox adds the typed text as a new item on Enter, which would put
  // "XYZ" among the portal's codes.
  QTest::keyClick(lista->lineEdit(), Qt::Key_Return);
  // findText() gives -1 when no item has that text.
  EXPECT_EQ(lista->findText("XYZ"), -1);
}

}  // namespace
