// The remembered credentials in the window: written or deleted at each task
// start and at the close as the box says, read back at the next start; on the
// system's secret store when there is one.
#include <gtest/gtest.h>

#include <QMessageBox>

#include <memory>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/rutas.h"
#include "soporte/almacen_secretos_prueba.h"
#include "tramelio/acceso.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::MetadatosDescarga;
using interfaz_tramelio::PedidoDescarga;
using interfaz_tramelio::RespondedorDeCajas;

class Credenciales : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  static const std::string& archivo() { return comun::rutas().CREDENCIALES_GUI_FILE; }
  static comun::Registro guardadas() { return tramelio::desencriptar_credenciales(comun::leer_archivo(archivo())); }

  void empezar_una_tarea() {
    RespondedorDeCajas cajas(QMessageBox::No);
    ASSERT_TRUE(ventana->accion_descargar_expediente());
    ASSERT_TRUE(esperar_fin_de_tarea());
  }

  // The window is opened again, as at the next start.
  void reabrir() {
    cerrar();
    abrir();
  }
};

TEST_F(Credenciales, SinArchivoLosCamposEmpiezanVaciosYSinRecordar) {
  abrir();
  EXPECT_EQ(ventana->campos().usuario->text(), "");
  EXPECT_EQ(ventana->campos().contrasena->text(), "");
  EXPECT_FALSE(ventana->campos().recordar->isChecked());
}

// The user without its blanks; the password as typed, blanks included, to
// the engine and to the file, once the portal has accepted it.
TEST_F(Credenciales, ConLaCasillaSeGuardanTrasElIngresoYVuelvenAlAbrir) {
  abrir();
  completar_campos();
  ventana->campos().usuario->setText("  demo ");
  ventana->campos().contrasena->setText(" Clave-Secreta-1  ");
  ventana->campos().recordar->setChecked(true);
  empezar_una_tarea();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].credenciales.usuario, "demo");
  EXPECT_EQ(pedidos[0].credenciales.contrasena, " Clave-Secreta-1  ");
  EXPECT_EQ(guardadas(),
            (comun::Registro{{"usuario", "demo"}, {"contrasena", " Clave-Secreta-1  "}, {"recordar", true}}));
  reabrir();
  EXPECT_EQ(ventana->campos().usuario->text(), "demo");
  EXPECT_EQ(ventana->campos().contrasena->text(), " Clave-Secreta-1  ");
  EXPECT_TRUE(ventana->campos().recordar->isChecked());
  EXPECT_NE(consola().find("Credenciales de interfaz cargadas.\n"), std::string::npos);
}

// A login the portal rejects leaves no password behind, at the task's start
// nor at the close: the next start finds the user and the box ticked, and
// the password is typed again.
TEST_F(Credenciales, UnIngresoRechazadoNoGuardaLaContrasena) {
  descarga = [](const PedidoDescarga&) -> MetadatosDescarga {
    throw tramelio::IngresoNoAceptado("El portal no aceptó el ingreso: Usuario o contraseña incorrectos.");
  };
  abrir();
  completar_campos();
  ventana->campos().contrasena->setText("incorrecta");
  ventana->campos().recordar->setChecked(true);
  {
    RespondedorDeCajas cajas(QMessageBox::Ok);
    ASSERT_TRUE(ventana->accion_descargar_expediente());
    ASSERT_TRUE(esperar_fin_de_tarea());
  }
  const comun::Registro sin_contrasena{{"usuario", "demo"}, {"contrasena", ""}, {"recordar", true}};
  EXPECT_EQ(guardadas(), sin_contrasena);
  EXPECT_NE(ventana->progreso().detalle().toStdString(), "Ingreso correcto. Abriendo módulo de consultas.");
  cerrar();
  EXPECT_EQ(guardadas(), sin_contrasena);
  abrir();
  EXPECT_EQ(ventana->campos().usuario->text(), "demo");
  EXPECT_EQ(ventana->campos().contrasena->text(), "");
  EXPECT_TRUE(ventana->campos().recordar->isChecked());
}

// Credentials the portal accepted and then changed in the fields: the new
// password is not remembered until a login accepts it.
TEST_F(Credenciales, UnaContrasenaCambiadaDespuesDelIngresoNoSeGuardaAlCerrar) {
  abrir();
  completar_campos();
  ventana->campos().recordar->setChecked(true);
  empezar_una_tarea();
  EXPECT_EQ(guardadas()["contrasena"], "Clave-Secreta-1");
  ventana->campos().contrasena->setText("sin-probar");
  cerrar();
  EXPECT_EQ(guardadas(), (comun::Registro{{"usuario", "demo"}, {"contrasena", ""}, {"recordar", true}}));
}

TEST_F(Credenciales, DesmarcarLaCasillaBorraElArchivoRecienAlEmpezarOtraTarea) {
  abrir();
  completar_campos();
  ventana->campos().recordar->setChecked(true);
  empezar_una_tarea();
  ventana->campos().recordar->setChecked(false);
  EXPECT_TRUE(comun::existe(archivo()));
  empezar_una_tarea();
  EXPECT_FALSE(comun::existe(archivo()));
}

TEST_F(Credenciales, AlCerrarSeGuardaLoQueHayaAunqueEsteVacioYNoSeAnunciaAlVolver) {
  abrir();
  ventana->campos().recordar->setChecked(true);
  cerrar();
  EXPECT_EQ(guardadas(), (comun::Registro{{"usuario", ""}, {"contrasena", ""}, {"recordar", true}}));
  abrir();
  EXPECT_TRUE(ventana->campos().recordar->isChecked());
  EXPECT_EQ(ventana->campos().usuario->text(), "");
  EXPECT_EQ(consola().find("Credenciales de interfaz cargadas."), std::string::npos);
  ventana->campos().recordar->setChecked(false);
  cerrar();
  EXPECT_FALSE(comun::existe(archivo()));
}

// The file was never the lawyer's remembered credentials to forget: a task
// started and the close with the box clear leave it; only credentials
// remembered anew take its place.
TEST_F(Credenciales, UnArchivoQueNoAbreLoDiceDejaLosCamposVaciosYNoSeToca) {
  comun::escribir_archivo_atomico(archivo(), "gAAAAABno-es-un-token-de-esta-cuenta");
  abrir();
  EXPECT_NE(consola().find("No pude abrir las credenciales guardadas (" + archivo() +
                           "): el archivo está dañado o se guardó con una clave que este equipo no tiene. Las dejé "
                           "como estaban; se reemplazan la próxima vez que guardes tus credenciales.\n"),
            std::string::npos)
      << consola();
  EXPECT_EQ(ventana->campos().usuario->text(), "");
  EXPECT_FALSE(ventana->campos().recordar->isChecked());
  EXPECT_EQ(comun::leer_archivo(archivo()), "gAAAAABno-es-un-token-de-esta-cuenta");
  completar_campos();
  empezar_una_tarea();
  cerrar();
  EXPECT_EQ(comun::leer_archivo(archivo()), "gAAAAABno-es-un-token-de-esta-cuenta");

  abrir();
  completar_campos();
  ventana->campos().recordar->setChecked(true);
  empezar_una_tarea();
  EXPECT_EQ(comun::texto_de(guardadas(), "usuario"), "demo");
  // Once replaced, the file is the lawyer's again: clearing the box forgets it.
  ventana->campos().recordar->setChecked(false);
  cerrar();
  EXPECT_FALSE(comun::existe(archivo()));
}

// With a secret store the key lives there: the file does not open with the
// key anyone can derive, and the window still reads it back.
TEST_F(Credenciales, ConAlmacenDeSecretosLaClaveNoSeDeduceYLaVentanaLasLee) {
  if (!pruebas::AlmacenSecretosDePrueba::instalado()) GTEST_SKIP() << "faltan dbus-daemon o gnome-keyring";
  // Kept until the process ends: the secret store's library holds its bus
  // connection for the whole process and ends the process (SIGTERM) when that
  // bus goes away, which would stop the tests that run after this one.
  static const pruebas::AlmacenSecretosDePrueba almacen;
  for (const auto& [clave, valor] : almacen.entorno()) comun::definir_variable_entorno(clave.c_str(), valor);
  abrir();
  completar_campos();
  ventana->campos().recordar->setChecked(true);
  empezar_una_tarea();
  const std::string token = comun::leer_archivo(archivo());
  EXPECT_THROW(comun::fernet_descifrar(tramelio::obtener_clave_credenciales(), token), std::exception);
  reabrir();
  EXPECT_EQ(ventana->campos().contrasena->text(), "Clave-Secreta-1");
  cerrar();
}

}  // namespace
