/*
 * Checks how text from the portal becomes folder and file names. A single cleaning rule underlies
 * both: limpiar_texto_nombre is tested alone in a table, and the folder and document tests then
 * show its results joined with a case number, a date or an extension. The extension tests follow
 * the order in which the server's file name, the content type and the address are consulted. Tests
 * that touch the disk work under SEGUIMIENTO_DIR or in a new temporary folder. Expected names are
 * compared whole, so one blank or capital out of place fails.
 */
#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "soporte/perfil_temporal.h"
#include "tramelio/descarga.h"

namespace {

using Cabeceras = std::map<std::string, std::string>;

// One cleaning: the raw text, the length limit and the exact result, trailing blank included.
struct CasoLimpieza {
  const char* entrada;
  // Counted in characters, not bytes: with 3, "ÑANDÚ ÁGIL" gives "Ñan", which takes four bytes in
  // UTF-8.
  std::size_t max;
  const char* esperado;
};

const CasoLimpieza kLimpiezas[] = {
    {"", 80, "SIN_TEXTO"},
    {"AUTOS A SENTENCIA", 80, "Autos A Sentencia"},
    {"1er despacho", 80, "1Er Despacho"},
    {"SIN_FECHA", 10, "Sin Fecha"},
    {"Pérez c/ Gómez", 50, "Pérez C Gómez"},
    {"  a\r\nb\t\tc ", 80, "A B C"},
    {"x:*?\"<>|\\/y", 80, "XY"},
    {"a_b", 80, "A B"},
    {"///", 80, ""},
    {"   ", 80, ""},
    {"ÑANDÚ ÁGIL", 3, "Ñan"},
    {"uno dos", 4, "Uno "},
    // Control and direction characters are invalid in Windows names or make a
    // name show as something else; white-space ones still count as blanks.
    {"AUTOS\x1b[31m A\u202egpj.exe", 80, "Autos[31M Agpj.Exe"},
    {"a\x01" "b\x7f" "c\u0085d\u009be", 80, "Abc De"},
    {"\u2066x\u2069\u061c\u200e\u200fy\u202a\u202bz", 80, "Xyz"},
    {"\x1b", 80, ""},
};

TEST(Nombres, LimpiarTextoNombre) {
  for (const auto& c : kLimpiezas) {
    EXPECT_EQ(tramelio::limpiar_texto_nombre(c.entrada, c.max), c.esperado) << "'" << c.entrada << "'";
  }
}

// The folder name is the cleaned jurisdiction, the number and the year joined by "_", with the
// cleaned reference after "__" if anything is left of it. The exact text matters: a change in the
// rule would send a known case to a different folder.
TEST(Nombres, CarpetaDeLaCausa) {
  const std::string base = comun::rutas().SEGUIMIENTO_DIR;
  EXPECT_EQ(tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025"}), base + "/Ccc_16351_2025");
  EXPECT_TRUE(comun::existe(base + "/Ccc_16351_2025"));
  EXPECT_EQ(tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025", "Pérez c/ Gómez"}),
            base + "/Ccc_16351_2025__Pérez C Gómez");
  // A reference of blanks leads back to the folder the first call made, so asking again for an
  // existing folder must succeed.
  EXPECT_EQ(tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025", "   "}), base + "/Ccc_16351_2025");
  // An empty text cleans to the marker at once, before any other rule.
  EXPECT_EQ(tramelio::obtener_o_crear_carpeta_causa({"", "1", "2"}), base + "/SIN_TEXTO_1_2");
  // A reference made only of forbidden characters leaves no "__" part.
  EXPECT_EQ(tramelio::obtener_o_crear_carpeta_causa({"CCC", "1", "2", "//"}), base + "/Ccc_1_2");
}

// A name is the date turned to year-month-day, a blank, the cleaned description and the extension.
// "05/03/2025" becomes "2025-03-05", which makes names sort by date; the "Detalle:" line is a
// label and stays out.
TEST(Nombres, NombreDelDocumento) {
  EXPECT_EQ(tramelio::construir_nombre_archivo("05/03/2025\nDetalle:\nAUTOS A SENTENCIA", "ignorado", ".pdf"),
            "2025-03-05 Autos A Sentencia.pdf");
  // Without a date the marker is itself cleaned into "Sin Fecha", and an empty extension becomes
  // ".bin".
  EXPECT_EQ(tramelio::construir_nombre_archivo("Despacho", "", ""), "Sin Fecha Despacho.bin");
  const std::string largo(85, 'x');
  // The limit of 80 covers the description alone: 85 letters leave "X" and 79 more, with date and
  // extension added outside the count.
  EXPECT_EQ(tramelio::construir_nombre_archivo("01/01/2024\n" + largo, "", ".pdf"),
            "2024-01-01 X" + std::string(79, 'x') + ".pdf");
  // Here the text has 81 characters and the cut falls right after the blank, which stays before
  // ".pdf": 79 letters and one blank make 80.
  EXPECT_EQ(tramelio::construir_nombre_archivo("01/01/2024\n" + std::string(79, 'a') + " b", "", ".pdf"),
            "2024-01-01 A" + std::string(78, 'a') + " .pdf");
  // A description that cleans to nothing gets SIN_DETALLE, which, unlike the date marker, keeps
  // its capitals and underscore.
  EXPECT_EQ(tramelio::construir_nombre_archivo("01/01/2024\n:::", "", ".pdf"), "2024-01-01 SIN_DETALLE.pdf");
}

// A control or separator character inside a description is dropped (or read
// as a blank) and the rest of the description stays in the name.
TEST(Nombres, UnCaracterDeControlNoCortaLaDescripcion) {
  // The row as read from the portal. In the first case seven control characters stand between two
  // blanks; once they are dropped the blanks meet and shrink to one, giving "C0 Fin".
  const struct {
    const char* fila;
    const char* nombre;
  } casos[] = {
      {"23/11/2025\nDetalle:\nC0 \x01\x02\x07\x08\x0e\x1b\x1f fin", "2025-11-23 C0 Fin.pdf"},
      {"23/11/2025\nDetalle:\nC0 \x0b fin", "2025-11-23 C0 Fin.pdf"},
      {"23/11/2025\nDetalle:\nC0 \x0c fin", "2025-11-23 C0 Fin.pdf"},
      {"23/11/2025\nDetalle:\nC0\x1c\x1d\x1e fin", "2025-11-23 C0 Fin.pdf"},
      {"23/11/2025\nDetalle:\nC0 \u0085fin", "2025-11-23 C0 Fin.pdf"},
      {"23/11/2025\nDetalle:\nC0\u2028fin\u2029otra", "2025-11-23 C0 Fin Otra.pdf"},
      {"23/11/2025\nC0 \x0b fin", "2025-11-23 C0 Fin.pdf"},
      // A real line end still separates the date from the description.
      {"23/11/2025\r\nDetalle:\r\nAUTOS A SENTENCIA", "2025-11-23 Autos A Sentencia.pdf"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(tramelio::construir_nombre_archivo(c.fila, "", ".pdf"), c.nombre) << comun::texto_visible(c.fila);
  }
}

// Letter case in the type is ignored, so "IMAGE/JPEG" gives ".jpg"; a type with no entry, like
// "text/html", and an empty one both give ".bin".
TEST(Nombres, ExtensionPorTipo) {
  const std::pair<const char*, const char*> casos[] = {
      {"application/pdf", ".pdf"}, {"audio/mpeg", ".mp3"},     {"video/mpeg", ".mp3"},
      {"audio/mp3", ".mp3"},       {"audio/x-wav", ".wav"},    {"video/mp4", ".mp4"},
      {"video/x-msvideo; avi", ".avi"}, {"video/quicktime", ".mov"}, {"IMAGE/JPEG", ".jpg"},
      {"image/png", ".png"},       {"text/html", ".bin"},      {"", ".bin"},
  };
  for (const auto& [tipo, ext] : casos) EXPECT_EQ(tramelio::extension_por_tipo(tipo), ext) << tipo;
}

struct CasoExtension {
  const char* etiqueta;
  // Keys are in lower case in every row; the map compares them exactly, so another spelling would
  // be another key.
  Cabeceras cabeceras;
  // Without a value no address takes part, as with the HTTP client. With one, it is consulted only
  // after the name and the content type have given no answer.
  std::optional<std::string> url;
  const char* esperado;
};

// An accepted extension in the server's file name wins and keeps its case: "Escrito.PDF" gives
// ".PDF". A refused one falls to the content type, then to the address, then to ".bin". A name
// with no dot at all is different: "documento" gives ".bin" at once, even though the type says
// PDF. In an address the query is left out, so "escrito.PDF?v=2" gives ".PDF".
const CasoExtension kExtensiones[] = {
    {"nombre entre comillas", {{"content-disposition", "attachment; filename=\"Escrito.PDF\"; size=3"}}, std::nullopt,
     ".PDF"},
    {"nombre sin comillas", {{"content-disposition", "inline;filename=a.b.mp4"}}, std::nullopt, ".mp4"},
    {"nombre sin extensión", {{"content-disposition", "attachment; filename=documento"}, {"content-type", "application/pdf"}},
     std::nullopt, ".bin"},
    {"FILENAME= en mayúsculas no cuenta", {{"content-disposition", "attachment; FILENAME=x.doc"}, {"content-type", "image/png"}},
     std::nullopt, ".png"},
    {"sólo la forma extendida no cuenta", {{"content-disposition", "attachment; filename*=UTF-8''x.doc"}, {"content-type", "application/pdf"}},
     std::nullopt, ".pdf"},
    {"sin nombre: tipo de contenido", {{"content-type", "audio/mpeg"}}, std::nullopt, ".mp3"},
    {"cliente HTTP ignora la dirección", {{"content-type", "application/pdf"}}, std::nullopt, ".pdf"},
    // The viewer's address names no document: the content type says what it is,
    // on the browser-request path as on the HTTP client's.
    {"el visor sin nombre: tipo de contenido", {{"content-type", "application/pdf"}},
     std::string("https://portal/scw/viewer.seam?id=1&download=true"), ".pdf"},
    {"el visor sin nombre ni tipo conocido", {{"content-type", "application/octet-stream"}},
     std::string("https://portal/scw/viewer.seam?id=1&download=true"), ".seam"},
    {"sin tipo conocido, la dirección", {{"content-type", "application/octet-stream"}},
     std::string("https://portal/docs/escrito.PDF?v=2"), ".PDF"},
    {"dirección sin punto: tipo", {{"content-type", "video/mp4"}}, std::string("https://portal/descargar?id=1.5"), ".mp4"},
    // A name from the server is outside input: anything but a plain extension falls back.
    {"extensión con separadores", {{"content-disposition", "attachment; filename=\"a.p/../../../evil\""}, {"content-type", "application/pdf"}},
     std::nullopt, ".pdf"},
    {"extensión con barra invertida", {{"content-disposition", "attachment; filename=x.\\..\\y"}, {"content-type", "image/png"}},
     std::nullopt, ".png"},
    {"extensión con blancos", {{"content-disposition", "attachment; filename=\"a.p df\""}}, std::nullopt, ".bin"},
    // The server may name documents, not programs: only document and media
    // extensions are taken, whatever their case; the rest falls back to the type.
    {"programa .exe", {{"content-disposition", "attachment; filename=\"resolucion.exe\""}, {"content-type", "application/pdf"}},
     std::nullopt, ".pdf"},
    {"guion .sh", {{"content-disposition", "attachment; filename=escrito.sh"}, {"content-type", "application/pdf"}},
     std::nullopt, ".pdf"},
    {"acceso directo .lnk", {{"content-disposition", "attachment; filename=\"a.lnk\""}, {"content-type", "image/png"}},
     std::nullopt, ".png"},
    {"guion .JS en mayúsculas", {{"content-disposition", "attachment; filename=\"a.JS\""}, {"content-type", "audio/mpeg"}},
     std::nullopt, ".mp3"},
    {"lote .bat sin tipo conocido", {{"content-disposition", "attachment; filename=\"a.bat\""}}, std::nullopt, ".bin"},
    {"nombre .bin del servidor", {{"content-disposition", "attachment; filename=\"a.bin\""}, {"content-type", "application/pdf"}},
     std::nullopt, ".pdf"},
    {"documento de oficina", {{"content-disposition", "attachment; filename=\"Escrito.DOCX\""}}, std::nullopt, ".DOCX"},
    {"planilla", {{"content-disposition", "attachment; filename=\"c.ods\""}}, std::nullopt, ".ods"},
    {"imagen", {{"content-disposition", "attachment; filename=\"f.jpeg\""}}, std::nullopt, ".jpeg"},
    {"audio", {{"content-disposition", "attachment; filename=\"a.opus\""}}, std::nullopt, ".opus"},
    {"video", {{"content-disposition", "attachment; filename=\"v.mkv\""}}, std::nullopt, ".mkv"},
    // ".seam" only as the viewer's own address, never as a name the server sends.
    {".seam del servidor", {{"content-disposition", "attachment; filename=\"x.seam\""}, {"content-type", "application/pdf"}},
     std::string("https://portal/scw/viewer.seam?id=1"), ".pdf"},
    {"dirección de un programa", {{"content-type", "application/pdf"}}, std::string("https://otro/descargas/instalar.exe"),
     ".pdf"},
};

TEST(Nombres, ExtensionDelDocumento) {
  for (const auto& c : kExtensiones) {
    EXPECT_EQ(tramelio::extension_documento(c.cabeceras, c.url), c.esperado) << c.etiqueta;
  }
}

// Here the address goes first: its last part is taken if it has a dot, so "viewer.seam" stands
// although the type is PDF, where extension_documento answers ".pdf". Otherwise the name is built
// from the index, or "extra" without one, and the type's extension.
TEST(Nombres, NombreDesdeCabecerasODireccion) {
  const Cabeceras pdf{{"content-type", "application/pdf"}};
  EXPECT_EQ(tramelio::nombre_desde_headers_o_url(pdf, "https://h/scw/viewer.seam?x=1", 3), "viewer.seam");
  EXPECT_EQ(tramelio::nombre_desde_headers_o_url(pdf, "https://h/scw/doc", 3), "archivo_3.pdf");
  EXPECT_EQ(tramelio::nombre_desde_headers_o_url(pdf, "https://h/scw/doc", std::nullopt), "archivo_extra.pdf");
}

TEST(Nombres, NombreUnico) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("unico");
  const std::string a = comun::unir_ruta(carpeta, "a.pdf");
  EXPECT_EQ(tramelio::asegurar_nombre_unico(a), a);
  comun::escribir_archivo_atomico(a, "1");
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "a_1.pdf"), "2");
  // Both "a.pdf" and "a_1.pdf" are taken by now, so the count has to go on to the first free
  // number, 2, placed before the extension.
  EXPECT_EQ(tramelio::asegurar_nombre_unico(a), comun::unir_ruta(carpeta, "a_2.pdf"));
  // A name that starts with its only dot has no extension to keep apart, so the number goes at the
  // end: ".env_1", not "_1.env".
  const std::string oculto = comun::unir_ruta(carpeta, ".env");
  comun::escribir_archivo_atomico(oculto, "x");
  EXPECT_EQ(tramelio::asegurar_nombre_unico(oculto), comun::unir_ruta(carpeta, ".env_1"));
}

}  // namespace
