// The trace of the dialogue with Chrome: every message on a line of its own,
// timed and labelled, with no password typed and no cookie value in it, and
// a file that cannot be written never stopping anything.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "canal_falso.h"
#include "navegador/cdp/conexion.h"
#include "navegador/cdp/traza.h"
#include "soporte/perfil_temporal.h"

namespace {

using navegador::cdp::Json;
using navegador::cdp::Milisegundos;
using navegador::cdp::Traza;

// Sends messages through a Traza, directly or by way of a Conexion over the fake Chrome, and then
// reads the file back line by line. The first line is a heading, so message i is found at line i +
// 1, split by tabs into time, kind, session and message. One Traza sees the whole table of cases
// in order, because values learnt from one message are hidden in later ones. The last test gives
// it files that cannot be written and counts the warnings.
std::vector<std::string> lineas_de(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::vector<std::string> lineas;
  for (std::string l; std::getline(f, l);) lineas.push_back(l);
  return lineas;
}

// The tests assert exact line counts, so each asks for a folder of its own and never shares a file
// with another.
std::string ruta_nueva() { return pruebas::carpeta_temporal_nueva("traza") + "/traza.txt"; }

struct Linea {
  double ms = 0;
  std::string tipo;
  // Holds "-" when the message belongs to no session.
  std::string sesion;
  std::string mensaje;
};

// The first three fields end at a tab and the message takes the rest of the line, so a tab inside
// it would not cut it short. std::stod throws if the time does not begin with a number, which
// fails the calling test.
Linea partir(const std::string& linea) {
  std::istringstream campos(linea);
  Linea l;
  std::string ms;
  std::getline(campos, ms, '\t');
  std::getline(campos, l.tipo, '\t');
  std::getline(campos, l.sesion, '\t');
  std::getline(campos, l.mensaje);
  l.ms = std::stod(ms);
  return l;
}

// In the order Chrome and the library would say them: what is learnt in one
// message (a cookie value, a typed password) is hidden in the later ones too.
// The password typed is «Cl4ve ñ"x»; the session cookie s3cr3t-sesion-0123456789.
struct Caso {
  const char* etiqueta;
  bool enviado;
  // Counts only for sent messages: the call for received ones has no such argument.
  bool secreto;
  const char* mensaje;
  // Looked for in this case's own line, not in the whole file.
  std::vector<std::string> ausentes;
  // Shows that the hiding stops where it should: names, paths and attributes around a secret must
  // survive.
  std::vector<std::string> presentes;
  bool ascii = false;  // the text as Chrome may write it: every non-ASCII character as \uXXXX
};

const Caso kCasos[] = {
    {"respuesta de Storage.getCookies", false, false,
     R"({"id":7,"result":{"cookies":[
         {"name":"JSESSIONID","value":"s3cr3t-sesion-0123456789","domain":"127.0.0.1","path":"/"},
         {"name":"recordar","value":"1","domain":"127.0.0.1","path":"/"}]}})",
     {"s3cr3t-sesion-0123456789", "\"value\":\"1\""}, {"JSESSIONID", "recordar", "127.0.0.1"}},
    {"cabecera Cookie y cookies asociadas de un pedido", false, false,
     R"({"method":"Network.requestWillBeSentExtraInfo","sessionId":"S1","params":{"requestId":"R1",
         "headers":{"Cookie":"JSESSIONID=s3cr3t-sesion-0123456789; OTRA=otra-cookie-abcdefghij","Host":"127.0.0.1"},
         "associatedCookies":[{"blockedReasons":[],"cookie":{"name":"OTRA","value":"otra-cookie-abcdefghij"}}]}})",
     {"s3cr3t-sesion-0123456789", "otra-cookie-abcdefghij"},
     {"JSESSIONID=«oculto»; OTRA=«oculto»", "\"name\":\"OTRA\"", "\"Host\":\"127.0.0.1\""}},
    {"Set-Cookie, líneas crudas y cookies bloqueadas de una respuesta", false, false,
     R"({"method":"Network.responseReceivedExtraInfo","sessionId":"S1","params":{
         "headers":{"Set-Cookie":"NUEVA=valor-nuevo-123456; Path=/; HttpOnly\nKEYCLOAK=valor-kc-abcdefgh; Path=/auth/"},
         "headersText":"HTTP/1.1 302 Found\r\nSet-Cookie: NUEVA=valor-nuevo-123456; Path=/; HttpOnly\r\nLocation: /inicio\r\n\r\n",
         "blockedCookies":[{"cookieLine":"VIEJA=valor-viejo-zyxwvu; Path=/x",
                            "cookie":{"name":"VIEJA","value":"valor-viejo-zyxwvu"}}]}})",
     {"valor-nuevo-123456", "valor-kc-abcdefgh", "valor-viejo-zyxwvu"},
     {"NUEVA=«oculto»; Path=/; HttpOnly\\nKEYCLOAK=«oculto»; Path=/auth/",
      "Set-Cookie: NUEVA=«oculto»; Path=/; HttpOnly\\r\\nLocation: /inicio", "VIEJA=«oculto»; Path=/x"}},
    {"set-cookie de HTTP/2 en la respuesta de una redirección", false, false,
     R"({"method":"Network.requestWillBeSent","sessionId":"S1","params":{
         "redirectResponse":{"headers":{"set-cookie":"h2=valor-h2-qwertyui"}},
         "request":{"url":"http://127.0.0.1/inicio","method":"GET"}}})",
     {"valor-h2-qwertyui"}, {"http://127.0.0.1/inicio"}},
    {"línea cruda de un aviso de cookies", false, false,
     R"({"method":"Audits.issueAdded","params":{"issue":{"details":{"cookieIssueDetails":{
         "rawCookieLine":"RARA=valor-raro-poiuytre; SameSite=None","cookieWarningReasons":["WarnSameSiteNoneInsecure"]}}}}})",
     {"valor-raro-poiuytre"}, {"WarnSameSiteNoneInsecure", "SameSite=None"}},
    {"una cookie que se pone con un comando", true, false,
     R"({"id":8,"method":"Network.setCookie","params":{"name":"PUESTA","value":"valor-puesto-mnbvcx"}})",
     {"valor-puesto-mnbvcx"}, {"PUESTA"}},
    {"lo que se escribe en una contraseña", true, true,
     R"({"id":9,"method":"Input.insertText","params":{"text":"Cl4ve ñ\"x"},"sessionId":"S1"})",
     {"Cl4ve"}, {"Input.insertText", "«oculto»"}},
    {"la contraseña en el cuerpo de un formulario", false, false,
     R"({"method":"Network.requestWillBeSent","sessionId":"S1","params":{"request":{
         "url":"http://127.0.0.1/auth/login","method":"POST",
         "postData":"username=demo&password=Cl4ve+%C3%B1%22x&login=",
         "postDataEntries":[{"bytes":"dXNlcm5hbWU9ZGVtbyZwYXNzd29yZD1DbDR2ZQ=="}]}}})",
     {"Cl4ve", "dXNlcm5hbWU9ZGVtbyZwYXNzd29yZD1DbDR2ZQ=="}, {"username=demo&password=«oculto»&login="}},
    {"la contraseña y la sesión vueltas a ver en otras partes", false, false,
     R"({"id":10,"result":{"result":{"value":"tecleado: Cl4ve ñ\"x en /x;jsessionid=s3cr3t-sesion-0123456789"}}})",
     {"Cl4ve", "s3cr3t-sesion-0123456789"}, {"tecleado: «oculto» en /x;jsessionid=«oculto»"}, true},
    {"un valor corto sólo se oculta donde es una cookie", false, false,
     R"({"method":"Page.lifecycleEvent","sessionId":"S1","params":{"name":"load","frameId":"F1"}})",
     {}, {"\"frameId\":\"F1\"", "load"}},
};

TEST(Traza, NiContrasenasNiValoresDeCookiesLleganAlArchivo) {
  const std::string ruta = ruta_nueva();
  {
    Traza traza(ruta, std::chrono::steady_clock::now(), nullptr);
    for (const Caso& c : kCasos) {
      const Json mensaje = Json::parse(c.mensaje);
      const std::string texto = mensaje.dump(-1, ' ', c.ascii);
      if (c.enviado) {
        traza.enviado(texto, mensaje, c.secreto);
      } else {
        traza.recibido(texto, mensaje);
      }
    }
  }
  // Page texts and case data stay in it: the owner's alone, as the credentials.
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto lineas = lineas_de(ruta);
  ASSERT_EQ(lineas.size(), std::size(kCasos) + 1) << "una línea de encabezado y una por mensaje";
  for (std::size_t i = 0; i < std::size(kCasos); ++i) {
    SCOPED_TRACE(kCasos[i].etiqueta);
    const std::string& linea = lineas[i + 1];
    for (const auto& ausente : kCasos[i].ausentes) EXPECT_EQ(linea.find(ausente), std::string::npos) << linea;
    for (const auto& presente : kCasos[i].presentes) EXPECT_NE(linea.find(presente), std::string::npos) << linea;
    const Linea l = partir(linea);
    EXPECT_TRUE(Json::accept(l.mensaje)) << l.mensaje;
  }
}

// Over a connection: what is sent, what comes back and what Chrome tells on
// its own, each with its kind, its session and the time since the launch.
TEST(Traza, LaConexionAnotaComandosRespuestasYEventosConSuTiempo) {
  const std::string ruta = ruta_nueva();
  pruebas::ChromeFalso chrome;
  // Taken before the connection exists, so every time in the file counts from here and none can be
  // negative.
  const auto inicio = std::chrono::steady_clock::now();
  {
    navegador::cdp::Conexion conexion(
        std::make_unique<navegador::cdp::TransporteMarcos>(chrome.canal()), [](const Json&) {}, nullptr,
        std::make_unique<Traza>(ruta, inicio, nullptr));
    // llamar waits for its answer, so it runs on another thread while this one plays Chrome.
    auto r = std::async(std::launch::async,
                        [&] { return conexion.llamar({"Page.navigate", {{"url", "x"}}, "S1"}, Milisegundos(5000)); });
    // Chrome answers on the session the command went to.
    const Json navegar = chrome.esperar_escritos(1).at(0);
    // The answer copies the id of the command just written, which is how it is matched to the
    // waiting call.
    chrome.inyectar({{"id", navegar.at("id")}, {"result", {{"frameId", "F1"}}}, {"sessionId", "S1"}});
    // Waits for the call to finish before the event goes in, and rethrows here if the call failed.
    r.get();
    chrome.inyectar({{"method", "Page.loadEventFired"}, {"sessionId", "S1"}, {"params", {{"timestamp", 1}}}});
    // The reader thread writes the event; the next command must come after it
    // in the file, so it is sent once the event is there.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Four lines are the heading, the command, its answer and the event. The limit of five seconds
    // lets a missing event end in the assertions below instead of a test that hangs.
    while (lineas_de(ruta).size() < 4 && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Sent without a session, so this command and its answer are expected with "-" in that column.
    auto v = std::async(std::launch::async,
                        [&] { return conexion.llamar({"Browser.getVersion"}, Milisegundos(5000)); });
    chrome.responder("Browser.getVersion", {{"product", "Chrome/156"}});
    v.get();
    // Ends the channel while the connection still exists; the closing brace then destroys the
    // connection, and the trace it owns, before the file is read.
    chrome.morir();
  }
  const auto lineas = lineas_de(ruta);
  ASSERT_EQ(lineas.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> esperadas = {
      {"comando", "S1"}, {"respuesta", "S1"}, {"evento", "S1"}, {"comando", "-"}, {"respuesta", "-"}};
  // Starting at zero also rejects a negative first time. Equal times are accepted, as two messages
  // may fall on the same instant.
  double antes = 0;
  for (std::size_t i = 0; i < esperadas.size(); ++i) {
    SCOPED_TRACE(lineas[i + 1]);
    const Linea l = partir(lineas[i + 1]);
    EXPECT_EQ(l.tipo, esperadas[i].first);
    EXPECT_EQ(l.sesion, esperadas[i].second);
    EXPECT_GE(l.ms, antes);
    antes = l.ms;
  }
  EXPECT_NE(lineas[1].find("\"method\":\"Page.navigate\""), std::string::npos);
  EXPECT_NE(lineas[3].find("\"method\":\"Page.loadEventFired\""), std::string::npos);
  EXPECT_NE(lineas[5].find("Chrome/156"), std::string::npos);
}

// A trace that cannot be written says so once, and the work goes on.
TEST(Traza, UnArchivoQueNoSePuedeEscribirSeAvisaUnaVez) {
  const struct {
    const char* etiqueta;
    std::string ruta;
    std::errc codigo;
  } kArchivos[] = {
      {"carpeta que no existe", "/no/existe/traza.txt", std::errc::no_such_file_or_directory},
      {"disco lleno", "/dev/full", std::errc::no_space_on_device},
  };
  struct stat dispositivo {};
  ASSERT_EQ(::stat("/dev/full", &dispositivo), 0);
  for (const auto& c : kArchivos) {
    SCOPED_TRACE(c.etiqueta);
    std::vector<std::pair<std::string, std::error_code>> avisos;
    Traza traza(c.ruta, std::chrono::steady_clock::now(),
                [&](const std::string& ruta, const std::error_code& codigo) { avisos.emplace_back(ruta, codigo); });
    const Json mensaje = {{"method", "Page.loadEventFired"}, {"params", {{"relleno", std::string(10000, 'x')}}}};
    for (int i = 0; i < 20; ++i) traza.recibido(mensaje.dump(), mensaje);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].first, c.ruta);
    EXPECT_EQ(avisos[0].second, std::make_error_code(c.codigo)) << avisos[0].second.message();
  }
  // A device keeps its mode: only a trace file is made the owner's.
  struct stat despues {};
  ASSERT_EQ(::stat("/dev/full", &despues), 0);
  EXPECT_EQ(despues.st_mode, dispositivo.st_mode);
}

}  // namespace
