// The tray on a virtual display (xvfb-run) whose tray this test owns, as a
// desktop's panel owns it: with automation on, closing the window hides it
// there and a running task goes on; "Mostrar Quelvo" brings it back; "Salir"
// asks about a running task first and closes the window only on "Sí"; with
// automation off, closing closes. The icon's tooltip follows the status.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "entorno_qt.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::DescargaRetenida;
using pruebas_ventana::esperar_que;

// The freedesktop tray of the display's first screen: whoever owns this
// selection is the tray that icons dock into.
class BandejaDelEscritorio {
 public:
  BandejaDelEscritorio() : conexion_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(conexion_) != 0) return;
    xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(conexion_)).data;
    ventana_ = xcb_generate_id(conexion_);
    xcb_create_window(conexion_, XCB_COPY_FROM_PARENT, ventana_, pantalla->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* nombre = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* atomo = xcb_intern_atom_reply(
        conexion_, xcb_intern_atom(conexion_, 0, static_cast<uint16_t>(std::strlen(nombre)), nombre), nullptr);
    if (atomo == nullptr) return;
    xcb_set_selection_owner(conexion_, ventana_, atomo->atom, XCB_CURRENT_TIME);
    std::free(atomo);
    xcb_flush(conexion_);
  }
  ~BandejaDelEscritorio() { xcb_disconnect(conexion_); }
  BandejaDelEscritorio(const BandejaDelEscritorio&) = delete;
  BandejaDelEscritorio& operator=(const BandejaDelEscritorio&) = delete;

 private:
  xcb_connection_t* conexion_;
  xcb_window_t ventana_ = 0;
};

class ConBandeja : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  void SetUp() override {
    if (std::getenv("QUELVO_ESCRITORIO_DE_PRUEBA") == nullptr) {
      GTEST_SKIP() << "corre con xvfb-run y dbus-run-session (ctest lo hace): nunca en el escritorio propio";
    }
    VentanaConMotorFalso::SetUp();
    ASSERT_TRUE(esperar_que([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    descarga = retenida_.funcion();
  }

  static void automatizacion(bool activa) {
    automation_manager::save_config(comun::desde_texto_json(
        activa ? R"({"automatizacion_activa": true})" : R"({"automatizacion_activa": false})"));
  }

  QSystemTrayIcon* icono() { return ventana->findChild<QSystemTrayIcon*>(); }

  void elegir_del_menu(const QString& texto) {
    for (QAction* a : icono()->contextMenu()->actions()) {
      if (a->text() == texto) {
        a->trigger();
        return;
      }
    }
    ADD_FAILURE() << "el menú de la bandeja no tiene " << texto.toStdString();
  }

  void empezar_descarga() {
    completar_campos();
    ASSERT_TRUE(ventana->accion_descargar_expediente());
    ASSERT_TRUE(esperar_que([&] { return retenida_.empezo(); }));
  }

  BandejaDelEscritorio bandeja_;
  DescargaRetenida retenida_;
};

TEST_F(ConBandeja, ConLaAutomatizacionActivaCerrarLaEscondeYLaTareaSigue) {
  automatizacion(true);
  abrir();
  ASSERT_NE(icono(), nullptr);
  EXPECT_TRUE(icono()->isVisible());
  empezar_descarga();
  EXPECT_EQ(icono()->toolTip().toStdString(), "Quelvo · Ejecutando: Descargar expediente");
  RespondedorDeCajas cajas(QMessageBox::Yes);
  EXPECT_FALSE(ventana->close()) << "se cerró en lugar de esconderse";
  EXPECT_FALSE(ventana->isVisible());
  EXPECT_TRUE(cajas.titulos().empty()) << "esconderla no pregunta nada";
  EXPECT_TRUE(ventana->en_ejecucion());
  retenida_.soltar();
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(icono()->toolTip().toStdString(), "Quelvo · Tarea finalizada");
  elegir_del_menu("Mostrar Quelvo");
  EXPECT_TRUE(ventana->isVisible());
}

TEST_F(ConBandeja, SalirDesdeLaBandejaPreguntaPorLaTareaYSoloConSiCierra) {
  automatizacion(true);
  abrir();
  empezar_descarga();
  ventana->close();
  ASSERT_FALSE(ventana->isVisible());
  {
    RespondedorDeCajas cajas(QMessageBox::No);
    elegir_del_menu("Salir");
    EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Confirmar"});
    EXPECT_TRUE(ventana->en_ejecucion());
    // Still in the tray: the next close hides it again, it does not quit.
    ventana->show();
    EXPECT_FALSE(ventana->close());
  }
  RespondedorDeCajas cajas(QMessageBox::Yes);
  elegir_del_menu("Salir");
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Confirmar"});
  EXPECT_FALSE(ventana->isVisible());
  EXPECT_FALSE(icono()->isVisible()) << "la bandeja se va con la ventana";
  retenida_.soltar();
}

TEST_F(ConBandeja, ConLaAutomatizacionApagadaCerrarLaCierra) {
  automatizacion(false);
  abrir();
  ASSERT_NE(icono(), nullptr);
  RespondedorDeCajas cajas(QMessageBox::Yes);
  EXPECT_TRUE(ventana->close());
  EXPECT_FALSE(icono()->isVisible());
}

}  // namespace
