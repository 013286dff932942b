/*
 * Computes SHA-256 digests, converts bytes to and from text, and seals and opens Fernet tokens
 * with libcrypto. Sealing joins version, time stamp, IV and ciphertext, signs them and encodes the
 * result; opening goes the other way and checks the signature before it decrypts. Both split the
 * same key text through partir_clave. Bad keys, texts and tokens surface as TokenInvalido, while
 * digest failures are plain runtime_error and file failures ErrorArchivo.
 */
#include "comun/cripto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include "comun/archivos.h"

namespace comun {
namespace {

constexpr unsigned char kVersion = 0x80;
constexpr std::size_t kTamMarca = 8;
constexpr std::size_t kTamIv = 16;
constexpr std::size_t kTamHmac = 32;
constexpr std::size_t kTamBloque = 16;

const unsigned char* u(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct ClaveFernet {
  std::string firma;
  std::string cifrado;
};

// The 44 characters decode to 32 bytes: the first 16 sign, the last 16 encrypt. Swapping the
// halves would make existing tokens unreadable.
ClaveFernet partir_clave(std::string_view clave) {
  const std::string bytes = desde_base64url(clave);
  if (bytes.size() != 32) throw TokenInvalido("La clave Fernet debe tener 32 bytes");
  return {bytes.substr(0, 16), bytes.substr(16)};
}

std::string hmac_sha256(std::string_view clave, std::string_view datos) {
  unsigned char salida[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (!HMAC(EVP_sha256(), clave.data(), static_cast<int>(clave.size()), u(datos), datos.size(), salida, &largo)) {
    throw TokenInvalido("No se pudo calcular el HMAC");
  }
  return std::string(reinterpret_cast<char*>(salida), largo);
}

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs both directions. OpenSSL receives bare pointers for the key and the IV, so each must hold
// 16 bytes.
std::string aes_cbc(bool cifrar, std::string_view clave, std::string_view iv, std::string_view entrada) {
  Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, u(clave), u(iv), cifrar ? 1 : 0) != 1) {
    throw TokenInvalido("No se pudo iniciar AES");
  }
  // Padding adds 1 to 16 bytes, so one extra block is enough: a 16-byte message becomes 32 bytes,
  // a 5-byte one 16.
  std::vector<unsigned char> salida(entrada.size() + kTamBloque);
  int n1 = 0;
  int n2 = 0;
  // Final writes after what Update produced. Encrypting 20 bytes gives n1 = 16 and n2 = 16;
  // decrypting those 32 gives 16 and then 4. When decrypting, Final is also where wrong padding
  // shows up.
  if (EVP_CipherUpdate(ctx.get(), salida.data(), &n1, u(entrada), static_cast<int>(entrada.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), salida.data() + n1, &n2) != 1) {
    throw TokenInvalido("Relleno AES inválido");
  }
  return std::string(reinterpret_cast<char*>(salida.data()), static_cast<std::size_t>(n1 + n2));
}

// The lowest byte goes last, whatever the machine's byte order: 258 ends in the bytes 1 and 2,
// after six zeros.
std::string marca_big_endian(std::uint64_t marca) {
  std::string bytes(kTamMarca, '\0');
  for (std::size_t i = 0; i < kTamMarca; ++i) {
    bytes[kTamMarca - 1 - i] = static_cast<char>((marca >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// Padded base64 whose two last symbols are `simbolos` ("+/" standard, "-_" url).
bool es_base64(std::string_view texto, std::string_view simbolos) {
  if (texto.empty() || texto.size() % 4 != 0) return false;
  std::size_t fin = texto.size();
  while (fin > 0 && texto[fin - 1] == '=') --fin;
  // At most two "=" may close the text: "QQ==" passes and "Q===" does not. One further in is
  // refused by the loop below, since "=" is not among the accepted symbols.
  if (texto.size() - fin > 2) return false;
  for (std::size_t i = 0; i < fin; ++i) {
    const char c = texto[i];
    const bool valido = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == simbolos[0] || c == simbolos[1];
    if (!valido) return false;
  }
  return true;
}

// Decodes padded standard base64 already checked by es_base64.
std::string decodificar_base64(std::string_view estandar) {
  std::string salida(3 * (estandar.size() / 4), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(salida.data()), u(estandar),
                                static_cast<int>(estandar.size()));
  if (n < 0) throw TokenInvalido("El texto no es base64 válido");
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t relleno = 0;
  while (relleno < estandar.size() && estandar[estandar.size() - 1 - relleno] == '=') ++relleno;
  // For "QUI=" n is 3 and relleno 1, which leaves the two bytes "AB".
  salida.resize(static_cast<std::size_t>(n) - relleno);
  return salida;
}

}  // namespace

std::string resumen_sha256(std::string_view bytes) {
  unsigned char salida[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), salida, &largo, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("No se pudo calcular SHA-256");
  }
  return std::string(reinterpret_cast<char*>(salida), largo);
}

// Defined here so that the header needs no OpenSSL types; the deleter frees the context.
struct Sha256EnCurso::Impl {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256EnCurso::Sha256EnCurso() : impl_(std::make_unique<Impl>()) {
  if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("No se pudo calcular SHA-256");
  }
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
Sha256EnCurso::~Sha256EnCurso() = default;

void Sha256EnCurso::agregar(std::string_view bytes) {
  if (EVP_DigestUpdate(impl_->ctx.get(), bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("No se pudo calcular SHA-256");
  }
}

std::string Sha256EnCurso::terminar() {
  unsigned char salida[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(impl_->ctx.get(), salida, &largo) != 1) throw std::runtime_error("No se pudo calcular SHA-256");
  return std::string(reinterpret_cast<char*>(salida), largo);
}

std::string sha256_hex_de_archivo(std::string_view ruta_utf8, std::uint64_t* leidos) {
  // Large pieces keep the reads few on recordings of gigabytes.
  constexpr std::size_t kPieza = 1024 * 1024;
  const auto p = ruta(ruta_utf8);
  // Streams do not say why an open failed, so errno is cleared first and read afterwards; if it is
  // still 0, ENOENT stands in.
  errno = 0;
  std::ifstream entrada(p, std::ios::binary);
  if (!entrada) throw ErrorArchivo(OperacionArchivo::leer, p, std::error_code(errno ? errno : ENOENT, std::generic_category()));
  Sha256EnCurso sha;
  std::string pieza(kPieza, '\0');
  std::uint64_t total = 0;
  // The last, short read fails but still leaves bytes in gcount(). A file of 2.5 MiB gives two
  // full pieces, then half a one, and the next read leaves 0 and ends the loop.
  while (entrada.read(pieza.data(), static_cast<std::streamsize>(kPieza)) || entrada.gcount() > 0) {
    const auto n = static_cast<std::size_t>(entrada.gcount());
    sha.agregar(std::string_view(pieza.data(), n));
    total += n;
  }
  // The loop ends alike at the end of the file and on a read error; bad() tells them apart, so a
  // partial digest is not returned. leidos is written only after this check.
  if (entrada.bad()) throw ErrorArchivo(OperacionArchivo::leer, p, std::make_error_code(std::errc::io_error));
  if (leidos) *leidos = total;
  return a_hexadecimal(sha.terminar());
}

std::string a_hexadecimal(std::string_view bytes) {
  static const char* const kDigitos = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // unsigned char keeps bytes from 0x80 up from becoming negative indexes; 0xAF gives "a" and then
  // "f".
  for (const unsigned char c : bytes) {
    hex.push_back(kDigitos[c >> 4]);
    hex.push_back(kDigitos[c & 0x0f]);
  }
  return hex;
}

std::string base64url(std::string_view bytes) {
  // The extra byte is for the terminator EVP_EncodeBlock writes: 32 bytes need 44 characters plus
  // 1, and the resize to n drops it.
  std::string salida(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(salida.data()), u(bytes),
                                static_cast<int>(bytes.size()));
  salida.resize(static_cast<std::size_t>(n));
  for (char& c : salida) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return salida;
}

std::string desde_base64url(std::string_view texto) {
  if (!es_base64(texto, "-_")) throw TokenInvalido("El texto no es base64url válido");
  std::string estandar(texto);
  for (char& c : estandar) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  return decodificar_base64(estandar);
}

std::string desde_base64(std::string_view texto) {
  if (!es_base64(texto, "+/")) throw TokenInvalido("El texto no es base64 válido");
  return decodificar_base64(texto);
}

std::string nueva_clave_fernet() {
  unsigned char clave[32];
  if (RAND_bytes(clave, sizeof clave) != 1) throw TokenInvalido("No hay bytes aleatorios disponibles");
  return base64url(std::string_view(reinterpret_cast<char*>(clave), sizeof clave));
}

// Draws a fresh IV for each call, so equal messages under one key give different tokens, then
// leaves the work to the overload below.
std::string fernet_cifrar(std::string_view clave, std::string_view mensaje) {
  unsigned char iv[kTamIv];
  if (RAND_bytes(iv, sizeof iv) != 1) throw TokenInvalido("No hay bytes aleatorios disponibles");
  const auto ahora = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return fernet_cifrar(clave, mensaje, static_cast<std::uint64_t>(ahora.count()),
                       std::string_view(reinterpret_cast<char*>(iv), sizeof iv));
}

// The iv must be 16 bytes, the length fernet_descifrar cuts back out. A 5-byte message makes 1 + 8
// + 16 + 16 + 32 = 73 bytes, or 100 characters.
std::string fernet_cifrar(std::string_view clave, std::string_view mensaje, std::uint64_t marca_unix,
                          std::string_view iv) {
  const ClaveFernet k = partir_clave(clave);
  std::string cuerpo(1, static_cast<char>(kVersion));
  cuerpo += marca_big_endian(marca_unix);
  cuerpo += iv;
  cuerpo += aes_cbc(true, k.cifrado, iv, mensaje);
  // The HMAC is computed over everything joined so far before it is appended, so it must come
  // last.
  cuerpo += hmac_sha256(k.firma, cuerpo);
  return base64url(cuerpo);
}

std::string fernet_descifrar(std::string_view clave, std::string_view token) {
  const ClaveFernet k = partir_clave(clave);
  const std::string datos = desde_base64url(token);
  // These fixed parts add up to 57 bytes; what exceeds them is ciphertext and must be whole
  // blocks, as in 73 - 57 = 16.
  const std::size_t minimo = 1 + kTamMarca + kTamIv + kTamHmac;
  if (datos.size() < minimo || static_cast<unsigned char>(datos[0]) != kVersion ||
      (datos.size() - minimo) % kTamBloque != 0) {
    throw TokenInvalido("Token Fernet con forma inválida");
  }
  const std::string_view firmado(datos.data(), datos.size() - kTamHmac);
  const std::string esperado = hmac_sha256(k.firma, firmado);
  // Runs before decryption, so a wrong key or altered bytes end here and not as a padding error.
  // CRYPTO_memcmp takes the same time wherever the first difference lies.
  if (CRYPTO_memcmp(esperado.data(), datos.data() + firmado.size(), kTamHmac) != 0) {
    throw TokenInvalido("La firma del token no coincide");
  }
  const std::string_view iv(datos.data() + 1 + kTamMarca, kTamIv);
  const std::string_view cifrado(datos.data() + 1 + kTamMarca + kTamIv, firmado.size() - 1 - kTamMarca - kTamIv);
  return aes_cbc(false, k.cifrado, iv, cifrado);
}

}  // namespace comun
