// The desktop window on the real engine, end to end: automation in real mode
// with the notices check due starts that check by itself, without a click,
// against the simulated portal on headless Chromium, and the check ends in
// its summary pop-up. The window's clock is fixed so that the check is due
// whenever the test runs, and its first review comes at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "automation_manager/automation_manager.h"
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "e2e/entorno_e2e.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/dialogos/respondedor_cajas.h"
#include "tramelio/acceso.h"
#include "tramelio/reportes.h"

#include "entorno_qt.h"
#include "ventana_prueba.h"

namespace {

namespace am = automation_manager;
using pruebas_ventana::esperar_que;
using pruebas_ventana::resumenes_abiertos;

// Monday 10:00, inside the notices' window.
const comun::Instante kLunes = *comun::leer_marca_local("2026-03-02 10:00:00");

TEST(VentanaDePuntaAPunta, LaAutomatizacionChequeaLasCedulasSolaYMuestraSuResumen) {
  const comun::RutasQuelvo& r = comun::rutas();
  std::error_code ec;
  for (const std::string& carpeta : {r.DATA_DIR, r.USER_DOCUMENTS_ROOT})
    std::filesystem::remove_all(comun::ruta(carpeta), ec);
  tramelio::asegurar_estructura();
  e2e::usar_escenario("demo");
  am::save_config(comun::desde_texto_json(R"({
    "automatizacion_activa": true, "modo_informativo": false,
    "cedulas": {"activo": true, "cada_minutos": 30, "hora_inicio": "07:30", "hora_fin": "13:30",
                "dias": ["lunes", "martes", "miercoles", "jueves", "viernes"]},
    "causas": {"activo": true, "hora_diaria": "08:00", "dias": ["lunes"]},
    "resumen_al_iniciar": true, "notificar_solo_si_hay_novedades": true})"));

  interfaz_tramelio::AgendaVentana agenda;
  agenda.ahora = [] { return kLunes; };
  agenda.primera_revision = std::chrono::milliseconds(0);
  agenda.chequeo_actualizacion = std::chrono::hours(1);
  interfaz_tramelio::RespondedorDeCajas cajas(QMessageBox::No);
  auto ventana = std::make_unique<interfaz_tramelio::AppTramelio>(interfaz_tramelio::motor_real(), agenda);
  ventana->show();
  // Before the first review, which runs once the event loop turns.
  ventana->campos().usuario->setText("demo");
  ventana->campos().contrasena->setText("demo");

  ASSERT_TRUE(esperar_que([] { return !resumenes_abiertos().empty(); }, std::chrono::seconds(50)))
      << ventana->consola().texto().toStdString();
  ASSERT_TRUE(esperar_que([&] { return !ventana->en_ejecucion(); }));
  const std::vector<std::string> textos = pruebas_ventana::textos_de(resumenes_abiertos()[0]);
  const auto tiene = [&](const std::string& t) { return pruebas_ventana::contiene(textos, t); };
  EXPECT_TRUE(tiene("Chequear cédulas")) << testing::PrintToString(textos);
  EXPECT_TRUE(tiene("Cédulas revisadas")) << testing::PrintToString(textos);
  EXPECT_TRUE(tiene("📥 Cédulas nuevas descargadas") || tiene("✅ Sin cédulas nuevas")) << testing::PrintToString(textos);
  EXPECT_TRUE(cajas.vistas().empty()) << testing::PrintToString(cajas.titulos());

  const std::string consola = ventana->consola().texto().toStdString();
  EXPECT_NE(consola.find("INICIO AUTOMÁTICO: Chequear cédulas\nMotivo automático: Nunca se hizo un chequeo automático "
                         "de cédulas.\n"),
            std::string::npos)
      << consola;
  // The causes check, due as well, waits for a later review.
  EXPECT_EQ(consola.find("INICIO AUTOMÁTICO: Chequear causas"), std::string::npos);
  EXPECT_EQ(am::load_state()["ultimo_chequeo_cedulas"], "2026-03-02T10:00:00");
  EXPECT_EQ(am::load_state()["ultimo_chequeo_causas"], nullptr);
  const std::optional<tramelio::ReporteLeido> reporte = tramelio::obtener_ultimo_reporte("Chequear cédulas");
  ASSERT_TRUE(reporte.has_value());
  EXPECT_GT(comun::entero_de(reporte->resumen, "cedulas_revisadas"), 0);
  ventana.reset();
}

}  // namespace
