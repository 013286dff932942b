/*
 * Checks that saved credentials are an ordinary Fernet token under a derived key, by having a
 * Python Fernet do the same work and comparing in both directions. The key is compared first, then
 * a file written here is decrypted there, then a token made there is decrypted here. The last two
 * tests share one credentials file, but each writes it before reading it, so neither depends on
 * the other.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/rutas.h"
#include "soporte/fernet_python.h"
#include "tramelio/acceso.h"

namespace {

using pruebas::python_fernet;

TEST(Credenciales, LaClaveDerivadaEsLaDeLaReglaPublicada) {
  const std::string clave = tramelio::obtener_clave_credenciales();
  // A 32-byte key in base64 is 44 characters, 11 groups of four, and ends in one padding sign.
  EXPECT_EQ(clave.size(), 44u);
  EXPECT_EQ(clave.back(), '=');
  EXPECT_EQ(clave, python_fernet("sys.stdout.write(key.decode())"));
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
  EXPECT_EQ(python_fernet("sys.stdout.buffer.write(Fernet(key).decrypt(open('" + archivo + "','rb').read()))"),
            R"({"usuario": "ana", "contrasena": " pä ss ", "recordar": true})");
  const auto leidas = tramelio::cargar_credenciales_guardadas();
  ASSERT_TRUE(leidas);
  EXPECT_EQ(leidas->usuario, "ana");
  EXPECT_EQ(leidas->contrasena, " pä ss ");
}

TEST(Credenciales, UnTokenEstandarAbreYUnoAjenoNo) {
  const std::string de_python = python_fernet(
      "sys.stdout.write(Fernet(key).encrypt('{\"usuario\": \"u\", \"contrasena\": \"ñ\"}'.encode()).decode())");
  const comun::Registro r = tramelio::desencriptar_credenciales(de_python);
  EXPECT_EQ(r["contrasena"], "ñ");
  EXPECT_FALSE(comun::booleano_de(r, "recordar"));

  const std::string ajeno = comun::fernet_cifrar(comun::base64url(std::string(32, 'x')), R"({"usuario": "u"})");
  EXPECT_THROW(tramelio::desencriptar_credenciales(ajeno), std::exception);
  std::string alterado = de_python;
  // The replacement always differs from the original and stays in the base64url alphabet, so the
  // token still decodes and the signature check has to refuse it.
  alterado[20] = alterado[20] == 'a' ? 'b' : 'a';
  EXPECT_THROW(tramelio::desencriptar_credenciales(alterado), std::exception);
  // Right key, wrong content: decryption succeeds and the failure comes from reading the JSON.
  const std::string no_json = comun::fernet_cifrar(tramelio::obtener_clave_credenciales(), "no es json");
  EXPECT_THROW(tramelio::desencriptar_credenciales(no_json), std::exception);

  comun::crear_carpetas(comun::rutas().DATA_DIR);
  comun::escribir_archivo_atomico(comun::rutas().CREDENCIALES_GUI_FILE, ajeno);
  // The loader reports an unreadable file as no credentials, where the decrypting function throws.
  EXPECT_FALSE(tramelio::cargar_credenciales_guardadas());
}

}  // namespace
