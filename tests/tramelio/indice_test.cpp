// The cause folder's index: how the rows of a run merge into what earlier
// runs left, how the page shows texts and links that come from the portal,
// and what the check of a folder finds (and that it changes nothing).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/json.h"
#include "soporte/eventos_progreso.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/acceso.h"
#include "tramelio/indice.h"

// Found by the tests' printer next to the type, so a failed merge shows its entries.
namespace tramelio {
void PrintTo(const EntradaIndice& e, std::ostream* os) {
  *os << "{" << e.firma << ", " << e.fecha << ", estado " << static_cast<int>(e.estado) << ", " << e.archivo << ", "
      << e.sha256 << ", guardado " << e.guardado << ", vista " << e.vista << "}";
}
}  // namespace tramelio

namespace {

using tramelio::EntradaIndice;
using tramelio::EstadoActuacion;
using tramelio::ManifiestoExpediente;

// A saved row with one time for both guardado and vista, as when a run saves it for the first
// time. Rows whose two times differ after a merge are spelled out in the table instead. The size
// is fixed at 10, so it plays no part in telling cases apart.
EntradaIndice guardada(const std::string& firma, const std::string& fecha, const std::string& archivo,
                       const std::string& sha, const std::string& cuando) {
  return {.firma = firma, .fecha = fecha, .estado = EstadoActuacion::guardada, .archivo = archivo, .tamano = 10,
          .sha256 = sha, .guardado = cuando, .vista = cuando};
}

// A row without a document: archivo, sha256 and guardado keep their defaults, and the time given
// goes to vista alone.
EntradaIndice con_estado(const std::string& firma, const std::string& fecha, EstadoActuacion estado,
                         const std::string& motivo, const std::string& cuando) {
  return {.firma = firma, .fecha = fecha, .estado = estado, .motivo = motivo, .vista = cuando};
}

// ---- The merge ------------------------------------------------------------------------

struct CasoCombinar {
  // antes is what the manifest holds, vistas the rows the run brings, and despues the whole list
  // expected, in its order.
  const char* etiqueta;
  std::vector<EntradaIndice> antes;
  std::vector<EntradaIndice> vistas;
  std::vector<EntradaIndice> despues;
};

// Defined above the tables on purpose of order: globals in one source file are initialised from
// top to bottom, and the tables copy these strings while being built.
const std::string kAyer = "2025-03-01 10:00:00";
const std::string kHoy = "2025-03-02 11:00:00";

// A row is recognised by its firma. When A returns with the same sum s1, it keeps yesterday's
// guardado and takes today's vista; with s9 it takes the new time for both. A failed fetch over a
// saved row moves vista and nothing else: state, document and sum stay, and the failure's motive
// is dropped. Newer dates go first and equal dates keep their order. SIN_FECHA goes last, although
// as plain text it sorts above any date that starts with a digit, so a simple descending sort
// would put it first.
const CasoCombinar kCombinaciones[] = {
    {"una fila nueva se agrega", {}, {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy)},
     {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy)}},
    {"una fila que esta corrida no alcanzó se queda",
     {guardada("A", "2025-03-05", "a.pdf", "s1", kAyer), guardada("B", "2025-03-01", "b.pdf", "s2", kAyer)},
     {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy)},
     {{.firma = "A", .fecha = "2025-03-05", .estado = EstadoActuacion::guardada, .archivo = "a.pdf", .tamano = 10,
       .sha256 = "s1", .guardado = kAyer, .vista = kHoy},
      guardada("B", "2025-03-01", "b.pdf", "s2", kAyer)}},
    {"una pendiente que ahora se guardó pasa a guardada",
     {con_estado("A", "2025-03-05", EstadoActuacion::pendiente, "Status HTTP 404", kAyer)},
     {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy)}, {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy)}},
    {"una guardada que ahora falla conserva su documento",
     {guardada("A", "2025-03-05", "a.pdf", "s1", kAyer)},
     {con_estado("A", "2025-03-05", EstadoActuacion::pendiente, "Status HTTP 404", kHoy)},
     {{.firma = "A", .fecha = "2025-03-05", .estado = EstadoActuacion::guardada, .archivo = "a.pdf", .tamano = 10,
       .sha256 = "s1", .guardado = kAyer, .vista = kHoy}}},
    {"otros bytes bajo el mismo nombre toman la hora nueva", {guardada("A", "2025-03-05", "a.pdf", "s1", kAyer)},
     {guardada("A", "2025-03-05", "a.pdf", "s9", kHoy)}, {guardada("A", "2025-03-05", "a.pdf", "s9", kHoy)}},
    {"una excluida que ahora se baja pasa a guardada",
     {con_estado("C", "2025-03-05", EstadoActuacion::excluida, "cédula", kAyer)},
     {guardada("C", "2025-03-05", "c.pdf", "s3", kHoy)}, {guardada("C", "2025-03-05", "c.pdf", "s3", kHoy)}},
    {"la más nueva primero y sin fecha al final",
     {con_estado("X", "SIN_FECHA", EstadoActuacion::sin_documento, "", kAyer),
      guardada("B", "2025-03-01", "b.pdf", "s2", kAyer)},
     {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy), guardada("M", "2024-12-31", "m.pdf", "s4", kHoy)},
     {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy), guardada("B", "2025-03-01", "b.pdf", "s2", kAyer),
      guardada("M", "2024-12-31", "m.pdf", "s4", kHoy),
      con_estado("X", "SIN_FECHA", EstadoActuacion::sin_documento, "", kAyer)}},
    {"el mismo día conserva el orden del expediente", {},
     {guardada("A2", "2025-03-05", "a_1.pdf", "s5", kHoy), guardada("A1", "2025-03-05", "a.pdf", "s1", kHoy)},
     {guardada("A2", "2025-03-05", "a_1.pdf", "s5", kHoy), guardada("A1", "2025-03-05", "a.pdf", "s1", kHoy)}},
};

// Without this, a failed case would be printed as the raw bytes of the struct.
void PrintTo(const CasoCombinar& c, std::ostream* os) { *os << c.etiqueta; }

class Combinar : public ::testing::TestWithParam<CasoCombinar> {};

// The merge changes the manifest in place. Comparing vectors also compares positions, so the
// sorting is checked together with the merging.
TEST_P(Combinar, CadaFilaUnaVezConLoQueCorresponde) {
  ManifiestoExpediente m{.actuaciones = GetParam().antes};
  tramelio::combinar_en_manifiesto(m, GetParam().vistas);
  EXPECT_EQ(m.actuaciones, GetParam().despues);
}

// GoogleTest accepts ASCII letters, digits and underscores in these names, while the labels have
// blanks and accents. The replacement goes byte by byte, so an accented letter, two bytes in
// UTF-8, becomes two underscores. Labels must still differ after that, since repeated names are
// refused.
INSTANTIATE_TEST_SUITE_P(Indice, Combinar, ::testing::ValuesIn(kCombinaciones),
                         [](const ::testing::TestParamInfo<CasoCombinar>& i) {
                           std::string n;
                           for (const char c : std::string(i.param.etiqueta)) {
                             // The cast matters: the bytes of accented letters can be negative as
                             // char, and std::isalnum has undefined behaviour for negative values
                             // other than EOF.
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return n;
                         });

// Goes through JSON text and back, not just through the record in memory, with one row in each of
// the four states used in these tests.
TEST(Indice, ElRegistroGuardadoSeLeeIgual) {
  const ManifiestoExpediente m{
      .causa = "CCC 16351/2025",
      .actualizado = kHoy,
      .actuaciones = {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy),
                      con_estado("B", "2025-03-04", EstadoActuacion::pendiente, "Status HTTP 404", kHoy),
                      con_estado("C", "2025-03-03", EstadoActuacion::excluida, "cédula", kHoy),
                      con_estado("D", "2025-03-02", EstadoActuacion::sin_documento, "", kHoy)}};
  const comun::Registro r = tramelio::a_registro(m);
  EXPECT_EQ(tramelio::manifiesto_desde_registro(comun::desde_texto_json(comun::a_texto_json(r))).actuaciones,
            m.actuaciones);
  // The keys are compared as a list, so their order counts too. detalle is written although this
  // row leaves it empty, while motivo is absent from a saved row.
  std::vector<std::string> claves;
  for (const auto& [k, v] : r["actuaciones"][0].items()) claves.push_back(k);
  EXPECT_EQ(claves, (std::vector<std::string>{"firma", "fecha", "detalle", "estado", "archivo", "tamano_bytes",
                                              "sha256", "guardado", "vista"}));
  EXPECT_EQ(r["actuaciones"][1]["motivo"], "Status HTTP 404");
  // A row without a document omits the key altogether instead of storing an empty name.
  EXPECT_FALSE(r["actuaciones"][3].contains("archivo"));
}

TEST(Indice, LaDireccionSeGuardaSinLaSesion) {
  // One row's text gives three fields: 05/03/2025 is turned into 2025-03-05, the text after the
  // Detalle: line becomes the detail, and the firma is the one firma_actuacion gives for the same
  // text. From the address, both ;jsessionid=ABC123 and cid=77 are removed, while id and download
  // stay with their separators still valid.
  const EntradaIndice e = tramelio::entrada_de_fila(
      "05/03/2025\nDetalle:\nAUTOS", EstadoActuacion::pendiente,
      "https://scw.pjn.gov.ar/scw/viewer.seam;jsessionid=ABC123?id=1&cid=77&download=true", "Status HTTP 404");
  EXPECT_EQ(e.direccion, "https://scw.pjn.gov.ar/scw/viewer.seam?id=1&download=true");
  EXPECT_EQ(e.fecha, "2025-03-05");
  EXPECT_EQ(e.detalle, "AUTOS");
  EXPECT_EQ(e.firma, tramelio::firma_actuacion("05/03/2025\nDetalle:\nAUTOS"));
}

// ---- The page ---------------------------------------------------------------------------

struct CasoPagina {
  // The fragments are raw HTML, so an expected text is written here already escaped.
  const char* etiqueta;
  EntradaIndice entrada;
  std::vector<std::string> contiene;
  std::vector<std::string> no_contiene;
};

// A file name is written twice, by two different rules. In the link it is percent-encoded: é is
// the UTF-8 bytes C3 A9, so it becomes %C3%A9, and a bare # or ? would end the path and start a
// fragment or a query. In the visible text it is HTML-escaped, so & becomes &amp; there but %26 in
// the link. The slash is encoded as well, which keeps ../../secreto.pdf a single path segment. The
// character that reverses text is shown by its code instead.
const CasoPagina kPaginas[] = {
    {"un nombre con blancos y acentos es un enlace relativo codificado",
     guardada("A", "2025-03-05", "2025-03-05 Cédula.pdf", "s", kHoy),
     {"<a href=\"2025-03-05%20C%C3%A9dula.pdf\">2025-03-05 Cédula.pdf</a>"},
     {}},
    {"un nombre con # ? % y comillas no rompe el enlace",
     guardada("A", "2025-03-05", "a#b?c%d\"e'f&g.pdf", "s", kHoy),
     {"href=\"a%23b%3Fc%25d%22e%27f%26g.pdf\"", ">a#b?c%d&quot;e&#39;f&amp;g.pdf</a>"},
     {"href=\"a#"}},
    {"una descripción con marcas se muestra como texto",
     {.firma = "A", .fecha = "2025-03-05", .detalle = "<script>alert(1)</script><img src=x onerror=y>",
      .estado = EstadoActuacion::sin_documento},
     {"&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=y&gt;"},
     {"<script", "<img"}},
    {"una pendiente dice su motivo, escapado",
     con_estado("A", "2025-03-05", EstadoActuacion::pendiente, "Status HTTP 404 <b>", kHoy),
     {"<tr class=\"pendiente\">", "Pendiente</strong>: Status HTTP 404 &lt;b&gt;"},
     {"<b>"}},
    {"un nombre que intenta salir de la carpeta queda dentro",
     guardada("A", "2025-03-05", "../../secreto.pdf", "s", kHoy),
     {"href=\"..%2F..%2Fsecreto.pdf\""},
     {"href=\"../"}},
    {"un carácter que invierte el texto se ve", guardada("A", "2025-03-05", "x\u202Egpj.exe", "s", kHoy),
     {">x&lt;U+202E&gt;gpj.exe</a>"},
     {"\u202E"}},
};

void PrintTo(const CasoPagina& c, std::ostream* os) { *os << c.etiqueta; }

class Pagina : public ::testing::TestWithParam<CasoPagina> {};

// The unwanted fragments are sought in the whole page, link and visible text alike. The page's
// fixed markup must therefore not contain them either: adding a <b> or an <img> to the template
// would break cases here.
TEST_P(Pagina, EscapaTextosYCodificaEnlaces) {
  const std::string html = tramelio::html_del_indice({.causa = "CCC 1/2025", .actuaciones = {GetParam().entrada}});
  for (const std::string& c : GetParam().contiene) EXPECT_NE(html.find(c), std::string::npos) << c << "\n" << html;
  for (const std::string& c : GetParam().no_contiene) EXPECT_EQ(html.find(c), std::string::npos) << c << "\n" << html;
}

// Named by position because the labels are not valid test names; the label still shows through
// PrintTo. Inserting a case in the middle renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Indice, Pagina, ::testing::ValuesIn(kPaginas),
                         [](const ::testing::TestParamInfo<CasoPagina>& i) { return "caso" + std::to_string(i.index); });

TEST(Indice, LaPaginaNoTieneScriptsNiNadaDeAfueraYDaLosTotales) {
  const ManifiestoExpediente m{
      .causa = "CCC 16351/2025",
      .actuaciones = {guardada("A", "2025-03-05", "a.pdf", "s1", kHoy),
                      con_estado("B", "2025-03-04", EstadoActuacion::pendiente, "Status HTTP 404", kHoy),
                      con_estado("C", "2025-03-03", EstadoActuacion::excluida, "cédula", kHoy)}};
  const std::string html = tramelio::html_del_indice(m);
  // Fragments through which a page could load or run something. The rows carry no portal address,
  // so what is examined here is the markup the page adds by itself.
  for (const char* prohibido : {"<script", "http:", "https:", "src=", "<link", "@import", "url("}) {
    EXPECT_EQ(html.find(prohibido), std::string::npos) << prohibido;
  }
  // Three rows in three different states: the total is 3 and each of the three counts below is 1.
  EXPECT_NE(html.find("<tr><th>Actuaciones</th><td>3</td></tr>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr><th>Guardadas</th><td>1</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>Pendientes</th><td>1</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>Excluidas</th><td>1</td></tr>"), std::string::npos);
  // find gives the first position of a text, so a smaller one means shown earlier: the totals come
  // before the rows, and the newer row before the older. The rows' own time, 2025-03-02, cannot be
  // mistaken for either date.
  EXPECT_LT(html.find("<table class=\"totales\">"), html.find("2025-03-05"));
  EXPECT_LT(html.find("2025-03-05"), html.find("2025-03-04"));
}

// ---- The check of a folder -----------------------------------------------------------------

// Every file of a folder with its bytes: what the check must leave as it was.
std::map<std::string, std::string> contenido_de(const std::string& carpeta) {
  // Keyed by name because a directory is walked in no fixed order; two snapshots can then be
  // compared directly. It does not go into subfolders, so it suits the flat folders used here.
  std::map<std::string, std::string> c;
  for (const auto& e : std::filesystem::directory_iterator(comun::ruta(carpeta))) {
    c[comun::texto_de_ruta(e.path().filename())] = comun::leer_archivo(comun::texto_de_ruta(e.path()));
  }
  return c;
}

struct CasoRevision {
  const char* etiqueta;
  // Runs once the index is written and before the check. Being a plain function pointer, it
  // accepts lambdas without captures, so the folder has to arrive as its argument.
  void (*tocar)(const std::string& carpeta);
  std::vector<std::string> faltantes;
  std::vector<std::string> cambiados;
  std::vector<std::string> desconocidos;
};

void escribir(const std::string& carpeta, const std::string& nombre, const std::string& bytes) {
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, nombre), bytes);
}

// In the changed byte case "uno!" replaces "uno.": both files are 13 bytes long, so the size
// cannot reveal it and the sum must. The next case grows the file to 14 bytes. The case where
// nothing changed has a point too: the index's own file is in the folder and must not be listed as
// unknown.
const CasoRevision kRevisiones[] = {
    {"nada cambió", [](const std::string&) {}, {}, {}, {}},
    {"un documento borrado",
     [](const std::string& c) { comun::borrar_archivo(comun::unir_ruta(c, "2025-03-04 Otro.pdf")); },
     {"2025-03-04 Otro.pdf"}, {}, {}},
    {"un byte cambiado", [](const std::string& c) { escribir(c, "2025-03-05 Uno.pdf", "%PDF-1.4 uno!"); }, {},
     {"2025-03-05 Uno.pdf"}, {}},
    {"los mismos bytes más uno", [](const std::string& c) { escribir(c, "2025-03-05 Uno.pdf", "%PDF-1.4 uno.."); },
     {}, {"2025-03-05 Uno.pdf"}, {}},
    {"un documento que el índice no conoce", [](const std::string& c) { escribir(c, "agregado a mano.pdf", "x"); },
     {}, {}, {"agregado a mano.pdf"}},
    {"los archivos propios de Quelvo no cuentan",
     [](const std::string& c) {
       // Two names that are not documents of the cause: the list of pending multimedia, and a
       // hidden name with a .tmp- ending like that of a half-written file. Neither may appear as
       // unknown.
       escribir(c, tramelio::kPendientesMultimedia, "====");
       escribir(c, ".2025-03-01 A.pdf.tmp-1-0", "a medias");
     },
     {}, {}, {}},
};

void PrintTo(const CasoRevision& c, std::ostream* os) { *os << c.etiqueta; }

class Revision : public ::testing::TestWithParam<CasoRevision> {};

TEST_P(Revision, NombraExactamenteLoQueCambioYNoTocaNada) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("revision");
  escribir(carpeta, "2025-03-05 Uno.pdf", "%PDF-1.4 uno.");
  escribir(carpeta, "2025-03-04 Otro.pdf", "%PDF-1.4 otro");
  // Hashes the file as it is on disk now, so it has to be called before tocar. The same call fills
  // in the size through the pointer, which keeps sum and size from one reading.
  const auto doc = [&](const std::string& firma, const std::string& fecha, const std::string& nombre) {
    tramelio::DesenlaceDocumento d{.guardado = true, .archivo = nombre};
    d.sha256 = comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, nombre), &d.tamano);
    return tramelio::entrada_de_documento(fecha + "\nDetalle:\n" + firma, "", d, kHoy);
  };
  tramelio::anotar_en_indice(carpeta, "CCC 1/2025",
                             {doc("UNO", "05/03/2025", "2025-03-05 Uno.pdf"), doc("OTRO", "04/03/2025", "2025-03-04 Otro.pdf"),
                              // Two rows with one link share one document: it is read once.
                              doc("UNO BIS", "05/03/2025", "2025-03-05 Uno.pdf")});
  GetParam().tocar(carpeta);
  // Taken after the case has touched the folder, so that the case's own change is not blamed on
  // the check.
  const auto antes = contenido_de(carpeta);

  const pruebas::EventosDeProgreso eventos;
  const tramelio::RevisionCarpeta r = tramelio::revisar_carpeta_causa(carpeta);
  EXPECT_EQ(r.faltantes, GetParam().faltantes);
  EXPECT_EQ(r.cambiados, GetParam().cambiados);
  EXPECT_EQ(r.desconocidos, GetParam().desconocidos);
  // No case here has an invalid name, so these three lists decide the result; a later test covers
  // names that lead outside.
  EXPECT_EQ(r.integra(), r.faltantes.empty() && r.cambiados.empty() && r.desconocidos.empty());
  // Three rows but two different documents. A deleted document counts as well, since the figure is
  // 2 in the case with a missing file too.
  EXPECT_EQ(r.archivos_revisados, 2);
  EXPECT_EQ(contenido_de(carpeta), antes);

  // Its progress, a document at a time, as a task of its own.
  namespace pg = tramelio::progreso;
  // Missing and changed documents count as failed; unknown files do not, and go to con_error
  // below. With one document deleted, the end event has guardados 1, fallidos 1 and con_error 0.
  const int problemas = static_cast<int>(r.faltantes.size() + r.cambiados.size());
  const std::vector<pg::DocumentoTerminado> docs = eventos.de_tipo<pg::DocumentoTerminado>();
  ASSERT_EQ(docs.size(), 2u);
  // guardados and fallidos are running counts: after the first document they add up to 1, after
  // the second to 2. encolados is the total known from the start, so it is 2 in both events. The
  // size is asserted first because the loop relies on it.
  for (std::size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(docs[i].guardados + docs[i].fallidos, static_cast<int>(i + 1));
    EXPECT_EQ(docs[i].encolados, 2);
  }
  EXPECT_EQ(eventos.de_tipo<pg::TareaIniciada>().at(0).tipo, pg::TipoTarea::revision_carpeta);
  const pg::TareaTerminada fin = eventos.de_tipo<pg::TareaTerminada>().at(0);
  EXPECT_EQ(fin.fin, pg::FinTarea::completa);
  EXPECT_EQ(fin.guardados, 2 - problemas);
  EXPECT_EQ(fin.fallidos, problemas);
  EXPECT_EQ(fin.con_error, static_cast<int>(r.desconocidos.size()));
}

// Asked to stop while it reads a folder, the check stops before the next document.
TEST(Indice, LaRevisionDeUnaCarpetaSeDetieneEntreDocumentos) {
  namespace pg = tramelio::progreso;
  // The three rows share a date but differ in their detail, so they count as separate rows with a
  // document each.
  const std::string carpeta = pruebas::carpeta_temporal_nueva("revision_detenida");
  std::vector<EntradaIndice> vistas;
  for (const char* nombre : {"2025-03-05 Uno.pdf", "2025-03-04 Dos.pdf", "2025-03-03 Tres.pdf"}) {
    escribir(carpeta, nombre, std::string("%PDF-1.4 ") + nombre);
    tramelio::DesenlaceDocumento d{.guardado = true, .archivo = nombre};
    d.sha256 = comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, nombre), &d.tamano);
    vistas.push_back(tramelio::entrada_de_documento(std::string("05/03/2025\nDetalle:\n") + nombre, "", d, kHoy));
  }
  tramelio::anotar_en_indice(carpeta, "CCC 1/2025", vistas);
  // The request comes from another thread, and join waits until it has been made before the
  // listener returns. Without that wait the check could reach a second document first, and the
  // count of 1 below would depend on timing.
  const pruebas::EventosDeProgreso eventos([](const pg::Evento& e) {
    if (std::holds_alternative<pg::DocumentoTerminado>(e)) std::thread([] { pg::pedir_detencion(); }).join();
  });
  // The stop reaches the caller as an exception, yet the task still reports its end, marked as
  // stopped.
  EXPECT_THROW(tramelio::revisar_carpeta_causa(carpeta), pg::TareaDetenida);
  EXPECT_EQ(eventos.de_tipo<pg::DocumentoTerminado>().size(), 1u);
  EXPECT_EQ(eventos.de_tipo<pg::TareaTerminada>().at(0).fin, pg::FinTarea::detenida);
  // The request is used up by the task it stopped; left standing, it could stop the next one.
  EXPECT_FALSE(pg::detencion_pedida());
}

INSTANTIATE_TEST_SUITE_P(Indice, Revision, ::testing::ValuesIn(kRevisiones),
                         [](const ::testing::TestParamInfo<CasoRevision>& i) { return "caso" + std::to_string(i.index); });

// A manifest is outside input: an entry whose document name leads out of the
// cause folder is named as invalid and never read, even when the file it
// points at holds exactly the bytes the entry claims.
TEST(Indice, UnNombreQueSaleDeLaCarpetaEsInvalidoYNoSeLee) {
  // The cause folder and the foreign file are side by side under one base, so ../ajeno.pdf leads
  // to a file that really exists and the refusal cannot come from its absence.
  const std::string base = pruebas::carpeta_temporal_nueva("fuera");
  const std::string carpeta = comun::unir_ruta(base, "Ccc_1_2025");
  comun::crear_carpetas(carpeta);
  const std::string ajeno = comun::unir_ruta(base, "ajeno.pdf");
  escribir(base, "ajeno.pdf", "%PDF-1.4 de otro lado");
  escribir(carpeta, "2025-03-05 Uno.pdf", "%PDF-1.4 uno.");
  std::filesystem::create_symlink(comun::ruta(ajeno), comun::ruta(comun::unir_ruta(carpeta, "enlace afuera.pdf")));
  // The target is relative, and a relative link is resolved from the folder that holds the link,
  // so this one stays inside.
  std::filesystem::create_symlink(comun::ruta("2025-03-05 Uno.pdf"),
                                  comun::ruta(comun::unir_ruta(carpeta, "enlace adentro.pdf")));
  // Names that are a path elsewhere on some system; on this one a few are
  // plain names, and a file of that name is made in the folder.
  const struct {
    const char* etiqueta;
    std::string archivo;
    bool en_la_carpeta;
  } casos[] = {
      {"ruta absoluta", ajeno, false},
      {"sube una carpeta", "../ajeno.pdf", false},
      {"la carpeta de arriba", "..", false},
      {"la carpeta misma", ".", false},
      {"una subcarpeta", "sub/x.pdf", false},
      {"otra unidad, relativa", "C:ajeno.pdf", true},
      {"otra unidad", "C:\\Windows\\win.ini", true},
      {"un recurso de red", "\\\\servidor\\recurso\\a.pdf", true},
      {"un dispositivo", "NUL", true},
      {"un dispositivo con extensión", "con.pdf", true},
      {"un carácter de control", "a\x01.pdf", true},
      {"un enlace que sale de la carpeta", "enlace afuera.pdf", false},
  };
  std::vector<EntradaIndice> entradas;
  std::vector<std::string> esperados;
  for (const auto& c : casos) {
    // The file made under such a name gets the foreign file's bytes, matching the sum in its
    // entry. If the check opened it, the document would look intact, so just a refusal by name
    // gives the expected result.
    if (c.en_la_carpeta) escribir(carpeta, c.archivo, "%PDF-1.4 de otro lado");
    tramelio::DesenlaceDocumento d{.guardado = true, .archivo = c.archivo};
    // Each of these entries claims the foreign file's true sum and size, so a path followed by
    // mistake would pass as unchanged.
    d.sha256 = comun::sha256_hex_de_archivo(ajeno, &d.tamano);
    entradas.push_back(tramelio::entrada_de_documento(std::string("05/03/2025\nDetalle:\n") + c.etiqueta, "", d, kHoy));
    esperados.push_back(c.archivo);
  }
  // The counterpart: a plain name and a link that stays inside must both be accepted, or a check
  // that refused too much would go unnoticed.
  for (const char* propio : {"2025-03-05 Uno.pdf", "enlace adentro.pdf"}) {
    tramelio::DesenlaceDocumento d{.guardado = true, .archivo = propio};
    d.sha256 = comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, "2025-03-05 Uno.pdf"), &d.tamano);
    entradas.push_back(tramelio::entrada_de_documento(std::string("05/03/2025\nDetalle:\n") + propio, "", d, kHoy));
  }
  tramelio::anotar_en_indice(carpeta, "CCC 1/2025", entradas);

  const tramelio::RevisionCarpeta r = tramelio::revisar_carpeta_causa(carpeta);
  std::vector<std::string> invalidos = r.invalidos;
  // Both lists are sorted because the order in which invalid names are reported is not what is
  // tested.
  std::sort(invalidos.begin(), invalidos.end());
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(invalidos, esperados);
  // Only the folder's own document was read, once through its name and once
  // through the link that stays inside.
  EXPECT_EQ(r.archivos_revisados, 2);
  // Twice 13 bytes, 26 in all. Reading a single refused document would add the 21 bytes of the
  // foreign file's content.
  EXPECT_EQ(r.bytes_leidos, 2 * std::string("%PDF-1.4 uno.").size());
  // A refused name goes in invalidos alone: it is not reported again as missing or changed, yet it
  // is enough to make integra false.
  EXPECT_TRUE(r.faltantes.empty());
  EXPECT_TRUE(r.cambiados.empty());
  EXPECT_TRUE(r.desconocidos.empty());  // listed, if under a name that is no document's
  EXPECT_FALSE(r.integra());
  // The refused name is repeated in the report as it stands in the index, and the closing advice
  // comes after the details.
  const std::vector<std::string> lineas = tramelio::lineas_de_revision(r);
  EXPECT_NE(std::find(lineas.begin(), lineas.end(), "  Nombre inválido en el índice (no lo abrí): ../ajeno.pdf"),
            lineas.end());
  EXPECT_EQ(lineas.back(), "Revisá los documentos de arriba: la carpeta no coincide con su índice.");

  // The same folder reached through a link of its own is still itself.
  const std::string otra_via = comun::unir_ruta(base, "atajo");
  // A check that resolved the documents' links but not the folder's would place both documents
  // outside it. The count of 2 shows that they are still accepted.
  std::filesystem::create_directory_symlink(comun::ruta(carpeta), comun::ruta(otra_via));
  EXPECT_EQ(tramelio::revisar_carpeta_causa(otra_via).archivos_revisados, 2);
}

// Under a document's name stands something that is no file (a pipe left
// there by hand): the check never opens it, since reading one waits for
// whoever writes to it, and names the document as missing. Here a writer
// does send the document's very bytes, so a check that read it would take it
// for the document.
TEST(Indice, LoQueNoEsUnArchivoBajoElNombreDeUnDocumentoNoSeAbre) {
  const std::string carpeta = comun::unir_ruta(pruebas::carpeta_temporal_nueva("tubo"), "Ccc_1_2025");
  comun::crear_carpetas(carpeta);
  escribir(carpeta, "2025-03-05 Uno.pdf", "%PDF-1.4 uno.");
  const std::string bytes = "%PDF-1.4 tubo.";
  // Holds the bytes the pipe will send, so that they can be hashed as a file: taking the sum from
  // the pipe itself would wait for a writer.
  escribir(carpeta, "molde.pdf", bytes);
  std::vector<EntradaIndice> entradas;
  for (const char* nombre : {"2025-03-05 Uno.pdf", "2025-03-04 Tubo.pdf"}) {
    tramelio::DesenlaceDocumento d{.guardado = true, .archivo = nombre};
    // Wrapped in std::string to compare the text; two const char pointers would compare addresses.
    const std::string fuente = nombre == std::string("2025-03-05 Uno.pdf") ? nombre : "molde.pdf";
    d.sha256 = comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, fuente), &d.tamano);
    entradas.push_back(tramelio::entrada_de_documento(std::string("05/03/2025\nDetalle:\n") + nombre, "", d, kHoy));
  }
  tramelio::anotar_en_indice(carpeta, "CCC 1/2025", entradas);
  // Removed once hashed, or the check would list it as an unknown file.
  std::filesystem::remove(comun::ruta(comun::unir_ruta(carpeta, "molde.pdf")));
  const std::string tubo = comun::unir_ruta(carpeta, "2025-03-04 Tubo.pdf");
  // Asserted before the thread starts: a failed assertion returns from the test, and destroying a
  // std::thread that is still joinable ends the program.
  ASSERT_EQ(::mkfifo(tubo.c_str(), 0600), 0);
  std::thread escritor([&] {
    // Opening a pipe for writing blocks until someone opens it for reading, so this thread waits
    // here while the check runs, unless the check opens the pipe.
    const int fd = ::open(tubo.c_str(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t escritos = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
  });

  const tramelio::RevisionCarpeta r = tramelio::revisar_carpeta_causa(carpeta);
  // The writer goes on whether the check opened the pipe or not.
  const int lector = ::open(tubo.c_str(), O_RDONLY | O_NONBLOCK);
  // The non-blocking open above returns at once and releases a writer still waiting in its own
  // open. That reader stays open until the join is over: writing to a pipe with no reader raises
  // SIGPIPE, which by default ends the process.
  escritor.join();
  if (lector >= 0) ::close(lector);

  EXPECT_EQ(r.faltantes, std::vector<std::string>{"2025-03-04 Tubo.pdf"});
  EXPECT_TRUE(r.cambiados.empty());
  // The 13 bytes of the regular file. Reading the pipe would have added its 14.
  EXPECT_EQ(r.bytes_leidos, std::string("%PDF-1.4 uno.").size());
  EXPECT_FALSE(r.integra());
}

// A download and a check of one cause, in two programs, each with its own
// threads, writing the folder's index at once: every row of each is there.
TEST(Indice, EscritoresSimultaneosDeUnaCarpetaNoPierdenFilas) {
  // With two processes, two threads in each and 25 rows per thread, 100 different rows must be in
  // the index at the end.
  constexpr int kHilos = 2;
  constexpr int kFilasPorHilo = 25;
  const std::string carpeta = pruebas::carpeta_temporal_nueva("simultaneos");
  // The text names process, thread and row, as in "hijo hilo 1 fila 24", so no two rows are alike
  // and none can be merged into another.
  const auto detalle = [](const std::string& quien, int hilo, int i) {
    return quien + " hilo " + std::to_string(hilo) + " fila " + std::to_string(i);
  };
  const auto escribir = [&](const std::string& quien) {
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h) {
      // h is copied because the loop changes it while the threads run. The rest is taken by
      // reference, which holds because the threads are joined before this function returns.
      hilos.emplace_back([&, h] {
        for (int i = 0; i < kFilasPorHilo; ++i) {
          // One row per call, so the index is read, merged and written many times over. If two
          // writers started from the same earlier state, the later one would erase the other's
          // row.
          tramelio::anotar_en_indice(carpeta, "CCC 1/2025",
                                     {tramelio::entrada_de_fila("05/03/2025\nDetalle:\n" + detalle(quien, h, i),
                                                                EstadoActuacion::sin_documento)});
        }
      });
    }
    for (std::thread& h : hilos) h.join();
  };
  ASSERT_TRUE(pruebas::en_dos_procesos(escribir));

  std::set<std::string> esperados;
  for (const char* quien : {"hijo", "padre"}) {
    for (int h = 0; h < kHilos; ++h) {
      for (int i = 0; i < kFilasPorHilo; ++i) esperados.insert(detalle(quien, h, i));
    }
  }
  std::set<std::string> escritos;
  // Compared as sets because the order in which the writers get their turn is not fixed.
  for (const EntradaIndice& e : tramelio::leer_manifiesto(carpeta).actuaciones) escritos.insert(e.detalle);
  EXPECT_EQ(escritos, esperados);
}

TEST(Indice, UnIndiceRotoSeNombraYNoSePisa) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("roto");
  // JSON cut short inside the list, so it cannot be parsed although its beginning looks like an
  // index.
  escribir(carpeta, tramelio::kManifiestoExpediente, "{\"tipo\": \"indice_expediente\", \"actuaciones\": [");
  EXPECT_THROW(tramelio::revisar_carpeta_causa(carpeta), tramelio::ErrorTramelio);
  // The check throws, while this way of adding rows answers false and lets its caller go on.
  // Neither takes the broken index for an empty one: writing a fresh one over it would lose the
  // rows it still holds, so the bytes must be the same afterwards.
  EXPECT_FALSE(tramelio::anotar_en_indice_sin_detener(
      carpeta, "", {con_estado("A", "2025-03-05", EstadoActuacion::pendiente, "x", kHoy)}));
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta, tramelio::kManifiestoExpediente)),
            "{\"tipo\": \"indice_expediente\", \"actuaciones\": [");
}

}  // namespace
