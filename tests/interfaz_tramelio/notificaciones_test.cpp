// The desktop notifications on a session bus of the test's own (the program
// runs under dbus-run-session): a stand-in for the desktop's notification
// service records what the window sends it and clicks what it is told to.
// A check that finds news is notified with its counts; one that finds none
// is not; a click brings the window back with that check's summary.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdlib>
#include <string>
#include <vector>

#include "entorno_qt.h"
#include "tramelio/reportes.h"
#include "ventana_prueba.h"

namespace {

using pruebas_ventana::esperar_que;
using pruebas_ventana::resumenes_abiertos;

constexpr const char* kRuta = "/org/freedesktop/Notifications";
constexpr const char* kInterfaz = "org.freedesktop.Notifications";

class ServicioDeNotificaciones : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Recibida {
    uint id;
    QString aplicacion;
    QString titulo;
    QString texto;
    QStringList acciones;
  };

  // On a connection of its own, as the desktop's service is another program.
  ServicioDeNotificaciones()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "servicio-de-notificaciones")) {
    registrado_ = bus_.registerObject(kRuta, this, QDBusConnection::ExportAllSlots) && bus_.registerService(kInterfaz);
  }
  ~ServicioDeNotificaciones() override {
    bus_.unregisterService(kInterfaz);
    bus_.unregisterObject(kRuta);
    QDBusConnection::disconnectFromBus("servicio-de-notificaciones");
  }

  bool registrado() const { return registrado_; }

  // The lawyer clicks the notification's body.
  void tocar(uint id) {
    QDBusMessage senal = QDBusMessage::createSignal(kRuta, kInterfaz, "ActionInvoked");
    senal << id << QString("default");
    bus_.send(senal);
  }

  std::vector<Recibida> recibidas;

 public slots:
  uint Notify(const QString& aplicacion, uint /*reemplaza*/, const QString& /*icono*/, const QString& titulo,
              const QString& texto, const QStringList& acciones, const QVariantMap& /*pistas*/, int /*duracion*/) {
    recibidas.push_back({static_cast<uint>(recibidas.size() + 1), aplicacion, titulo, texto, acciones});
    return recibidas.back().id;
  }

 private:
  QDBusConnection bus_;
  bool registrado_ = false;
};

struct CasoAviso {
  const char* caso;
  bool cedulas;  // the notices check; else the causes check
  const char* resumen;  // the report's summary, as JSON
  const char* titulo;   // nullptr: no notification
  const char* texto;
};

void PrintTo(const CasoAviso& c, std::ostream* os) { *os << c.caso; }

class Notificaciones : public pruebas_ventana::VentanaConMotorFalso, public ::testing::WithParamInterface<CasoAviso> {
 protected:
  void SetUp() override {
    if (std::getenv("QUELVO_ESCRITORIO_DE_PRUEBA") == nullptr) {
      GTEST_SKIP() << "corre con dbus-run-session (ctest lo hace): nunca en el bus de sesión del escritorio";
    }
    VentanaConMotorFalso::SetUp();
    ASSERT_TRUE(servicio_.registrado());
    const CasoAviso& c = GetParam();
    const auto como_el_motor = [&c]() -> interfaz_tramelio::ReporteDeLaCorrida {
      pruebas_ventana::preguntar_credenciales();
      return pruebas_ventana::escribir_reporte(c.cedulas ? tramelio::kReporteCedulas : tramelio::kReporteSeguimiento,
                                               c.resumen);
    };
    chequeo_causas = como_el_motor;
    chequeo_cedulas = como_el_motor;
    abrir();
    completar_campos();
  }

  bool chequear() {
    const bool empezo =
        GetParam().cedulas ? ventana->accion_chequear_cedulas() : ventana->accion_chequear_causas();
    return empezo && esperar_fin_de_tarea() && esperar_que([] { return !resumenes_abiertos().empty(); });
  }

  ServicioDeNotificaciones servicio_;
};

TEST_P(Notificaciones, UnChequeoConNovedadesAvisaYSuClicTraeLaVentanaConElResumen) {
  const CasoAviso& c = GetParam();
  ASSERT_TRUE(chequear());
  if (c.titulo == nullptr) {
    // The window's next call reaches the service after any earlier one would have.
    pruebas_ventana::dejar_correr(std::chrono::milliseconds(500));
    EXPECT_TRUE(servicio_.recibidas.empty()) << servicio_.recibidas.front().texto.toStdString();
    return;
  }
  ASSERT_TRUE(esperar_que([&] { return !servicio_.recibidas.empty(); }));
  ASSERT_EQ(servicio_.recibidas.size(), 1u);
  const ServicioDeNotificaciones::Recibida& r = servicio_.recibidas[0];
  EXPECT_EQ(r.aplicacion.toStdString(), "Quelvo");
  EXPECT_EQ(r.titulo.toStdString(), c.titulo);
  EXPECT_EQ(r.texto.toStdString(), c.texto);
  ASSERT_GE(r.acciones.size(), 2);
  EXPECT_EQ(r.acciones[0].toStdString(), "default");

  // Clicked while its summary is still open: that one comes forward, no second one.
  servicio_.tocar(r.id);
  pruebas_ventana::dejar_correr(std::chrono::milliseconds(300));
  EXPECT_EQ(resumenes_abiertos().size(), 1u);

  // The summary closed and the window out of sight, as in the tray: a
  // click on a newer check's notification brings both back.
  ASSERT_TRUE(chequear());
  ASSERT_TRUE(esperar_que([&] { return servicio_.recibidas.size() == 2; }));
  for (QWidget* resumen : resumenes_abiertos()) resumen->close();
  ASSERT_TRUE(esperar_que([] { return resumenes_abiertos().empty(); }));
  ventana->hide();
  servicio_.tocar(servicio_.recibidas[1].id);
  EXPECT_TRUE(esperar_que([&] { return ventana->isVisible() && resumenes_abiertos().size() == 1u; }))
      << resumenes_abiertos().size();
  // A notification already clicked does nothing more.
  for (QWidget* resumen : resumenes_abiertos()) resumen->close();
  servicio_.tocar(servicio_.recibidas[1].id);
  pruebas_ventana::dejar_correr(std::chrono::milliseconds(300));
  EXPECT_TRUE(resumenes_abiertos().empty());
}

const CasoAviso kAvisos[] = {
    {"causas_con_novedades", false,
     R"({"causas_totales": 3, "causas_revisadas": 3, "causas_con_novedades": 2, "causas_sin_novedades": 1,
         "causas_con_error": 0, "novedades_totales_detectadas": 7, "archivos_descargados": 3})",
     "Novedades en tus causas", "7 novedades · 3 archivos descargados"},
    {"causas_sin_novedades", false,
     R"({"causas_totales": 3, "causas_revisadas": 3, "causas_con_novedades": 0, "causas_sin_novedades": 3,
         "causas_con_error": 0, "novedades_totales_detectadas": 0, "archivos_descargados": 0})",
     nullptr, nullptr},
    {"una_cedula_nueva", true,
     R"({"paginas_recorridas": 2, "cedulas_revisadas": 5, "cedulas_nuevas_descargadas": 1, "errores": 0})",
     "Cédula nueva", "1 cédula nueva"},
    {"sin_cedulas_nuevas", true,
     R"({"paginas_recorridas": 1, "cedulas_revisadas": 5, "cedulas_nuevas_descargadas": 0, "errores": 0})", nullptr,
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Casos, Notificaciones, ::testing::ValuesIn(kAvisos),
                         [](const auto& i) { return std::string(i.param.caso); });

}  // namespace

#include "notificaciones_test.moc"
