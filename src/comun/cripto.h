// Hashing, base64 and base64url, and Fernet tokens on OpenSSL's libcrypto.
//
// Fernet is the published token format: version byte 0x80, big-endian time
// stamp, random IV, AES-128-CBC with PKCS#7 padding, HMAC-SHA256 over all of
// it, the whole in base64url with padding.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace comun {

class TokenInvalido : public std::runtime_error {
 public:
  explicit TokenInvalido(const std::string& motivo) : std::runtime_error(motivo) {}
};

// The 32-byte SHA-256 digest of the bytes.
std::string resumen_sha256(std::string_view bytes);

// The SHA-256 of bytes that arrive in pieces: a document hashed as it streams
// to disk, so that it is never read back for its digest.
class Sha256EnCurso {
 public:
  Sha256EnCurso();
  ~Sha256EnCurso();
  Sha256EnCurso(const Sha256EnCurso&) = delete;
  Sha256EnCurso& operator=(const Sha256EnCurso&) = delete;

  void agregar(std::string_view bytes);
  // The 32-byte digest of everything added; the object takes nothing more.
  std::string terminar();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The file's SHA-256 as 64 lower-case hexadecimal digits, read piece by piece
// (files of any size); throws ErrorArchivo when it cannot be read. `leidos`,
// when given, receives the number of bytes read.
std::string sha256_hex_de_archivo(std::string_view ruta_utf8, std::uint64_t* leidos = nullptr);

// Lower-case hexadecimal, two digits a byte.
std::string a_hexadecimal(std::string_view bytes);

// base64url with "=" padding, as Fernet keys and tokens are written.
std::string base64url(std::string_view bytes);
// Throws TokenInvalido on text that is not padded base64url.
std::string desde_base64url(std::string_view texto);
// Standard padded base64 (the form of a data: address); throws TokenInvalido on anything else.
std::string desde_base64(std::string_view texto);

// A new random Fernet key (44 characters).
std::string nueva_clave_fernet();

// `clave` is the 44-character base64url text of 32 bytes (signing key, then
// encryption key). The time stamp defaults to now.
std::string fernet_cifrar(std::string_view clave, std::string_view mensaje);
std::string fernet_cifrar(std::string_view clave, std::string_view mensaje, std::uint64_t marca_unix,
                          std::string_view iv);

// Verifies and opens a token of any age (no time-to-live). Throws
// TokenInvalido when the key is wrong or the token was altered.
std::string fernet_descifrar(std::string_view clave, std::string_view token);

}  // namespace comun
