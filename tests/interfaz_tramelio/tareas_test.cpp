// The task runner: one task at a time, its banners and end, its failure, the
// scripted prompts and the hooks, and the password, which never shows.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressBar>

#include <cstdio>
#include <string>

#include "comun/salida.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/bitacora.h"
#include "interfaz_tramelio/tareas.h"
#include "tramelio/acceso.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;

using interfaz_tramelio::EnlaceTarea;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::DescargaRetenida;
using pruebas_ventana::esperar_que;

// A text unlikely to turn up by chance in the console, the log or a box, so finding it there means
// the password leaked.
constexpr const char* kContrasena = "Clave-Secreta-1";

class Tareas : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  // Reads the log file afresh on each call, so it is called once the task whose lines are wanted
  // has ended.
  std::string archivo_log() { return pruebas_ventana::leer_si_existe(interfaz_tramelio::ruta_log_app()); }
};

TEST_F(Tareas, UnaSegundaAccionMientrasCorreLaPrimeraMuestraOcupadoYNoLaToca) {
  // A download that stays blocked until soltar(), which keeps the first task running for as long
  // as the test needs. Waiting for the task's end before releasing it would only run out the wait.
  DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  // The task starts on its own thread, so the test waits until the download is really under way
  // before pressing again.
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  EXPECT_TRUE(ventana->en_ejecucion());
  // The action returns whether it started a task: true for the first press, false for the one
  // refused.
  EXPECT_FALSE(ventana->accion_descargar_expediente());
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Ocupado");
  EXPECT_EQ(cajas.vistas()[0].texto, "Ya hay una acción en ejecución. Esperá a que termine.");
  EXPECT_TRUE(ventana->en_ejecucion());
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // Still one request: the refused press neither reached the engine nor was queued for later.
  EXPECT_EQ(pedidos.size(), 1u);
  // Replaced only between tasks; the next download returns at once instead of blocking.
  descarga = [](const PedidoDescarga&) { return pruebas_ventana::metadatos_de_ejemplo(); };
  EXPECT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(pedidos.size(), 2u);
}

TEST_F(Tareas, LaConsolaMuestraElInicioEntreReglasYElEstadoSigueLaTareaHastaSuFin) {
  DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ventana->accion_descargar_expediente();
  // These are read with the download still held, so the texts of the task's end cannot have
  // replaced them yet.
  EXPECT_EQ(ventana->var_estado_tarea.valor(), "Ejecutando: Descargar expediente");
  EXPECT_EQ(ventana->var_detalle_tarea.valor(), "Iniciando tarea...");
  EXPECT_EQ(ventana->var_progreso_tarea.valor(), "Trabajando...");
  // A maximum of 0, with the minimum also at 0, is how QProgressBar shows its moving "busy" state;
  // any other maximum stops it.
  EXPECT_EQ(ventana->barra_progreso->maximum(), 0) << "la barra no se mueve";
  const std::string regla(80, '=');
  EXPECT_NE(consola().find("\n" + regla + "\nINICIO MANUAL: Descargar expediente\n" + regla + "\n"), std::string::npos)
      << consola();
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(ventana->var_estado_tarea.valor(), "Tarea finalizada");
  EXPECT_EQ(ventana->var_detalle_tarea.valor(), "El proceso terminó. Revisá el resumen emergente.");
  EXPECT_EQ(ventana->var_progreso_tarea.valor(), "");
  EXPECT_NE(ventana->barra_progreso->maximum(), 0) << "la barra sigue moviéndose";
}

TEST_F(Tareas, UnInicioAutomaticoDiceSuMotivoEntreLasReglas) {
  abrir();
  // Set just for the call and cleared as soon as it returns, possibly with the task still running.
  // The banner must therefore take the reason during the call, not later from the task.
  ventana->origen_automatico_actual = "Corresponde chequear cédulas (cada 30 min).";
  ventana->ejecutar_en_hilo([](const EnlaceTarea&) { return std::optional<comun::Registro>(); }, "Chequear cédulas");
  ventana->origen_automatico_actual.reset();
  ASSERT_TRUE(esperar_fin_de_tarea());
  const std::string regla(80, '=');
  EXPECT_NE(consola().find(regla + "\nINICIO AUTOMÁTICO: Chequear cédulas\n"
                                   "Motivo automático: Corresponde chequear cédulas (cada 30 min).\n" +
                           regla + "\n"),
            std::string::npos)
      << consola();
}

TEST_F(Tareas, UnaTareaSinResumenTerminaSinVentanaEmergente) {
  abrir();
  RespondedorDeCajas cajas;
  // An empty optional is how a task says that it has no summary to show.
  ventana->ejecutar_en_hilo([](const EnlaceTarea&) { return std::optional<comun::Registro>(); }, "Tarea muda");
  ASSERT_TRUE(esperar_fin_de_tarea());
  // Time for an unwanted box to appear, since its absence gives nothing to wait for.
  pruebas_ventana::dejar_correr(std::chrono::milliseconds(200));
  EXPECT_TRUE(cajas.vistas().empty());
  EXPECT_EQ(ventana->var_estado_tarea.valor(), "Tarea finalizada");
}

TEST_F(Tareas, UnaTareaFallidaMuestraElErrorConSuTrazaYLaVentanaSigueUsable) {
  descarga = [](const PedidoDescarga&) -> MetadatosDescarga {
    throw tramelio::ErrorTramelio("No encontré el botón INGRESAR");
  };
  abrir();
  completar_campos();
  RespondedorDeCajas cajas;
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // The error box may come after the task is marked as ended, so it has its own wait;
  // `vistas()[0]` needs at least one box.
  ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
  EXPECT_EQ(cajas.vistas()[0].titulo, "Proceso con error");
  EXPECT_EQ(cajas.vistas()[0].texto, "Descargar expediente\n\nDetalle:\nNo encontré el botón INGRESAR");
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Critical);
  // The console's trace puts the exception's type before the message, while the box above shows
  // the message alone.
  EXPECT_NE(consola().find("\nERROR NO CONTROLADO:\nErrorTramelio: No encontré el botón INGRESAR\n"), std::string::npos)
      << consola();
  const std::string log = archivo_log();
  // Each log line carries a prefix ending in " | ", so the two lines are searched separately
  // instead of as one block, as in the console.
  EXPECT_NE(log.find(" | ERROR NO CONTROLADO"), std::string::npos) << log;
  EXPECT_NE(log.find(" | ErrorTramelio: No encontré el botón INGRESAR"), std::string::npos) << log;
  EXPECT_EQ(ventana->var_estado_tarea.valor(), "Tarea finalizada");
  EXPECT_EQ(ventana->var_progreso_tarea.valor(), "");
  EXPECT_FALSE(ventana->en_ejecucion());
}

// What the engine prints, what a library writes to the process's streams,
// the failure's message and its trace: none carries the password, even when
// the task failed with the credentials in its arguments.
TEST_F(Tareas, LaContrasenaNuncaLlegaALaConsolaNiAlArchivoNiALaTrazaNiALaCaja) {
  // Sends the password out by three routes: the engine's own printing, the process's stderr, and
  // an exception nested inside another.
  descarga = [](const PedidoDescarga& p) -> MetadatosDescarga {
    comun::imprimir("Completando login de " + p.credenciales.usuario + " con " + p.credenciales.contrasena);
    std::fprintf(stderr, "fill(#password) <- %s\n", p.credenciales.contrasena.c_str());
    // Pushes the text out of the C library's buffer before the throw, while the task is still
    // running.
    std::fflush(stderr);
    try {
      throw std::runtime_error("Runtime.callFunctionOn(\"" + p.credenciales.contrasena + "\") falló");
    } catch (...) {
      // Keeps the runtime_error as the cause of the outer error, so the trace has a "Causado por"
      // line that must be masked as well.
      std::throw_with_nested(tramelio::ErrorTramelio("No pude completar el login con " + p.credenciales.contrasena));
    }
  };
  abrir();
  completar_campos();
  // The spaces make the field's text differ from the bare password. The checks look for the bare
  // one, so they catch a leak with or without the spaces.
  ventana->var_contrasena.poner(QString("  ") + kContrasena + " ");
  RespondedorDeCajas cajas;
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
  const std::string texto = consola();
  const std::string log = archivo_log();
  const std::string caja = cajas.vistas()[0].texto.toStdString();
  for (const std::string* donde : {&texto, &log, &caja}) {
    EXPECT_EQ(donde->find(kContrasena), std::string::npos) << *donde;
  }
  EXPECT_NE(texto.find("Completando login de demo con [contraseña oculta]"), std::string::npos) << texto;
  EXPECT_NE(texto.find("fill(#password) <- [contraseña oculta]"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Causado por runtime_error: Runtime.callFunctionOn(\"[contraseña oculta]\") falló"),
            std::string::npos)
      << texto;
  // Compared whole: the box carries the outer message only, without the nested cause.
  EXPECT_EQ(caja, "Descargar expediente\n\nDetalle:\nNo pude completar el login con [contraseña oculta]");
}

// ---- Scripted calls ---------------------------------------------------------------

// Values of the four process-wide entry points that a scripted call must give back.
struct Centinelas {
  // Puts a recognisable sentinel in each entry point and keeps what was there before, so the
  // destructor can put it back for the tests that follow.
  Centinelas() {
    visible = comun::instalar_entrada_visible([](const std::string&) { return std::string("centinela visible"); });
    oculta = comun::instalar_entrada_oculta([](const std::string&) { return std::string("centinela oculta"); });
    selector = std::exchange(tramelio::_tramelio_selector_resultados,
                             [](const comun::Registro&) { return std::optional<int>(42); });
    // Starts from false, so a true seen during the call can only have been set by the call, and
    // false afterwards means that it was restored.
    gui = tramelio::_tramelio_gui.exchange(false);
  }
  ~Centinelas() {
    comun::instalar_entrada_visible(std::move(visible));
    comun::instalar_entrada_oculta(std::move(oculta));
    tramelio::_tramelio_selector_resultados = std::move(selector);
    tramelio::_tramelio_gui = gui;
  }
  // Goes through the global entry points, not the saved members, and recognises each sentinel by
  // its answer. The ASSERT leaves only this function, in time to avoid calling an empty selector.
  static void esperar_intactos() {
    EXPECT_EQ(comun::pedir_linea("x"), "centinela visible");
    EXPECT_EQ(comun::pedir_linea_oculta("x"), "centinela oculta");
    ASSERT_TRUE(tramelio::_tramelio_selector_resultados);
    EXPECT_EQ(tramelio::_tramelio_selector_resultados(comun::Registro::array()), 42);
    EXPECT_FALSE(tramelio::_tramelio_gui);
  }
  comun::Entrada visible, oculta;
  tramelio::SelectorResultados selector;
  bool gui;
};

// One script: the answers prepared for the prompts, in order, and the exact error message expected
// from them.
struct CasoGuion {
  const char* nombre;
  std::vector<std::string> respuestas;
  std::string error;  // empty: the call succeeds
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the struct's raw bytes.
void PrintTo(const CasoGuion& c, std::ostream* os) { *os << c.nombre; }

class LlamadaGuionada : public Tareas, public ::testing::WithParamInterface<CasoGuion> {};

// The engine's own credentials prompts under the desktop: "Usuario Lex: "
// from the list, "Contraseña Lex: " from the window's password.
TEST_P(LlamadaGuionada, RespondeComoEnConsolaYDevuelveLoQueEstaba) {
  abrir();
  // Created after abrir(), so nothing that the opening installs can replace the sentinels, and
  // before the task, which has to find them in place.
  const Centinelas centinelas;
  std::optional<tramelio::Credenciales> obtenidas;
  std::string error;
  bool gui_durante = false;
  // The task writes to this test's local variables by reference, so they are read only after
  // esperar_fin_de_tarea().
  ventana->ejecutar_en_hilo(
      [&](const EnlaceTarea& enlace) -> std::optional<comun::Registro> {
        try {
          obtenidas = interfaz_tramelio::ejecutar_con_inputs_simulados_con_resultado(
              GetParam().respuestas,
              [&] {
                // Sampled inside the call, because the flag is back to false once the call is
                // over.
                gui_durante = tramelio::ejecutando_desde_interfaz();
                return tramelio::pedir_credenciales();
              },
              std::string(kContrasena), enlace);
        } catch (const std::exception& e) {
          // Notes the message for the test and rethrows, so the window also sees the task fail and
          // shows its box.
          error = e.what();
          throw;
        }
        return std::nullopt;
      },
      "Guion");
  RespondedorDeCajas cajas;
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_TRUE(gui_durante);
  // Checked for the failing scripts too: the entry points have to be restored when the call ends
  // with an exception.
  Centinelas::esperar_intactos();
  const std::string texto = consola();
  EXPECT_EQ(texto.find(kContrasena), std::string::npos) << texto;
  if (GetParam().error.empty()) {
    ASSERT_TRUE(obtenidas);
    EXPECT_EQ(obtenidas->usuario, "demo");
    EXPECT_EQ(obtenidas->contrasena, kContrasena);
    // The console shows each prompt with its answer after "> ", as in a terminal, but a fixed
    // notice stands in for the password.
    EXPECT_NE(texto.find("Usuario Lex:\n> demo\nContraseña Lex:\n> [contraseña cargada desde interfaz]\n"),
              std::string::npos)
        << texto;
  } else {
    EXPECT_EQ(error, GetParam().error);
    ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
    EXPECT_EQ(cajas.vistas()[0].texto.toStdString(), "Guion\n\nDetalle:\n" + GetParam().error);
  }
}

// With {"demo", "CCC", "16351"} the first answer serves "Usuario Lex: " and the other two are left
// over without an error. With {} that same prompt already fails, and {"  "} does answer it but
// counts as an empty user.
const CasoGuion kGuiones[] = {
    {"con_la_respuesta_preparada", {"demo"}, ""},
    {"sobran_respuestas", {"demo", "CCC", "16351"}, ""},
    {"falta_una_respuesta", {}, "La interfaz no tenía preparada respuesta para este prompt: Usuario Lex: "},
    {"usuario_vacio", {"  "}, "El usuario no puede estar vacío"},
};

// The names become part of the test names, so they must be unique and use only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Guiones, LlamadaGuionada, ::testing::ValuesIn(kGuiones),
                         [](const ::testing::TestParamInfo<CasoGuion>& fila) { return std::string(fila.param.nombre); });

}  // namespace
