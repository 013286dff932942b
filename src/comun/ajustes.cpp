#include "comun/ajustes.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace comun {
namespace {

// The national judiciary's single sign-on, with the portal's public client and
// the fixed state and PKCE challenge the portal's own login link carries.
constexpr const char* kLexUrl =
    "https://sso.pjn.gov.ar/auth/realms/pjn/protocol/openid-connect/auth"
    "?client_id=pjn-portal"
    "&redirect_uri=https%3A%2F%2Fportalpjn.pjn.gov.ar%2Fauth%2Fcallback"
    "&response_type=code&scope=openid"
    "&state=6f1c2a9e4b7d3f8a0c5e1b9d7a3f6c2e"
    "&code_challenge=kQ3vX9mZ2pL7tR4wY8nB1cF6hJ0sD5gA3eU7iO2yT9x"
    "&code_challenge_method=S256";

constexpr const char* kVersionUrl = "https://quelvo.com.ar/descargas/version.json";

// Enters the derivation of the credentials key; changing it makes every stored
// token unreadable, so it stays fixed across versions.
constexpr const char* kEtiquetaCredenciales = "QuelvoCredenciales";

std::string o_defecto(const char* nombre, const char* defecto) {
  return variable_entorno_definida(nombre) ? variable_entorno(nombre) : std::string(defecto);
}

double escala(const char* nombre) {
  const std::string texto = variable_entorno(nombre);
  if (texto.empty()) return 1.0;
  try {
    const double valor = std::stod(texto);
    return valor >= 0 ? valor : 1.0;
  } catch (const std::exception&) {
    return 1.0;
  }
}

// The network deadline's ceiling: a value past it is surely a slip.
constexpr std::uint64_t kPlazoRedMaximoS = 60 * 60;

// A whole positive number; anything else (unset, empty, 0, text) gives the default.
std::uint64_t positivo(const char* nombre, std::uint64_t defecto) {
  const std::string texto = variable_entorno(nombre);
  if (texto.empty() || texto.find_first_not_of("0123456789") != std::string::npos) return defecto;
  try {
    const std::uint64_t valor = std::stoull(texto);
    return valor > 0 ? valor : defecto;
  } catch (const std::exception&) {
    return defecto;  // out of range
  }
}

// More tabs of one login would ask more of the portal than a lawyer working fast does.
constexpr std::uint64_t kPestanasMaximas = 8;

// A whole number, 0 included; anything else gives the default.
std::uint64_t positivo_o_cero(const char* nombre, std::uint64_t defecto) {
  return variable_entorno(nombre) == "0" ? 0 : positivo(nombre, defecto);
}

// The courtesy floor's ceiling: a minute between two pages is surely a slip.
constexpr std::uint64_t kCortesiaMaximaMs = 60 * 1000;

}  // namespace

#ifdef _WIN32
// The narrow environment of Windows is in the ANSI code page; the wide one
// holds the real text, which travels as UTF-8 inside the system.
namespace {
std::wstring ancho(const std::string& texto) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, texto.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.c_str(), -1, w.data(), n);
  w.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
  return w;
}
std::string angosto(const wchar_t* texto) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
  return s;
}
}  // namespace

std::string variable_entorno(const char* nombre) {
  const wchar_t* valor = _wgetenv(ancho(nombre).c_str());
  return valor ? angosto(valor) : std::string();
}

bool variable_entorno_definida(const char* nombre) { return _wgetenv(ancho(nombre).c_str()) != nullptr; }

void definir_variable_entorno(const char* nombre, const std::string& valor) {
  _wputenv_s(ancho(nombre).c_str(), ancho(valor).c_str());
}
#else
std::string variable_entorno(const char* nombre) {
  const char* valor = std::getenv(nombre);
  return valor ? std::string(valor) : std::string();
}

bool variable_entorno_definida(const char* nombre) { return std::getenv(nombre) != nullptr; }

void definir_variable_entorno(const char* nombre, const std::string& valor) {
  setenv(nombre, valor.c_str(), 1);
}
#endif

Ajustes leer_ajustes() {
  Ajustes a;
  a.lex_url = o_defecto("QUELVO_LEX_URL", kLexUrl);
  a.version_url = o_defecto("QUELVO_VERSION_URL", kVersionUrl);
  a.etiqueta_credenciales = o_defecto("QUELVO_ETIQUETA_CREDENCIALES", kEtiquetaCredenciales);
  a.chrome = variable_entorno("QUELVO_CHROME");
  a.headless = variable_entorno("QUELVO_HEADLESS") == "1";
  a.traza_navegador = variable_entorno("QUELVO_TRAZA_NAVEGADOR") == "1";
  a.escala_esperas = escala("QUELVO_ESCALA_ESPERAS");
  a.pestanas = static_cast<int>(std::min(positivo("QUELVO_PESTANAS", 3), kPestanasMaximas));
  a.plazo_red_s = std::min<std::uint64_t>(positivo("QUELVO_PLAZO_RED", a.plazo_red_s), kPlazoRedMaximoS);
  a.agil = variable_entorno("QUELVO_AGIL") == "1";
  a.cortesia_ms = static_cast<int>(std::min<std::uint64_t>(
      positivo_o_cero("QUELVO_CORTESIA_MS", static_cast<std::uint64_t>(a.cortesia_ms)), kCortesiaMaximaMs));
  a.tamano_maximo_documento = positivo("QUELVO_TAMANO_MAXIMO_DOCUMENTO", a.tamano_maximo_documento);
  a.tiempo_maximo_documento_s = positivo("QUELVO_TIEMPO_MAXIMO_DOCUMENTO", a.tiempo_maximo_documento_s);
  return a;
}

const Ajustes& ajustes() {
  static const Ajustes a = leer_ajustes();
  return a;
}

}  // namespace comun
