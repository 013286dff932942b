// The console program as a lawyer runs it: the menu, the prompts, the whole
// download, the add to the watch list, a download cut by SIGKILL that
// resumes on the next run without a truncated file under any document name,
// one stopped by SIGTERM that leaves no browser profile behind, a broken
// watch list that does not stand in the way of a download, and a whole
// download in which Chrome talks to nobody but the portal.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "navegador/navegador.h"
#include "portal_simulado/documentos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/indice.h"

namespace fs = std::filesystem;

namespace {

using comun::Registro;

// The answers of a console download of CCC 16351/2025 with the demo account.
std::string respuestas_descarga(const std::string& al_final) {
  return "1\ndemo\ndemo\nn\nccc\n 16351 \n2025\nn\n" + al_final + "0\n";
}

// "https://update.googleapis.com", "accounts.google.com:443" or
// "http://127.0.0.1:8080/x" → the host alone.
std::string anfitrion_de(std::string direccion) {
  if (const auto esquema = direccion.find("://"); esquema != std::string::npos) direccion.erase(0, esquema + 3);
  direccion = direccion.substr(0, direccion.find_first_of("/?#"));
  if (comun::empieza_con(direccion, "[")) return direccion.substr(0, direccion.find(']') + 1);
  return direccion.substr(0, direccion.find(':'));
}

// Every host Chrome looked up or sent a request to, as its own network log
// (--log-net-log) records them: a lookup that failed counts too.
std::set<std::string> anfitriones_del_registro_de_red(const std::string& ruta) {
  const nlohmann::json registro = nlohmann::json::parse(comun::leer_archivo(ruta));
  std::set<int> de_resolucion;
  int inicio_de_pedido = -1;
  for (const auto& [nombre, tipo] : registro.at("constants").at("logEventTypes").items()) {
    if (comun::empieza_con(nombre, "HOST_RESOLVER")) de_resolucion.insert(tipo.get<int>());
    if (nombre == "URL_REQUEST_START_JOB") inicio_de_pedido = tipo.get<int>();
  }
  std::set<std::string> anfitriones;
  for (const auto& evento : registro.at("events")) {
    const nlohmann::json parametros = evento.value("params", nlohmann::json::object());
    const int tipo = evento.value("type", -1);
    if (de_resolucion.count(tipo) != 0 && parametros.contains("host")) {
      anfitriones.insert(anfitrion_de(parametros["host"].get<std::string>()));
    }
    if (tipo == inicio_de_pedido && parametros.contains("url")) {
      anfitriones.insert(anfitrion_de(parametros["url"].get<std::string>()));
    }
  }
  return anfitriones;
}

class Consola : public ::testing::Test {
 protected:
  void SetUp() override {
    perfil_ = pruebas::carpeta_temporal_nueva("consola");
    opciones_ = e2e::opciones_de_consola(perfil_);
  }
  pruebas::Ejecucion correr(const std::string& entrada) {
    return pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, entrada, opciones_);
  }
  std::string carpeta(const std::string& nombre) const {
    return perfil_ + "/Documents/Quelvo/descargas/seguimiento/" + nombre;
  }
  std::string datos(const std::string& archivo) const { return perfil_ + "/Local/Quelvo/data/" + archivo; }

  std::string perfil_;
  pruebas::OpcionesEjecucion opciones_;
};

TEST_F(Consola, DescargaCompletaYAltaEnSeguimiento) {
  e2e::usar_escenario("demo");
  const auto e = correr(respuestas_descarga("s\n  Pérez c/ Gómez \n"));
  ASSERT_EQ(e.codigo, 0) << e.salida;
  EXPECT_NE(e.salida.find("¿Querés excluir las cédulas de la descarga? (s/n): "), std::string::npos);
  EXPECT_NE(e.salida.find("Recorrido terminado."), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Causa agregada a la lista de seguimiento."), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Saliendo de Quelvo."), std::string::npos);
  EXPECT_EQ(e.salida.find("demo\n"), std::string::npos);  // nothing echoes the password through a pipe

  const std::string documentos = carpeta("Ccc_16351_2025");
  EXPECT_EQ(e2e::documentos_completos(documentos), 17u);
  EXPECT_FALSE(comun::existe(datos("checkpoint.json")));

  const Registro lista = comun::leer_json(datos("lista_seguimiento.json"));
  ASSERT_EQ(lista.size(), 1u);
  const Registro& entrada = lista[0];
  EXPECT_EQ(entrada["jurisdiccion"], "CCC");
  EXPECT_EQ(entrada["numero"], "16351");
  EXPECT_EQ(entrada["referencia"], "Pérez c/ Gómez");
  EXPECT_EQ(entrada["modo_alta"], "descarga_completa");
  EXPECT_EQ(entrada["ultima_referencia_tipo"], "sin_inicializar");
  EXPECT_TRUE(entrada["ultima_actuacion_firma"].is_null());
  EXPECT_EQ(entrada["resultado_opcion"], 1);
  EXPECT_TRUE(entrada["resultado_fila_index"].is_number());
  EXPECT_TRUE(comun::empieza_con(entrada["resultado_texto"].get<std::string>(), "CCC 016351/2025"));
  EXPECT_EQ(entrada["expediente_pendiente_seleccion"], false);
  EXPECT_EQ(entrada["seguimiento_inicializado"], false);
  // The entry points at the folder that holds the documents; no empty folder
  // named with the reference is made beside it.
  EXPECT_EQ(entrada["carpeta_causa"], documentos);
  EXPECT_FALSE(comun::existe(carpeta("Ccc_16351_2025__Pérez C Gómez")));
}

// The browser layer knows no setting: the engine names its own when the
// Chrome it points at is not there.
TEST_F(Consola, UnChromeQueNoEstaSeExplicaConElAjusteQueLoIndica) {
  e2e::usar_escenario("demo");
  opciones_.entorno["QUELVO_CHROME"] = "/no/existe/chrome";
  const auto e = correr(respuestas_descarga(""));
  EXPECT_NE(e.salida.find("No encontré Chrome en \"/no/existe/chrome\" (la variable QUELVO_CHROME). Revisá la ruta o "
                          "indicá otra con la variable QUELVO_CHROME."),
            std::string::npos)
      << e.salida;
}

// What Chrome keeps in the temporary area besides its profile, by name: its
// own org.chromium.Chromium.* folders, which it clears only when it closes.
std::set<std::string> restos_de_chrome(const std::string& temporales) {
  std::set<std::string> restos;
  for (const auto& entrada : fs::directory_iterator(temporales)) {
    const std::string nombre = entrada.path().filename().string();
    if (comun::empieza_con(nombre, "quelvo-chrome-") || comun::empieza_con(nombre, "org.chromium.Chromium.")) {
      restos.insert(nombre);
    }
  }
  return restos;
}

// A crash of the program leaves the browser's profile and temporary files
// behind (the browser dies with it): the next run removes them.
TEST_F(Consola, CortadaConSigkillRetomaSinArchivosTruncados) {
  e2e::usar_escenario("demo");
  e2e::documentos_lentos();
  const std::string temporales = pruebas::carpeta_temporal_corta();
  opciones_.entorno["TMPDIR"] = temporales;
  opciones_.matar_si = e2e::tras_documentos(5);
  const auto cortada = correr(respuestas_descarga("n\n"));
  EXPECT_EQ(cortada.codigo, -9) << cortada.salida;
  const std::string documentos = carpeta("Ccc_16351_2025");
  ASSERT_TRUE(comun::existe(datos("checkpoint.json")));
  const std::size_t antes = e2e::documentos_completos(documentos);
  EXPECT_LT(antes, 17u);

  opciones_.matar_si = nullptr;
  const auto retomada = correr(respuestas_descarga("n\n"));
  ASSERT_EQ(retomada.codigo, 0) << retomada.salida;
  EXPECT_NE(retomada.salida.find("Se detectó una descarga anterior incompleta."), std::string::npos)
      << retomada.salida;
  EXPECT_EQ(e2e::documentos_completos(documentos), 17u);
  EXPECT_FALSE(comun::existe(datos("checkpoint.json")));
  // Nothing half written is left beside the documents either.
  for (const auto& entrada : fs::directory_iterator(documentos)) {
    EXPECT_NE(entrada.path().filename().string()[0], '.') << entrada.path();
  }
  EXPECT_EQ(restos_de_chrome(temporales), std::set<std::string>{});
}

// Stopped by the system (SIGTERM) in the middle of a download: the browser is
// closed and its profile, with the session's cookies, removed, and its
// temporary files with it; what else is in the temporary area, even under a
// name like Chrome's, stays; the checkpoint stays for the next run.
TEST_F(Consola, DetenidaConSigtermNoDejaElPerfilDelNavegadorYConservaElCheckpoint) {
  e2e::usar_escenario("demo");
  e2e::documentos_lentos();
  const std::string temporales = pruebas::carpeta_temporal_corta();
  const std::string ajena = temporales + "/org.chromium.Chromium.ajena";
  comun::crear_carpetas(ajena);
  opciones_.entorno["TMPDIR"] = temporales;
  opciones_.matar_si = e2e::tras_documentos(3);
  opciones_.senal = SIGTERM;
  const auto detenida = correr(respuestas_descarga("n\n"));
  EXPECT_EQ(detenida.codigo, 128 + SIGTERM) << detenida.salida;
  EXPECT_TRUE(comun::existe(datos("checkpoint.json")));
  EXPECT_EQ(restos_de_chrome(temporales), std::set<std::string>{"org.chromium.Chromium.ajena"});
}

// A watch list broken by hand: the console names it and the way out at the
// start, a whole download still runs, the add after it refuses with the same
// words, and the file keeps every byte.
TEST_F(Consola, ConLaListaRotaLaDescargaSigueYLaListaNoSeToca) {
  e2e::usar_escenario("demo");
  const std::string lista = datos("lista_seguimiento.json");
  const std::string rota = "[{\"jurisdiccion\": \"CIV\", \"numero\": \"1\",, }]";
  comun::crear_carpetas(perfil_ + "/Local/Quelvo/data");
  comun::escribir_archivo_atomico(lista, rota);
  const auto e = correr(respuestas_descarga("s\nPérez\n"));
  ASSERT_EQ(e.codigo, 0) << e.salida;
  const std::string aviso = "No pude leer la lista de seguimiento (" + lista +
                            "): no es JSON válido (línea 1, columna 40). La dejé como estaba. Corregila, o movela a "
                            "otra carpeta y Quelvo arma una lista nueva, vacía, la próxima vez que arranque.";
  const auto al_inicio = e.salida.find(aviso + "\n");
  EXPECT_LT(al_inicio, e.salida.find("1. Descargar expediente")) << e.salida;
  EXPECT_NE(e.salida.find("Recorrido terminado."), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Error: " + aviso), std::string::npos) << e.salida;
  EXPECT_EQ(e.salida.find("Causa agregada a la lista de seguimiento."), std::string::npos) << e.salida;
  EXPECT_EQ(e2e::documentos_completos(carpeta("Ccc_16351_2025")), 17u);
  EXPECT_EQ(comun::leer_archivo(lista), rota);
}

// A watch list nested a hundred thousand deep and a registry holding a
// number beyond a double once took the program down or printed the JSON
// library's English: both are named in Spanish, the whole download still
// runs, the notices check refuses with the registry's name, and neither file
// loses a byte.
TEST_F(Consola, ConLaListaYElRegistroIlegiblesLaDescargaSigueYNingunoSeToca) {
  e2e::usar_escenario("demo");
  const std::string lista = datos("lista_seguimiento.json");
  const std::string registro = datos("cedulas_descargadas.json");
  const std::string anidada = std::string(100000, '[') + std::string(100000, ']');
  const std::string enorme = R"({"ultima_cedula_id": 1e400, "cedulas": {}})";
  comun::crear_carpetas(perfil_ + "/Local/Quelvo/data");
  comun::escribir_archivo_atomico(lista, anidada);
  comun::escribir_archivo_atomico(registro, enorme);
  const auto e = correr(respuestas_descarga("n\n6\ndemo\ndemo\nn\n"));
  ASSERT_EQ(e.codigo, 0) << e.salida;
  const std::string aviso_lista = "No pude leer la lista de seguimiento (" + lista +
                                  "): tiene listas u objetos anidados a más de 64 niveles. La dejé como estaba.";
  EXPECT_LT(e.salida.find(aviso_lista), e.salida.find("1. Descargar expediente")) << e.salida;
  EXPECT_NE(e.salida.find("Recorrido terminado."), std::string::npos) << e.salida;
  EXPECT_EQ(e2e::documentos_completos(carpeta("Ccc_16351_2025")), 17u);
  EXPECT_NE(e.salida.find("Error: No pude leer el registro de cédulas descargadas (" + registro +
                          "): tiene un número demasiado grande (línea 1, columna 22). Lo dejé como estaba y no "
                          "chequeo cédulas"),
            std::string::npos)
      << e.salida;
  EXPECT_EQ(e.salida.find("json.exception"), std::string::npos) << e.salida;
  EXPECT_EQ(comun::leer_archivo(lista), anidada);
  EXPECT_EQ(comun::leer_archivo(registro), enorme);
}

// The lawyer's Chrome reaches no Google service of its own accord during a
// whole download, sign-on form included: Chrome's own network log of the run
// names no host but the portal's (on this closed network a call home fails,
// but its lookup is still there).
TEST_F(Consola, EnUnaDescargaEnteraChromeNoLlamaANadieMasQueAlPortal) {
  e2e::usar_escenario("demo");
  const std::string aparte = pruebas::carpeta_temporal_nueva("chrome-con-registro");
  const std::string registro = aparte + "/red.json";
  const std::string chrome = aparte + "/chrome";
  comun::escribir_archivo_atomico(chrome, "#!/bin/sh\nexec '" + navegador::cdp::encontrar_chrome() +
                                              "' --log-net-log='" + registro + "' \"$@\"\n");
  ASSERT_EQ(::chmod(chrome.c_str(), 0755), 0);
  opciones_.entorno["QUELVO_CHROME"] = chrome;
  const auto e = correr(respuestas_descarga("n\n"));
  ASSERT_EQ(e.codigo, 0) << e.salida;
  ASSERT_EQ(e2e::documentos_completos(carpeta("Ccc_16351_2025")), 17u);
  EXPECT_EQ(anfitriones_del_registro_de_red(registro), std::set<std::string>{"127.0.0.1"});
}

}  // namespace
