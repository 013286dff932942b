/*
 * Checks Fernet encryption, base64 in both alphabets and SHA-256 digests. Fernet is held to a
 * fixed vector, then to Python's implementation in both directions, and finally to altered tokens,
 * foreign keys and very old ones. Digests are compared across three routes, whole, in pieces and
 * from a file, which must agree. The exchange with Python needs /usr/bin/python3 with the
 * cryptography package installed.
 */
#include "comun/cripto.h"

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace {

// The published format's own generation vector.
constexpr const char* kClaveVector = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr const char* kTokenVector =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA==";

// Sixteen bytes from 0 to 15, appended one by one because the first is a null, which would end a
// plain C string.
std::string iv_vector() {
  std::string iv;
  for (int i = 0; i < 16; ++i) iv += static_cast<char>(i);
  return iv;
}

// Runs the Fernet of Python's "cryptography" package, a standard implementation.
std::string python_fernet(const std::string& programa) {
  const auto e = pruebas::ejecutar({"/usr/bin/python3", "-c", "from cryptography.fernet import Fernet\n" + programa}, "");
  // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile in
  // a function that returns one.
  EXPECT_EQ(e.codigo, 0) << e.salida;
  return e.salida;
}

TEST(Fernet, VectorPublicadoDelFormato) {
  // With the time and the initialisation vector both fixed, there is a single possible token, so
  // it can be compared as text.
  EXPECT_EQ(comun::fernet_cifrar(kClaveVector, "hello", 499162800, iv_vector()), kTokenVector);
  EXPECT_EQ(comun::fernet_descifrar(kClaveVector, kTokenVector), "hello");
}

TEST(Fernet, SeEntiendeConOtraImplementacionEstandar) {
  const std::string mensaje = R"({"usuario": "peña", "contrasena": "s3cr#to", "recordar": true})";
  const std::string nuestro = comun::fernet_cifrar(kClaveVector, mensaje);
  // Only the token is pasted into the program, and its alphabet has no quotes to break the
  // literal. Python writes through stdout.buffer so the bytes come back without passing through a
  // locale encoding.
  const std::string abierto_por_python = python_fernet(
      "import sys\nsys.stdout.buffer.write(Fernet(b'" + std::string(kClaveVector) + "').decrypt(b'" + nuestro + "'))");
  EXPECT_EQ(abierto_por_python, mensaje);

  const std::string de_python = python_fernet(
      "import sys\nsys.stdout.write(Fernet(b'" + std::string(kClaveVector) + "').encrypt('ñandú'.encode()).decode())");
  EXPECT_EQ(comun::fernet_descifrar(kClaveVector, de_python), "ñandú");
}

TEST(Fernet, RechazaTokensAlteradosOAjenos) {
  const std::string token = comun::fernet_cifrar(kClaveVector, "secreto");
  // Samples one position in seven along the token and stops before its two final padding
  // characters.
  for (std::size_t i = 0; i < token.size() - 2; i += 7) {
    std::string alterado = token;
    // Swaps to B when the character is already A, so the altered token always differs from the
    // good one.
    alterado[i] = alterado[i] == 'A' ? 'B' : 'A';
    EXPECT_THROW(comun::fernet_descifrar(kClaveVector, alterado), comun::TokenInvalido) << "posición " << i;
  }
  // This key has the right length and encoding, so the refusal must come from the token not
  // matching it, not from a malformed key.
  const std::string otra_clave = comun::base64url(std::string(32, 'k'));
  EXPECT_THROW(comun::fernet_descifrar(otra_clave, token), comun::TokenInvalido);
  EXPECT_THROW(comun::fernet_descifrar(kClaveVector, "no es un token"), comun::TokenInvalido);
  EXPECT_THROW(comun::fernet_descifrar(kClaveVector, ""), comun::TokenInvalido);
}

TEST(Fernet, NoAplicaTiempoDeVida) {
  // Sealed at time 0, the token would be refused by any reader that enforced a maximum age.
  const std::string viejo = comun::fernet_cifrar(kClaveVector, "de 1970", 0, iv_vector());
  EXPECT_EQ(comun::fernet_descifrar(kClaveVector, viejo), "de 1970");
}

TEST(Cripto, Base64UrlYResumen) {
  // Bytes fb ff split into six-bit groups 62, 63 and 60, which gives -, _ and 8 plus padding. The
  // first two are where the alphabets differ: the standard one writes + and /, and each decoder
  // rejects the other's.
  EXPECT_EQ(comun::base64url("\xfb\xff"), "-_8=");
  EXPECT_EQ(comun::desde_base64url("-_8="), "\xfb\xff");
  EXPECT_THROW(comun::desde_base64url("-_8"), comun::TokenInvalido);
  EXPECT_THROW(comun::desde_base64url("+/8="), comun::TokenInvalido);
  EXPECT_EQ(comun::desde_base64("+/8="), "\xfb\xff");
  EXPECT_EQ(comun::desde_base64("JVBERi0xLjQK"), "%PDF-1.4\n");
  EXPECT_THROW(comun::desde_base64("-_8="), comun::TokenInvalido);
  EXPECT_THROW(comun::desde_base64("JVBERi0xLjQ"), comun::TokenInvalido) << "sin relleno";
  EXPECT_EQ(comun::base64url(comun::resumen_sha256("abc")), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0=");
}

// A digest taken piece by piece as a document streams, and one of a file
// read back, equal the digest of the whole: pieces that cut anywhere, an
// empty file, a file larger than the reader's 1 MiB piece.
TEST(Cripto, ResumenEnPiezasYDeArchivo) {
  // The extra 7 bytes keep the body from ending on a 1 MiB boundary, and the 251-byte cycle does
  // not line up with the 64-byte blocks of SHA-256, so a lost or repeated piece changes the
  // digest.
  const std::string cuerpo = [] {
    std::string c(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<char>((i * 131) % 251);
    return c;
  }();
  // Pieces of 7 and 1000 bytes leave SHA-256 blocks split between calls; the last size passes
  // everything at once.
  for (const std::size_t pieza : {std::size_t{7}, std::size_t{1000}, std::size_t{1024 * 1024}, cuerpo.size()}) {
    comun::Sha256EnCurso sha;
    for (std::size_t i = 0; i < cuerpo.size(); i += pieza) sha.agregar(std::string_view(cuerpo).substr(i, pieza));
    EXPECT_EQ(sha.terminar(), comun::resumen_sha256(cuerpo)) << pieza;
  }
  const std::string carpeta = pruebas::carpeta_temporal_nueva("sha");
  for (const std::string& bytes : {std::string(), std::string("abc"), cuerpo}) {
    const std::string ruta = comun::unir_ruta(carpeta, "doc.bin");
    comun::escribir_archivo_atomico(ruta, bytes);
    // Starts at 99 so that the empty file proves the count is really set to 0 and not left
    // untouched.
    std::uint64_t leidos = 99;
    EXPECT_EQ(comun::sha256_hex_de_archivo(ruta, &leidos), comun::a_hexadecimal(comun::resumen_sha256(bytes)));
    EXPECT_EQ(leidos, bytes.size());
  }
  EXPECT_EQ(comun::a_hexadecimal(comun::resumen_sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_THROW(comun::sha256_hex_de_archivo(comun::unir_ruta(carpeta, "no está")), comun::ErrorArchivo);
}

}  // namespace
