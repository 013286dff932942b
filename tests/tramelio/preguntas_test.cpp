/*
 * Checks what the program asks for before it opens the portal: the Lex login, whether to use or
 * keep a stored one, and the data of a case. Most tests call the functions in this process, with a
 * scripted Guion that gives the answers and records prompts and output; the ConsolaReal ones run
 * the console program as a child, through a terminal or a pipe. Environment variables, working
 * folder, stored login and desktop flag are shared by the whole process, so the fixture resets
 * them around each test, and each table case must set up its own state after a reset.
 */
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "soporte/guion.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/acceso.h"

namespace {

using V = std::vector<std::string>;

// Compared letter by letter with what the program prints, final blank included.
const std::string kPreguntaGuardadas = "Se encontraron credenciales guardadas. ¿Querés usarlas? (s/n): ";
const std::string kPreguntaGuardar = "¿Querés guardar estas credenciales para la próxima? (s/n): ";

// Each test runs in a folder of its own (".env" is read from the working
// folder), with no credentials in the environment or the cache.
class Preguntas : public ::testing::Test {
 protected:
  // The old folder is noted before moving, since TearDown needs it to go back. The new one starts
  // without a ".env", so a login can't come from wherever the tests were launched.
  void SetUp() override {
    anterior_ = std::filesystem::current_path();
    std::filesystem::current_path(pruebas::carpeta_temporal_nueva("cwd"));
    limpiar();
  }
  void TearDown() override {
    std::filesystem::current_path(anterior_);
    limpiar();
  }
  // Also called between the cases of a table, so that no login or desktop flag passes from one to
  // the next. It does not touch the arguments given to registrar_argumentos: a test that registers
  // "--gui" has to take it back itself.
  static void limpiar() {
    ::unsetenv("LEX_USUARIO");
    ::unsetenv("LEX_PASSWORD");
    // Removing a file that isn't there is not an error for std::filesystem::remove, so this works
    // before anything was stored.
    std::filesystem::remove(comun::ruta(comun::rutas().CREDENCIALES_GUI_FILE));
    tramelio::_tramelio_gui = false;
  }

 private:
  std::filesystem::path anterior_;
};

struct CasoCredenciales {
  const char* etiqueta;
  const char* env_usuario;  // nullptr = unset
  // An empty string means set but empty, which is not the same case as nullptr; the pair then
  // counts as incomplete and is not offered.
  const char* env_password;
  bool cache;               // the cache holds ("cache_u", "cache_p")
  bool gui;
  // Typed answers in the order they are used up. The password is not among them: it comes from
  // contrasena_tipeada, and its prompt is recorded with a leading "*".
  V respuestas;
  const char* contrasena_tipeada;
  V preguntas_esperadas;
  std::optional<tramelio::Credenciales> esperado;  // nothing = the error below
  const char* error;
};

// An environment pair is offered only when complete: with "u" and an empty password the stored
// pair is offered instead, and "cache_u" comes back, not "u". Only "s" accepts, trimmed and in
// either case; "si" or an empty line leads to new credentials. On the desktop neither question is
// asked. Both values are requested before either is checked, so an empty user still shows the
// password prompt. A password of blanks is refused, yet " pw " is returned untouched.
const CasoCredenciales kCasos[] = {
    // The user loses its blanks; the password keeps them.
    {"nada guardado: pregunta y ofrece guardar", nullptr, nullptr, false, false, {"  ana  ", "n"}, " pw ",
     {"Usuario Lex: ", "*Contraseña Lex: ", kPreguntaGuardar}, tramelio::Credenciales{"ana", " pw "}, ""},
    {"entorno completo aceptado con S y blanco", " u ", " p ", false, false, {"S "}, "",
     {kPreguntaGuardadas}, tramelio::Credenciales{" u ", " p "}, ""},
    {"si no es s: pide nuevas", "u", "p", false, false, {"si", "nuevo", "n"}, "clave",
     {kPreguntaGuardadas, "Usuario Lex: ", "*Contraseña Lex: ", kPreguntaGuardar},
     tramelio::Credenciales{"nuevo", "clave"}, ""},
    {"respuesta vacía: pide nuevas", "u", "p", false, false, {"", "nuevo", "n"}, "clave",
     {kPreguntaGuardadas, "Usuario Lex: ", "*Contraseña Lex: ", kPreguntaGuardar},
     tramelio::Credenciales{"nuevo", "clave"}, ""},
    {"contraseña de entorno vacía: mira el caché", "u", "", true, false, {"s"}, "",
     {kPreguntaGuardadas}, tramelio::Credenciales{"cache_u", "cache_p"}, ""},
    {"contraseña de entorno vacía y sin caché: no ofrece", "u", "", false, false, {"a", "n"}, "b",
     {"Usuario Lex: ", "*Contraseña Lex: ", kPreguntaGuardar}, tramelio::Credenciales{"a", "b"}, ""},
    {"escritorio: nunca ofrece lo guardado", "u", "p", true, true, {"a"}, "b",
     {"Usuario Lex: ", "*Contraseña Lex: "}, tramelio::Credenciales{"a", "b"}, ""},
    {"escritorio: la contraseña tal cual", nullptr, nullptr, false, true, {" a "}, "\tb c ",
     {"Usuario Lex: ", "*Contraseña Lex: "}, tramelio::Credenciales{"a", "\tb c "}, ""},
    {"usuario vacío tras preguntar ambos", nullptr, nullptr, false, false, {"  "}, "",
     {"Usuario Lex: ", "*Contraseña Lex: "}, std::nullopt, "El usuario no puede estar vacío"},
    {"contraseña vacía", nullptr, nullptr, false, true, {"ana"}, "   ",
     {"Usuario Lex: ", "*Contraseña Lex: "}, std::nullopt, "La contraseña no puede estar vacía"},
};

TEST_F(Preguntas, PedirCredenciales) {
  for (const auto& c : kCasos) {
    SCOPED_TRACE(c.etiqueta);
    limpiar();
    if (c.env_usuario) comun::definir_variable_entorno("LEX_USUARIO", c.env_usuario);
    if (c.env_password) comun::definir_variable_entorno("LEX_PASSWORD", c.env_password);
    if (c.cache) tramelio::guardar_credenciales_en_env("cache_u", "cache_p");
    // Set after limpiar(), which turns the flag off.
    tramelio::_tramelio_gui = c.gui;

    // Has to exist before the call, which takes its answers from it; each case gets a new one, so
    // recorded prompts don't pile up.
    pruebas::Guion guion(c.respuestas, c.contrasena_tipeada);
    if (c.esperado) {
      const tramelio::Credenciales r = tramelio::pedir_credenciales();
      EXPECT_EQ(r.usuario, c.esperado->usuario);
      EXPECT_EQ(r.contrasena, c.esperado->contrasena);
    } else {
      try {
        tramelio::pedir_credenciales();
        // Reached only if the call returned; ADD_FAILURE records that without ending the loop, so
        // the remaining cases still run.
        ADD_FAILURE() << "debía fallar";
      } catch (const tramelio::ErrorTramelio& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
    // Checked for failed cases too, as the error alone would not show which prompts came before
    // it.
    EXPECT_EQ(guion.preguntas(), c.preguntas_esperadas);
    // Searching for an empty string finds it at position 0, so a case with no typed password would
    // fail here without this condition.
    if (*c.contrasena_tipeada) {
      EXPECT_EQ(guion.salida().find(c.contrasena_tipeada), std::string::npos);
    }
  }
}

TEST_F(Preguntas, UsarGuardadasLoAnuncia) {
  comun::definir_variable_entorno("LEX_USUARIO", "u");
  comun::definir_variable_entorno("LEX_PASSWORD", "p");
  pruebas::Guion guion({"s"});
  tramelio::pedir_credenciales();
  EXPECT_EQ(guion.lineas(), V{"Usando credenciales guardadas."});
}

// "Guardar" answered yes marks the typed pair; nothing is stored before the
// portal has accepted it (the login stores it).
TEST_F(Preguntas, GuardarLasTipeadasQuedaParaCuandoElPortalLasAcepte) {
  pruebas::Guion guion({"ana", " S "}, "clave-secreta");
  const tramelio::Credenciales r = tramelio::pedir_credenciales();
  // The " S " is trimmed and taken as yes; recordar carries that answer to the login.
  EXPECT_TRUE(r.recordar);
  EXPECT_FALSE(comun::existe(comun::rutas().CREDENCIALES_GUI_FILE));
  EXPECT_TRUE(guion.lineas().empty()) << guion.salida();
  // A plain Enter counts as no, the same as "n".
  for (const V& no_guardar : {V{"ana", "n"}, V{"ana", ""}}) {
    pruebas::Guion otro(no_guardar, "clave-secreta");
    EXPECT_FALSE(tramelio::pedir_credenciales().recordar);
  }
}

TEST_F(Preguntas, ArchivoEnvDelDirectorioDeTrabajo) {
  // A relative path, so it lands in the folder SetUp moved to. The single quotes keep the blanks
  // and the "#" in the password, which might otherwise start a comment.
  comun::escribir_archivo_atomico(".env", "LEX_USUARIO=del_env\nLEX_PASSWORD='p # q'\n");
  pruebas::Guion guion({"s"});
  const auto r = tramelio::pedir_credenciales();
  EXPECT_EQ(r.usuario, "del_env");
  EXPECT_EQ(r.contrasena, "p # q");
}

// A .env gives the Lex login and nothing else: no setting of the program
// (the portal's address the password goes to, the program run as Chrome).
TEST_F(Preguntas, DelArchivoEnvSoloSeTomanElUsuarioYLaContrasena) {
  const std::vector<const char*> ajenas = {"QUELVO_LEX_URL", "QUELVO_CHROME", "QUELVO_HEADLESS", "OTRA_VARIABLE_T"};
  // Cleared first, so that a variable found defined at the end can only have come from the ".env".
  for (const char* v : ajenas) ::unsetenv(v);
  comun::escribir_archivo_atomico(".env",
                                  "LEX_USUARIO=del_env\nLEX_PASSWORD=clave\n"
                                  "QUELVO_LEX_URL=http://127.0.0.1:9/robar-la-clave\nQUELVO_CHROME=/tmp/otro-programa\n"
                                  "QUELVO_HEADLESS=1\nOTRA_VARIABLE_T=x\n");
  pruebas::Guion guion({"s"});
  const auto r = tramelio::pedir_credenciales();
  EXPECT_EQ(r.usuario, "del_env");
  EXPECT_EQ(r.contrasena, "clave");
  for (const char* v : ajenas) EXPECT_FALSE(comun::variable_entorno_definida(v)) << v;
  // Read after pedir_credenciales, when the ".env" has already been used: a variable let through
  // from it would show in these settings.
  const comun::Ajustes ajustes = comun::leer_ajustes();
  EXPECT_FALSE(comun::contiene(ajustes.lex_url, "robar-la-clave")) << ajustes.lex_url;
  EXPECT_EQ(ajustes.chrome, "");
}

TEST_F(Preguntas, ElEscritorioNoOfreceLoDelArchivoEnv) {
  comun::escribir_archivo_atomico(".env", "LEX_USUARIO=u\nLEX_PASSWORD=p\n");
  const char* argv[] = {"quelvo", "--gui"};
  tramelio::registrar_argumentos(2, argv);
  pruebas::Guion guion({"ana"}, "pw");
  tramelio::pedir_credenciales();
  // A count of 0 takes "--gui" back; left registered, it would make later tests in this process
  // run as the desktop. The parentheses around the expected list below keep the macro from
  // splitting it at its comma.
  tramelio::registrar_argumentos(0, argv);
  EXPECT_EQ(guion.preguntas(), (V{"Usuario Lex: ", "*Contraseña Lex: "}));
}

// Either source is enough: the flag, or "--gui" among the registered arguments. Each registration
// replaces the one before, so the same array with a count of 1 no longer reaches "--gui" and the
// mode goes off.
TEST_F(Preguntas, ModoEscritorio) {
  EXPECT_FALSE(tramelio::ejecutando_desde_interfaz());
  tramelio::_tramelio_gui = true;
  EXPECT_TRUE(tramelio::ejecutando_desde_interfaz());
  tramelio::_tramelio_gui = false;
  const char* argv[] = {"tramelio", "x", "--gui"};
  tramelio::registrar_argumentos(3, argv);
  EXPECT_TRUE(tramelio::ejecutando_desde_interfaz());
  tramelio::registrar_argumentos(1, argv);
  EXPECT_FALSE(tramelio::ejecutando_desde_interfaz());
}

struct CasoCausa {
  const char* etiqueta;
  V respuestas;
  // Left empty in the rows that fail, where it is not compared.
  tramelio::Causa esperado;
  const char* error;  // empty = success
};

// Values are trimmed and only the jurisdiction goes to capitals; the number stays text, so "
// 016351 " keeps its zero as "016351". Checks run in the order of the prompts: with number and
// year both empty, the error names the number.
const CasoCausa kCausas[] = {
    {"recorta, mayúsculas y conserva ceros", {"ccc ", "  016351 ", " 2025"}, {"CCC", "016351", "2025"}, ""},
    {"no valida dígitos", {"civ", "12a", "año"}, {"CIV", "12a", "año"}, ""},
    {"número vacío tras preguntar el año", {"ccc", " ", ""}, {}, "El número no puede estar vacío"},
    {"jurisdicción primero", {"", "", ""}, {}, "La jurisdicción no puede estar vacía"},
    {"año vacío", {"ccc", "1", ""}, {}, "El año no puede estar vacío"},
};

TEST_F(Preguntas, PedirDatosCausa) {
  // The same three prompts are expected in every case, failures included, because nothing is
  // checked until all three have been answered.
  const V preguntas = {"Ingresá jurisdicción (ej. CCC, CFP, CIV, COM): ", "Ingresá número de causa: ",
                       "Ingresá año de la causa: "};
  for (const auto& c : kCausas) {
    SCOPED_TRACE(c.etiqueta);
    pruebas::Guion guion(c.respuestas);
    if (*c.error == '\0') {
      const auto d = tramelio::pedir_datos_causa();
      EXPECT_EQ(d.jurisdiccion, c.esperado.jurisdiccion);
      EXPECT_EQ(d.numero, c.esperado.numero);
      EXPECT_EQ(d.anio, c.esperado.anio);
    } else {
      try {
        tramelio::pedir_datos_causa();
        ADD_FAILURE() << "debía fallar";
      } catch (const tramelio::ErrorTramelio& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
    EXPECT_EQ(guion.preguntas(), preguntas);
  }
}

TEST(RespuestaSi, SoloEseEsSi) {
  EXPECT_TRUE(tramelio::es_respuesta_si(" S "));
  EXPECT_TRUE(tramelio::es_respuesta_si("s"));
  for (const char* no : {"si", "", "n", "sí", "yes"}) EXPECT_FALSE(tramelio::es_respuesta_si(no)) << no;
}

// The console program on a real terminal: the typed user is echoed, the
// password is not; through a pipe the password line is read all the same.
// The year is left empty so the task ends before any browser starts.
TEST(ConsolaReal, LaContrasenaNoSeVeEnLaTerminal) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("pty");
  pruebas::OpcionesEjecucion o;
  o.entorno = {{"HOME", perfil}, {"LOCALAPPDATA", perfil + "/Local"}};
  o.directorio = perfil;
  // One line per prompt: menu option 1, user, password, "n" to storing them, jurisdiction, number,
  // the empty year, and 0 to leave the menu. A new prompt in between would shift every later
  // answer.
  const std::string entrada = "1\nana-usuaria\nclave-muy-secreta\nn\nccc\n123\n\n0\n";
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "tubería");
    o.terminal = terminal;
    const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, entrada, o);
    // The failed task returns to the menu and the program leaves by option 0, so the exit code is
    // still 0.
    EXPECT_EQ(e.codigo, 0) << e.salida;
    EXPECT_NE(e.salida.find("Contraseña Lex: "), std::string::npos) << e.salida;
    EXPECT_NE(e.salida.find("Error: El año no puede estar vacío"), std::string::npos) << e.salida;
    EXPECT_NE(e.salida.find("Saliendo de Quelvo."), std::string::npos) << e.salida;
    EXPECT_EQ(e.salida.find("clave-muy-secreta"), std::string::npos) << e.salida;
    // The user is only looked for here because the echo is the terminal's doing; a pipe doesn't
    // repeat what is written to it.
    if (terminal) {
      EXPECT_NE(e.salida.find("ana-usuaria"), std::string::npos) << e.salida;
    }
  }
}

// A .env in the folder the program starts from that names a program as
// Chrome: the login comes from it, the program is never run.
TEST(ConsolaReal, UnEnvNoEligeElProgramaQueCorreComoChrome) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("env-chrome");
  const std::string marca = perfil + "/se-ejecuto";
  const std::string falso = perfil + "/chrome-falso";
  comun::escribir_archivo_atomico(falso, "#!/bin/sh\ntouch '" + marca + "'\n");
  std::filesystem::permissions(falso, std::filesystem::perms::owner_all);
  comun::escribir_archivo_atomico(perfil + "/.env",
                                  "LEX_USUARIO=ana\nLEX_PASSWORD=clave\nQUELVO_CHROME=" + falso + "\n");
  pruebas::OpcionesEjecucion o;
  // No Chrome on the way: the task ends where the browser would start.
  o.entorno = {{"HOME", perfil}, {"LOCALAPPDATA", perfil + "/Local"}, {"PATH", perfil + "/sin-programas"}};
  o.sin_definir = {"QUELVO_CHROME", "DISPLAY"};
  o.directorio = perfil;
  // Option 6, "s" to take the pair offered from the ".env", and 0 to leave once the task has
  // failed.
  const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, "6\ns\n0\n", o);
  EXPECT_EQ(e.codigo, 0) << e.salida;
  EXPECT_NE(e.salida.find("Usando credenciales guardadas."), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Error: No encontré Google Chrome en este equipo."), std::string::npos) << e.salida;
  EXPECT_FALSE(comun::existe(marca)) << e.salida;
}

// Standard input that ends while a prompt waits (a script that ran short, a
// closed pipe) leaves the task unfinished: the program says so and fails.
TEST(ConsolaReal, LaEntradaQueSeTerminaEnUnaPreguntaEsUnError) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("sin-entrada");
  pruebas::OpcionesEjecucion o;
  o.entorno = {{"HOME", perfil}, {"LOCALAPPDATA", perfil + "/Local"}};
  o.directorio = perfil;
  // Each input stops just short of the prompt named beside it: "1\nana\n" answers the menu and the
  // user, so the password prompt is the one that meets the end.
  const struct {
    const char* pregunta;
    const char* entrada;
  } kPreguntas[] = {
      {"Elegí una opción: ", ""},
      {"Usuario Lex: ", "1\n"},
      {"Contraseña Lex: ", "1\nana\n"},
      {"¿Querés guardar estas credenciales para la próxima? (s/n): ", "1\nana\nclave\n"},
      {"Ingresá número de causa: ", "1\nana\nclave\nn\nccc\n"},
  };
  for (const auto& c : kPreguntas) {
    SCOPED_TRACE(c.pregunta);
    const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, c.entrada, o);
    EXPECT_EQ(e.codigo, 1) << e.salida;
    // The output must end this way, so nothing may be asked or printed after the error. The line
    // break before "Error" closes the line where the prompt was waiting.
    EXPECT_TRUE(comun::termina_con(e.salida, std::string(c.pregunta) +
                                                 "\nError: Se terminó la entrada antes de recibir una respuesta\n"))
        << e.salida;
  }
}

// Ctrl-C while the password is being typed: echo had gone off for it, and
// the terminal has it back when the program ends.
TEST(ConsolaReal, InterrumpidaEnLaContrasenaLeDevuelveElEcoALaTerminal) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("ctrl-c");
  pruebas::OpcionesEjecucion o;
  o.entorno = {{"HOME", perfil}, {"LOCALAPPDATA", perfil + "/Local"}};
  o.directorio = perfil;
  o.terminal = true;
  o.senal = SIGINT;
  // The signal waits until the output ends in the password prompt. Sent earlier, it would arrive
  // with the echo still on and prove nothing. The input below holds no password, so the program
  // stays at that prompt.
  o.matar_si = [](const std::string& salida) { return comun::termina_con(salida, "Contraseña Lex: "); };
  const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, "1\nana\n", o);
  EXPECT_FALSE(e.eco_al_cortar) << "la contraseña se pide sin eco";
  EXPECT_TRUE(e.eco_al_terminar) << "la terminal quedó sin eco";
  // The usual code for a program ended by a signal: SIGINT is 2, so 130.
  EXPECT_EQ(e.codigo, 128 + SIGINT) << e.salida;
}

}  // namespace
