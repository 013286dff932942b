// The cause folder's index after real downloads on Chromium against the
// simulated portal: every row of the portal's table once with its outcome,
// every saved document's digest that of the bytes served, the page that
// links them, the check that names exactly what a hand changed, a download
// cut by a dying browser whose index stays whole and agrees with the folder
// once resumed, and the console's summary and folder check.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "comun/url.h"
#include "entorno_e2e.h"
#include "portal_simulado/documentos.h"
#include "soporte/guion.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/descarga.h"
#include "tramelio/seguimiento/novedades.h"
#include "tramelio/indice.h"

namespace {

using comun::Registro;
using tramelio::EntradaIndice;
using tramelio::EstadoActuacion;

// Each proceeding of the fixture by its description, with its outcome when
// notices are left out, and its document's id when it has one.
struct Esperada {
  EstadoActuacion estado;
  const char* documento;
};

const std::map<std::string, Esperada> kEsperadas = {
    {"Autos a sentencia", {EstadoActuacion::guardada, "9100001"}},
    {"Se recibió la causa del juzgado de origen", {EstadoActuacion::sin_documento, ""}},
    {"Notificación a la querella", {EstadoActuacion::excluida, "9100002"}},
    {"Presenta prueba documental", {EstadoActuacion::pendiente, "9100003"}},
    {"Audio de la audiencia", {EstadoActuacion::guardada, "9100004"}},
    {"Oficio a la Policía de la Ciudad", {EstadoActuacion::guardada, "9100005"}},
    {"Vista al fiscal (sólo para ver)", {EstadoActuacion::sin_documento, ""}},
    {"Fotografía del lugar del hecho", {EstadoActuacion::guardada, "9100007"}},
    {"Se fija audiencia", {EstadoActuacion::guardada, "9100008"}},
    {"Solicita copias", {EstadoActuacion::guardada, "9100009"}},
};

const Registro kCompletitudEntera{{"guardadas", 6},     {"pendientes", 1}, {"excluidas", 1},
                                  {"sin_documento", 2}, {"sin_desenlace", 0}, {"total", 10},
                                  {"todas_registradas", true}};

std::string carpeta_causa() { return tramelio::obtener_o_crear_carpeta_causa({"CCC", "16351", "2025", ""}); }

Registro descargar() {
  return tramelio::a_registro(
      tramelio::descargar_expediente_y_devolver_metadata({"demo", "demo"}, {"CCC", "16351", "2025", ""}, true));
}

std::string sha_servido(const std::string& id) {
  const portal_simulado::Documento doc = e2e::portal().escenario().documento(id);
  return comun::a_hexadecimal(comun::resumen_sha256(portal_simulado::contenido_documento(doc)));
}

// Every saved entry names a file of the folder with exactly its size and digest.
void esperar_guardadas_en_disco(const std::vector<EntradaIndice>& entradas, const std::string& carpeta) {
  for (const EntradaIndice& e : entradas) {
    if (e.estado != EstadoActuacion::guardada) continue;
    std::uint64_t tamano = 0;
    EXPECT_EQ(comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, e.archivo), &tamano), e.sha256) << e.archivo;
    EXPECT_EQ(tamano, e.tamano) << e.archivo;
  }
}

// The fixture's every row once, with its outcome, its served digest and its address.
void esperar_indice_completo(const std::string& carpeta) {
  const tramelio::ManifiestoExpediente m = tramelio::leer_manifiesto(carpeta);
  EXPECT_EQ(m.causa, "CCC 16351/2025");
  std::set<std::string> firmas;
  std::map<std::string, EntradaIndice> por_detalle;
  for (const EntradaIndice& e : m.actuaciones) {
    EXPECT_TRUE(firmas.insert(e.firma).second) << "fila repetida: " << e.firma;
    EXPECT_TRUE(por_detalle.emplace(e.detalle, e).second) << e.detalle;
  }
  ASSERT_EQ(por_detalle.size(), kEsperadas.size());
  for (const auto& [detalle, esperada] : kEsperadas) {
    SCOPED_TRACE(detalle);
    ASSERT_EQ(por_detalle.count(detalle), 1u);
    const EntradaIndice& e = por_detalle.at(detalle);
    EXPECT_EQ(e.estado, esperada.estado);
    if (*esperada.documento) {
      EXPECT_EQ(e.direccion, e2e::portal().url_descarga(esperada.documento));
    }
    if (esperada.estado == EstadoActuacion::guardada) {
      EXPECT_EQ(e.sha256, sha_servido(esperada.documento));
    }
  }
  EXPECT_EQ(por_detalle.at("Presenta prueba documental").motivo, "Status HTTP 404");
  EXPECT_FALSE(por_detalle.at("Notificación a la querella").motivo.empty());
  for (std::size_t i = 1; i < m.actuaciones.size(); ++i) {
    EXPECT_GE(m.actuaciones[i - 1].fecha, m.actuaciones[i].fecha) << "la más nueva primero";
  }
  esperar_guardadas_en_disco(m.actuaciones, carpeta);
}

class Indice : public ::testing::Test {
 protected:
  void SetUp() override {
    tramelio::limpiar_checkpoint();
    e2e::usar_escenario("indice_expediente");
    std::filesystem::remove_all(comun::ruta(carpeta_causa()));
  }
};

TEST_F(Indice, CadaFilaUnaVezConSuDesenlaceYElHashDeLoServido) {
  pruebas::Guion guion({});
  const Registro m = descargar();
  const std::string carpeta = carpeta_causa();
  esperar_indice_completo(carpeta);
  EXPECT_EQ(m["completitud"], kCompletitudEntera) << guion.salida();

  const std::string html = comun::leer_archivo(comun::unir_ruta(carpeta, tramelio::kIndiceExpedienteHtml));
  for (const EntradaIndice& e : tramelio::leer_manifiesto(carpeta).actuaciones) {
    if (e.estado != EstadoActuacion::guardada) continue;
    EXPECT_NE(html.find("<a href=\"" + comun::como_componente_de_url(e.archivo) + "\">"), std::string::npos)
        << e.archivo;
  }
  EXPECT_NE(html.find("<strong>Pendiente</strong>: Status HTTP 404"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr><th>Actuaciones</th><td>10</td></tr>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_LT(html.find("Autos a sentencia"), html.find("Solicita copias"));

  // A second download meets every row again: nothing doubles, nothing is lost.
  descargar();
  esperar_indice_completo(carpeta);
  EXPECT_TRUE(tramelio::revisar_carpeta_causa(carpeta).integra());
}

TEST_F(Indice, LaRevisionNombraExactamenteElArchivoTocado) {
  pruebas::Guion guion({});
  descargar();
  const std::string carpeta = carpeta_causa();
  const tramelio::RevisionCarpeta entera = tramelio::revisar_carpeta_causa(carpeta);
  EXPECT_TRUE(entera.integra());
  EXPECT_EQ(entera.archivos_revisados, 6);

  const std::string alterado = "2025-03-05 Oficio A La Policía De La Ciudad.pdf";
  std::string bytes = comun::leer_archivo(comun::unir_ruta(carpeta, alterado));
  bytes[bytes.size() / 2] ^= 0x01;
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, alterado), bytes);
  const std::string borrado = "2025-03-03 Fotografía Del Lugar Del Hecho.jpg";
  comun::borrar_archivo(comun::unir_ruta(carpeta, borrado));
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, "nota mía.pdf"), "%PDF");

  const tramelio::RevisionCarpeta r = tramelio::revisar_carpeta_causa(carpeta);
  EXPECT_EQ(r.cambiados, std::vector<std::string>{alterado});
  EXPECT_EQ(r.faltantes, std::vector<std::string>{borrado});
  EXPECT_EQ(r.desconocidos, std::vector<std::string>{"nota mía.pdf"});
  EXPECT_FALSE(r.integra());
}

// Chrome dies as the last page shows: the index left is a whole file that
// says nothing the folder does not hold; the resumed download (which passes
// over the pages the cut run finished) completes it, counts every
// proceeding, and then the index agrees with the folder file for file.
TEST_F(Indice, UnaDescargaCortadaDejaUnIndiceEnteroQueCoincideAlRetomar) {
  {
    pruebas::Guion guion({});
    const e2e::VigiaDeLinea vigia("=== Página de actuaciones 3 ===", e2e::matar_chrome);
    EXPECT_THROW(descargar(), tramelio::ErrorTramelio) << guion.salida();
  }
  tramelio::esperar_descargas_en_segundo_plano();
  const std::string carpeta = carpeta_causa();
  const std::string manifiesto = comun::unir_ruta(carpeta, tramelio::kManifiestoExpediente);
  ASSERT_TRUE(comun::existe(manifiesto));
  EXPECT_NO_THROW(comun::leer_json(manifiesto));
  esperar_guardadas_en_disco(tramelio::leer_manifiesto(carpeta).actuaciones, carpeta);
  EXPECT_TRUE(comun::existe(comun::rutas().CHECKPOINT_FILE));

  pruebas::Guion guion({});
  const Registro m = descargar();
  EXPECT_EQ(m["completitud"], kCompletitudEntera) << guion.salida();
  esperar_indice_completo(carpeta);
  const tramelio::RevisionCarpeta r = tramelio::revisar_carpeta_causa(carpeta);
  EXPECT_TRUE(r.integra()) << "faltan " << r.faltantes.size() << ", cambiados " << r.cambiados.size()
                           << ", desconocidos " << r.desconocidos.size();
}

// The index cannot be written for a while (a folder stands where its
// manifest goes), and Chrome dies as page 3 shows: the checkpoint stays at
// the first page whose rows the index lacks, not at the page the walk had
// reached, so the resumed download (the index writable again) walks those
// pages again and the index ends with every proceeding.
TEST_F(Indice, ElCheckpointNoPasaDeUnaPaginaQueElIndiceNoTiene) {
  const std::string carpeta = carpeta_causa();
  const std::string manifiesto = comun::unir_ruta(carpeta, tramelio::kManifiestoExpediente);
  comun::crear_carpetas(manifiesto);
  {
    pruebas::Guion guion({});
    const e2e::VigiaDeLinea vigia("=== Página de actuaciones 3 ===", e2e::matar_chrome);
    EXPECT_THROW(descargar(), tramelio::ErrorTramelio) << guion.salida();
  }
  tramelio::esperar_descargas_en_segundo_plano();
  const std::optional<tramelio::Checkpoint> cp = tramelio::cargar_checkpoint();
  ASSERT_TRUE(cp);
  EXPECT_EQ(cp->pagina_logica, 1) << "ninguna fila llegó al índice";

  std::filesystem::remove(comun::ruta(manifiesto));
  pruebas::Guion guion({});
  const Registro m = descargar();
  EXPECT_EQ(m["completitud"], kCompletitudEntera) << guion.salida();
  esperar_indice_completo(carpeta);
}

// A watch-list check's downloads, one at a time through the browser and with
// audio and video left out, write the same index: each new proceeding with
// its outcome and the digest of what was served; one already in the folder
// is hashed where it lies.
TEST_F(Indice, LasDescargasDeUnChequeoQuedanEnElIndice) {
  pruebas::Guion guion({});
  e2e::ConsultaAbierta consulta;
  consulta.pagina->ir_a(e2e::portal().url_expediente("principal", 1));
  const std::vector<tramelio::Actuacion> primera = tramelio::obtener_actuaciones_visibles(*consulta.pagina);
  ASSERT_EQ(primera.size(), 3u) << guion.salida();  // the note has no document
  const std::string carpeta = carpeta_causa();
  tramelio::descargar_actuaciones_nuevas_con_detalle(*consulta.pagina, primera, carpeta, true);
  consulta.pagina->ir_a(e2e::portal().url_expediente("principal", 2));
  const std::vector<tramelio::Actuacion> segunda = tramelio::obtener_actuaciones_visibles(*consulta.pagina);
  tramelio::descargar_actuaciones_nuevas_con_detalle(*consulta.pagina, segunda, carpeta, true);
  // Met again: already in the folder, not fetched, hashed where it lies.
  tramelio::descargar_actuaciones_nuevas_con_detalle(*consulta.pagina, {primera.front()}, carpeta, true);

  std::map<std::string, EntradaIndice> por_detalle;
  for (const EntradaIndice& e : tramelio::leer_manifiesto(carpeta).actuaciones) por_detalle.emplace(e.detalle, e);
  ASSERT_EQ(por_detalle.size(), 6u) << guion.salida();
  EXPECT_EQ(por_detalle.at("Autos a sentencia").estado, EstadoActuacion::guardada);
  EXPECT_EQ(por_detalle.at("Autos a sentencia").sha256, sha_servido("9100001"));
  // The checks leave no notice out: it is fetched like any other.
  EXPECT_EQ(por_detalle.at("Notificación a la querella").sha256, sha_servido("9100002"));
  EXPECT_EQ(por_detalle.at("Presenta prueba documental").estado, EstadoActuacion::pendiente);
  EXPECT_EQ(por_detalle.at("Presenta prueba documental").motivo, "Status HTTP 404");
  EXPECT_EQ(por_detalle.at("Audio de la audiencia").estado, EstadoActuacion::excluida);
  EXPECT_EQ(por_detalle.at("Oficio a la Policía de la Ciudad").sha256, sha_servido("9100005"));
  EXPECT_EQ(por_detalle.at("Fotografía del lugar del hecho").sha256, sha_servido("9100007"));
  EXPECT_EQ(e2e::portal().descargas_de("9100001"), 1);
  EXPECT_TRUE(tramelio::revisar_carpeta_causa(carpeta).integra());
}

// A download resumed from page 3 passes over page 2, whose rows the run
// that stopped left in the index: the summary still counts every proceeding.
TEST_F(Indice, RetomadaMasAllaDeUnaPaginaCuentaTodasLasActuaciones) {
  pruebas::Guion guion({});
  descargar();
  comun::guardar_json(comun::rutas().CHECKPOINT_FILE,
                      Registro{{"tipo", "descarga_expediente"}, {"jurisdiccion", "CCC"}, {"numero", "16351"},
                               {"anio", "2025"}, {"referencia", ""}, {"excluir_cedulas", true},
                               {"pagina_logica", 3}, {"resultado_opcion", 1}, {"fecha", "2025-03-01 10:00:00"}});
  const Registro m = descargar();
  EXPECT_TRUE(e2e::contiene_en_orden(guion.lineas(), {"  ↷ Esta página ya se bajó en la descarga anterior."}))
      << guion.salida();
  EXPECT_EQ(m["completitud"], kCompletitudEntera) << guion.salida();
  esperar_indice_completo(carpeta_causa());
}

// The console: the download's summary with its counts, then option 7 on the folder.
TEST(IndiceConsola, ResumenConLasCuentasYRevisionDeLaCarpeta) {
  e2e::usar_escenario("indice_expediente");
  const std::string perfil = pruebas::carpeta_temporal_nueva("indice_consola");
  const pruebas::Ejecucion e = pruebas::ejecutar(
      {QUELVO_PROGRAMA_CONSOLA}, "1\ndemo\ndemo\nn\nccc\n16351\n2025\ns\nn\n7\n1\n0\n", e2e::opciones_de_consola(perfil));
  ASSERT_EQ(e.codigo, 0) << e.salida;
  EXPECT_TRUE(e2e::contiene_en_orden(
      comun::separar_lineas(e.salida),
      {"Resumen de la descarga:", "  Errores: ", "Los documentos están en: ", "Actuaciones del expediente: 10",
       "  Guardadas: 6", "  Pendientes: 1", "  Excluidas: 1", "  Sin documento: 2",
       "Todas las actuaciones quedaron registradas en el índice de la carpeta (indice_expediente.html).",
       "6. Chequear cédulas de notificaciones", "7. Revisar que la carpeta de una causa esté completa", "0. Salir",
       "1. Ccc_16351_2025", "Documentos del índice revisados: 6",
       "La carpeta está completa: cada documento es exactamente el que se guardó."}))
      << e.salida;
}

}  // namespace
