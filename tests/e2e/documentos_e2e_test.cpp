// The document fetch of a whole download on real Chromium against the
// simulated portal: documents that share a name, answers that never end or
// pass the ceilings, names and row texts chosen by a hostile server, and the
// session cookies kept away from other hosts; then the browser-request path.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "portal_simulado/documentos.h"
#include "soporte/guion.h"
#include "soporte/servidor_http.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"

namespace {

using comun::Registro;

// Small ceilings for this program, set before the engine first reads its
// settings: the documents of these scenarios are a few KB and fetched in
// milliseconds, the ones that break the rules are cut within seconds.
constexpr std::uint64_t kTechoBytes = 16 * 1024 * 1024;
constexpr int kTechoSegundos = 3;

class LimitesChicos : public ::testing::Environment {
 public:
  void SetUp() override {
    comun::definir_variable_entorno("QUELVO_TAMANO_MAXIMO_DOCUMENTO", std::to_string(kTechoBytes));
    comun::definir_variable_entorno("QUELVO_TIEMPO_MAXIMO_DOCUMENTO", std::to_string(kTechoSegundos));
  }
};
[[maybe_unused]] ::testing::Environment* const kLimites = ::testing::AddGlobalTestEnvironment(new LimitesChicos);

std::string carpeta_causa() { return tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025"}); }

// Every test starts from an empty cause folder, also when they run in one process.
std::string vaciar_carpeta_causa() {
  std::filesystem::remove_all(comun::ruta(carpeta_causa()));
  return carpeta_causa();
}

std::string pendientes() {
  return e2e::leer_si_existe(comun::unir_ruta(carpeta_causa(), tramelio::kPendientesMultimedia));
}

// The desktop's download, in the record form its summary reads.
Registro descargar() {
  return tramelio::a_registro(
      tramelio::descargar_expediente_y_devolver_metadata({"demo", "demo"}, {"CCC", "16351", "2025"}));
}

int veces(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto i = texto.find(parte); i != std::string::npos; i = texto.find(parte, i + parte.size())) ++n;
  return n;
}

// The ids of the scenario's documents whose bytes the file holds.
std::set<std::string> ids_con_el_contenido_de(const std::string& ruta) {
  std::set<std::string> ids;
  for (const auto& [id, d] : e2e::portal().escenario().documentos) {
    if (portal_simulado::archivo_coincide(d, ruta)) ids.insert(id);
  }
  return ids;
}

class Documentos : public ::testing::Test {
 protected:
  void SetUp() override {
    tramelio::limpiar_checkpoint();
    vaciar_carpeta_causa();
  }
};

TEST_F(Documentos, DistintosConElMismoNombreSeGuardanTodosYRepetirNoAgregaCopias) {
  e2e::usar_escenario("documentos_nombres_repetidos");
  const std::string autos = "2025-03-05 Autos A Sentencia";
  // The two descriptions are equal up to their 80th character, where the name cuts them.
  const std::string oficios = "2025-03-04 " + tramelio::limpiar_texto_nombre(
                                                  "Resolución que ordena librar oficios a las entidades bancarias y "
                                                  "financieras del país, con copia al juzgado");
  const std::set<std::string> esperados = {autos + ".pdf",    autos + "_1.pdf", autos + "_2.pdf",
                                           oficios + ".pdf", oficios + "_1.pdf"};
  {
    pruebas::Guion guion({});
    EXPECT_EQ(descargar()["resumen_descarga"]["multimedia_descargados"], 5);
    EXPECT_EQ(e2e::documentos_en(carpeta_causa()), esperados) << guion.salida();
  }
  std::set<std::string> guardados;
  for (const std::string& nombre : esperados) {
    const std::set<std::string> ids = ids_con_el_contenido_de(comun::unir_ruta(carpeta_causa(), nombre));
    EXPECT_EQ(ids.size(), 1u) << nombre;
    guardados.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(guardados, (std::set<std::string>{"6100001", "6100002", "6100003", "6100004", "6100005"}));

  // The same case file again: every document is found under its own name.
  pruebas::Guion guion({});
  EXPECT_EQ(descargar()["resumen_descarga"]["multimedia_descargados"], 5);
  EXPECT_EQ(e2e::documentos_en(carpeta_causa()), esperados);
  EXPECT_EQ(veces(guion.salida(), "  ↷ Ya existía, no lo vuelvo a descargar: "), 5) << guion.salida();
  EXPECT_EQ(veces(guion.salida(), "  ✅ Guardado en: "), 0);
  EXPECT_EQ(pendientes(), "");
}

TEST_F(Documentos, LosQueNoTerminanOPasanLosLimitesQuedanPendientesYNoOcupanDisco) {
  e2e::usar_escenario("documentos_sin_limite");
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(r["multimedia_encolados"], 7);
  EXPECT_EQ(r["multimedia_descargados"], 2);
  EXPECT_EQ(e2e::documentos_en(carpeta_causa()),
            (std::set<std::string>{"2025-03-10 Documento Común.pdf", "2025-03-04 Otro Documento Común.pdf"}));
  const std::string log = pendientes();
  for (const char* id : {"6200002", "6200003", "6200004", "6200005", "6200006"}) {
    SCOPED_TRACE(id);
    const std::string link = "Link descarga: " + e2e::portal().url_descarga(id) + "\n";
    ASSERT_NE(log.find(link), std::string::npos) << log;
    const std::string entrada = log.substr(0, log.find(link));
    EXPECT_NE(entrada.substr(entrada.rfind("Motivo: ")).find("Motivo: Error al descargar en paralelo: "), std::string::npos)
        << entrada;
  }
  // Nothing of the cut documents is left behind, not even half written.
  EXPECT_EQ(e2e::archivos_en(carpeta_causa()),
            (std::set<std::string>{"2025-03-10 Documento Común.pdf", "2025-03-04 Otro Documento Común.pdf",
                                   tramelio::kPendientesMultimedia, tramelio::kManifiestoExpediente,
                                   tramelio::kIndiceExpedienteHtml}));
}

// The control and direction characters the hostile fixture puts in its rows.
const char* const kInvisibles[] = {"\x01", "\x07", "\x1b", "\u009b", "\u200e", "\u202e", "\u2066", "\u2069"};

bool tiene_invisibles(const std::string& texto) {
  return std::any_of(std::begin(kInvisibles), std::end(kInvisibles),
                     [&](const char* c) { return texto.find(c) != std::string::npos; });
}

TEST_F(Documentos, ElServidorNoEligeProgramasNiCaracteresDeControl) {
  e2e::usar_escenario("documentos_nombres_hostiles");
  pruebas::Guion guion({});
  descargar();
  const std::set<std::string> docs = e2e::documentos_en(carpeta_causa());
  EXPECT_EQ(docs.size(), 8u);
  for (const std::string& nombre : docs) {
    SCOPED_TRACE(nombre);
    const std::string extension = comun::a_minusculas(tramelio::extension_de_nombre(nombre));
    EXPECT_TRUE(extension == ".pdf" || extension == ".jpg");
    EXPECT_FALSE(tiene_invisibles(nombre));
  }
  EXPECT_EQ(docs.count("2025-03-20 Resolución Firmada.pdf"), 1u);
  EXPECT_EQ(docs.count("2025-03-15 Informe[2J[31M Pericial.pdf"), 1u);
  // The reversed ".exe" shows as what it is, inside a name that ends in the allowed ".jpg".
  EXPECT_EQ(docs.count("2025-03-14 Foto Del Lugar Gpj.Exe.jpg"), 1u);
  // The rows and their links were printed with every such character made visible.
  const std::string salida = guion.salida();
  EXPECT_FALSE(tiene_invisibles(salida));
  EXPECT_NE(salida.find("Informe\u241b[2J\u241b[31m pericial\u2407"), std::string::npos) << salida;
  EXPECT_NE(salida.find("Foto del lugar <U+202E>gpj.exe"), std::string::npos);
  EXPECT_NE(salida.find("DESPACHO<U+009B>"), std::string::npos);
}

// A server on another loopback address that serves a PDF and keeps the Cookie
// header of every request it gets.
class Espia {
 public:
  Espia() {
    for (const char* ruta : {"/espia/redirigido.pdf", "/espia/enlazado.pdf"}) {
      servidor_.rutas().Get(ruta, [this, ruta](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m_);
        cookies_.push_back(req.get_header_value("Cookie"));
        res.set_content(contenido(ruta), "application/pdf");
      });
    }
    servidor_.iniciar();
  }
  std::string url(const std::string& ruta) const { return servidor_.url(ruta); }
  static std::string contenido(const std::string& ruta) { return "%PDF-1.4\n% servido por otro host: " + ruta + "\n"; }
  std::vector<std::string> cookies() const {
    std::lock_guard<std::mutex> lock(m_);
    return cookies_;
  }

 private:
  pruebas::ServidorHttp servidor_{"127.0.0.2"};
  mutable std::mutex m_;
  std::vector<std::string> cookies_;
};

TEST_F(Documentos, NingunaCookieDelPortalLlegaAOtroHost) {
  e2e::usar_escenario("documentos_otro_host");
  Espia espia;
  e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) {
    e.documentos.at("6400002").redirigir_a = espia.url("/espia/redirigido.pdf");
    e.expedientes.at("principal").actuaciones.at(2).href_descargar = espia.url("/espia/enlazado.pdf");
  });
  pruebas::Guion guion({});
  const Registro r = descargar()["resumen_descarga"];
  EXPECT_EQ(r["multimedia_descargados"], 3) << guion.salida();
  // Both documents reached the other host, and not one portal cookie with them.
  EXPECT_EQ(espia.cookies(), (std::vector<std::string>(2, ""))) << guion.salida();
  const std::string carpeta = carpeta_causa();
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta, "2025-03-09 Documento Que Redirige A Otro Host.pdf")),
            Espia::contenido("/espia/redirigido.pdf"));
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta, "2025-03-08 Documento Enlazado En Otro Host.pdf")),
            Espia::contenido("/espia/enlazado.pdf"));
  // The portal itself still got its session cookie.
  EXPECT_EQ(ids_con_el_contenido_de(comun::unir_ruta(carpeta, "2025-03-10 Documento Del Portal.pdf")),
            std::set<std::string>{"6400001"});
}

// The browser-request path, with the HTTP client as its fallback.
class FetchNavegador : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::usar_escenario("documentos_sin_limite");
    consulta_ = std::make_unique<e2e::ConsultaAbierta>();
  }

  // One row text for every document: they all get one name.
  bool bajar(const std::string& id) {
    return tramelio::descargar_archivo_desde_href(*consulta_->pagina, e2e::portal().url_descarga(id),
                                                  "01/01/2025\nDetalle:\nDoc", carpeta_, log_, 3, 30000);
  }

  pruebas::Guion guion_{{}};
  std::unique_ptr<e2e::ConsultaAbierta> consulta_;
  const std::string carpeta_ = vaciar_carpeta_causa();
  const std::string log_ = comun::unir_ruta(carpeta_, tramelio::kPendientesSeguimiento);
};

TEST_F(FetchNavegador, OtroDocumentoConElMismoNombreVaAlNombreNumerado) {
  EXPECT_TRUE(bajar("6200001"));
  EXPECT_TRUE(bajar("6200007"));
  EXPECT_TRUE(bajar("6200007"));
  // Without a file name from the server, the content type names it, as on the HTTP client's path.
  EXPECT_EQ(e2e::documentos_en(carpeta_), (std::set<std::string>{"2025-01-01 Doc.pdf", "2025-01-01 Doc_1.pdf"}));
  EXPECT_EQ(ids_con_el_contenido_de(comun::unir_ruta(carpeta_, "2025-01-01 Doc_1.pdf")),
            std::set<std::string>{"6200007"});
  EXPECT_TRUE(e2e::contiene_en_orden(guion_.lineas(), {"  ✅ Guardado en: ", "  ✅ Guardado en: ",
                                                       "  ↷ Ya existía, no lo vuelvo a descargar: " +
                                                           comun::unir_ruta(carpeta_, "2025-01-01 Doc_1.pdf")}))
      << guion_.salida();
}

TEST_F(FetchNavegador, UnDocumentoGrandeOVacioFallaPorLasDosVias) {
  for (const char* id : {"6200005", "6200006"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(bajar(id));
    const std::string log = e2e::leer_si_existe(log_);
    const std::string link = "Link descarga: " + e2e::portal().url_descarga(id) + "\n";
    EXPECT_EQ(veces(log, link), 2) << log;  // one entry per attempt
  }
  const std::string log = e2e::leer_si_existe(log_);
  EXPECT_EQ(veces(log, "Motivo: Error al descargar en paralelo: "), 2) << log;
  EXPECT_EQ(veces(log, "Motivo: Error al descargar: "), 2) << log;
  EXPECT_EQ(e2e::archivos_en(carpeta_), std::set<std::string>{tramelio::kPendientesSeguimiento});
}

}  // namespace
