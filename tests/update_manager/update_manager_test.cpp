/*
 * Checks the whole path of an update check: reading the distribution mark beside the program,
 * fetching the feed, choosing the entry for that distribution, comparing versions, handing over a
 * record and turning it into dialog text. The network tests share a fixture with a local HTTP
 * server, whose answer they set before running a check. The tests also share one state file that
 * remembers the day of the last check, so those that depend on it remove or overwrite it first. A
 * failed check must end without handing anything over and still record the day, while a state file
 * that cannot be read must be left untouched.
 */
#include "update_manager/update_manager.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "soporte/contenidos_rotos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/servidor_http.h"

namespace fs = std::filesystem;
namespace um = update_manager;

namespace {

using comun::Registro;

// The parsed result is dereferenced unchecked, so pass only complete marks such as "2026-03-02
// 10:15:30".
comun::Instante a_las(const char* marca) { return *comun::leer_marca_local(marca); }

TEST(Versiones, SeLeenYComparanComoTresNumeros) {
  // Each of the first three dot-separated parts gives its leading digits, or 0 if it has none:
  // "10.2rc1" reads as 10, 2, 0 and "1..3" as 1, 0, 3. A leading "v" or blank therefore turns the
  // first number into 0, and a fourth part is ignored.
  const struct {
    const char* texto;
    um::Version version;
  } lecturas[] = {{"1.3", {1, 3, 0}},      {"1.10", {1, 10, 0}},  {"2.0-beta", {2, 0, 0}}, {"1.2.3.4", {1, 2, 3}},
                  {"v1.4", {0, 4, 0}},     {"", {0, 0, 0}},       {"7", {7, 0, 0}},       {"1..3", {1, 0, 3}},
                  {"10.2rc1", {10, 2, 0}}, {" 1.4", {0, 4, 0}}};
  for (const auto& c : lecturas) EXPECT_EQ(um::parse_version(c.texto), c.version) << c.texto;

  // Parts compare as numbers, not as text, so 1.10 is above 1.9 because 10 > 9. An equal version
  // is not greater, and a missing part equals zero: 1.3.0 against 1.3 gives false.
  const struct {
    const char* online;
    const char* actual;
    bool mayor;
  } comparaciones[] = {{"1.3", "1.3", false},    {"1.10", "1.9", true},   {"1.10", "1.3", true},
                       {"1.2.9", "1.3", false},  {"1.3.0", "1.3", false}, {"1.3.1", "1.3", true},
                       {"2.0-beta", "1.9", true}, {"1.2", "1.3", false}};
  for (const auto& c : comparaciones) {
    EXPECT_EQ(um::hay_version_mayor(c.online, c.actual), c.mayor) << c.online << " frente a " << c.actual;
  }
}

// A null contenido leaves the new folder without a mark, which is how the network tests get a
// portable program.
std::string carpeta_con_marca(const char* contenido) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("programa");
  if (contenido) comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "distribution.json"), contenido);
  return carpeta;
}

TEST(Distribucion, MarcaJuntoAlEjecutable) {
  // The value is trimmed and lowercased before it is matched. A missing file, an unknown kind, a
  // value of another type or broken JSON all fall back to portable instead of failing.
  const struct {
    const char* marca;  // nullptr: no file
    const char* tipo;
  } casos[] = {
      {nullptr, "portable"},
      {R"({"distribution": " Installer "})", "installer"},
      {R"({"distribution": "portable"})", "portable"},
      {R"({"distribution": "msi"})", "portable"},
      {R"({"distribution": 1})", "portable"},
      {"[]", "portable"},
      {"{roto", "portable"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(um::detectar_distribucion(carpeta_con_marca(c.marca)), c.tipo) << (c.marca ? c.marca : "sin archivo");
  }
  // Both paths go through canonical, which resolves links and relative parts, so two spellings of
  // the same folder compare equal.
  EXPECT_EQ(fs::canonical(comun::ruta(comun::carpeta_del_programa())),
            fs::canonical(comun::ruta(QUELVO_DIR_BINARIOS "/tests/update_manager")));
}

TEST(ChequeoDiario, UnaVezPorDiaLocal) {
  const comun::RutasQuelvo& r = comun::rutas();
  comun::borrar_archivo(r.UPDATE_STATE_FILE);
  EXPECT_FALSE(um::ya_chequeo_hoy(a_las("2026-03-02 10:15:30")));
  um::registrar_chequeo_hoy(a_las("2026-03-02 10:15:30"));
  // The stored text is pinned byte for byte, including the two-space indent and the lack of a
  // final newline.
  EXPECT_EQ(comun::leer_archivo(r.UPDATE_STATE_FILE), "{\n  \"fecha\": \"2026-03-02\",\n  \"hora\": \"10:15:30\"\n}");
  // The limit is the calendar day, not 24 hours: 23:59:59 still counts as checked, and one second
  // later, at midnight, a new check is due.
  EXPECT_TRUE(um::ya_chequeo_hoy(a_las("2026-03-02 23:59:59")));
  EXPECT_FALSE(um::ya_chequeo_hoy(a_las("2026-03-03 00:00:00")));
  // A truncated file must read as not checked, so a damaged memory never blocks the check.
  comun::escribir_archivo_atomico(r.UPDATE_STATE_FILE, "{\"fecha\": ");
  EXPECT_FALSE(um::ya_chequeo_hoy(a_las("2026-03-02 10:15:30")));
}

// A version feed whose answer each test sets.
class Feed : public ::testing::Test {
 protected:
  // The routes are set before the server starts, and the state file is removed so that each test
  // begins with no check made today.
  void SetUp() override {
    servidor_.rutas().Get("/version.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m_);
      res.status = status_;
      res.set_content(cuerpo_, "application/json");
    });
    // A body that keeps coming, up to far more than any feed; counts what it sent.
    servidor_.rutas().Get("/sin-fin", [this](const httplib::Request&, httplib::Response& res) {
      // The library calls this provider again and again with the offset reached so far, until it
      // signals the end or returns false.
      res.set_chunked_content_provider("application/json", [this](std::size_t desde, httplib::DataSink& sink) {
        if (desde >= kSinFin) {
          sink.done();
          return true;
        }
        static const std::string trozo(64 * 1024, ' ');
        // A failed write means the client has gone, and returning false stops the transfer. The
        // chunk is counted only after a successful write.
        if (!sink.write(trozo.data(), trozo.size())) return false;
        enviados_sin_fin_ += trozo.size();
        return true;
      });
    });
    servidor_.rutas().Get("/nunca", [this](const httplib::Request&, httplib::Response& res) {
      // The answer is held back so that the client has to deal with a server that accepts the
      // request and stays silent.
      servidor_.esperar_fin(30000);
      res.set_content("{}", "application/json");
    });
    servidor_.iniciar();
    comun::borrar_archivo(comun::rutas().UPDATE_STATE_FILE);
  }

  void responder(int status, std::string cuerpo) {
    // The handler reads these fields on a server thread, so status and body change together under
    // the same lock. Call this before the check that should see them.
    std::lock_guard<std::mutex> lock(m_);
    status_ = status;
    cuerpo_ = std::move(cuerpo);
  }

  um::OrigenActualizacion origen(const std::string& carpeta, const char* ruta = "/version.json") const {
    // The current version is fixed at 1.3, which is why the feeds offer 1.4 as the newer one.
    return {servidor_.url(ruta), carpeta, "1.3"};
  }

  // One check as the window runs it: whether it handed an update over.
  static bool hubo_actualizacion(const um::OrigenActualizacion& o) {
    bool entregada = false;
    // The flag is captured by reference and read right after, which relies on the check running to
    // its end within this call.
    um::ejecutar_chequeo_actualizacion([&](const Registro&) { entregada = true; }, o);
    return entregada;
  }

  // 64 MiB, or 256 times the 256 KiB ceiling tested below, so a cut body is easy to tell from a
  // whole one.
  static constexpr std::size_t kSinFin = std::size_t{64} << 20;
  std::mutex m_;
  int status_ = 200;
  std::string cuerpo_;
  // Atomic because the server thread adds to it while the test thread reads it.
  std::atomic<std::size_t> enviados_sin_fin_{0};
  // Declared last so that it is destroyed first, while the fields its handlers use still exist.
  pruebas::ServidorHttp servidor_;
};

std::string feed_portable(const char* entrada) {
  // The entry is inserted as raw text, so a case may pass something that is not an object. The
  // installer entry is always there with version 9.9, so reading the wrong entry would show up as
  // an update.
  return std::string(R"({"latest": {"installer": {"version": "9.9", "download_url": "https://x/i.exe"}, "portable": )") +
         entrada + "}}";
}

TEST_F(Feed, SoloUnaVersionMayorConDireccionWebEsUnaActualizacion) {
  const std::string portable = carpeta_con_marca(nullptr);
  // An entry counts only if its version is above 1.3 and its address is http or https with
  // something after the scheme, in upper or lower case. The javascript case needs the delimiter j
  // because its text contains a parenthesis followed by a quote, which would end a plain raw
  // string.
  const struct {
    const char* caso;
    const char* entrada;
    bool hay;
  } casos[] = {
      {"mayor", R"({"version": "1.4", "download_url": "https://quelvo.com.ar/Quelvo.exe"})", true},
      {"esquema en mayúsculas", R"({"version": "1.10", "download_url": "HTTPS://quelvo.com.ar/Quelvo.exe"})", true},
      {"igual", R"({"version": "1.3", "download_url": "https://quelvo.com.ar/Quelvo.exe"})", false},
      {"menor", R"({"version": "1.2.9", "download_url": "https://quelvo.com.ar/Quelvo.exe"})", false},
      {"sin download_url", R"({"version": "1.4"})", false},
      {"download_url vacía", R"({"version": "1.4", "download_url": ""})", false},
      {"sin version", R"({"download_url": "https://quelvo.com.ar/Quelvo.exe"})", false},
      {"file:", R"({"version": "1.4", "download_url": "file:///C:/Windows/System32/calc.exe"})", false},
      {"javascript:", R"j({"version": "1.4", "download_url": "javascript:alert(1)"})j", false},
      {"otro esquema", R"({"version": "1.4", "download_url": "ms-settings:windowsupdate"})", false},
      {"http sin dirección", R"({"version": "1.4", "download_url": "http://"})", false},
      {"entrada que no es objeto", R"("1.4")", false},
  };
  for (const auto& c : casos) {
    responder(200, feed_portable(c.entrada));
    // A well-formed feed with an unusable entry must give an empty result, not an exception.
    // Exceptions are for feeds that could not be fetched or parsed.
    EXPECT_EQ(um::obtener_info_actualizacion(origen(portable)).has_value(), c.hay) << c.caso;
  }
  // A portable program must not fall back to the installer entry, even though 2.0 is above 1.3. A
  // "latest" of the wrong type is also no update.
  for (const char* sin_entrada :
       {R"({"latest": {"installer": {"version": "2.0", "download_url": "https://x/i.exe"}}})", "{}", R"({"latest": []})"}) {
    responder(200, sin_entrada);
    EXPECT_FALSE(um::obtener_info_actualizacion(origen(portable))) << sin_entrada;
  }
}

TEST_F(Feed, RegistroDeActualizacionPorTipoDeDistribucion) {
  // The two entries carry different versions, so each expected record shows which one was chosen.
  responder(200, R"({"latest": {
      "installer": {"version": "1.5", "download_url": "https://quelvo.com.ar/QuelvoSetup.exe",
                    "changelog": "Cédulas más rápidas", "mandatory": true},
      "portable": {"version": "1.4", "download_url": "https://quelvo.com.ar/Quelvo.exe"}}})");
  const auto instalada = um::obtener_info_actualizacion(origen(carpeta_con_marca(R"({"distribution": "installer"})")));
  ASSERT_TRUE(instalada);
  // Comparing the serialised line also pins the order of the keys, not only their values.
  EXPECT_EQ(comun::a_texto_json_linea(*instalada),
            R"({"distribution": "installer", "current_version": "1.3", "latest_version": "1.5", )"
            R"("download_url": "https://quelvo.com.ar/QuelvoSetup.exe", "changelog": "Cédulas más rápidas", )"
            R"("mandatory": true})");
  // This entry has no changelog or mandatory, so the record must fill them in with an empty text
  // and false.
  const auto portable = um::obtener_info_actualizacion(origen(carpeta_con_marca(nullptr)));
  ASSERT_TRUE(portable);
  EXPECT_EQ(comun::a_texto_json_linea(*portable),
            R"({"distribution": "portable", "current_version": "1.3", "latest_version": "1.4", )"
            R"("download_url": "https://quelvo.com.ar/Quelvo.exe", "changelog": "", "mandatory": false})");
}

TEST_F(Feed, EstadoDeErrorOCuerpoQueNoEsJsonSonFallasSilenciosas) {
  const std::string carpeta = carpeta_con_marca(nullptr);
  // The 404 body is a valid feed with a newer version, so only the status can make it fail. The
  // nested lists must end in an exception rather than exhaust the stack, and 1e400 is beyond the
  // largest double, about 1.8e308.
  const struct {
    const char* caso;
    int status;
    std::string cuerpo;
  } casos[] = {
      {"estado 404", 404, feed_portable(R"({"version": "1.4", "download_url": "https://x/q.exe"})")},
      {"estado 500", 500, "{}"},
      {"no es JSON", 200, "<html>mantenimiento</html>"},
      {"cien mil listas anidadas", 200, std::string(100000, '[') + std::string(100000, ']')},
      {"un número que no cabe en un double", 200, feed_portable(R"({"version": 1e400})")},
  };
  for (const auto& c : casos) {
    responder(c.status, c.cuerpo);
    // The fetching function lets the failure out, while the whole check below must swallow it.
    EXPECT_ANY_THROW(um::obtener_info_actualizacion(origen(carpeta))) << c.caso;
    // Removed again so that the day found at the end can only come from the check that follows.
    comun::borrar_archivo(comun::rutas().UPDATE_STATE_FILE);
    bool entregada = false;
    um::ejecutar_chequeo_actualizacion([&](const Registro&) { entregada = true; }, origen(carpeta));
    EXPECT_FALSE(entregada) << c.caso;
    EXPECT_TRUE(um::ya_chequeo_hoy()) << c.caso;  // a failed check still counts for today
  }
}

// A feed of the given size in bytes, padded with blanks after its JSON.
std::string feed_de_tamano(std::size_t tamano) {
  std::string feed = feed_portable(R"({"version": "1.4", "download_url": "https://quelvo.com.ar/Quelvo.exe"})");
  // Trailing blanks are valid JSON whitespace, so the content stays the same and only the size
  // varies. A tamano below the length of the JSON would cut it.
  feed.resize(tamano, ' ');
  return feed;
}

TEST_F(Feed, UnFeedMasGrandeQueElTechoEsUnChequeoFallido) {
  // The ceiling is inclusive: 262144 bytes are accepted and 262145 are not.
  constexpr std::size_t kTecho = 256 * 1024;
  const std::string carpeta = carpeta_con_marca(nullptr);
  const struct {
    const char* caso;
    std::size_t tamano;
    bool hay;
  } casos[] = {{"justo en el techo", kTecho, true}, {"un byte más", kTecho + 1, false}};
  for (const auto& c : casos) {
    responder(200, feed_de_tamano(c.tamano));
    comun::borrar_archivo(comun::rutas().UPDATE_STATE_FILE);
    EXPECT_EQ(hubo_actualizacion(origen(carpeta)), c.hay) << c.caso;
    EXPECT_TRUE(um::ya_chequeo_hoy()) << c.caso;
  }
}

TEST_F(Feed, UnCuerpoSinFinSeCortaEnElTecho) {
  // A chunked answer announces no length, so the client can only apply the ceiling by counting
  // bytes as they arrive.
  EXPECT_FALSE(hubo_actualizacion(origen(carpeta_con_marca(nullptr), "/sin-fin")));
  EXPECT_TRUE(um::ya_chequeo_hoy());
  // The client hung up near the ceiling: what the server got out is the
  // ceiling plus what the sockets buffer, far from the whole body.
  EXPECT_LT(enviados_sin_fin_.load(), kSinFin / 4);
}

// A memory that cannot be taken is named and never written over: the check
// runs, and counts as not made today, until it is mended or moved.
TEST_F(Feed, UnaMemoriaIlegibleSeNombraYElChequeoNoLaPisa) {
  const std::string& archivo = comun::rutas().UPDATE_STATE_FILE;
  comun::crear_carpetas(comun::rutas().DATA_DIR);
  responder(200, feed_portable(R"({"version": "1.4", "download_url": "https://quelvo.com.ar/Quelvo.exe"})"));
  for (const pruebas::ContenidoRoto& c : pruebas::contenidos_rotos()) {
    SCOPED_TRACE(c.etiqueta);
    comun::escribir_archivo_atomico(archivo, c.bytes);
    // Where the sample brings no problema of its own, the message must give the general reason,
    // that the file holds no date. The full path is part of the text so the user can find the
    // file.
    EXPECT_EQ(um::memoria_de_chequeo_ilegible(),
              "No pude leer la fecha del último chequeo de actualizaciones (" + archivo + "): " +
                  (c.problema ? c.problema : "no contiene una fecha (un objeto JSON)") +
                  ". La dejé como estaba y, mientras tanto, busco actualizaciones cada vez que se abre Quelvo.");
    EXPECT_FALSE(um::ya_chequeo_hoy());
    bool entregada = false;
    um::ejecutar_chequeo_actualizacion([&](const Registro&) { entregada = true; }, origen(carpeta_con_marca(nullptr)));
    // The check still hands the update over, since a memory that cannot be read must not cost the
    // user the notice.
    EXPECT_TRUE(entregada);
    // Comparing the bytes shows that this check skipped the step that normally stores today's
    // date.
    EXPECT_EQ(comun::leer_archivo(archivo), c.bytes);
  }
  comun::borrar_archivo(archivo);
  // A missing file is the normal state before the first check, so it is not reported as
  // unreadable.
  EXPECT_FALSE(um::memoria_de_chequeo_ilegible());
}

TEST_F(Feed, UnFeedQueNuncaRespondeSeAbandonaYElDiaQuedaRegistrado) {
  bool entregada = false;
  // A silent server ends like any other failure: nothing is handed over and the day is recorded,
  // so the wait is not repeated at each start that day.
  um::ejecutar_chequeo_actualizacion([&](const Registro&) { entregada = true; },
                                     origen(carpeta_con_marca(nullptr), "/nunca"));
  EXPECT_FALSE(entregada);
  EXPECT_TRUE(um::ya_chequeo_hoy());
}

TEST_F(Feed, ElChequeoDeFondoEntregaEnOtroHiloYUnaVezPorDia) {
  responder(200, feed_portable(R"({"version": "1.4", "download_url": "https://quelvo.com.ar/Quelvo.exe"})"));
  // A promise takes a value only once, so it fits a check that must hand over a single record. It
  // also carries the thread id back for the comparison below.
  std::promise<std::pair<Registro, std::thread::id>> entrega;
  auto recibida = entrega.get_future();
  ASSERT_TRUE(um::chequear_actualizacion(
      [&](const Registro& r) { entrega.set_value({r, std::this_thread::get_id()}); }, origen(carpeta_con_marca(nullptr))));
  // The wait is bounded so that a handover that never comes fails the test instead of hanging it.
  ASSERT_EQ(recibida.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto [registro, hilo] = recibida.get();
  EXPECT_EQ(registro["latest_version"], "1.4");
  EXPECT_NE(hilo, std::this_thread::get_id());

  // The date is stored before the record is handed over, so a second start
  // on the same day does nothing.
  EXPECT_TRUE(um::ya_chequeo_hoy());
  // The false result says that no check was started, and the callback fails the test if it is
  // reached anyway.
  EXPECT_FALSE(um::chequear_actualizacion([](const Registro&) { ADD_FAILURE() << "segundo chequeo"; },
                                          origen(carpeta_con_marca(nullptr))));
}

// ---- The dialog's texts ------------------------------------------------------

struct CasoDialogo {
  const char* caso;
  um::Sistema sistema;
  // JSON text of an update record, with the same keys that the feed tests expect from the check.
  const char* actualizacion;
  const char* titulo;
  const char* mensaje;
};

TEST(DialogoActualizacion, TituloYMensajeSegunDistribucionMejorasYObligatoriedad) {
  // The title depends only on mandatory, and the word portable or instalable on the distribution.
  // On Windows the instructions also follow the distribution, but on Linux both kinds get the same
  // Debian package text. An empty changelog drops the whole "Mejoras" block, heading included. The
  // system is passed in, so both sets of texts are tested on either platform.
  const CasoDialogo casos[] = {
      {"portable_con_mejoras", um::Sistema::windows,
       R"({"distribution": "portable", "current_version": "1.3", "latest_version": "1.4",
           "download_url": "https://quelvo.com.ar/Quelvo.exe", "changelog": "Cédulas más rápidas", "mandatory": false})",
       "Actualización disponible",
       "Hay una nueva versión portable de Quelvo disponible.\n\nVersión actual: 1.3\nNueva versión: 1.4\n\n"
       "Mejoras:\nCédulas más rápidas\n\n"
       "Se descargará el nuevo ejecutable. Luego reemplazá el EXE anterior por el nuevo.\n\n¿Querés descargarla ahora?"},
      {"instalable_obligatoria_sin_mejoras", um::Sistema::windows,
       R"({"distribution": "installer", "current_version": "1.3", "latest_version": "2.0",
           "download_url": "https://quelvo.com.ar/QuelvoSetup.exe", "changelog": "", "mandatory": true})",
       "Actualización obligatoria",
       "Hay una nueva versión instalable de Quelvo disponible.\n\nVersión actual: 1.3\nNueva versión: 2.0\n\n"
       "Se descargará el instalador actualizado.\n\n¿Querés descargarla ahora?"},
      {"portable_en_linux_nombra_el_paquete", um::Sistema::gnu_linux,
       R"({"distribution": "portable", "current_version": "1.3", "latest_version": "1.4",
           "download_url": "https://quelvo.com.ar/quelvo_1.4.0-1_amd64.deb", "changelog": "", "mandatory": false})",
       "Actualización disponible",
       "Hay una nueva versión portable de Quelvo disponible.\n\nVersión actual: 1.3\nNueva versión: 1.4\n\n"
       "Se descargará el paquete de Debian de la nueva versión (quelvo_….deb). Luego instalalo sobre el anterior, "
       "desde la carpeta donde se descargó, con: sudo apt-get install ./quelvo_*.deb\n\n¿Querés descargarla ahora?"},
      {"instalable_en_linux_tampoco_habla_de_exe", um::Sistema::gnu_linux,
       R"({"distribution": "installer", "current_version": "1.3", "latest_version": "2.0",
           "download_url": "https://quelvo.com.ar/quelvo_2.0.0-1_amd64.deb", "changelog": "", "mandatory": true})",
       "Actualización obligatoria",
       "Hay una nueva versión instalable de Quelvo disponible.\n\nVersión actual: 1.3\nNueva versión: 2.0\n\n"
       "Se descargará el paquete de Debian de la nueva versión (quelvo_….deb). Luego instalalo sobre el anterior, "
       "desde la carpeta donde se descargó, con: sudo apt-get install ./quelvo_*.deb\n\n¿Querés descargarla ahora?"},
  };
  for (const CasoDialogo& c : casos) {
    SCOPED_TRACE(c.caso);
    const Registro r = comun::desde_texto_json(c.actualizacion);
    const um::DialogoActualizacion d = um::dialogo_actualizacion(r, c.sistema);
    EXPECT_EQ(d.titulo, c.titulo);
    EXPECT_EQ(d.mensaje, c.mensaje);
    // The flag and the address must pass from the record to the dialog unchanged, so they are
    // compared with the record itself instead of a column in the table.
    EXPECT_EQ(d.obligatoria, comun::booleano_de(r, "mandatory"));
    EXPECT_EQ(d.download_url, comun::texto_de(r, "download_url"));
  }
}

}  // namespace
