// What Chrome's events do to the state behind the handles, with a fake Chrome:
// the set-up and resume of new targets, when a page counts as loaded (the
// empty first document of a popup, network idle), dialogs, downloads, and a
// browser that dies while someone waits.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "canal_falso.h"
#include "navegador/internos.h"

namespace {

using navegador::Carga;
using navegador::Json;
using navegador::Milisegundos;
using namespace navegador::detalle;
using navegador::cdp::TransporteMarcos;

// Joins a real NavegadorImpl to a scripted Chrome: tests inject protocol messages through evento()
// or adjuntar(), call sincronizar() so that they are handled, then read the state or the commands
// written back. Events are not handled on the test's own thread, so shared state is read under
// nav->m.
class NavegadorFalso {
 public:
  NavegadorFalso() : nav(std::make_shared<NavegadorImpl>()) {
    // The callbacks hold a raw pointer because nav owns the connection that owns them: a
    // shared_ptr captured here would form a cycle and nav would never be freed.
    NavegadorImpl* crudo = nav.get();
    nav->conexion = std::make_unique<Conexion>(
        std::make_unique<TransporteMarcos>(chrome.canal()), [crudo](const Json& e) { crudo->al_evento(e); },
        [crudo] { crudo->al_desconectar(); });
  }
  ~NavegadorFalso() {
    chrome.morir();
    nav->cerrar();
  }

  // Once this returns, every message injected before has been handled.
  void sincronizar() {
    // llamar() blocks until its reply comes, so it runs on another thread while this one supplies
    // the reply. That reply is queued behind the events already injected, hence they are handled
    // first. get() also rethrows a failed call into the test.
    auto r = std::async(std::launch::async, [&] { nav->llamar({"Prueba.sincronizar"}, Milisegundos(5000)); });
    chrome.responder("Prueba.sincronizar");
    r.get();
  }

  // Announces a paused target and returns the page registered for its session, or nullptr if none
  // was. A non-empty `abridor` makes it a popup. The context is always "C1", which the downloads
  // test relies on.
  std::shared_ptr<PaginaImpl> adjuntar(const std::string& sesion, const std::string& target,
                                       const std::string& abridor = "", const std::string& tipo = "page") {
    Json info = {{"targetId", target}, {"type", tipo}, {"browserContextId", "C1"}, {"url", ""}};
    if (!abridor.empty()) info["openerId"] = abridor;
    chrome.inyectar({{"method", "Target.attachedToTarget"},
                     {"params", {{"sessionId", sesion}, {"targetInfo", info}, {"waitingForDebugger", true}}}});
    sincronizar();
    // Taken only after sincronizar(): the handling of the event has to finish before the map is
    // read.
    std::lock_guard<std::mutex> b(nav->m);
    const auto it = nav->paginas.find(sesion);
    return it == nav->paginas.end() ? nullptr : it->second;
  }

  // An empty `sesion` leaves sessionId out, which makes it an event of the browser itself and not
  // of a page. It does not wait: call sincronizar() before looking at the effect.
  void evento(const std::string& sesion, const std::string& metodo, const Json& params) {
    Json e = {{"method", metodo}, {"params", params}};
    if (!sesion.empty()) e["sessionId"] = sesion;
    chrome.inyectar(e);
  }

  // Declared before nav so that it is built first and destroyed last, outliving the connection
  // that talks over its channel.
  pruebas::ChromeFalso chrome;
  std::shared_ptr<NavegadorImpl> nav;
};

// Method names sent on one session, in the order written. A message without sessionId counts as
// session "", so the synchronising call does not show up among a page's commands.
std::vector<std::string> metodos(const std::vector<Json>& mensajes, const std::string& sesion) {
  std::vector<std::string> salida;
  for (const auto& m : mensajes) {
    if (m.value("sessionId", "") == sesion) salida.push_back(m["method"]);
  }
  return salida;
}

// The whole list is compared, order included. The target is paused until
// Runtime.runIfWaitingForDebugger; were that sent earlier, the first document could run before the
// script was installed and its first events could be missed.
TEST(Adjuntar, UnaPaginaNuevaRecibeSuPreparacionYRecienDespuesLaOrdenDeSeguir) {
  NavegadorFalso f;
  ASSERT_NE(f.adjuntar("S1", "T1"), nullptr);
  const std::vector<std::string> esperados = {"Page.enable",
                                              "Page.setLifecycleEventsEnabled",
                                              "Network.enable",
                                              "Runtime.enable",
                                              "Page.addScriptToEvaluateOnNewDocument",
                                              "Runtime.runIfWaitingForDebugger"};
  EXPECT_EQ(metodos(f.chrome.escritos(), "S1"), esperados);
}

// Targets of other types arrive paused as well, so they still need the order to resume or they
// would hang. Nothing else is sent, and no entry appears in nav->paginas.
TEST(Adjuntar, OtroTipoDeObjetivoSoloSigueYNoEsUnaPagina) {
  NavegadorFalso f;
  EXPECT_EQ(f.adjuntar("S2", "T2", "", "service_worker"), nullptr);
  EXPECT_EQ(metodos(f.chrome.escritos(), "S2"), std::vector<std::string>{"Runtime.runIfWaitingForDebugger"});
}

// ---- When a page counts as loaded -------------------------------------------

struct Evento {
  std::string metodo;
  Json params;
};

// The frame is "T1", the same id the tests give the target, because a page's main frame shares its
// target's id. The loader tells one document from the next within that frame.
Json ciclo(const std::string& loader, const std::string& nombre) {
  return {{"frameId", "T1"}, {"loaderId", loader}, {"name", nombre}};
}
Evento ev_ciclo(const std::string& loader, const std::string& nombre) {
  return {"Page.lifecycleEvent", ciclo(loader, nombre)};
}
Evento ev_navegando(const std::string& loader) {
  return {"Page.frameStartedNavigating",
          {{"frameId", "T1"}, {"loaderId", loader}, {"navigationType", "differentDocument"}}};
}
// A `tipo` of "Document" on the main frame announces a new document; other types are only network
// traffic. Sending the same id twice stands for a redirect.
Evento ev_pedido(const std::string& id, const std::string& loader, const std::string& tipo,
                 const std::string& url = "http://127.0.0.1/x") {
  return {"Network.requestWillBeSent",
          {{"requestId", id}, {"loaderId", loader}, {"frameId", "T1"}, {"type", tipo}, {"request", {{"url", url}}}}};
}
Evento ev_fin(const std::string& id) { return {"Network.loadingFinished", {{"requestId", id}}}; }
Evento ev_fallo(const std::string& id) { return {"Network.loadingFailed", {{"requestId", id}}}; }

struct CasoCarga {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* nombre;
  // True gives the page an opener, "T0", which changes what its first, empty document means.
  bool popup;
  std::vector<Evento> eventos;
  Carga estado;
  // False means the wait must run out of time, not merely be slow.
  bool alcanzada;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failure would print the parameter as raw bytes.
void PrintTo(const CasoCarga& c, std::ostream* os) { *os << c.nombre; }

class Carga_ : public ::testing::TestWithParam<CasoCarga> {};

TEST_P(Carga_, LlegaAlEstadoSoloCuandoCorresponde) {
  const auto& caso = GetParam();
  NavegadorFalso f;
  const auto pagina = f.adjuntar("S1", "T1", caso.popup ? "T0" : "");
  ASSERT_NE(pagina, nullptr);
  for (const auto& e : caso.eventos) f.evento("S1", e.metodo, e.params);
  // All the events are in before the deadline starts, so each case tests the final state and not a
  // race with its arrival.
  f.sincronizar();
  // Long enough for the 500 ms of network quiet; a wait that is not going
  // to end stops there as a time-out.
  const Plazo plazo(Milisegundos(caso.alcanzada ? 5000 : 700));
  if (caso.alcanzada) {
    EXPECT_NO_THROW(esperar_estado(*pagina, caso.estado, plazo, 0));
  } else {
    EXPECT_THROW(esperar_estado(*pagina, caso.estado, plazo, 0), navegador::TiempoAgotado);
  }
}

// Only the current document counts: once L2 is navigating, a late "load" of L1 is ignored, and a
// Document request for L2 makes a loaded L1 pending again. With no events at all, a page of our
// own is loaded, but a popup's empty L0 is not, since its real document is still expected. If that
// request fails, as when it turns into a download, L0 is all there will be and the wait ends. For
// network idle, R2 blocks until it finishes, while the favicon and requests of a replaced document
// do not.
INSTANTIATE_TEST_SUITE_P(
    Casos, Carga_,
    ::testing::Values(
        CasoCarga{"pagina_propia_recien_creada", false, {}, Carga::load, true},
        CasoCarga{
            "documento_cargado",
            false,
            {ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_ciclo("L1", "DOMContentLoaded"), ev_ciclo("L1", "load")},
            Carga::load,
            true},
        CasoCarga{"dom_listo_pero_sin_load",
                  false,
                  {ev_navegando("L1"), ev_ciclo("L1", "init"), ev_ciclo("L1", "DOMContentLoaded")},
                  Carga::load,
                  false},
        CasoCarga{"load_tardio_del_documento_anterior_no_cuenta",
                  false,
                  {ev_navegando("L1"), ev_ciclo("L1", "init"), ev_navegando("L2"), ev_ciclo("L2", "init"),
                   ev_ciclo("L1", "load")},
                  Carga::load,
                  false},
        CasoCarga{
            "otro_documento_en_camino",
            false,
            {ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_ciclo("L1", "load"), ev_pedido("R2", "L2", "Document")},
            Carga::load,
            false},
        CasoCarga{"popup_en_su_documento_vacio_inicial",
                  true,
                  {ev_ciclo("L0", "commit"), ev_ciclo("L0", "DOMContentLoaded")},
                  Carga::domcontentloaded,
                  false},
        CasoCarga{"popup_window_open_ya_navego",
                  true,
                  {ev_ciclo("L0", "commit"), ev_ciclo("L0", "DOMContentLoaded"), ev_navegando("L1"),
                   ev_ciclo("L1", "commit"), ev_ciclo("L1", "DOMContentLoaded")},
                  Carga::domcontentloaded,
                  true},
        CasoCarga{"popup_target_blank_pedido_antes_del_vacio",
                  true,
                  {ev_pedido("R1", "L1", "Document"), ev_ciclo("L0", "commit"), ev_ciclo("L0", "DOMContentLoaded")},
                  Carga::domcontentloaded,
                  false},
        CasoCarga{"popup_cuya_navegacion_termino_en_descarga",
                  true,
                  {ev_pedido("R1", "L1", "Document"), ev_ciclo("L0", "commit"), ev_fallo("R1")},
                  Carga::load,
                  true},
        CasoCarga{"red_con_un_pedido_en_vuelo",
                  false,
                  {ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_pedido("R2", "L1", "Image")},
                  Carga::networkidle,
                  false},
        CasoCarga{"red_quieta_tras_el_ultimo_pedido",
                  false,
                  {ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_pedido("R2", "L1", "Image"), ev_fin("R2")},
                  Carga::networkidle,
                  true},
        CasoCarga{"el_favicon_no_cuenta",
                  false,
                  {ev_navegando("L1"), ev_ciclo("L1", "commit"),
                   ev_pedido("R3", "L1", "Other", "http://127.0.0.1/favicon.ico?v=2")},
                  Carga::networkidle,
                  true},
        CasoCarga{"los_pedidos_del_documento_anterior_no_cuentan",
                  false,
                  {ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_pedido("R2", "L1", "XHR"), ev_navegando("L2"),
                   ev_ciclo("L2", "commit")},
                  Carga::networkidle,
                  true}),
    [](const auto& c) { return std::string(c.param.nombre); });

// The mark tells an action's answer from what the page was doing anyway:
// only requests begun after it count, a redirect is the same request, and
// the quiet is measured from the last of them.
TEST(MarcaDeRed, CuentaSoloLoQueLaPaginaPidioDespues) {
  NavegadorFalso f;
  const auto pagina = f.adjuntar("S1", "T1");
  ASSERT_NE(pagina, nullptr);
  // Each batch is handled completely before the counters are read.
  const auto enviar = [&](const std::vector<Evento>& eventos) {
    for (const auto& e : eventos) f.evento("S1", e.metodo, e.params);
    f.sincronizar();
  };
  enviar({ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_pedido("R1", "L1", "XHR")});  // a long poll
  // R1 is in flight at this point, so neither its presence nor its end may alter the figures that
  // follow.
  marcar_red(*pagina);
  navegador::RedTrasMarca r = red_tras_marca(*pagina);
  EXPECT_EQ(r.empezados, 0U);
  EXPECT_EQ(r.en_vuelo, 0U) << "el pedido de antes de la marca no cuenta";

  // R2 appears twice but starts one request, and R1 ending must not be subtracted: one begun, one
  // in flight.
  enviar({ev_pedido("R2", "L1", "XHR"), ev_pedido("R2", "L1", "XHR"), ev_fin("R1")});
  r = red_tras_marca(*pagina);
  EXPECT_EQ(r.empezados, 1U) << "una redirección es el mismo pedido";
  EXPECT_EQ(r.en_vuelo, 1U);

  enviar({ev_fin("R2")});
  // Sleeps a little over the 50 ms asserted below; the quiet runs from the end of R2.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  r = red_tras_marca(*pagina);
  EXPECT_EQ(r.en_vuelo, 0U);
  EXPECT_GE(r.quieta, Milisegundos(50));
  EXPECT_LT(r.quieta, Milisegundos(10000)) << "la quietud cuenta desde el último pedido, no desde la apertura";

  // A navigation's document request and the old document's requests that it drops.
  enviar({ev_pedido("R3", "L1", "XHR"), ev_navegando("L2"), ev_pedido("R4", "L2", "Document")});
  // In flight are R3, from the old document, and R4, the request for the new one.
  EXPECT_EQ(red_tras_marca(*pagina).en_vuelo, 2U);
  EXPECT_EQ(red_tras_marca(*pagina).documentos_en_vuelo, 1U) << "sólo el documento del marco principal";
  // The commit of L2 drops R3, which belonged to L1, and leaves R4.
  enviar({ev_ciclo("L2", "commit")});
  EXPECT_EQ(red_tras_marca(*pagina).en_vuelo, 1U) << "el documento nuevo sigue llegando";
  // DOMContentLoaded settles R4 even though no loadingFinished came for it.
  enviar({ev_ciclo("L2", "DOMContentLoaded")});
  EXPECT_EQ(red_tras_marca(*pagina).en_vuelo, 0U);
  EXPECT_EQ(red_tras_marca(*pagina).documentos_en_vuelo, 0U);
  // R2, R3 and R4; R1 began before the mark.
  EXPECT_EQ(red_tras_marca(*pagina).empezados, 3U);
}

TEST(Carga, UnaEsperaTerminaEnCuantoLlegaElEvento) {
  NavegadorFalso f;
  // The opener matters: a page of our own would count as loaded at once and the wait would have
  // nothing to wait for.
  const auto pagina = f.adjuntar("S1", "T1", "T0");
  auto espera =
      std::async(std::launch::async, [&] { esperar_estado(*pagina, Carga::load, Plazo(std::chrono::hours(1)), 0); });
  // The wait may start before, between or after these events and must end either way. L0's commit
  // is not enough; the load of L1 releases it, long before the one-hour deadline.
  for (const auto& e :
       {ev_ciclo("L0", "commit"), ev_navegando("L1"), ev_ciclo("L1", "commit"), ev_ciclo("L1", "load")}) {
    f.evento("S1", e.metodo, e.params);
  }
  ASSERT_EQ(espera.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NO_THROW(espera.get());
}

TEST(Carga, SiChromeMuereLaEsperaFallaEnseguidaComoNavegadorCerrado) {
  NavegadorFalso f;
  const auto pagina = f.adjuntar("S1", "T1");
  // A committed document without its load keeps the wait pending, so only the browser's death can
  // end it.
  f.evento("S1", "Page.lifecycleEvent", ciclo("L1", "commit"));
  auto espera =
      std::async(std::launch::async, [&] { esperar_estado(*pagina, Carga::load, Plazo(std::chrono::hours(1)), 2); });
  f.chrome.morir();
  ASSERT_EQ(espera.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The exception crosses from the waiting thread through the future. Its type matters: a dead
  // browser must not look like a time-out.
  EXPECT_THROW(espera.get(), navegador::NavegadorCerrado);
}

// ---- Dialogs -----------------------------------------------------------------

struct CasoDialogo {
  const char* tipo;
  bool acepta;
};

void PrintTo(const CasoDialogo& c, std::ostream* os) { *os << c.tipo; }

class Dialogos : public ::testing::TestWithParam<CasoDialogo> {};

// An open dialog blocks the page's script until somebody answers, so the reply must go out with no
// call from the test, and on the session that raised the dialog.
TEST_P(Dialogos, SeContestanSolosParaQueLaPaginaNoQuedeTrabada) {
  NavegadorFalso f;
  ASSERT_NE(f.adjuntar("S1", "T1"), nullptr);
  f.evento("S1", "Page.javascriptDialogOpening", {{"type", GetParam().tipo}, {"message", "¿Seguro?"}});
  f.sincronizar();
  // Kept in a variable so that both iterators and the result refer to the same list.
  const auto mensajes = f.chrome.escritos();
  const auto respuesta = std::find_if(mensajes.begin(), mensajes.end(),
                                      [](const Json& m) { return m["method"] == "Page.handleJavaScriptDialog"; });
  ASSERT_NE(respuesta, mensajes.end());
  EXPECT_EQ((*respuesta)["sessionId"], "S1");
  EXPECT_EQ((*respuesta)["params"]["accept"], GetParam().acepta);
}

// Accepting beforeunload lets the page leave; confirm and prompt are dismissed, so nothing is
// agreed to on the user's behalf.
INSTANTIATE_TEST_SUITE_P(Tipos, Dialogos,
                         ::testing::Values(CasoDialogo{"alert", true}, CasoDialogo{"beforeunload", true},
                                           CasoDialogo{"confirm", false}, CasoDialogo{"prompt", false}),
                         [](const auto& c) { return std::string(c.param.tipo); });

// ---- Downloads and closed pages -----------------------------------------------

TEST(Descargas, SeAtribuyenAlContextoDeLaPaginaAunqueEmpiecenEnUnMarcoInterno) {
  NavegadorFalso f;
  {
    // The block frees nav->m before adjuntar(), which locks the same non-recursive mutex and would
    // deadlock otherwise.
    auto contexto = std::make_shared<ContextoImpl>();
    contexto->id = "C1";
    contexto->carpeta_descargas = "/tmp/descargas-c1";
    std::lock_guard<std::mutex> b(f.nav->m);
    f.nav->contextos["C1"] = contexto;
  }
  ASSERT_NE(f.adjuntar("S1", "T1"), nullptr);
  // The download event carries a frame but no session, so its owner is found by steps: F-interno
  // is a child of T1, T1 is the page of S1, and that page belongs to C1.
  f.evento("S1", "Page.frameAttached", {{"frameId", "F-interno"}, {"parentFrameId", "T1"}});
  f.evento("", "Browser.downloadWillBegin",
           {{"guid", "G1"}, {"url", "http://x/doc.pdf"}, {"suggestedFilename", "doc.pdf"}, {"frameId", "F-interno"}});
  // Progress names only the guid, which ties it to the download begun above.
  f.evento("", "Browser.downloadProgress", {{"guid", "G1"}, {"state", "completed"}});
  f.sincronizar();
  std::lock_guard<std::mutex> b(f.nav->m);
  const auto d = f.nav->descargas.at("G1");
  EXPECT_EQ(d->contexto_id, "C1");
  EXPECT_EQ(d->carpeta, "/tmp/descargas-c1");
  EXPECT_EQ(d->nombre_sugerido, "doc.pdf");
  EXPECT_EQ(d->estado, DescargaImpl::Estado::completa);
}

TEST(Paginas, UnaPaginaQueSeDesprendeQuedaCerradaYNoSeUsaMas) {
  NavegadorFalso f;
  const auto pagina = f.adjuntar("S1", "T1");
  // Detaching arrives as a browser event, with the session in its parameters.
  f.evento("", "Target.detachedFromTarget", {{"sessionId", "S1"}, {"targetId", "T1"}});
  f.sincronizar();
  // The test's shared_ptr keeps the object alive after the map lets go of it, so an old handle
  // gets an Error and not a dangling pointer.
  EXPECT_THROW(pagina->comprobar_abierta(), navegador::Error);
  std::lock_guard<std::mutex> b(f.nav->m);
  EXPECT_TRUE(pagina->cerrada);
  EXPECT_EQ(f.nav->paginas.count("S1"), 0u);
}

}  // namespace
