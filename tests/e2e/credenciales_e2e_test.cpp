// The remembered credentials through the console program, run as a lawyer
// runs it, each time a new process on a profile of its own and with a given
// way to the system's secret store: stored only once the portal has accepted
// them (a wrong password is never remembered and the store is left alone),
// the password kept exactly as typed, and sealed under a key of the store when
// there is one.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "soporte/almacen_secretos_prueba.h"
#include "soporte/fernet_python.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace {

const std::string kClave = "clave-muy-secreta";
const std::string kPreguntaGuardadas = "Se encontraron credenciales guardadas. ¿Querés usarlas? (s/n): ";
// Typed credentials, to be saved: a notices check is the shortest task that logs in.
std::string guardar(const std::string& contrasena) { return "6\nana\n" + contrasena + "\ns\n0\n"; }
// The stored ones in a notices check.
const std::string kChequearConGuardadas = "6\ns\n0\n";
// The stored ones, then a cause with no year, so no browser starts.
const std::string kUsarGuardadas = "1\ns\nccc\n123\n\n0\n";

class CredencialesRecordadas : public ::testing::Test {
 protected:
  void SetUp() override {
    perfil_ = pruebas::carpeta_temporal_nueva("recordadas");
    e2e::usar_escenario("demo");
    aceptar(kClave);
  }

  // The password the portal takes for the user "ana".
  static void aceptar(const std::string& contrasena) {
    e2e::portal().modificar_escenario([&](portal_simulado::Escenario& e) { e.credenciales = {"ana", contrasena}; });
  }

  pruebas::Ejecucion consola(const std::map<std::string, std::string>& hacia_el_almacen, const std::string& entrada) {
    pruebas::OpcionesEjecucion o = e2e::opciones_de_consola(perfil_);
    for (const auto& [clave, valor] : hacia_el_almacen) o.entorno[clave] = valor;
    o.sin_definir = {"DISPLAY"};
    const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, entrada, o);
    EXPECT_EQ(e.codigo, 0) << e.salida;
    EXPECT_EQ(e.salida.find(kClave), std::string::npos) << e.salida;
    return e;
  }
  // No store: a bus address that leads nowhere, as on a machine without a desktop session.
  std::map<std::string, std::string> sin_almacen() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + perfil_ + "/no-hay-bus"}};
  }
  std::string cache() const { return perfil_ + "/Local/Quelvo/data/.cred_cache"; }
  // Whether anyone who knows the home folder, the platform and the label can open it.
  bool abre_con_la_clave_derivada() const {
    return pruebas::python_fernet_sin_revisar("Fernet(key).decrypt(open('" + cache() + "','rb').read())", perfil_)
               .codigo == 0;
  }
  static void esperar_que_se_usen(const pruebas::Ejecucion& e) {
    EXPECT_NE(e.salida.find(kPreguntaGuardadas), std::string::npos) << e.salida;
    EXPECT_NE(e.salida.find("Usando credenciales guardadas."), std::string::npos) << e.salida;
  }
  static ::testing::AssertionResult en_orden(const pruebas::Ejecucion& e, const std::vector<std::string>& lineas) {
    ::testing::AssertionResult r = e2e::contiene_en_orden(comun::separar_lineas(e.salida), lineas);
    if (!r) r << "\n" << e.salida;
    return r;
  }

  std::string perfil_;
};

TEST_F(CredencialesRecordadas, ConAlmacenLaClaveNoSeDeduceYElTokenAbreTrasReiniciar) {
  if (!pruebas::AlmacenSecretosDePrueba::instalado()) GTEST_SKIP() << "faltan dbus-daemon o gnome-keyring";
  const pruebas::AlmacenSecretosDePrueba almacen;
  const auto guardado = consola(almacen.entorno(), guardar(kClave));
  EXPECT_TRUE(en_orden(guardado, {"Login OK", "Credenciales guardadas de forma cifrada para la próxima vez."}));
  ASSERT_TRUE(comun::existe(cache()));
  EXPECT_EQ(almacen.secretos(), 1);
  EXPECT_FALSE(abre_con_la_clave_derivada());
  esperar_que_se_usen(consola(almacen.entorno(), kUsarGuardadas));
}

TEST_F(CredencialesRecordadas, UnArchivoDeLaClaveDerivadaAbreYQuedaBajoLaDelAlmacen) {
  if (!pruebas::AlmacenSecretosDePrueba::instalado()) GTEST_SKIP() << "faltan dbus-daemon o gnome-keyring";
  const pruebas::AlmacenSecretosDePrueba almacen;
  comun::crear_carpetas(perfil_ + "/Local/Quelvo/data");
  pruebas::python_fernet("open('" + cache() +
                             "','wb').write(Fernet(key).encrypt(b'{\"usuario\": \"ana\", \"contrasena\": \"vieja\", "
                             "\"recordar\": true}'))",
                         perfil_);
  ASSERT_TRUE(abre_con_la_clave_derivada());
  esperar_que_se_usen(consola(almacen.entorno(), kUsarGuardadas));
  EXPECT_FALSE(abre_con_la_clave_derivada()) << "el archivo se volvió a cifrar con la clave del almacén";
  esperar_que_se_usen(consola(almacen.entorno(), kUsarGuardadas));
}

TEST_F(CredencialesRecordadas, SinAlmacenSigueLaClaveDerivada) {
  const auto guardado = consola(sin_almacen(), guardar(kClave));
  ASSERT_TRUE(comun::existe(cache())) << guardado.salida;
  EXPECT_TRUE(abre_con_la_clave_derivada());
  esperar_que_se_usen(consola(sin_almacen(), kUsarGuardadas));
}

// A wrong password with "guardar" answered yes: the sign-on page's own
// message comes before anything a login leads to, nothing is remembered (no
// file, no key made in the store), and the program is back at its menu.
TEST_F(CredencialesRecordadas, UnaContrasenaIncorrectaNoSeRecuerdaYElMenuVuelve) {
  std::optional<pruebas::AlmacenSecretosDePrueba> almacen;
  if (pruebas::AlmacenSecretosDePrueba::instalado()) almacen.emplace();
  const auto e = consola(almacen ? almacen->entorno() : sin_almacen(), guardar("incorrecta"));
  EXPECT_TRUE(en_orden(e, {"Error en opción 6: El portal no aceptó el ingreso: Usuario o contraseña incorrectos. "
                           "Revisá el usuario y la contraseña de Lex. No guardé las credenciales.",
                           "Reporte JSON guardado en: ", "0. Salir", "Elegí una opción: Saliendo de Quelvo."}));
  for (const char* despues_del_ingreso : {"Login OK", "Esperando pantalla principal...", "Credenciales guardadas"}) {
    EXPECT_EQ(e.salida.find(despues_del_ingreso), std::string::npos) << despues_del_ingreso << "\n" << e.salida;
  }
  EXPECT_FALSE(comun::existe(cache()));
  if (almacen) {
    EXPECT_EQ(almacen->secretos(), 0) << "se guardó una clave en el almacén";
  }
}

// Blanks around a password are part of it: typed, it logs in and is
// remembered as it is; remembered, it logs in again.
TEST_F(CredencialesRecordadas, UnaContrasenaConBlancosAlrededorEntraTipeadaYRecordada) {
  const std::string con_blancos = " otra clave ";
  aceptar(con_blancos);
  const auto tipeada = consola(sin_almacen(), guardar(con_blancos));
  EXPECT_TRUE(en_orden(tipeada, {"Login OK", "Credenciales guardadas de forma cifrada para la próxima vez.",
                                 "Notificaciones abiertas en nueva pestaña"}));
  const auto recordada = consola(sin_almacen(), kChequearConGuardadas);
  esperar_que_se_usen(recordada);
  EXPECT_TRUE(en_orden(recordada, {"Abriendo sistema...", "Login OK", "Notificaciones abiertas en nueva pestaña"}));
}

}  // namespace
