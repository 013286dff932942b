#include <sys/stat.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/rutas.h"
#include "soporte/almacen_secretos_prueba.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/acceso.h"

namespace {

// Python's standard Fernet and hashlib, with the same derivation written
// independently: home folder + platform identifier + label. `personal`: the
// home folder, when not this process's.
pruebas::Ejecucion python_sin_revisar(const std::string& programa, const std::string& personal = "") {
  pruebas::OpcionesEjecucion o;
  if (!personal.empty()) o.entorno["HOME"] = personal;
  return pruebas::ejecutar(
      {"/usr/bin/python3", "-c",
       "import base64, hashlib, os, sys\nfrom cryptography.fernet import Fernet\n"
       "key = base64.urlsafe_b64encode(hashlib.sha256((os.path.expanduser('~') + sys.platform + "
       "'QuelvoCredenciales').encode()).digest())\n" +
           programa},
      "", o);
}

std::string python(const std::string& programa, const std::string& personal = "") {
  const auto e = python_sin_revisar(programa, personal);
  EXPECT_EQ(e.codigo, 0) << e.salida;
  return e.salida;
}

TEST(Credenciales, LaClaveDerivadaEsLaDeLaReglaPublicada) {
  const std::string clave = tramelio::obtener_clave_credenciales();
  EXPECT_EQ(clave.size(), 44u);
  EXPECT_EQ(clave.back(), '=');
  EXPECT_EQ(clave, python("sys.stdout.write(key.decode())"));
}

// The user is trimmed; the password is kept as it is, blanks around it included.
TEST(Credenciales, ElArchivoGuardadoAbreEnUnaImplementacionEstandar) {
  tramelio::guardar_credenciales_en_env("  ana  ", " pä ss ");
  const std::string archivo = comun::rutas().CREDENCIALES_GUI_FILE;
  struct stat st {};
  ASSERT_EQ(::stat(archivo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string token = comun::leer_archivo(archivo);
  EXPECT_EQ(token.find('\n'), std::string::npos);
  EXPECT_EQ(python("sys.stdout.buffer.write(Fernet(key).decrypt(open('" + archivo + "','rb').read()))"),
            R"({"usuario": "ana", "contrasena": " pä ss ", "recordar": true})");
  const auto leidas = tramelio::cargar_credenciales_guardadas();
  ASSERT_TRUE(leidas);
  EXPECT_EQ(leidas->usuario, "ana");
  EXPECT_EQ(leidas->contrasena, " pä ss ");
}

TEST(Credenciales, UnTokenEstandarAbreYUnoAjenoNo) {
  const std::string de_python =
      python("sys.stdout.write(Fernet(key).encrypt('{\"usuario\": \"u\", \"contrasena\": \"ñ\"}'.encode()).decode())");
  const comun::Registro r = tramelio::desencriptar_credenciales(de_python);
  EXPECT_EQ(r["contrasena"], "ñ");
  EXPECT_FALSE(comun::booleano_de(r, "recordar"));

  const std::string ajeno = comun::fernet_cifrar(comun::base64url(std::string(32, 'x')), R"({"usuario": "u"})");
  EXPECT_THROW(tramelio::desencriptar_credenciales(ajeno), std::exception);
  std::string alterado = de_python;
  alterado[20] = alterado[20] == 'a' ? 'b' : 'a';
  EXPECT_THROW(tramelio::desencriptar_credenciales(alterado), std::exception);
  const std::string no_json = comun::fernet_cifrar(tramelio::obtener_clave_credenciales(), "no es json");
  EXPECT_THROW(tramelio::desencriptar_credenciales(no_json), std::exception);

  comun::crear_carpetas(comun::rutas().DATA_DIR);
  comun::escribir_archivo_atomico(comun::rutas().CREDENCIALES_GUI_FILE, ajeno);
  EXPECT_FALSE(tramelio::cargar_credenciales_guardadas());
}

// ---- The key in the system's secret store -----------------------------------

const std::string kPreguntaGuardadas = "Se encontraron credenciales guardadas. ¿Querés usarlas? (s/n): ";
// Typed credentials saved, then a cause with no year, so no browser starts.
const std::string kGuardar = "1\nana\nclave-muy-secreta\ns\nccc\n123\n\n0\n";
const std::string kUsarGuardadas = "1\ns\nccc\n123\n\n0\n";

// The console program, run as a lawyer runs it, each time a new process, on a
// profile of its own and with a given way to the system's store.
class CredencialesRecordadas : public ::testing::Test {
 protected:
  void SetUp() override { perfil_ = pruebas::carpeta_temporal_nueva("recordadas"); }

  pruebas::Ejecucion consola(const std::map<std::string, std::string>& hacia_el_almacen, const std::string& entrada) {
    pruebas::OpcionesEjecucion o;
    o.entorno = hacia_el_almacen;
    o.entorno["HOME"] = perfil_;
    o.entorno["LOCALAPPDATA"] = perfil_ + "/Local";
    o.sin_definir = {"DISPLAY"};
    o.directorio = perfil_;
    const auto e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, entrada, o);
    EXPECT_EQ(e.codigo, 0) << e.salida;
    EXPECT_EQ(e.salida.find("clave-muy-secreta"), std::string::npos) << e.salida;
    return e;
  }
  // No store: a bus address that leads nowhere, as on a machine without a desktop session.
  std::map<std::string, std::string> sin_almacen() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + perfil_ + "/no-hay-bus"}};
  }
  std::string cache() const { return perfil_ + "/Local/Quelvo/data/.cred_cache"; }
  // Whether anyone who knows the home folder, the platform and the label can open it.
  bool abre_con_la_clave_derivada() const {
    return python_sin_revisar("Fernet(key).decrypt(open('" + cache() + "','rb').read())", perfil_).codigo == 0;
  }
  static void esperar_que_se_usen(const pruebas::Ejecucion& e) {
    EXPECT_NE(e.salida.find(kPreguntaGuardadas), std::string::npos) << e.salida;
    EXPECT_NE(e.salida.find("Usando credenciales guardadas."), std::string::npos) << e.salida;
  }

  std::string perfil_;
};

TEST_F(CredencialesRecordadas, ConAlmacenLaClaveNoSeDeduceYElTokenAbreTrasReiniciar) {
  if (!pruebas::AlmacenSecretosDePrueba::instalado()) GTEST_SKIP() << "faltan dbus-daemon o gnome-keyring";
  const pruebas::AlmacenSecretosDePrueba almacen;
  const auto guardado = consola(almacen.entorno(), kGuardar);
  EXPECT_NE(guardado.salida.find("Credenciales guardadas de forma cifrada para la próxima vez."), std::string::npos)
      << guardado.salida;
  ASSERT_TRUE(comun::existe(cache()));
  EXPECT_FALSE(abre_con_la_clave_derivada());
  esperar_que_se_usen(consola(almacen.entorno(), kUsarGuardadas));
}

TEST_F(CredencialesRecordadas, UnArchivoDeLaClaveDerivadaAbreYQuedaBajoLaDelAlmacen) {
  if (!pruebas::AlmacenSecretosDePrueba::instalado()) GTEST_SKIP() << "faltan dbus-daemon o gnome-keyring";
  const pruebas::AlmacenSecretosDePrueba almacen;
  comun::crear_carpetas(perfil_ + "/Local/Quelvo/data");
  python("open('" + cache() + "','wb').write(Fernet(key).encrypt(b'{\"usuario\": \"ana\", \"contrasena\": \"vieja\", "
         "\"recordar\": true}'))",
         perfil_);
  ASSERT_TRUE(abre_con_la_clave_derivada());
  esperar_que_se_usen(consola(almacen.entorno(), kUsarGuardadas));
  EXPECT_FALSE(abre_con_la_clave_derivada()) << "el archivo se volvió a cifrar con la clave del almacén";
  esperar_que_se_usen(consola(almacen.entorno(), kUsarGuardadas));
}

TEST_F(CredencialesRecordadas, SinAlmacenSigueLaClaveDerivada) {
  const auto guardado = consola(sin_almacen(), kGuardar);
  ASSERT_TRUE(comun::existe(cache())) << guardado.salida;
  EXPECT_TRUE(abre_con_la_clave_derivada());
  esperar_que_se_usen(consola(sin_almacen(), kUsarGuardadas));
}

}  // namespace
