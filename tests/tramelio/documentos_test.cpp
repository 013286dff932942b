/*
 * Downloads documents from a local HTTP server and checks what is left on disk and in the captured
 * output: the final file, the log of pending documents and the lines printed. The id in the query
 * picks how the server behaves, from a plain body to a cut, oversized or dripping one. The server
 * is shared by the whole suite, while each test starts with a new folder that holds both the
 * documents and the log. The size and time limits come from environment variables, which have to
 * be set before the first download.
 */
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/archivos_plataforma.h"
#include "soporte/guion.h"
#include "soporte/perfil_temporal.h"
#include "soporte/servidor_http.h"
#include "tramelio/descarga.h"

namespace fs = std::filesystem;

namespace {

// The file name is built from this row: 05/03/2025 is read day first and becomes 2025-03-05, the
// label line is dropped and the description changes its capitals.
const std::string kFila = "05/03/2025\nDetalle:\nAUTOS A SENTENCIA";
const std::string kNombrePdf = "2025-03-05 Autos A Sentencia.pdf";
const std::string kCuerpo(3 * 1024 * 1024 + 17, 'p');  // more than one 1 MiB piece

// Small ceilings for this program, set before the engine first reads its
// settings: 8 MiB and 2 seconds per document.
constexpr std::size_t kTechoBytes = 8 * 1024 * 1024;
class LimitesChicos : public ::testing::Environment {
 public:
  void SetUp() override {
    comun::definir_variable_entorno("QUELVO_TAMANO_MAXIMO_DOCUMENTO", std::to_string(kTechoBytes));
    comun::definir_variable_entorno("QUELVO_TIEMPO_MAXIMO_DOCUMENTO", "2");
  }
};
// Registered while statics are initialised, so its SetUp runs ahead of the first suite. GoogleTest
// owns the object and deletes it; the variable exists only to make the registration happen.
[[maybe_unused]] ::testing::Environment* const kLimites = ::testing::AddGlobalTestEnvironment(new LimitesChicos);

// Another document of the same size, so that only its bytes tell it apart.
std::string cuerpo_de(const std::string& id) { return std::string(kCuerpo.size() - 1, 'p') + id; }

// A document server that, like the portal, wants its session cookie and
// otherwise sends the client back to the sign-on page.
class Documentos : public ::testing::Test {
 protected:
  // One server serves all the tests of the suite. The routes are added before it starts listening,
  // so no request can arrive at a half-built table.
  static void SetUpTestSuite() {
    servidor_ = new pruebas::ServidorHttp();
    auto& r = servidor_->rutas();
    // The sign-on page answers 200 with HTML, so a client that follows the redirect can't tell a
    // lost session by the status alone.
    r.Get("/auth/realms/pjn/protocol/openid-connect/auth",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("<h1>Ingreso</h1>", "text/html"); });
    r.Get("/scw/viewer.seam", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Cookie").find("JSESSIONID=abc") == std::string::npos) {
        res.set_redirect("/auth/realms/pjn/protocol/openid-connect/auth?x=1");
        return;
      }
      const std::string id = req.get_param_value("id");
      if (id == "404") {
        res.status = 404;
      } else if (id == "206") {
        res.status = 206;
        res.set_content("parte", "application/pdf");
      } else if (id == "roto") {
        // Declares 1000 bytes but sends 10; returning false then drops the connection, so the
        // client sees a body shorter than its declared length.
        res.set_content_provider(1000, "application/pdf", [](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;  // breaks off after the first piece
          sink.write("0123456789", 10);
          return true;
        });
      } else if (id == "cd") {
        // The content type says nothing about the format here, so the extension can only come from
        // this header, capitals included.
        res.set_header("Content-Disposition", "attachment; filename=\"Escrito.MP4\"");
        res.set_content("video", "application/octet-stream");
      } else if (id == "vacio") {
        res.set_content("", "application/pdf");
      } else if (id == "declarado-enorme") {
        // Declares four ceilings' worth and would send them.
        res.set_content_provider(4 * kTechoBytes, "application/pdf", [](size_t, size_t largo, httplib::DataSink& sink) {
          // Sends at most 64 KiB at a time, so a client that gives up early doesn't have to take
          // the 32 MiB announced.
          const std::string pieza(std::min<size_t>(largo, 64 * 1024), 'e');
          return sink.write(pieza.data(), pieza.size());
        });
      } else if (id == "sin-largo") {
        // Twice the ceiling, without declaring any length.
        res.set_chunked_content_provider("application/pdf", [](size_t desde, httplib::DataSink& sink) {
          // The offset counts the bytes already sent: the body ends at 16 MiB, after 256 pieces.
          // With no length in the headers, the client can notice the 8 MiB ceiling only by
          // counting what arrives.
          if (desde >= 2 * kTechoBytes) {
            sink.done();
            return true;
          }
          const std::string pieza(64 * 1024, 's');
          return sink.write(pieza.data(), pieza.size());
        });
      } else if (id == "goteo") {
        // A byte every 100 ms: never silent long enough for the no-data limit, 4 s in all.
        res.set_chunked_content_provider("application/pdf", [](size_t desde, httplib::DataSink& sink) {
          // Each piece is one byte, so the offset is also the number of pieces. Under the 2 second
          // limit the download should be cut about halfway, near byte 20.
          if (desde >= 40) {
            sink.done();
            return true;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return sink.write("g", 1);
        });
      } else if (id.rfind("otro-", 0) == 0) {
        res.set_content(cuerpo_de(id), "application/pdf");
      } else if (id == "malo") {
        // The text after the first dot holds path separators; used as an extension it would lead
        // out of the case folder.
        res.set_header("Content-Disposition", "attachment; filename=\"x.p/../../../../evil\"");
        res.set_content("pdf", "application/pdf");
      } else {
        res.set_content(kCuerpo, "application/pdf");
      }
    });
    servidor_->iniciar();
  }
  static void TearDownTestSuite() { delete servidor_; }

  // The log lives inside the document folder, so once something fails it also shows up in the
  // folder listing.
  void SetUp() override {
    carpeta_ = pruebas::carpeta_temporal_nueva("causa");
    pendientes_ = comun::unir_ruta(carpeta_, tramelio::kPendientesMultimedia);
  }

  // Downloads one document with the fixture's folder and log. The 7 is the row number that the log
  // later shows as "Fila: 7".
  bool bajar(const std::string& id, const std::string& fila = kFila,
             const tramelio::MapaCookies& cookies = {{"JSESSIONID", "abc", "127.0.0.1"}}) {
    return tramelio::descargar_archivo_http(url(id), fila, carpeta_, pendientes_, cookies, 7, 5);
  }
  static std::string url(const std::string& id) { return servidor_->url("/scw/viewer.seam?id=" + id + "&download=true"); }
  std::vector<std::string> archivos() const {
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(carpeta_)) nombres.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list. By bytes, "Sentencia.pdf" comes before "Sentencia_1.pdf", since a dot sorts before an
    // underscore.
    std::sort(nombres.begin(), nombres.end());
    return nombres;
  }
  // A log that was never created reads as empty, so comparing with "" means that nothing was left
  // pending.
  std::string pendientes() const { return comun::existe(pendientes_) ? comun::leer_archivo(pendientes_) : ""; }

  static pruebas::ServidorHttp* servidor_;
  std::string carpeta_;
  std::string pendientes_;
};

pruebas::ServidorHttp* Documentos::servidor_ = nullptr;

TEST_F(Documentos, GuardaCompletoYNoVuelveADescargar) {
  pruebas::Guion guion({});
  EXPECT_TRUE(bajar("pdf"));
  EXPECT_EQ(archivos(), std::vector<std::string>{kNombrePdf});
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta_, kNombrePdf)), kCuerpo);
  // The second call also succeeds, but finds the same document in place and reports it as already
  // there.
  EXPECT_TRUE(bajar("pdf"));
  const auto lineas = guion.lineas();
  EXPECT_EQ(lineas.front(), "  → Descarga paralela: " + url("pdf"));
  EXPECT_EQ(lineas[1], "  ✅ Guardado en: " + comun::unir_ruta(carpeta_, kNombrePdf));
  EXPECT_EQ(lineas.back(), "  ↷ Ya existía, no lo vuelvo a descargar: " + comun::unir_ruta(carpeta_, kNombrePdf));
  EXPECT_EQ(pendientes(), "");
}

// One failing download and the start of the reason it must log. The status reasons end in a line
// break and so match the whole line; the others stop at the prefix, because the rest depends on
// the error.
struct CasoFalla {
  const char* etiqueta;
  const char* id;
  bool con_cookie;
  const char* motivo;
};

const CasoFalla kFallas[] = {
    {"404", "404", true, "Motivo: Status HTTP 404\n"},
    {"206 no se acepta en el cliente HTTP", "206", true, "Motivo: Status HTTP 206\n"},
    {"transferencia cortada", "roto", true, "Motivo: Error al descargar en paralelo: "},
    {"sin sesión el portal manda al ingreso", "pdf", false, "Motivo: Error al descargar en paralelo: "},
    {"cuerpo vacío", "vacio", true, "Motivo: Error al descargar en paralelo: "},
    {"largo declarado por encima del techo", "declarado-enorme", true, "Motivo: Error al descargar en paralelo: "},
    {"cuerpo sin largo que pasa el techo", "sin-largo", true, "Motivo: Error al descargar en paralelo: "},
    {"cuerpo que gotea más allá del plazo", "goteo", true, "Motivo: Error al descargar en paralelo: "},
};

TEST_F(Documentos, UnaFallaDejaPendienteYNingunArchivoConNombreFinal) {
  for (const auto& c : kFallas) {
    SCOPED_TRACE(c.etiqueta);
    // Called again by hand to give each case a new folder. Otherwise the log of an earlier case
    // would still be there and could satisfy the searches below.
    SetUp();
    pruebas::Guion guion({});
    EXPECT_FALSE(
        bajar(c.id, kFila, c.con_cookie ? tramelio::MapaCookies{{"JSESSIONID", "abc", "127.0.0.1"}} : tramelio::MapaCookies{}));
    const std::string log = pendientes();
    EXPECT_NE(log.find(std::string(80, '=') + "\nFila: 7\n" + c.motivo), std::string::npos) << log;
    EXPECT_NE(log.find("Texto fila: " + kFila + "\nLink descarga: " + url(c.id) + "\n\n"), std::string::npos) << log;
    // The log is the only file left, so a failed download leaves neither a final file nor a
    // temporary one behind.
    EXPECT_EQ(archivos(), std::vector<std::string>{tramelio::kPendientesMultimedia});
  }
}

// Writing a document's temporary file fails as a full disk does.
std::error_code disco_lleno_para_temporales(comun::plataforma::PasoDisco paso, const fs::path& ruta) {
  // Temporary files are recognised by their leading dot. Only writes to them fail, which lets the
  // log in the same folder still record the failure.
  const bool temporal = comun::texto_de_ruta(ruta.filename()).rfind('.', 0) == 0;
  if (paso == comun::plataforma::PasoDisco::escribir && temporal) {
    return std::make_error_code(std::errc::no_space_on_device);
  }
  return {};
}

TEST_F(Documentos, UnDiscoLlenoSeDiceConElDocumentoYSuCarpeta) {
  pruebas::Guion guion({});
  comun::plataforma::observar_disco(&disco_lleno_para_temporales);
  const bool bajado = bajar("pdf");
  // Removed right after the download, before the checks, so that the simulated full disk doesn't
  // reach later tests.
  comun::plataforma::observar_disco(nullptr);
  EXPECT_FALSE(bajado);
  // The message names the final file, although the write that failed was to the temporary one.
  const std::string falla =
      "ErrorArchivo: No pude escribir " + comun::unir_ruta(carpeta_, kNombrePdf) + ": no hay espacio en el disco.";
  EXPECT_EQ(guion.lineas().back(), "  ❌ Error real al descargar archivo paralelo: " + falla);
  EXPECT_NE(pendientes().find("Motivo: Error al descargar en paralelo: " + falla + "\n"), std::string::npos)
      << pendientes();
  EXPECT_EQ(archivos(), std::vector<std::string>{tramelio::kPendientesMultimedia});
}

TEST_F(Documentos, NombreDelServidorSoloAportaUnaExtensionSimple) {
  pruebas::Guion guion({});
  EXPECT_TRUE(bajar("cd"));
  // Another row gives another name, so the two downloads don't meet. The server's extension is
  // refused here and the file falls back to .pdf, while the plain .MP4 of the first is kept.
  EXPECT_TRUE(bajar("malo", "01/01/2024\nDetalle:\nOtro"));
  EXPECT_EQ(archivos(), (std::vector<std::string>{"2024-01-01 Otro.pdf", "2025-03-05 Autos A Sentencia.MP4"}));
}

// Two jobs that compute one name: one file, written once, and both succeed.
TEST_F(Documentos, DosTrabajosConElMismoNombreNoSePisan) {
  pruebas::Guion guion({});
  bool a = false;
  bool b = false;
  // Each thread writes its own flag, and both flags are read only after the joins, so they need no
  // lock.
  std::thread t1([&] { a = bajar("pdf"); });
  std::thread t2([&] { b = bajar("pdf"); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a && b);
  EXPECT_EQ(archivos(), std::vector<std::string>{kNombrePdf});
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta_, kNombrePdf)), kCuerpo);
}

// Two documents whose rows give one name are both kept; fetching them again
// adds no copy, also of the one stored under the numbered name.
TEST_F(Documentos, DocumentosDistintosConUnNombreSeGuardanTodos) {
  pruebas::Guion guion({});
  const std::string primero = comun::unir_ruta(carpeta_, kNombrePdf);
  const std::string segundo = comun::unir_ruta(carpeta_, "2025-03-05 Autos A Sentencia_1.pdf");
  EXPECT_TRUE(bajar("pdf"));
  EXPECT_TRUE(bajar("otro-1"));
  EXPECT_TRUE(bajar("pdf"));
  EXPECT_TRUE(bajar("otro-1"));
  EXPECT_EQ(archivos(), (std::vector<std::string>{kNombrePdf, "2025-03-05 Autos A Sentencia_1.pdf"}));
  EXPECT_EQ(comun::leer_archivo(primero), kCuerpo);
  EXPECT_EQ(comun::leer_archivo(segundo), cuerpo_de("otro-1"));
  std::vector<std::string> resultados;
  for (const std::string& l : guion.lineas()) {
    // Keeps only the outcome lines and drops the one that announces each download. The four left
    // follow the order of the calls: two saved, then two already there.
    if (l.rfind("  ✅", 0) == 0 || l.rfind("  ↷", 0) == 0) resultados.push_back(l);
  }
  EXPECT_EQ(resultados, (std::vector<std::string>{"  ✅ Guardado en: " + primero, "  ✅ Guardado en: " + segundo,
                                                  "  ↷ Ya existía, no lo vuelvo a descargar: " + primero,
                                                  "  ↷ Ya existía, no lo vuelvo a descargar: " + segundo}));
  EXPECT_EQ(pendientes(), "");
}

// Three jobs at once, three documents, one name: each gets a name of its own.
TEST_F(Documentos, TrabajosSimultaneosConUnNombreNoSePisan) {
  pruebas::Guion guion({});
  const std::vector<std::string> ids = {"otro-a", "otro-b", "otro-c"};
  std::vector<std::thread> hilos;
  // Chars rather than bools: a vector of bool packs its elements into shared bits, and threads
  // writing neighbouring ones would race.
  std::vector<char> resultados(ids.size(), 0);
  for (std::size_t i = 0; i < ids.size(); ++i) hilos.emplace_back([&, i] { resultados[i] = bajar(ids[i]); });
  for (auto& h : hilos) h.join();
  EXPECT_EQ(resultados, std::vector<char>(ids.size(), 1));
  EXPECT_EQ(archivos(), (std::vector<std::string>{kNombrePdf, "2025-03-05 Autos A Sentencia_1.pdf",
                                                  "2025-03-05 Autos A Sentencia_2.pdf"}));
  // Which document gets which suffix depends on timing, so the contents are compared as a set.
  // Three different bodies in three files mean none was overwritten or stored twice.
  std::set<std::string> contenidos;
  for (const std::string& nombre : archivos()) contenidos.insert(comun::leer_archivo(comun::unir_ruta(carpeta_, nombre)));
  EXPECT_EQ(contenidos, (std::set<std::string>{cuerpo_de("otro-a"), cuerpo_de("otro-b"), cuerpo_de("otro-c")}));
}

// Four threads append 30 entries each to one log, with a text of two lines so that an entry spans
// several lines. Without a row number the entry says N/D.
TEST_F(Documentos, PendientesSinFilaYEnParaleloNoSeMezclan) {
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&, h] {
      for (int i = 0; i < 30; ++i) {
        tramelio::registrar_pendiente(pendientes_, std::nullopt, "línea 1\nlínea 2 de " + std::to_string(h),
                                      "http://x/" + std::to_string(h), "Motivo " + std::to_string(h));
      }
    });
  }
  for (auto& t : hilos) t.join();
  const std::string log = pendientes();
  for (int h = 0; h < 4; ++h) {
    const std::string entrada = std::string(80, '=') + "\nFila: N/D\nMotivo: Motivo " + std::to_string(h) +
                                "\nTexto fila: línea 1\nlínea 2 de " + std::to_string(h) + "\nLink descarga: http://x/" +
                                std::to_string(h) + "\n\n";
    std::size_t veces = 0;
    // Counts whole entries, moving past each match. An entry with another thread's text inside it
    // wouldn't match, so mixing or loss would bring the count below 30.
    for (std::size_t pos = 0; (pos = log.find(entrada, pos)) != std::string::npos; pos += entrada.size()) ++veces;
    EXPECT_EQ(veces, 30u) << h;
  }
}

}  // namespace
