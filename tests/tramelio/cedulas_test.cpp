// The notices' pieces that need no browser: the list's dates and rows, the
// names and folders of the PDFs, the PDF that takes a name only whole, and
// the registry and the retry list with their lock.
#include "tramelio/cedulas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace {

using comun::Registro;
using tramelio::Cedula;

// `tm_year` counts from 1900, so 125 stands for 2025.
std::string anio_actual() { return std::to_string(1900 + comun::tiempo_local(comun::Reloj::now()).tm_year); }

// The year comes from the second argument even when the text has its own: "3 ENE 2024 10:00" with
// "2025" gives 2025-01-03. Ranges are not checked, so "45 mar" gives 2025-03-45, and a slashed
// date is read as day, month, year, so 5/13/2025 gives 2025-13-05. A time counts as today only
// when it stands alone: "10:45 hs" has no date.
TEST(FechasDeNotificaciones, CadaFormaDeLaLista) {
  struct Caso {
    const char* fecha_txt;
    const char* esperada;  // "HOY": today's date
  };
  const Caso casos[] = {
      {"12 mar", "2025-03-12"},
      {"5/3/2025", "2025-03-05"},
      {"10:45", "HOY"},
      {"9:05", "HOY"},
      {"7 set", "SIN_FECHA"},
      {"7 Sept.", "2025-09-07"},
      {"45 mar", "2025-03-45"},
      {"28 dic", "2025-12-28"},
      {"  3 ENE 2024 10:00 ", "2025-01-03"},
      {"5 Már", "2025-03-05"},
      {"1 ab", "SIN_FECHA"},
      {"5/13/2025", "2025-13-05"},
      {"05-03-2025", "SIN_FECHA"},
      {"10:45 hs", "SIN_FECHA"},
      {"", "SIN_FECHA"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fecha_txt);
    // Today's date is known only at run time, so the table holds a mark that is replaced here.
    const std::string esperada = std::string(c.esperada) == "HOY" ? comun::fecha_local() : c.esperada;
    EXPECT_EQ(tramelio::normalizar_fecha_notificacion(c.fecha_txt, "2025"), esperada);
  }
}

// The first well-formed "Hasta:" wins, with or without a blank after the colon, and "Desde:" is
// not used in its place. Without a usable date the year is the current one, so "Hasta: 5/1/2025"
// yields 2025 only while that is the current year.
TEST(FechasDeNotificaciones, ElAnioSaleDelHastaDelFiltro) {
  EXPECT_EQ(tramelio::anio_de_filtro_notificaciones("Desde: 01/12/2023   Hasta: 05/01/2025"), "2025");
  EXPECT_EQ(tramelio::anio_de_filtro_notificaciones("Bandeja\nHasta:05/01/2024\nHasta: 05/01/2022"), "2024");
  EXPECT_EQ(tramelio::anio_de_filtro_notificaciones("Hasta: 5/1/2025"), anio_actual()) << "dos dígitos, dos, cuatro";
  EXPECT_EQ(tramelio::anio_de_filtro_notificaciones("Desde: 01/12/2023"), anio_actual());
}

// A row reaches the reader twice, as its whole text and as its separate cells. The cases go from
// seven cells down to none, and the fewer there are, the more fields have to be found in the text
// alone.
TEST(FilasDeNotificaciones, CadaFormaDeFila) {
  struct Caso {
    const char* nombre;
    std::string texto;
    std::vector<std::string> celdas;
    const char* id;
    const char* expediente;
    const char* autor;
    const char* fecha_txt;
    const char* fecha_iso;
  };
  // With seven cells the caption is the third, with its line break and doubled blanks reduced to
  // single blanks, the court the fourth and the date the sixth. With three, the caption ends where
  // the court's name begins and keeps its lower-case "ccc". With none, "DRA." ends the caption and
  // the court runs from "TRIBUNAL" to the end of the text, date included. The last cases fix the
  // identifier: twenty digits are still taken, the first of two candidates wins, and one glued to
  // a letter is passed over for the next.
  const Caso casos[] = {
      {"siete celdas",
       "\tN° 20250105000151\tCCC 016351/2025 - IMPUTADO: PEREZ s/ ROBO\tJUZGADO NRO. 12\tCÉDULA\t12 mar\t",
       {"", "N° 20250105000151", " CCC 016351/2025 -\n IMPUTADO: PEREZ s/ ROBO ", "JUZGADO NRO. 12", "CÉDULA", "12 mar",
        ""},
       "20250105000151",
       "CCC 016351/2025 - IMPUTADO: PEREZ s/ ROBO",
       "JUZGADO NRO. 12",
       "12 mar",
       "2025-03-12"},
      {"cinco celdas: la fecha sale del texto",
       "4 ene\tN° 1234567890\tCFP 77/2023 - RUIZ s/ DEFRAUDACIÓN\tJUZGADO FEDERAL 7\t",
       {"4 ene", "N° 1234567890", "CFP 77/2023 - RUIZ s/ DEFRAUDACIÓN", "JUZGADO FEDERAL 7", ""},
       "1234567890",
       "CFP 77/2023 - RUIZ s/ DEFRAUDACIÓN",
       "JUZGADO FEDERAL 7",
       "4 ene",
       "2025-01-04"},
      {"tres celdas: carátula y tribunal salen del texto",
       "28 dic\tN° 20250103000301 | ccc 045120/2023 - GOMEZ s/ ESTAFA Juzgado Nacional NRO. 4 | otra cosa\t",
       {"28 dic", "N° 20250103000301 | ccc 045120/2023 - GOMEZ s/ ESTAFA Juzgado Nacional NRO. 4 | otra cosa", ""},
       "20250103000301",
       "ccc 045120/2023 - GOMEZ s/ ESTAFA",
       "Juzgado Nacional NRO. 4",
       "28 dic",
       "2025-12-28"},
      {"carátula hasta el primer DR.",
       "N° 12345678901 COM 1/2024 - X s/ Y DRA. LOPEZ TRIBUNAL ORAL 1 5/3/2025",
       {},
       "12345678901",
       "COM 1/2024 - X s/ Y",
       "TRIBUNAL ORAL 1 5/3/2025",
       "5/3/2025",
       "2025-03-05"},
      {"sólo la hora", "N° 12345678901 notificada 10:45", {}, "12345678901", "", "", "10:45", "HOY"},
      {"veinte dígitos", "12345678901234567890 algo", {}, "12345678901234567890", "", "", "", "SIN_FECHA"},
      {"dos números largos: el primero", "9876543210 y 1234567890", {}, "9876543210", "", "", "", "SIN_FECHA"},
      {"el número pegado a una letra no es identificador; el siguiente sí",
       "A1234567890 1111111111",
       {},
       "1111111111",
       "",
       "",
       "",
       "SIN_FECHA"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The row index 4 has no meaning of its own; it must only come back unchanged in `fila_index`.
    const auto cedula = tramelio::leer_fila_notificacion(4, c.texto, c.celdas, "2025");
    // ASSERT and not EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(cedula);
    EXPECT_EQ(cedula->fila_index, 4);
    EXPECT_EQ(cedula->id_cedula, c.id);
    EXPECT_EQ(cedula->expediente, c.expediente);
    EXPECT_EQ(cedula->autor, c.autor);
    EXPECT_EQ(cedula->fecha_txt, c.fecha_txt);
    EXPECT_EQ(cedula->fecha_iso, std::string(c.fecha_iso) == "HOY" ? comun::fecha_local() : c.fecha_iso);
  }
}

// The limits seen from outside: nine digits are too few and twenty-one too many, where the test
// above takes ten and twenty. A letter glued after the number refuses it as well. The table's
// header, blank rows and the empty-list message carry no number, so they never become a notice.
TEST(FilasDeNotificaciones, SinIdentificadorNoHayCedula) {
  for (const char* texto :
       {"\tCédula\tExpediente\tDependencia\tTipo\tFecha\tAcciones", "", "   ", "No hay notificaciones para mostrar.",
        "N° 123456789 (nueve dígitos)", "N° 123456789012345678901 (veintiuno)", "ref 1234567890A"}) {
    SCOPED_TRACE(texto);
    EXPECT_FALSE(tramelio::leer_fila_notificacion(0, texto, {}, "2025"));
  }
}

TEST(NombresDeCedula, FechaCausaPersonaYDelito) {
  struct Caso {
    const char* expediente;
    const char* fecha_iso;
    const char* nombre;
  };
  // The person is taken from between a role such as IMPUTADO or CAUSANTE and the "s/", and the
  // subject from after it. "LOPEZ, MARIA c/ CONSORCIO" has no role, so it gives Sin Nombre;
  // "CAUSANTE: FERNANDEZ, LUIS" has no "s/", so it gives neither person nor subject. The fallbacks
  // differ in spelling: a missing part is Sin Nombre, a blank person SIN_TEXTO, and one made only
  // of characters a file name cannot hold SIN_NOMBRE. Six letters before the number, or seven
  // digits in it, are not read as a cause.
  const Caso casos[] = {
      {"CCC 012345/2024 - IMPUTADO: JUAN PEREZ s/ ROBO AGRAVADO", "2025-03-12",
       "2025-03-12 - Ccc 012345-2024 - Juan Perez - Robo Agravado.pdf"},
      {"CFP 2210/2024 - denunciado:  ruiz, ana   s/ defraudación", "2025-01-02",
       "2025-01-02 - Cfp 2210-2024 - Ruiz, Ana - Defraudación.pdf"},
      {"CIV 78003/2022 - LOPEZ, MARIA c/ CONSORCIO s/ DAÑOS", "2025-01-03",
       "2025-01-03 - Civ 78003-2022 - Sin Nombre - Daños.pdf"},
      {"COM 11045/2024 - CAUSANTE: FERNANDEZ, LUIS", "2024-12-27",
       "2024-12-27 - Com 11045-2024 - Sin Nombre - Sin Delito.pdf"},
      {"CCC 1/2025 - IMPUTADO:   s/ HURTO", "2025-01-01", "2025-01-01 - Ccc 1-2025 - SIN_TEXTO - Hurto.pdf"},
      {"CAUSA SIN NÚMERO - IMPUTADO: X s/ Y: Z", "SIN_FECHA", "Sin Fecha - Sin Causa - X - Y Z.pdf"},
      {"", "2025-01-01", "2025-01-01 - Sin Causa - Sin Nombre - Sin Delito.pdf"},
      {"ABCDEF 12/2024 y CCC 1234567/2024 - QUERELLADO: DIAZ S/ CALUMNIAS", "2025-01-01",
       "2025-01-01 - Sin Causa - Diaz - Calumnias.pdf"},
      {"CCC 5/2025 - IMPUTADO: *?* s/ :<>", "2025-01-01", "2025-01-01 - Ccc 5-2025 - SIN_NOMBRE - SIN_DELITO.pdf"},
      // Control characters are dropped and line ends read as blanks: the
      // rest of the caption still gives the person and the subject.
      {"CCC 7/2025 - IMPUTADO: JUAN\nPEREZ s/ ROBO\r\nAGRAVADO", "2025-01-01",
       "2025-01-01 - Ccc 7-2025 - Juan Perez - Robo Agravado.pdf"},
      {"CCC 8/2025 - IMPUTADO: JUAN \x01PEREZ\x1b s/\nROBO\x0b AGRAVADO\x7f", "2025-01-01",
       "2025-01-01 - Ccc 8-2025 - Juan Perez - Robo Agravado.pdf"},
      {"CCC\n9/2025 - CAUSANTE:\x01 LOPEZ\n s/ SUCESION", "2025-01-01",
       "2025-01-01 - Ccc 9-2025 - Lopez - Sucesion.pdf"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.expediente);
    Cedula cedula;
    cedula.expediente = c.expediente;
    cedula.fecha_iso = c.fecha_iso;
    EXPECT_EQ(tramelio::construir_nombre_cedula(cedula), c.nombre);
  }
  // The short cause is found in the middle of a text and in lower case; it comes back in capitals
  // with its slash turned into a hyphen. Letters and number must be apart: "CCC016351/2025" is not
  // recognised.
  EXPECT_EQ(tramelio::extraer_causa_corta_desde_expediente("expte. ccc 016351/2025 - X"), "CCC 016351-2025");
  EXPECT_EQ(tramelio::extraer_causa_corta_desde_expediente("CCC016351/2025"), "SIN_CAUSA");
}

// Asking for the folder also creates it, as the check on disk shows. An empty date shares the
// SIN_FECHA folder, so a notice without a date still has a place to go.
TEST(NombresDeCedula, UnaCarpetaPorFecha) {
  const std::string& raiz = comun::rutas().CEDULAS_DIR;
  EXPECT_EQ(tramelio::obtener_carpeta_cedula("2025-03-12"), raiz + "/2025-03-12");
  EXPECT_TRUE(comun::existe(raiz + "/2025-03-12"));
  EXPECT_EQ(tramelio::obtener_carpeta_cedula("SIN_FECHA"), raiz + "/SIN_FECHA");
  EXPECT_EQ(tramelio::obtener_carpeta_cedula(""), raiz + "/SIN_FECHA");
}

std::vector<std::string> archivos_en(const std::string& carpeta) {
  std::vector<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(comun::ruta(carpeta))) {
    nombres.push_back(comun::texto_de_ruta(e.path().filename()));
  }
  // Directory iteration has no fixed order; the comparison with a literal list needs one.
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

// This notice, 20250106000234, and the others its list shows.
const tramelio::IdentidadCedula kIdentidad{"20250106000234", {"20250106000233", "20250106000235"}};

// The path returned may differ from the one asked for: the second save to cedula.pdf lands in
// cedula_1.pdf. A caller must record the returned path, or it would point at another notice's PDF.
TEST(PdfDeCedula, SoloUnPdfEnteroTomaNombreYNuncaPisaOtro) {
  const std::string carpeta = tramelio::obtener_carpeta_cedula("2025-02-01");
  const std::string ruta = carpeta + "/cedula.pdf";
  EXPECT_EQ(tramelio::guardar_pdf_cedula(ruta, "%PDF-1.4 uno", kIdentidad), ruta);
  EXPECT_EQ(tramelio::guardar_pdf_cedula(ruta, "%PDF-1.4 dos", kIdentidad), carpeta + "/cedula_1.pdf");
  EXPECT_EQ(comun::leer_archivo(ruta), "%PDF-1.4 uno") << "el primero sigue como estaba";
  EXPECT_EQ(comun::leer_archivo(carpeta + "/cedula_1.pdf"), "%PDF-1.4 dos");
  // Four contents that must not take a name: a web page, nothing at all, a signature cut after
  // three bytes, and a PDF with a good signature that names 20250106000233, another notice of the
  // list.
  for (const std::string& ajeno :
       {std::string("<html>La cédula no está disponible</html>"), std::string(), std::string("%PD"),
        std::string("%PDF-1.4 BT (CEDULA DE NOTIFICACION 20250106000233) Tj ET")}) {
    SCOPED_TRACE(ajeno);
    EXPECT_THROW(tramelio::guardar_pdf_cedula(ruta, ajeno, kIdentidad), tramelio::ErrorTramelio);
  }
  // Listing the whole folder after the four refusals also shows that none of them left a
  // cedula_2.pdf behind.
  EXPECT_EQ(archivos_en(carpeta), (std::vector<std::string>{"cedula.pdf", "cedula_1.pdf"}))
      << "nada a medias ni temporales olvidados";
}

// A PDF that came late for another row's click names that row's notice: it
// is not this one's, whatever it arrived through.
TEST(PdfDeCedula, LoQueNombraOtraCedulaDeLaListaYNoEstaNoEsDeEsta) {
  struct Caso {
    const char* texto;
    const char* otra;  // what it names instead of this one; "" when it may be this one's
  };
  // Naming this notice settles it, even when another is named first, as in the text about a
  // replacement. Numbers count only whole: 120250106000233 and 202501060002331 both contain
  // 20250106000233 with one digit more at an end, so neither names it. The ten-digit offsets of a
  // PDF's xref table look like identifiers but are not in the list, so they are ignored.
  const Caso casos[] = {
      {"%PDF-1.4 (CEDULA DE NOTIFICACION 20250106000234) Tj", ""},
      {"%PDF-1.4 (CEDULA DE NOTIFICACION 20250106000233) Tj", "20250106000233"},
      {"http://portal/notificaciones/cedula.pdf?id=20250106000235 cedula_20250106000235.pdf", "20250106000235"},
      {"cedula_20250106000233.pdf", "20250106000233"},
      {"Cédula 20250106000233, que reemplaza a la 20250106000234", ""},
      {"Documento 120250106000233 y 202501060002331", ""},
      {"xref 0000000000 65535 f 0000000009 00000 n trailer", ""},
      {"", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(tramelio::otra_cedula_nombrada(c.texto, kIdentidad), c.otra);
  }
}

// Gives each test an empty registry with no reference and no retry list, so none depends on what
// an earlier one left in the shared data folder. The two files start differently on purpose: a
// missing registry is refused, while a missing retry list simply means nothing is pending.
class RegistroCedulas : public ::testing::Test {
 protected:
  void SetUp() override {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    escribir(R"({"ultima_cedula_id": null, "cedulas": {}})");
    comun::borrar_archivo(comun::rutas().CEDULAS_PENDIENTES_FILE);
  }
  static void escribir(const std::string& texto) {
    comun::escribir_archivo_atomico(comun::rutas().CEDULAS_DESCARGADAS_FILE, texto);
  }
  static std::string leer() { return comun::leer_archivo(comun::rutas().CEDULAS_DESCARGADAS_FILE); }
  // Only the identifier varies, so two calls with the same one stand for the same notice seen
  // twice.
  static Cedula cedula(const std::string& id) {
    Cedula c;
    c.id_cedula = id;
    c.fecha_iso = "2025-01-05";
    c.fecha_txt = "5 ene";
    c.expediente = "CCC 1/2025 - IMPUTADO: PÉREZ s/ ROBO";
    c.autor = "JUZGADO 12";
    return c;
  }
};

// What Quelvo wrote reads back as it is (its two members first); anything
// else is named and left alone: a registry read as empty would make the run a
// first one, saving only the newest notice and moving the reference past the
// others for ever.
TEST_F(RegistroCedulas, SoloSeLeeUnRegistroConLaFormaQueQuelvoEscribe) {
  struct Caso {
    const char* archivo;
    const char* leido;  // nullptr: refused
  };
  // To be accepted, both members must be there: the reference as null, text or a number, and
  // `cedulas` as an object. Unknown members are kept, placed after those two, and the entries stay
  // in their stored order, "b" before "a". `true` or a list as the reference, or a list as
  // `cedulas`, is refused.
  const Caso casos[] = {
      {R"({"otra": 1, "cedulas": {}, "ultima_cedula_id": "9"})",
       R"({"ultima_cedula_id": "9", "cedulas": {}, "otra": 1})"},
      {R"({"ultima_cedula_id": "1", "cedulas": {"b": 1, "a": 2}, "otra": true})",
       R"({"ultima_cedula_id": "1", "cedulas": {"b": 1, "a": 2}, "otra": true})"},
      {R"({"ultima_cedula_id": null, "cedulas": {"1234567890": {}}})",
       R"({"ultima_cedula_id": null, "cedulas": {"1234567890": {}}})"},
      {R"({"ultima_cedula_id": 1234567890, "cedulas": {}})", R"({"ultima_cedula_id": 1234567890, "cedulas": {}})"},
      {"[]", nullptr},
      {"[1,2,3]", nullptr},
      {R"(["1234567890", "otra"])", nullptr},
      {R"({"otra": 1})", nullptr},
      {R"({"cedulas": {"1234567890": {}}})", nullptr},
      {R"({"ultima_cedula_id": "1234567890"})", nullptr},
      {R"({"ultima_cedula_id": "1234567890", "cedulas": []})", nullptr},
      {R"({"ultima_cedula_id": true, "cedulas": {}})", nullptr},
      {R"({"ultima_cedula_id": ["1"], "cedulas": {}})", nullptr},
      {"\"texto\"", nullptr},
      {"{sin cerrar", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.archivo);
    escribir(c.archivo);
    if (c.leido) {
      EXPECT_EQ(tramelio::cargar_cedulas_descargadas(), Registro::parse(c.leido));
    } else {
      // EXPECT_THROW would check only the type; catching the error by hand lets the message be
      // checked too, which must give the file's full path.
      try {
        tramelio::cargar_cedulas_descargadas();
        ADD_FAILURE() << "se leyó un registro que Quelvo no escribió";
      } catch (const tramelio::ArchivoEstadoIlegible& e) {
        EXPECT_TRUE(comun::contiene(e.what(), "el registro de cédulas descargadas (" +
                                                  comun::rutas().CEDULAS_DESCARGADAS_FILE + ")"))
            << e.what();
      }
      // Writers must refuse as well: one that started afresh from an unreadable file would replace
      // it with a registry holding a single notice.
      const Cedula otra = cedula("5555555555");
      EXPECT_THROW(tramelio::anotar_cedula_descargada(otra, "/c/x.pdf"), tramelio::ArchivoEstadoIlegible);
      EXPECT_THROW(tramelio::fijar_referencia_cedulas("5555555555"), tramelio::ArchivoEstadoIlegible);
    }
    // This holds for accepted files too: loading the first case puts its members in order in
    // memory, but the file keeps `otra` in front.
    EXPECT_EQ(leer(), c.archivo) << "el archivo queda como estaba";
  }
  // A registry that is gone is an error and not an empty one, for the same reason as a damaged
  // one.
  comun::borrar_archivo(comun::rutas().CEDULAS_DESCARGADAS_FILE);
  EXPECT_THROW(tramelio::cargar_cedulas_descargadas(), tramelio::ArchivoEstadoIlegible);
}

// `registrar_cedula_descargada` changes only the object in memory; the file changes at
// `guardar_cedulas_descargadas`. The exact text matters: CRLF line ends, two blanks per level,
// accents written as they are, and no line end after the last brace.
TEST_F(RegistroCedulas, SeEscribeComoElReporteJson) {
  Registro data = tramelio::cargar_cedulas_descargadas();
  tramelio::registrar_cedula_descargada(data, cedula("1234567890"), "/c/2025-01-05/x.pdf");
  EXPECT_EQ(data["ultima_cedula_id"], "1234567890");
  tramelio::guardar_cedulas_descargadas(data);
  // The time of saving changes with each run, so it is taken from the object, checked to be a
  // readable mark, and put into the expected text.
  const std::string marca = data["cedulas"]["1234567890"]["descargada_en"].get<std::string>();
  EXPECT_TRUE(comun::leer_marca_local(marca));
  EXPECT_EQ(leer(),
            "{\r\n  \"ultima_cedula_id\": \"1234567890\",\r\n  \"cedulas\": {\r\n    \"1234567890\": {\r\n"
            "      \"fecha_envio\": \"2025-01-05\",\r\n      \"fecha_txt\": \"5 ene\",\r\n"
            "      \"expediente\": \"CCC 1/2025 - IMPUTADO: PÉREZ s/ ROBO\",\r\n      \"autor\": \"JUZGADO 12\",\r\n"
            "      \"archivo\": \"/c/2025-01-05/x.pdf\",\r\n      \"descargada_en\": \"" +
                marca + "\"\r\n    }\r\n  }\r\n}");
  // With `false` the entry is added but the reference stays on 1234567890.
  tramelio::registrar_cedula_descargada(data, cedula("2222222222"), "/c/y.pdf", false);
  EXPECT_EQ(data["ultima_cedula_id"], "1234567890") << "sin mover la referencia";
  EXPECT_EQ(data["cedulas"].size(), 2u);
}

// The console and the desktop may both save notices at once: every
// read-change-write holds the lock, so no save loses another's entry.
TEST_F(RegistroCedulas, QuienesAnotanALaVezNoSePisan) {
  constexpr int kPorHilo = 40;
  const auto anotar = [](char prefijo) {
    for (int i = 0; i < kPorHilo; ++i) {
      // The prefix keeps the two threads' identifiers apart: 11000000000 to 11000000039 for one,
      // 21000000000 to 21000000039 for the other. With no identifier in common, 80 entries are
      // due, and a lower count means a save was lost.
      const std::string id = std::string(1, prefijo) + std::to_string(1000000000 + i);
      tramelio::anotar_cedula_descargada(cedula(id), "/c/" + id + ".pdf");
      tramelio::anotar_cedula_pendiente(cedula(id), "falló");
    }
  };
  // The second writer is the test's own thread, so both loops overlap; the join must come before
  // the files are counted.
  std::thread otro(anotar, '1');
  anotar('2');
  otro.join();
  EXPECT_EQ(tramelio::cargar_cedulas_descargadas()["cedulas"].size(), 2u * kPorHilo);
  EXPECT_EQ(tramelio::cargar_cedulas_pendientes().size(), 2u * kPorHilo);
  // Which thread saved last is not known, so the reference is set explicitly here; the count below
  // shows that moving it keeps the 80 entries.
  EXPECT_EQ(tramelio::fijar_referencia_cedulas("11000000000")["ultima_cedula_id"], "11000000000");
  EXPECT_EQ(tramelio::cargar_cedulas_descargadas()["cedulas"].size(), 2u * kPorHilo);
}

TEST_F(RegistroCedulas, LasPendientesCuentanSusIntentosHastaQuitarlas) {
  EXPECT_TRUE(tramelio::cargar_cedulas_pendientes().empty()) << "sin archivo no hay pendientes";
  tramelio::anotar_cedula_pendiente(cedula("3333333333"), "primer fallo");
  tramelio::anotar_cedula_pendiente(cedula("1111111111"), "otro");
  // The same notice with another date text: a repeated failure must replace the stored data and
  // the error and raise the count to 2, but keep its place ahead of 1111111111, which failed later
  // for the first time.
  Cedula cambiada = cedula("3333333333");
  cambiada.fecha_txt = "05/01/2025";
  tramelio::anotar_cedula_pendiente(cambiada, "segundo fallo");
  const auto pendientes = tramelio::cargar_cedulas_pendientes();
  ASSERT_EQ(pendientes.size(), 2u);
  EXPECT_EQ(pendientes[0].cedula.id_cedula, "3333333333") << "en el orden en que fallaron por primera vez";
  EXPECT_EQ(pendientes[0].cedula.fecha_txt, "05/01/2025");
  EXPECT_EQ(pendientes[0].cedula.expediente, "CCC 1/2025 - IMPUTADO: PÉREZ s/ ROBO");
  EXPECT_EQ(pendientes[0].intentos, 2);
  EXPECT_EQ(pendientes[0].ultimo_error, "segundo fallo");
  EXPECT_TRUE(comun::leer_marca_local(pendientes[0].fallida_en));
  tramelio::quitar_cedula_pendiente("3333333333");
  // Removing a notice that is not on the list does nothing and does not fail.
  tramelio::quitar_cedula_pendiente("9999999999");
  ASSERT_EQ(tramelio::cargar_cedulas_pendientes().size(), 1u);
  EXPECT_EQ(tramelio::cargar_cedulas_pendientes()[0].cedula.id_cedula, "1111111111");

  // None of these may pass for an empty list, not even an object without `cedulas` or one whose
  // entry is a number. Adding and removing read the file first, so they refuse it too and leave
  // its bytes alone.
  for (const char* ajeno : {"[]", "[1,2,3]", R"({"otra": 1})", R"({"cedulas": []})",
                            R"({"cedulas": {"1234567890": 5}})"}) {
    SCOPED_TRACE(ajeno);
    comun::escribir_archivo_atomico(comun::rutas().CEDULAS_PENDIENTES_FILE, ajeno);
    EXPECT_THROW(tramelio::cargar_cedulas_pendientes(), tramelio::ArchivoEstadoIlegible);
    EXPECT_THROW(tramelio::anotar_cedula_pendiente(cedula("1"), "x"), tramelio::ArchivoEstadoIlegible);
    EXPECT_THROW(tramelio::quitar_cedula_pendiente("1234567890"), tramelio::ArchivoEstadoIlegible);
    EXPECT_EQ(comun::leer_archivo(comun::rutas().CEDULAS_PENDIENTES_FILE), ajeno) << "un archivo ajeno no se pisa";
  }
}

}  // namespace
