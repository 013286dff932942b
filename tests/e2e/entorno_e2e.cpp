/*
 * Runs one simulated portal for the whole test process and gives the tests helpers to steer it,
 * sign on to it, inspect what was saved and interrupt a run. The environment starts the portal and
 * sets the engine's variables; the helpers then reach that same instance through `portal()`, so
 * they work only between its `SetUp` and `TearDown`. Request counts accumulate in the portal until
 * `usar_escenario` clears them.
 */
#include <gtest/gtest.h>

#include "entorno_e2e.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/texto.h"
#include "portal_simulado/documentos.h"
#include "tramelio/indice.h"

namespace e2e {
namespace {

// Small enough to keep the suite quick, large enough that the portal's own
// scripts (a table redrawn in place, a toggle that unfolds) keep up.
constexpr const char* kEscalaEsperas = "0.1";

// Holds null before `SetUp` and after `TearDown`. Being a function-local static, it is built on
// first use and does not depend on initialization order between source files.
std::unique_ptr<portal_simulado::Portal>& instancia() {
  static std::unique_ptr<portal_simulado::Portal> p;
  return p;
}

class EntornoPortal : public ::testing::Environment {
 public:
  void SetUp() override {
    instancia() = std::make_unique<portal_simulado::Portal>(portal_simulado::cargar_escenario("demo"));
    instancia()->iniciar();
    // Before the engine reads its settings for the first time.
    comun::definir_variable_entorno("QUELVO_LEX_URL", instancia()->url_login());
    comun::definir_variable_entorno("QUELVO_HEADLESS", "1");
    comun::definir_variable_entorno("QUELVO_ESCALA_ESPERAS", kEscalaEsperas);
  }
  void TearDown() override { instancia().reset(); }
};

// The initializer registers the environment before `main` runs the tests. GoogleTest takes
// ownership of the pointer, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kEntorno = ::testing::AddGlobalTestEnvironment(new EntornoPortal);

}  // namespace

portal_simulado::Portal& portal() { return *instancia(); }

int respuestas_demoradas_mas_de(int ms) {
  int n = 0;
  for (const portal_simulado::Solicitud& s : portal().solicitudes()) n += s.demora_aleatoria_ms > ms;
  return n;
}

void usar_escenario(const std::string& nombre) {
  // Loaded before the portal is touched, so a fixture that fails to load by throwing leaves the
  // current scenario in place.
  const portal_simulado::Escenario nuevo = portal_simulado::cargar_escenario(nombre);
  portal().modificar_escenario([&](portal_simulado::Escenario& e) { e = nuevo; });
  portal().cerrar_sesiones();
  portal().limpiar_solicitudes();
}

ConsultaAbierta::ConsultaAbierta() : sesion(std::make_unique<tramelio::SesionPortal>(tramelio::abrir_portal())) {
  tramelio::ingresar_al_portal(*sesion, {"demo", "demo"});
  pagina = std::make_unique<navegador::Pagina>(tramelio::abrir_consultas_en_nueva_pestana(sesion->pagina));
}

// Runs before the members are destroyed, so the browser closes while `sesion` still exists.
ConsultaAbierta::~ConsultaAbierta() { sesion->navegador->cerrar(); }

pruebas::OpcionesEjecucion opciones_de_consola(const std::string& perfil) {
  pruebas::OpcionesEjecucion o;
  o.entorno = {{"HOME", perfil}, {"LOCALAPPDATA", perfil + "/Local"}};
  o.directorio = perfil;
  o.tiempo_limite_s = 240;
  return o;
}

std::set<std::string> archivos_en(const std::string& carpeta) {
  std::set<std::string> nombres;
  // Not recursive, and it throws when the folder does not exist.
  for (const auto& e : std::filesystem::directory_iterator(comun::ruta(carpeta))) {
    nombres.insert(comun::texto_de_ruta(e.path().filename()));
  }
  return nombres;
}

std::set<std::string> documentos_en(const std::string& carpeta) {
  std::set<std::string> nombres;
  for (const std::string& n : archivos_en(carpeta)) {
    if (n[0] != '.' && !comun::termina_con(n, ".txt") && n != tramelio::kManifiestoExpediente &&
        n != tramelio::kIndiceExpedienteHtml) {
      nombres.insert(n);
    }
  }
  return nombres;
}

std::size_t documentos_completos(const std::string& carpeta_causa) {
  const portal_simulado::Escenario e = portal().escenario();
  std::size_t completos = 0;
  for (const std::string& nombre : documentos_en(carpeta_causa)) {
    const std::string ruta = comun::unir_ruta(carpeta_causa, nombre);
    bool coincide = false;
    for (const auto& [id, doc] : e.documentos) coincide = coincide || portal_simulado::archivo_coincide(doc, ruta);
    EXPECT_TRUE(coincide) << "archivo incompleto o ajeno: " << nombre;
    // Counts the file even when nothing matched: `EXPECT_TRUE` records the failure and lets the
    // loop go on to name the others.
    ++completos;
  }
  return completos;
}

void documentos_lentos() {
  portal().modificar_escenario([](portal_simulado::Escenario& e) {
    for (auto& [id, doc] : e.documentos) {
      // 400 KiB at 200 KiB per second keeps each document in transit for about two seconds.
      doc.tamano = 400 * 1024;
      doc.bytes_por_segundo = 200 * 1024;
    }
  });
}

std::function<bool(const std::string&)> tras_documentos(int cuantos) {
  // Ignores the text it is given and recounts the portal's download requests at each call.
  // `cuantos` is captured by value because the function outlives this call.
  return [cuantos](const std::string&) {
    int vistas = 0;
    for (const auto& s : portal().solicitudes()) vistas += s.descarga ? 1 : 0;
    return vistas >= cuantos;
  };
}

std::string leer_si_existe(const std::string& ruta) { return comun::existe(ruta) ? comun::leer_archivo(ruta) : ""; }

// Goes by parentage, not by name: every direct child of this process gets SIGKILL.
void matar_chrome() {
  const pid_t yo = ::getpid();
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string nombre = e.path().filename().string();
    if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string linea;
    // A process may end between the listing and this read; it is then skipped.
    if (!std::getline(stat, linea)) continue;
    // "pid (comm) state ppid ...": comm may hold blanks, so read after its ")".
    std::istringstream resto(linea.substr(linea.rfind(')') + 1));
    // From "812 (a) b) S 640" the text after the last ")" is " S 640", giving state S and parent
    // 640.
    char estado = 0;
    pid_t padre = 0;
    if (resto >> estado >> padre && padre == yo) ::kill(std::stoi(nombre), SIGKILL);
  }
}

VigiaDeLinea::VigiaDeLinea(std::string prefijo, std::function<void()> accion, int vez)
    : prefijo_(std::move(prefijo)), accion_(std::move(accion)), faltan_(vez) {
  anterior_ = comun::instalar_sumidero([this](std::string_view pieza) {
    // With `vez` 2, matches take `faltan_` from 2 to 1 to 0, and the action runs at 0, before the
    // line is passed on. It then stays at 0, so later matches do nothing.
    if (faltan_ > 0 && !prefijo_.empty() && comun::empieza_con(pieza, prefijo_) && --faltan_ == 0) accion_();
    anterior_(pieza);
  });
}

// Puts back the sink found at construction, so nested watchers must end in reverse order.
VigiaDeLinea::~VigiaDeLinea() { comun::instalar_sumidero(std::move(anterior_)); }

::testing::AssertionResult contiene_en_orden(const std::vector<std::string>& lineas,
                                             const std::vector<std::string>& esperadas) {
  std::size_t i = 0;
  for (const std::string& esperada : esperadas) {
    while (i < lineas.size() && !comun::empieza_con(lineas[i], esperada)) ++i;
    if (i == lineas.size()) {
      return ::testing::AssertionFailure() << "falta, en orden, la línea que empieza con: '" << esperada << "'";
    }
    // Moves past the matched line so that it cannot also satisfy the next expectation: two equal
    // prefixes need two lines.
    ++i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
