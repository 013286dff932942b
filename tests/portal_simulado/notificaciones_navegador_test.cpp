// The notifications module as headless Chromium runs it: rows drawn only once
// their data has arrived, the paginator redrawing the table in place and
// going dead on the last page in each of its forms, what the browser makes of
// every kind of viewer (with the profile's preference that turns PDFs into
// downloads), the notices that arrive when one is opened, and a table drawn
// again and again from the same data.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "comun/archivos.h"
#include "navegador/navegador.h"
#include "portal_simulado/documentos.h"
#include "portal_simulado/portal.h"
#include "portal_en_navegador.h"
#include "soporte/perfil_temporal.h"

namespace {

using namespace std::chrono_literals;
using navegador::Milisegundos;
using portal_simulado::Escenario;
using portal_simulado::VisorCedula;

// Every row's text (header and placeholder rows included), read in one call.
constexpr const char* kLeerFilas =
    "function () { return Array.from(document.querySelectorAll('tr'), function (tr) { return tr.innerText; }); }";

// Tests call abrir first: pagina_ is an empty optional until the sign-on fills it, and filas and
// filas_dibujadas read through it.
class Modulo : public pruebas::PortalEnNavegador {
 protected:
  // The scenario, a fresh context that accepts downloads, signed on, showing the module.
  navegador::Pagina& abrir(
      const std::string& escenario, const std::function<void(Escenario&)>& cambio = [](Escenario&) {}) {
    // The sign-on leaves the page on /inicio, so the module needs a second navigation. Stopping at
    // domcontentloaded returns control before the notices have to be there, which is what lets a
    // test see the table still loading.
    ingresar(escenario, cambio);
    pagina_->ir_a(portal_->url_base() + "/notificaciones", navegador::Carga::domcontentloaded);
    return *pagina_;
  }

  std::vector<std::string> filas() { return pagina_->leer_con_funcion(kLeerFilas).get<std::vector<std::string>>(); }

  // Waits until the table shows notices and returns every row's text.
  std::vector<std::string> filas_dibujadas() {
    // Row 0 is the header, so row 1 is the first notice or one of the two placeholder texts. The
    // size is tested first because the index is unchecked, and each filas() call reads the page
    // anew.
    esperar([&] {
      return filas().size() > 1 && filas()[1] != "No hay notificaciones para mostrar." && filas()[1] != "Cargando…";
    });
    return filas();
  }

  // The expected bytes come from the scenario the portal is serving now. The id must be one of its
  // notices, as the result of buscar is dereferenced directly.
  std::string contenido(const std::string& id) {
    return portal_simulado::contenido_documento(portal_->escenario().notificaciones.buscar(id)->documento);
  }
};

TEST_F(Modulo, LasFilasSeDibujanRecienCuandoLleganLosDatos) {
  // The delay holds the data back long enough for the read straight after the navigation to find
  // the placeholder row.
  navegador::Pagina& p = abrir("demo", [](Escenario& e) { e.notificaciones.demora_ms = 800; });
  EXPECT_EQ(filas(),
            (std::vector<std::string>{"\tCédula\tExpediente\tDependencia\tTipo\tFecha\tAcciones", "Cargando…"}));
  const auto dibujadas = filas_dibujadas();
  ASSERT_EQ(dibujadas.size(), 6u);
  // innerText puts a tab between cells. The leading tab is the empty first cell and the trailing
  // one stands before the actions cell, which has no text.
  EXPECT_EQ(dibujadas[1],
            "\tN° 20250105000151\tCCC 016351/2025 - IMPUTADO: PEREZ, JUAN CARLOS s/ ROBO\tJUZGADO NACIONAL EN LO "
            "CRIMINAL Y CORRECCIONAL NRO. 12\tCÉDULA ELECTRÓNICA\t10:45\t");
  EXPECT_NE(p.localizar("body").texto_interno().find("Hasta: 05/01/2025"), std::string::npos);
}

TEST_F(Modulo, CadaFormaDeFilaTieneSusCeldas) {
  abrir("notificaciones_filas");
  const auto dibujadas = filas_dibujadas();
  ASSERT_EQ(dibujadas.size(), 8u);
  EXPECT_EQ(dibujadas[2],
            "12 mar\tN° 12345678901234567890\tCFP 000077/2023 - DENUNCIADO: RUIZ, ANA s/ DEFRAUDACIÓN\t"
            "JUZGADO CRIMINAL Y CORRECCIONAL FEDERAL NRO. 7\t");
  EXPECT_EQ(dibujadas[3],
            "28 dic\tN° 20250103000301 | CCC 045120/2023 - IMPUTADO: GOMEZ, RAUL s/ ESTAFA JUZGADO "
            "NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 4\t");
  // The selector skips the header, so entry n here is row n + 1 of dibujadas: the 5 belongs to
  // dibujadas[2] (date, number, case, court, empty actions) and the 3 to dibujadas[3], whose
  // middle cell holds everything.
  const auto celdas = pagina_->leer_con_funcion(
      "function () { return Array.from(document.querySelectorAll('tr.fila-cedula'), function (tr) { return "
      "tr.cells.length; }); }");
  EXPECT_EQ(celdas, navegador::Json::parse("[7, 5, 3, 7, 7, 7, 7]"));
}

TEST_F(Modulo, ElSiguienteRedibujaEnElLugarYEnLaUltimaPaginaNoHaceNada) {
  struct Caso {
    const char* escenario;
    // How the last page's next control says it is dead.
    bool atributo_disabled;
    bool aria_disabled;
    bool clase_disabled;
  };
  const Caso casos[] = {
      {"demo", true, false, true},
      {"notificaciones_fin_aria", false, true, false},
      {"notificaciones_fin_clase", false, false, true},
  };
  // Each round signs on again in a new context, so the paginator starts from the first page and
  // nothing carries over from the previous form.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escenario);
    navegador::Pagina& p = abrir(c.escenario);
    const std::string direccion = p.url();
    filas_dibujadas();
    const navegador::Localizador siguiente = p.localizar("button.p-paginator-next");
    // The click is made by script inside the page. The browser itself drops it on a button with
    // the disabled attribute, but still delivers it when only aria-disabled or the class marks the
    // button, so there the page's own code has to ignore it.
    const auto pulsar = [&] { siguiente.evaluar("function (b) { b.click(); }"); };
    pulsar();
    // Waiting for the second page's first notice keeps the next click from landing before the
    // redraw, when it could count for the same page.
    esperar([&] { return filas()[1].find("20241227000127") != std::string::npos; });
    pulsar();
    esperar([&] { return filas()[1].find("20241209000091") != std::string::npos; });
    EXPECT_EQ(p.url(), direccion) << "la dirección no cambia";
    const navegador::Json marcas = siguiente.evaluar(
        "function (b) { return [b.hasAttribute('disabled'), b.getAttribute('aria-disabled') === 'true', "
        "b.classList.contains('p-disabled')]; }");
    EXPECT_EQ(marcas, navegador::Json({c.atributo_disabled, c.aria_disabled, c.clase_disabled}));
    // The log is emptied once the last page is showing, so any request found afterwards was caused
    // by the dead control.
    portal_->limpiar_solicitudes();
    pulsar();
    // There is no event to wait for when nothing should happen; the fixed pause gives a mistaken
    // request or redraw time to show up.
    std::this_thread::sleep_for(400ms);
    EXPECT_NE(filas()[1].find("20241209000091"), std::string::npos);
    EXPECT_TRUE(portal_->solicitudes().empty()) << "el control muerto no pide nada";
  }
}

TEST_F(Modulo, CadaVisorEsLoQueElNavegadorHaceConEl) {
  navegador::Pagina& p = abrir("notificaciones_visores");
  filas_dibujadas();
  const std::string carpeta = pruebas::carpeta_temporal_nueva("visores");
  // Counts notices from 0, without the header: fila 0 is the row that filas() returns at index 1.
  const auto boton = [&](int fila) { return p.localizar("tr.fila-cedula").nth(fila).localizar("button.ver-cedula"); };
  const auto visor_de = [&](int fila) {
    // The click is passed into the wait, so the tab it opens is the one returned.
    navegador::Pagina visor = contexto_->esperar_pagina_nueva([&] { boton(fila).click(); }, kEspera);
    visor.esperar_carga(navegador::Carga::domcontentloaded);
    return visor;
  };
  // Saves the download under the temporary folder and reads it back, so that whole contents can be
  // compared.
  const auto bytes_de = [&](navegador::Descarga d, const std::string& nombre) {
    const std::string ruta = comun::unir_ruta(carpeta, nombre);
    d.guardar_como(ruta);
    return comun::leer_archivo(ruta);
  };

  navegador::Pagina blob = visor_de(0);
  // A blob: address is the origin followed by a generated identifier, so only its beginning can be
  // compared.
  EXPECT_EQ(blob.url().rfind("blob:" + portal_->url_base() + "/", 0), 0u);
  // A blob: address means something only inside the browser, so the page fetches itself.
  // FileReader yields a data: address, and the part after the comma is the base64 text.
  const navegador::Json base64 = blob.evaluar_funcion(
      "async function () { const b = await (await fetch(location.href)).blob(); return await new Promise(r => { "
      "const f = new FileReader(); f.onload = () => r(f.result.split(',')[1]); f.readAsDataURL(b); }); }");
  // atob gives one character per byte, so its length is the document's size. This compares sizes,
  // not contents.
  EXPECT_EQ(blob.evaluar_funcion("function (t) { return atob(t).length; }", {base64}),
            contenido("20250105000201").size());
  EXPECT_FALSE(blob.cerrada()) << "la página blob: se queda abierta";
  blob.cerrar();

  // With the profile's preference a tab opened on a PDF (a blob: one too) becomes a download.
  for (const auto& [fila, id] : {std::pair{1, "20250105000202"}, std::pair{3, "20250104000204"}}) {
    SCOPED_TRACE(id);
    // The same click as in visor_de, but waited for as a download, since the preference leaves no
    // viewer page to work with.
    navegador::Descarga d = contexto_->esperar_descarga([&] { boton(fila).click(); }, kEspera);
    EXPECT_EQ(bytes_de(d, id), contenido(id));
  }

  // This viewer is an ordinary page of the portal, so the preference leaves it alone and the file
  // comes from its own button.
  navegador::Pagina html = visor_de(2);
  EXPECT_EQ(html.url(), portal_->url_base() + "/notificaciones/visor?id=20250104000203");
  navegador::Descarga desde_boton = contexto_->esperar_descarga(
      [&] { html.localizar("button[aria-label*=\"Descargar\"]").primero().click(); }, kEspera);
  EXPECT_EQ(bytes_de(desde_boton, "boton"), contenido("20250104000203"));
  html.cerrar();

  navegador::Pagina chrome = visor_de(4);
  EXPECT_EQ(chrome.titulo(), "cedula_20250103000205.pdf");
  for (const char* selector : {"cr-icon-button#download", "button[aria-label*=\"Descargar\"]",
                               "button[title*=\"Descargar\"]", "button[aria-label*=\"Download\"]", "#download"}) {
    EXPECT_EQ(chrome.localizar(selector).contar(), 0) << selector << ": el control vive en un marco";
  }
  // With no download control within reach of the page's selectors, the document is obtained by
  // requesting the tab's own address through the context.
  EXPECT_EQ(contexto_->get(chrome.url()).cuerpo, contenido("20250103000205"));
  chrome.cerrar();

  EXPECT_EQ(p.localizar("tr.fila-cedula").nth(5).localizar("button").contar(), 0) << "la fila sin visor";
}

TEST_F(Modulo, AbrirUnaCedulaTraeLasLlegadasYBajaLasDemasFilas) {
  navegador::Pagina& p = abrir("notificaciones_llegadas");
  ASSERT_NE(filas_dibujadas()[1].find("20250105000151"), std::string::npos);
  navegador::Pagina visor = contexto_->esperar_pagina_nueva(
      [&] { p.localizar("tr.fila-cedula").nth(0).localizar("button.ver-cedula").click(); }, kEspera);
  // Two notices arrive on top, so the opened one moves from index 1 to 1 + 2 = 3. A row position
  // taken before opening a notice no longer points to it afterwards.
  esperar([&] { return filas()[1].find("20250106000171") != std::string::npos; });
  const auto despues = filas();
  EXPECT_NE(despues[2].find("20250106000170"), std::string::npos);
  EXPECT_NE(despues[3].find("20250105000151"), std::string::npos) << "la fila abierta bajó dos lugares";
  visor.cerrar();
}

TEST_F(Modulo, ElRedibujoCambiaLasFilasDelDocumentoNoSusDatos) {
  navegador::Pagina& p = abrir("notificaciones_redibujo");
  const auto antes = filas_dibujadas();
  // Keeps the row's node itself, not its text, because a redraw from the same data gives equal
  // text. The final true makes the script's value a plain boolean instead of an element.
  p.evaluar("window.primeraFila = document.querySelector('tr.fila-cedula'); true");
  // The old node leaves the document when the table is redrawn, even though an identical row takes
  // its place.
  esperar([&] { return !p.evaluar("document.contains(window.primeraFila)").get<bool>(); });
  EXPECT_EQ(filas(), antes);
}

}  // namespace
