// The tray and the notifications where no desktop offers them (the offscreen
// platform has no tray): closing the window closes it as it always did, with
// its question about a running task, whatever automation says; and the
// notification a check's summary makes, in written-out Spanish plurals.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QSystemTrayIcon>

#include <optional>
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/plataforma/notificaciones.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::Notificacion;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::DescargaRetenida;

// ---- Closing without a tray ----------------------------------------------------------

struct CasoCierre {
  const char* caso;
  // Changes no expected result here; it is varied to show that without a tray the setting makes no
  // difference.
  bool automatizacion_activa;
  // Both the setup and an expectation: it starts a download and also says whether the "Confirmar"
  // box must appear.
  bool con_tarea;
};

void PrintTo(const CasoCierre& c, std::ostream* os) { *os << c.caso; }

// Takes WithParamInterface rather than TestWithParam because the window fixture already brings its
// own testing::Test, and a second one would make the base ambiguous.
class CerrarSinBandeja : public pruebas_ventana::VentanaConMotorFalso,
                         public ::testing::WithParamInterface<CasoCierre> {};

TEST_P(CerrarSinBandeja, CierraLaVentanaComoSiempre) {
  // Where a tray exists, closing with automation on hides the window instead, so the expectations
  // below would not apply.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  const CasoCierre& c = GetParam();
  // Saved before abrir(), so the setting is already in place when the window opens.
  automation_manager::save_config(comun::desde_texto_json(
      c.automatizacion_activa ? R"({"automatizacion_activa": true})" : R"({"automatizacion_activa": false})"));
  DescargaRetenida retenida;
  // The held download keeps the task running until soltar(), which makes the moment of closing
  // predictable.
  descarga = retenida.funcion();
  abrir();
  if (c.con_tarea) {
    completar_campos();
    ASSERT_TRUE(ventana->accion_descargar_expediente());
    // Waits until the download has really begun, so that close() meets a running task and not one
    // about to start.
    ASSERT_TRUE(pruebas_ventana::esperar_que([&] { return retenida.empezo(); }));
  }
  // Must exist before close(): the question is answered while that call is still in progress, and
  // "Yes" lets the closing go ahead.
  RespondedorDeCajas cajas(QMessageBox::Yes);
  EXPECT_TRUE(ventana->close()) << "la ventana no se cerró";
  EXPECT_FALSE(ventana->isVisible());
  // Checks both directions: the question appears with a task running and must not appear without
  // one.
  EXPECT_EQ(pruebas_ventana::contiene(cajas.titulos(), "Confirmar"), c.con_tarea);
  retenida.soltar();
  if (c.con_tarea) {
    // The task has to end before the test returns, since retenida is a local that its download
    // uses.
    EXPECT_TRUE(esperar_fin_de_tarea());
  }
}

// All four combinations of the two flags.
const CasoCierre kCierres[] = {
    {"automatizacion_activa", true, false},
    {"automatizacion_activa_con_tarea", true, true},
    {"automatizacion_apagada", false, false},
    {"automatizacion_apagada_con_tarea", false, true},
};

INSTANTIATE_TEST_SUITE_P(Casos, CerrarSinBandeja, ::testing::ValuesIn(kCierres),
                         [](const auto& i) { return std::string(i.param.caso); });

// ---- What a check's summary tells the desktop ---------------------------------------------

struct CasoNotificacion {
  const char* caso;
  const char* resumen;  // the summary record, as JSON
  // Empty when the summary must produce no notification.
  std::optional<Notificacion> esperada;
};

void PrintTo(const CasoNotificacion& c, std::ostream* os) { *os << c.caso; }

class NotificacionDeChequeo : public ::testing::TestWithParam<CasoNotificacion> {};

TEST_P(NotificacionDeChequeo, SoloConNovedadesYConSusPlurales) {
  const CasoNotificacion& c = GetParam();
  const std::optional<Notificacion> n = interfaz_tramelio::notificacion_de_chequeo(comun::desde_texto_json(c.resumen));
  // Stops the test on a mismatch, so the lines below never read an empty optional; the message
  // shows the text of a notification nobody expected.
  ASSERT_EQ(n.has_value(), c.esperada.has_value()) << (n ? n->texto.toStdString() : "");
  // Past the assertion both are empty or both are set, and with none there is nothing left to
  // compare.
  if (!n) return;
  EXPECT_EQ(n->titulo.toStdString(), c.esperada->titulo.toStdString());
  EXPECT_EQ(n->texto.toStdString(), c.esperada->texto.toStdString());
}

// The tipo chooses the counter: novedades for "chequeo", nuevas for "cedulas". The "descarga" row
// carries 4 in both and still gives nothing. Files are added only when above zero, and errors are
// not mentioned: 7 novedades, 3 archivos and 1 error give "7 novedades · 3 archivos descargados".
// The title changes with the number for cédulas but not for causes.
const CasoNotificacion kNotificaciones[] = {
    {"una_novedad", R"({"tipo": "chequeo", "causas_revisadas": 3, "novedades": 1, "archivos": 0, "errores": 0})",
     Notificacion{"Novedades en tus causas", "1 novedad"}},
    {"siete_novedades_y_archivos", R"({"tipo": "chequeo", "novedades": 7, "archivos": 3, "errores": 1})",
     Notificacion{"Novedades en tus causas", "7 novedades · 3 archivos descargados"}},
    {"un_archivo", R"({"tipo": "chequeo", "novedades": 2, "archivos": 1})",
     Notificacion{"Novedades en tus causas", "2 novedades · 1 archivo descargado"}},
    {"sin_novedades", R"({"tipo": "chequeo", "causas_revisadas": 3, "novedades": 0, "archivos": 0})", std::nullopt},
    {"una_cedula", R"({"tipo": "cedulas", "cedulas_revisadas": 5, "nuevas": 1, "errores": 0})",
     Notificacion{"Cédula nueva", "1 cédula nueva"}},
    {"siete_cedulas", R"({"tipo": "cedulas", "nuevas": 7})", Notificacion{"Cédulas nuevas", "7 cédulas nuevas"}},
    {"sin_cedulas_nuevas", R"({"tipo": "cedulas", "cedulas_revisadas": 5, "nuevas": 0})", std::nullopt},
    {"sin_reporte", R"({"tipo": "mensaje_simple", "titulo": "Chequear cédulas", "texto": "..."})", std::nullopt},
    {"descarga", R"({"tipo": "descarga_expediente", "novedades": 4, "nuevas": 4})", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Casos, NotificacionDeChequeo, ::testing::ValuesIn(kNotificaciones),
                         [](const auto& i) { return std::string(i.param.caso); });

}  // namespace
