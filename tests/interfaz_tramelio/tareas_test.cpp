// The task runner: one task at a time (also against a click queued while the
// first one starts), its banners and end, its failure, its progress read
// from the engine's events, "Detener", the close while it runs, the scripted
// prompts and the hooks, and the password, which never shows.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "comun/salida.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/tareas/llamada_guionada.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/progreso.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;

using interfaz_tramelio::EnlaceTarea;
using interfaz_tramelio::SalidaTarea;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::DescargaRetenida;
using pruebas_ventana::esperar_que;

// The tests search for this exact text wherever the window writes. Finding it in the console, the
// log or a box is a failure, so it must not occur by chance in expected messages.
constexpr const char* kContrasena = "Clave-Secreta-1";

// Tests put their own function in `descarga` and start it through the window's actions. Assigning
// it again after `abrir()` also works: the next start uses the new one, which lets one window run
// first a held download and then one that ends at once.
class Tareas : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  // Reads the file at each call, so a test takes its copy once the task has ended and searches
  // that.
  std::string archivo_log() { return pruebas_ventana::leer_si_existe(interfaz_tramelio::ruta_log_app()); }
};

// The held download keeps the first task running for as long as the test needs, so the second
// press meets a busy window without depending on timing.
TEST_F(Tareas, UnaSegundaAccionMientrasCorreLaPrimeraMuestraOcupadoYNoLaToca) {
  DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  // Waits until the download itself has begun, not just the start of the task, so the second press
  // falls in the middle of the work.
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  EXPECT_TRUE(ventana->en_ejecucion());
  EXPECT_FALSE(ventana->accion_descargar_expediente());
  // Counted before the release: a box that the end of the task may bring cannot enter this count.
  // The answerer then says "No" to any such box, so nothing waits for a person.
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Ocupado");
  EXPECT_EQ(cajas.vistas()[0].texto, "Ya hay una acción en ejecución. Esperá a que termine.");
  EXPECT_TRUE(ventana->en_ejecucion());
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // One request after two presses: the refused press did not reach the download function.
  EXPECT_EQ(pedidos.size(), 1u);
  // This download returns at once, so the second run needs no release. Its start shows that the
  // busy state ended with the first task.
  descarga = [](const PedidoDescarga&) { return pruebas_ventana::metadatos_de_ejemplo(); };
  EXPECT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(pedidos.size(), 2u);
}

// A start runs nothing of the event loop before the busy flag is set, even
// with "Recordar credenciales" ticked (the system's secret store may take
// long): a click queued meanwhile runs after it, and finds the window busy.
TEST_F(Tareas, UnClicEnColaMientrasLaPrimeraArrancaNoEmpiezaUnaSegunda) {
  DescargaRetenida retenida;
  descarga = retenida.funcion();
  int cedulas = 0;
  // Counts its runs before doing anything else, so even a check that failed later would show in
  // the final count of 0.
  chequeo_cedulas = [&] {
    ++cedulas;
    pruebas_ventana::preguntar_credenciales();
    return interfaz_tramelio::ReporteDeLaCorrida();
  };
  abrir();
  completar_campos();
  ventana->campos().recordar->setChecked(true);
  RespondedorDeCajas cajas(QMessageBox::No);
  bool arrancando = false;
  // Empty means that the queued click has not run yet, which a plain `false` could not tell apart
  // from "ran and was refused".
  std::optional<bool> corrio_arrancando;
  std::optional<bool> segunda_empezo;
  // Queued, the call waits for the window's event loop instead of running here. If the start of
  // the first task turned that loop, the click would run while `arrancando` is still true and
  // record it. In the expected course it runs in the wait further down, and both optionals end up
  // holding false.
  QMetaObject::invokeMethod(
      ventana.get(),
      [&] {
        // Recorded before the action is tried, so the moment of the click is known whatever the
        // action does.
        corrio_arrancando = arrancando;
        segunda_empezo = ventana->accion_chequear_cedulas();
      },
      Qt::QueuedConnection);
  arrancando = true;
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  arrancando = false;
  // Running the event loop here is what lets the click in. The assertion also protects the next
  // lines, which read the optionals and need them filled.
  ASSERT_TRUE(esperar_que([&] { return segunda_empezo.has_value(); }));
  EXPECT_FALSE(*corrio_arrancando) << "el clic corrió dentro del arranque de la primera tarea";
  EXPECT_FALSE(*segunda_empezo);
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Ocupado"});
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // Gives the event loop a little more time after the end, so a second task that had been put off
  // instead of refused would show up in the counts below.
  pruebas_ventana::dejar_correr(std::chrono::milliseconds(100));
  EXPECT_EQ(cedulas, 0);
  EXPECT_EQ(pedidos.size(), 1u);
}

TEST_F(Tareas, LaConsolaMuestraElInicioEntreReglasYElEstadoSigueLaTareaHastaSuFin) {
  DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ventana->accion_descargar_expediente();
  // Read straight after the call, with no wait between: the start itself must set these texts, not
  // a later turn of the event loop. The held download keeps them from being replaced by those of
  // the end.
  EXPECT_EQ(ventana->progreso().estado(), "Ejecutando: Descargar expediente");
  EXPECT_EQ(ventana->progreso().detalle(), "Iniciando tarea...");
  EXPECT_EQ(ventana->progreso().nota(), "Trabajando...");
  // A Qt progress bar whose minimum and maximum are both 0 shows a moving block instead of a
  // share, which suits a task of unknown length.
  EXPECT_EQ(ventana->progreso().barra()->maximum(), 0) << "la barra no se mueve";
  const std::string regla(80, '=');
  // The newline before the first rule is part of the search, so the banner must begin on a line of
  // its own.
  EXPECT_NE(consola().find("\n" + regla + "\nINICIO MANUAL: Descargar expediente\n" + regla + "\n"), std::string::npos)
      << consola();
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(ventana->progreso().estado(), "Tarea finalizada");
  EXPECT_EQ(ventana->progreso().detalle(), "El proceso terminó. Revisá el resumen emergente.");
  EXPECT_EQ(ventana->progreso().nota(), "");
  // Any maximum other than 0 stops the moving block; the test does not fix which one.
  EXPECT_NE(ventana->progreso().barra()->maximum(), 0) << "la barra sigue moviéndose";
}

TEST_F(Tareas, UnInicioAutomaticoDiceSuMotivoEntreLasReglas) {
  abrir();
  // The third argument is the reason for the start. With it the banner says "INICIO AUTOMÁTICO"
  // and gains the "Motivo automático:" line before the closing rule.
  ventana->ejecutar_en_hilo([](const EnlaceTarea&) { return SalidaTarea{}; }, "Chequear cédulas",
                            "Corresponde chequear cédulas (cada 30 min).");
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
  ventana->ejecutar_en_hilo([](const EnlaceTarea&) { return SalidaTarea{}; }, "Tarea muda");
  ASSERT_TRUE(esperar_fin_de_tarea());
  // The end of the task and its box are separate moments, so an unwanted box could still come
  // after the wait above. This pause gives it time to appear before the list is checked.
  pruebas_ventana::dejar_correr(std::chrono::milliseconds(200));
  EXPECT_TRUE(cajas.vistas().empty());
  EXPECT_EQ(ventana->progreso().estado(), "Tarea finalizada");
}

TEST_F(Tareas, UnaTareaFallidaMuestraElErrorConSuTrazaYLaVentanaSigueUsable) {
  descarga = [](const PedidoDescarga&) -> MetadatosDescarga {
    // The message travels three ways: alone into the box, and after the type's name, without its
    // namespace, into the console and the log.
    throw tramelio::ErrorTramelio("No encontré el botón INGRESAR");
  };
  abrir();
  completar_campos();
  RespondedorDeCajas cajas;
  ventana->accion_descargar_expediente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // The task may count as ended before its box is shown, so the box has its own wait. Without it,
  // reading the first entry could touch an empty list.
  ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
  EXPECT_EQ(cajas.vistas()[0].titulo, "Proceso con error");
  EXPECT_EQ(cajas.vistas()[0].texto, "Descargar expediente\n\nDetalle:\nNo encontré el botón INGRESAR");
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Critical);
  EXPECT_NE(consola().find("\nERROR NO CONTROLADO:\nErrorTramelio: No encontré el botón INGRESAR\n"), std::string::npos)
      << consola();
  const std::string log = archivo_log();
  // The search starts at the separator, leaving out whatever the log puts before it. The two
  // searches show that the heading and the message each get a log line of their own.
  EXPECT_NE(log.find(" | ERROR NO CONTROLADO"), std::string::npos) << log;
  EXPECT_NE(log.find(" | ErrorTramelio: No encontré el botón INGRESAR"), std::string::npos) << log;
  EXPECT_EQ(ventana->progreso().estado(), "Tarea finalizada");
  EXPECT_EQ(ventana->progreso().nota(), "");
  EXPECT_FALSE(ventana->en_ejecucion());
}

// What the engine prints, what a library writes to the process's streams,
// the failure's message and its trace: none carries the password, even when
// the task failed with the credentials in its arguments.
TEST_F(Tareas, LaContrasenaNuncaLlegaALaConsolaNiAlArchivoNiALaTrazaNiALaCaja) {
  descarga = [](const PedidoDescarga& p) -> MetadatosDescarga {
    // First of four routes for the password: the program's own printing, the process's error
    // stream, the inner exception and the outer one. Each must be masked by the time it can be
    // read.
    comun::imprimir("Completando login de " + p.credenciales.usuario + " con " + p.credenciales.contrasena);
    std::fprintf(stderr, "fill(#password) <- %s\n", p.credenciales.contrasena.c_str());
    std::fflush(stderr);
    try {
      throw std::runtime_error("Runtime.callFunctionOn(\"" + p.credenciales.contrasena + "\") falló");
    } catch (...) {
      // Throws the outer error with the `runtime_error` kept inside it, so the trace has a
      // "Causado por" line to print. The password is in both messages, which makes the mask cover
      // the cause as well as the error.
      std::throw_with_nested(tramelio::ErrorTramelio("No pude completar el login con " + p.credenciales.contrasena));
    }
  };
  abrir();
  completar_campos();
  // The blanks around the password test more than the plain value: the expected lines below have a
  // single space before the mask, so the typed blanks must not show there either.
  ventana->campos().contrasena->setText(QString("  ") + kContrasena + " ");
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
  // Absence alone would also hold if the lines had been lost. These checks show that each one
  // arrived, with the mask in the password's place.
  EXPECT_NE(texto.find("Completando login de demo con [contraseña oculta]"), std::string::npos) << texto;
  EXPECT_NE(texto.find("fill(#password) <- [contraseña oculta]"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Causado por runtime_error: Runtime.callFunctionOn(\"[contraseña oculta]\") falló"),
            std::string::npos)
      << texto;
  // The box shows just the outer message; the cause stays in the console's trace.
  EXPECT_EQ(caja, "Descargar expediente\n\nDetalle:\nNo pude completar el login con [contraseña oculta]");
}

// ---- Progress, stop and close ----------------------------------------------------

namespace progreso = tramelio::progreso;

// A download that emits the engine's events one at a time, each once the
// test lets it go, and returns once the test lets it.
class DescargaPorPasos {
 public:
  // The events are stored before any task can run and are not changed afterwards, so the task's
  // thread reads them without a lock.
  explicit DescargaPorPasos(std::vector<progreso::Evento> eventos) : estado_(std::make_shared<Estado>()) {
    estado_->eventos = std::move(eventos);
  }
  // The returned function holds its own share of the state, so a task still running after this
  // object is gone keeps valid events and a valid counter.
  std::function<MetadatosDescarga(const PedidoDescarga&)> funcion() {
    return [estado = estado_](const PedidoDescarga&) {
      // One turn more than there are events. Turn i waits until more than i permits were given,
      // then emits event i; the last turn emits nothing and just holds back the return. With six
      // events, the first six calls to `siguiente` release one event each and the seventh ends the
      // download.
      for (int i = 0; i <= static_cast<int>(estado->eventos.size()); ++i) {
        while (estado->permitidos.load() <= i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (i < static_cast<int>(estado->eventos.size())) progreso::emitir(estado->eventos[i]);
      }
      return pruebas_ventana::metadatos_de_ejemplo();
    };
  }
  // Permits add up, so a call made before the task reaches its wait is not lost.
  void siguiente() { ++estado_->permitidos; }

 private:
  struct Estado {
    std::vector<progreso::Evento> eventos;
    // Raised by the test's thread and read by the task's, hence atomic.
    std::atomic<int> permitidos{0};
  };
  std::shared_ptr<Estado> estado_;
};

// One row pairs an event with what the panel must show after it, given all the rows before.
// Pending documents are those queued less those saved and failed: 3 - 1 = 2 in one row, 16 - 12 -
// 1 = 3 in a later one. A new page keeps the counts, and a page without a total returns the bar
// from {30, 1} to {0, 0}. Order therefore matters when adding rows.
struct Paso {
  const char* caso;
  progreso::Evento evento;
  const char* nota;
  interfaz_tramelio::Barra barra;  // maximo 0: the moving block
};

// A download of a case file whose last page is known at first, then a page
// the portal does not say is the last; documents saved, pending and failed.
const Paso kPasos[] = {
    {"inicio", progreso::TareaIniciada{.descripcion = "CCC 16351/2025"}, "Trabajando...", {0, 0}},
    {"pagina_con_total", progreso::PaginaEnCurso{1, 30}, "Página 1 de 30", {30, 1}},
    {"un_documento",
     progreso::DocumentoTerminado{.nombre = "a.pdf", .guardados = 1, .encolados = 3},
     "Página 1 de 30 · 1 documento guardado · 2 pendientes",
     {30, 1}},
    {"pagina_sin_total", progreso::PaginaEnCurso{8, std::nullopt},
     "Página 8 · 1 documento guardado · 2 pendientes", {0, 0}},
    {"con_un_fallido",
     progreso::DocumentoTerminado{
         .estado = progreso::EstadoDocumento::fallido, .nombre = "x", .guardados = 12, .fallidos = 1, .encolados = 16},
     "Página 8 · 12 documentos guardados · 3 pendientes · 1 con error",
     {0, 0}},
    {"fin", progreso::TareaTerminada{.guardados = 17, .fallidos = 1},
     "Página 8 · 12 documentos guardados · 3 pendientes · 1 con error", {0, 0}},
};

TEST_F(Tareas, LaNotaYLaBarraSiguenLosEventosDelMotorYAlFinalDicenLoHecho) {
  // The events come from the same table that the loop below checks, so event and expectation
  // cannot fall out of step.
  DescargaPorPasos pasos([] {
    std::vector<progreso::Evento> eventos;
    for (const Paso& p : kPasos) eventos.push_back(p.evento);
    return eventos;
  }());
  descarga = pasos.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  const QProgressBar* barra = ventana->progreso().barra();
  for (const Paso& p : kPasos) {
    SCOPED_TRACE(p.caso);
    pasos.siguiente();
    // The event is emitted on the task's thread and reaches the panel a little later, so the note
    // is waited for rather than read once.
    EXPECT_TRUE(esperar_que([&] { return ventana->progreso().nota() == p.nota; }))
        << ventana->progreso().nota().toStdString();
    EXPECT_EQ(interfaz_tramelio::Barra(barra->maximum(), barra->value()), p.barra);
  }
  // All the events are out by now; this extra permit lets the download return.
  pasos.siguiente();
  ASSERT_TRUE(esperar_fin_de_tarea());
  // The closing counts, 17 and 1, are those of the `TareaTerminada` event, not the 12 of the last
  // document event. While the task was still running, that same event had left the note as it was.
  EXPECT_EQ(ventana->progreso().nota(), "17 documentos guardados · 1 con error");
  EXPECT_NE(barra->maximum(), 0) << "la barra sigue moviéndose";
}

// "Detener" is live only while a task runs; pressed, the engine is asked to
// stop and the status says so (the printed lines no longer change it); the
// task ends as stopped, with no failure box and no offer to resume.
TEST_F(Tareas, DetenerPideAlMotorQueParaLoDiceYLaTareaTerminaDetenidaSinError) {
  std::atomic<bool> vio_el_pedido{false};
  std::atomic<bool> seguir{false};
  descarga = [&](const PedidoDescarga& p) -> MetadatosDescarga {
    // Saves a checkpoint before the stop, so there is something that could be resumed. This gives
    // weight to the later checks: no offer appears although the checkpoint is still there.
    tramelio::Checkpoint punto;
    punto.causa = p.causa;
    punto.pagina_logica = 2;
    tramelio::guardar_checkpoint(punto);
    while (!progreso::detencion_pedida()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Set once the engine's side has seen the request, which shows that the button's click reached
    // the running task.
    vio_el_pedido = true;
    // Printed after the stop was asked, to show that a line which would otherwise change the
    // status leaves "Deteniendo la tarea" in place.
    comun::imprimir("Recorrido terminado.");
    while (!seguir) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The request takes effect at this point: the task ends here as stopped, and the return below
    // is for a run with no request pending.
    progreso::detener_si_se_pidio();
    return pruebas_ventana::metadatos_de_ejemplo();
  };
  abrir();
  completar_campos();
  RespondedorDeCajas cajas;
  QPushButton* detener = ventana->progreso().boton_detener();
  EXPECT_FALSE(detener->isEnabled());
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  EXPECT_TRUE(detener->isEnabled());
  // `click()` runs the button's handlers before it returns, so the new status and the disabled
  // button can be checked at once.
  detener->click();
  EXPECT_EQ(ventana->progreso().estado(), "Deteniendo la tarea");
  EXPECT_FALSE(detener->isEnabled());
  ASSERT_TRUE(esperar_que([&] { return vio_el_pedido.load(); }));
  // The status is checked again only after the line is known to be in the console; earlier, the
  // check would prove nothing about that line.
  ASSERT_TRUE(esperar_que([&] { return consola().find("Recorrido terminado.") != std::string::npos; }));
  EXPECT_EQ(ventana->progreso().estado(), "Deteniendo la tarea");
  // Until this is set the download cannot finish, so the checks above see a task that is still
  // stopping.
  seguir = true;
  ASSERT_TRUE(esperar_fin_de_tarea());
  pruebas_ventana::dejar_correr(std::chrono::milliseconds(200));
  EXPECT_EQ(ventana->progreso().estado(), "Tarea detenida");
  EXPECT_TRUE(cajas.vistas().empty()) << testing::PrintToString(cajas.titulos());
  EXPECT_EQ(pruebas_ventana::ventana_visible("Descarga interrumpida"), nullptr);
  EXPECT_TRUE(tramelio::cargar_checkpoint().has_value());
  const std::string texto = consola();
  EXPECT_NE(texto.find("La tarea se detuvo a pedido: Descargar expediente\n"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("ERROR NO CONTROLADO"), std::string::npos) << texto;
  EXPECT_FALSE(detener->isEnabled());
  // The stop was that task's: the next one runs to its end.
  descarga = [](const PedidoDescarga&) {
    // The same check that ended the first task. A request left over from it would stop this one
    // too, and the status would not reach "Tarea finalizada".
    progreso::detener_si_se_pidio();
    return pruebas_ventana::metadatos_de_ejemplo();
  };
  // The answer is set before the second run because this one ends normally and may ask something
  // at its end.
  cajas.responder_con(QMessageBox::No);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(ventana->progreso().estado(), "Tarea finalizada");
  // A task that ends normally opens its summary.
  EXPECT_TRUE(esperar_que([] { return !pruebas_ventana::resumenes_abiertos().empty(); }));
}

// Closing the window while a task runs asks first; "No" keeps the window and
// the task, "Sí" closes it. Without a task it closes without a question.
TEST_F(Tareas, CerrarLaVentanaDuranteUnaTareaPreguntaAntes) {
  DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  {
    // Each answerer lives in its own block, so the two closings get different answers and each
    // list of titles holds just the question of its own closing.
    RespondedorDeCajas cajas(QMessageBox::No);
    ventana->close();
    ASSERT_EQ(cajas.titulos(), std::vector<std::string>{"Confirmar"});
    EXPECT_TRUE(cajas.vistas()[0].texto.startsWith("Hay una tarea en curso: Descargar expediente.\n\n"))
        << cajas.vistas()[0].texto.toStdString();
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_TRUE(ventana->en_ejecucion());
  }
  {
    RespondedorDeCajas cajas(QMessageBox::Yes);
    // The download is still held here: the window hides while its task goes on.
    ventana->close();
    EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Confirmar"});
    EXPECT_FALSE(ventana->isVisible());
  }
  // Released after the closing, so the task must also reach its end with the window hidden.
  retenida.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  RespondedorDeCajas cajas(QMessageBox::No);
  // Shown again so that there is a window to close, now with no task running.
  ventana->show();
  ventana->close();
  EXPECT_FALSE(ventana->isVisible());
  EXPECT_EQ(pruebas_ventana::ventana_visible("Confirmar"), nullptr);
  // Looks for this one title instead of an empty list, since the test is about the closing
  // question and not about other boxes.
  EXPECT_FALSE(pruebas_ventana::contiene(cajas.titulos(), "Confirmar"));
}

// ---- Scripted calls ---------------------------------------------------------------

// Values of the four process-wide entry points that a scripted call must give back.
struct Centinelas {
  // Puts recognisable values in the four places and keeps what each held before. A scripted call
  // that forgets to restore one of them, or restores a default instead, is then found out.
  Centinelas() {
    visible = comun::instalar_entrada_visible([](const std::string&) { return std::string("centinela visible"); });
    oculta = comun::instalar_entrada_oculta([](const std::string&) { return std::string("centinela oculta"); });
    selector = std::exchange(tramelio::_tramelio_selector_resultados,
                             [](const comun::Registro&) { return std::optional<int>(42); });
    gui = tramelio::_tramelio_gui.exchange(false);
  }
  // Puts the earlier values back, so the sentinels do not reach the tests that follow in the same
  // process.
  ~Centinelas() {
    comun::instalar_entrada_visible(std::move(visible));
    comun::instalar_entrada_oculta(std::move(oculta));
    tramelio::_tramelio_selector_resultados = std::move(selector);
    tramelio::_tramelio_gui = gui;
  }
  // Needs no object, because it asks the process-wide entry points themselves.
  static void esperar_intactos() {
    EXPECT_EQ(comun::pedir_linea("x"), "centinela visible");
    EXPECT_EQ(comun::pedir_linea_oculta("x"), "centinela oculta");
    // Calling an empty `std::function` throws, so the selector is checked before it is called.
    ASSERT_TRUE(tramelio::_tramelio_selector_resultados);
    EXPECT_EQ(tramelio::_tramelio_selector_resultados(comun::Registro::array()), 42);
    EXPECT_FALSE(tramelio::_tramelio_gui);
  }
  comun::Entrada visible, oculta;
  tramelio::SelectorResultados selector;
  bool gui;
};

// `respuestas` holds the prepared answers in the order of the prompts. The password is not among
// them; it is handed over separately.
struct CasoGuion {
  const char* nombre;
  std::vector<std::string> respuestas;
  std::string error;  // empty: the call succeeds
};

// GoogleTest finds this by argument lookup and names the row with it in its messages; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const CasoGuion& c, std::ostream* os) { *os << c.nombre; }

// Joins the window fixture with the row parameter, so one test body has both the window and
// `GetParam()`.
class LlamadaGuionada : public Tareas, public ::testing::WithParamInterface<CasoGuion> {};

// The engine's own credentials prompts under the desktop: "Usuario Lex: "
// from the list, "Contraseña Lex: " from the window's password.
TEST_P(LlamadaGuionada, RespondeComoEnConsolaYDevuelveLoQueEstaba) {
  abrir();
  // Built before the task starts, so the sentinels are what the scripted call finds and has to
  // give back. They stay until the test ends, after the checks.
  const Centinelas centinelas;
  // These locals are filled in by the task through references and read only after the wait for its
  // end, so they must outlive it.
  std::optional<tramelio::Credenciales> obtenidas;
  std::string error;
  bool gui_durante = false;
  ventana->ejecutar_en_hilo(
      [&](const EnlaceTarea& enlace) {
        try {
          obtenidas = interfaz_tramelio::ejecutar_con_inputs_simulados_con_resultado(
              GetParam().respuestas,
              [&] {
                // Noted before the credentials are asked for, so the value is there even in the
                // rows where asking fails.
                gui_durante = tramelio::ejecutando_desde_interfaz();
                return tramelio::pedir_credenciales();
              },
              std::string(kContrasena), enlace);
        } catch (const std::exception& e) {
          error = e.what();
          // The message is kept for the test and the exception goes on, so the window still treats
          // the task as failed and shows its box.
          throw;
        }
        return SalidaTarea{};
      },
      "Guion");
  RespondedorDeCajas cajas;
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_TRUE(gui_durante);
  // Checked in the failing rows too: the entry points must come back when the call ends by an
  // exception.
  Centinelas::esperar_intactos();
  const std::string texto = consola();
  EXPECT_EQ(texto.find(kContrasena), std::string::npos) << texto;
  if (GetParam().error.empty()) {
    ASSERT_TRUE(obtenidas);
    EXPECT_EQ(obtenidas->usuario, "demo");
    EXPECT_EQ(obtenidas->contrasena, kContrasena);
    // The console reads like a typed session: the prompt, then the answer after "> ". For the
    // password a fixed text stands in the answer's place, while the engine receives the real
    // value.
    EXPECT_TRUE(pruebas_ventana::lineas_en_orden(
        texto, {"Usuario Lex:", "> demo", "Contraseña Lex:", "> [contraseña cargada desde interfaz]"}));
  } else {
    EXPECT_EQ(error, GetParam().error);
    ASSERT_TRUE(esperar_que([&] { return !cajas.vistas().empty(); }));
    EXPECT_EQ(cajas.vistas()[0].texto.toStdString(), "Guion\n\nDetalle:\n" + GetParam().error);
  }
}

// Surplus answers do no harm: in the second row "CCC" and "16351" stay unused. A missing answer
// fails with the prompt's own text in the message. The blank user name does count as an answer,
// and the error comes from the check for an empty user.
const CasoGuion kGuiones[] = {
    {"con_la_respuesta_preparada", {"demo"}, ""},
    {"sobran_respuestas", {"demo", "CCC", "16351"}, ""},
    {"falta_una_respuesta", {}, "La interfaz no tenía preparada respuesta para este prompt: Usuario Lex: "},
    {"usuario_vacio", {"  "}, "El usuario no puede estar vacío"},
};

// The row's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Guiones, LlamadaGuionada, ::testing::ValuesIn(kGuiones),
                         [](const ::testing::TestParamInfo<CasoGuion>& fila) { return std::string(fila.param.nombre); });

}  // namespace
