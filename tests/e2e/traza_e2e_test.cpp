// The trace of the dialogue with Chrome, as support gets it from a lawyer's
// office: the sign-on and downloads on real Chromium, every command, answer
// and event timed in the reports folder, and nothing in it that opens the
// session (the password typed, the cookies' values).
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "soporte/guion.h"
#include "soporte/perfil_temporal.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace {

// Before the engine reads its settings for the first time.
class ConTraza : public ::testing::Environment {
 public:
  void SetUp() override { comun::definir_variable_entorno("QUELVO_TRAZA_NAVEGADOR", "1"); }
};
[[maybe_unused]] ::testing::Environment* const kConTraza = ::testing::AddGlobalTestEnvironment(new ConTraza);

// Unlike the demo's, it appears nowhere else; and it needs encoding in a form.
const char* const kClave = "Clave de prueba ñ&%=3";

std::set<std::string> trazas() {
  std::set<std::string> nombres;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(comun::ruta(comun::rutas().REPORTES_DIR), ec)) {
    const std::string nombre = comun::texto_de_ruta(e.path().filename());
    if (comun::empieza_con(nombre, "traza_navegador_")) nombres.insert(nombre);
  }
  return nombres;
}

// The trace a task wrote: the one file that was not there before it.
std::string traza_nueva(const std::set<std::string>& antes) {
  std::vector<std::string> nuevas;
  for (const auto& n : trazas()) {
    if (!antes.count(n)) nuevas.push_back(n);
  }
  EXPECT_EQ(nuevas.size(), 1u);
  return nuevas.empty() ? "" : comun::leer_archivo(comun::unir_ruta(comun::rutas().REPORTES_DIR, nuevas[0]));
}

TEST(Traza, ElIngresoYLasDescargasQuedanEnLaTrazaSinLaContrasenaNiLasCookies) {
  e2e::usar_escenario("demo");
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) { e.credenciales.contrasena = kClave; });
  pruebas::Guion guion({});
  const auto antes = trazas();
  const std::string carpeta = pruebas::carpeta_temporal_nueva("descargas");
  std::vector<navegador::Cookie> cookies;
  {
    tramelio::SesionPortal sesion = tramelio::abrir_portal(true);
    tramelio::ingresar_al_portal(sesion, {"demo", kClave});
    navegador::Pagina consulta = tramelio::abrir_consultas_en_nueva_pestana(sesion.pagina);
    // Outside the page, with the context's cookies.
    EXPECT_TRUE(tramelio::descargar_archivo_desde_href(consulta, e2e::portal().url_descarga("4810231"),
                                                       "05/03/2025 DESPACHO Autos a sentencia", carpeta,
                                                       comun::unir_ruta(carpeta, "pendientes.txt"), std::nullopt,
                                                       30000));
    // And by the browser itself, whose requests carry them as headers.
    navegador::Descarga descarga =
        sesion.contexto.esperar_descarga([&] { consulta.ir_a(e2e::portal().url_descarga("4810187")); });
    descarga.guardar_como(comun::unir_ruta(carpeta, "por_el_navegador.pdf"));
    cookies = sesion.contexto.cookies();
    tramelio::cerrar_sesion_portal(sesion, 0);
  }
  const std::string traza = traza_nueva(antes);
  ASSERT_FALSE(traza.empty());

  const std::string clave = kClave;
  for (const std::string& forma : {clave, std::string("Clave+de+prueba"), std::string("Clave%20de%20prueba")}) {
    EXPECT_EQ(traza.find(forma), std::string::npos) << "la contraseña (" << forma << ") llegó a la traza";
  }
  std::set<std::string> nombres;
  for (const auto& c : cookies) {
    nombres.insert(c.nombre);
    EXPECT_EQ(traza.find(c.valor), std::string::npos) << "el valor de la cookie " << c.nombre << " llegó a la traza";
  }
  EXPECT_TRUE(nombres.count("JSESSIONID")) << "la sesión del portal es una de las cookies revisadas";
  EXPECT_TRUE(nombres.count("KEYCLOAK_SESSION"));

  // Every line after the heading: milliseconds, kind, session, the message.
  std::istringstream lineas(traza);
  std::string linea;
  std::getline(lineas, linea);
  EXPECT_TRUE(comun::empieza_con(linea, "# ")) << linea;
  std::set<std::string> tipos;
  double antes_ms = 0;
  int n = 0;
  while (std::getline(lineas, linea)) {
    std::vector<std::string> campos;
    std::istringstream partes(linea);
    for (std::string campo; campos.size() < 3 && std::getline(partes, campo, '\t');) campos.push_back(campo);
    campos.emplace_back();
    std::getline(partes, campos.back());
    ASSERT_FALSE(campos.back().empty()) << linea;
    const double ms = std::stod(campos[0]);
    EXPECT_GE(ms, antes_ms) << linea;
    antes_ms = ms;
    tipos.insert(campos[1]);
    EXPECT_FALSE(campos[2].empty()) << linea;
    ++n;
  }
  EXPECT_EQ(tipos, (std::set<std::string>{"comando", "respuesta", "evento"}));
  EXPECT_GT(n, 50);
  for (const char* visto : {"\"method\":\"Page.navigate\"",
                            "\"method\":\"Input.insertText\",\"params\":{\"text\":\"«oculto»\"}",
                            "\"method\":\"Storage.getCookies\"",
                            "\"method\":\"Browser.downloadWillBegin\"",
                            "\"method\":\"Network.requestWillBeSentExtraInfo\"",
                            "JSESSIONID=«oculto»",
                            "KEYCLOAK_SESSION=«oculto»; Path=/auth/realms/pjn/; HttpOnly",
                            "password=«oculto»"}) {
    EXPECT_NE(traza.find(visto), std::string::npos) << visto;
  }
}

// A trace that cannot be written takes one line of the task, never the task.
TEST(Traza, SiNoSePuedeEscribirLaTareaSigueYLoDiceEnUnaLinea) {
  e2e::usar_escenario("demo");
  const std::string reportes = comun::rutas().REPORTES_DIR;
  std::error_code ec;
  std::filesystem::remove_all(comun::ruta(reportes), ec);
  comun::crear_carpetas(comun::texto_de_ruta(comun::ruta(reportes).parent_path()));
  comun::escribir_archivo_atomico(reportes, "un archivo donde iba la carpeta");
  pruebas::Guion guion({});
  {
    tramelio::SesionPortal sesion = tramelio::abrir_portal();
    tramelio::ingresar_al_portal(sesion, {"demo", "demo"});
    EXPECT_NO_THROW(tramelio::abrir_consultas_en_nueva_pestana(sesion.pagina));
    tramelio::cerrar_sesion_portal(sesion, 0);
  }
  std::filesystem::remove(comun::ruta(reportes), ec);
  int avisos = 0;
  for (const std::string& l : guion.lineas()) {
    if (comun::empieza_con(l, "No pude escribir la traza del navegador: ")) {
      ++avisos;
      EXPECT_NE(l.find(reportes), std::string::npos) << l;
    }
  }
  EXPECT_EQ(avisos, 1) << guion.salida();
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"Abriendo sistema...", "Login OK", "Nueva pestaña detectada"}))
      << guion.salida();
}

}  // namespace
