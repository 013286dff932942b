#include "navegador/cdp/traza.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#ifdef _WIN32
#include <share.h>
#endif

namespace navegador::cdp {
namespace {

// A cookie value shorter than this is a flag ("1", "es"), not a key to a
// session; hiding it wherever it appears would blot out the whole trace.
constexpr std::size_t kLargoMinimoCookieRecordada = 8;

// ASCII only, and free of the locale: the bytes of a UTF-8 letter fall outside A-Z and pass
// unchanged.
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return minuscula(x) == minuscula(y);
         });
}

bool contiene_sin_mayusculas(std::string_view texto, std::string_view parte) {
  return std::search(texto.begin(), texto.end(), parte.begin(), parte.end(), [](char x, char y) {
           return minuscula(x) == minuscula(y);
         }) != texto.end();
}

// The size is compared first because the subtraction would wrap around on a text shorter than
// `fin`.
bool termina_sin_mayusculas(std::string_view texto, std::string_view fin) {
  return texto.size() >= fin.size() && igual_sin_mayusculas(texto.substr(texto.size() - fin.size()), fin);
}

// Trims spaces and tabs only; a blank text gives an empty one.
std::string recortado(std::string_view s) {
  const auto inicio = s.find_first_not_of(" \t");
  if (inicio == std::string_view::npos) return "";
  return std::string(s.substr(inicio, s.find_last_not_of(" \t") - inicio + 1));
}

// Hides cookie values while keeping what support needs to see: which
// cookies, and the attributes a server gave them.
class Ocultador {
 public:
  explicit Ocultador(std::vector<std::string>& valores) : valores_(valores) {}

  // What a part of a message holds, as far as secrets go.
  enum class Dentro { nada, cookies, cuerpo };

  // Walks the message in place. What `dentro` says is handed down to nested values, so `value` is
  // hidden at any depth under a key that mentions cookies, while a `value` elsewhere stays
  // readable. Array items take the state of the array.
  void recorrer(Json& v, Dentro dentro) {
    if (v.is_array()) {
      for (auto& x : v) recorrer(x, dentro);
      return;
    }
    if (!v.is_object()) return;
    for (auto& [clave, x] : v.items()) {
      if (x.is_string()) {
        ocultar_texto(clave, x, dentro);
      } else if (clave == "postDataEntries") {
        recorrer(x, Dentro::cuerpo);
      } else {
        recorrer(x, contiene_sin_mayusculas(clave, "cookie") ? Dentro::cookies : dentro);
      }
    }
  }

 private:
  // The order of the branches matters. The keys with a known layout come first, because the last
  // branch also matches any key containing "cookie" and hides its whole text, names and attributes
  // included.
  void ocultar_texto(const std::string& clave, Json& x, Dentro dentro) {
    std::string s = x.get<std::string>();
    if (dentro == Dentro::cuerpo && clave == "bytes") {
      // A request body in base64, where no typed secret can be recognised;
      // "postData" beside it has the same body as text.
      x = std::string(Traza::kOculto);
    } else if (igual_sin_mayusculas(clave, "cookie")) {
      x = pares_de_cabecera(s);
    } else if (igual_sin_mayusculas(clave, "set-cookie") || termina_sin_mayusculas(clave, "cookieline")) {
      x = lineas_set_cookie(s);
    } else if (igual_sin_mayusculas(clave, "headerstext") || igual_sin_mayusculas(clave, "requestheaderstext")) {
      x = texto_de_cabeceras(s);
    } else if (contiene_sin_mayusculas(clave, "cookie") || (dentro == Dentro::cookies && clave == "value")) {
      if (!s.empty()) x = ocultar(s);
    }
  }

  // Hides any value, but only one of 8 bytes or more is passed on to be looked for in other
  // places.
  std::string ocultar(const std::string& valor) {
    if (valor.size() >= kLargoMinimoCookieRecordada) valores_.push_back(valor);
    return std::string(Traza::kOculto);
  }

  // "name=value" as a Cookie header or the head of a Set-Cookie line carries it.
  std::string par(std::string_view texto) {
    const auto igual = texto.find('=');
    // Without "=" there is no telling a name from a value, so the whole text is hidden.
    if (igual == std::string_view::npos) return ocultar(recortado(texto));
    return std::string(texto.substr(0, igual + 1)) + ocultar(recortado(texto.substr(igual + 1)));
  }

  // "a=1; b=2" -> "a=«oculto»; b=«oculto»".
  std::string pares_de_cabecera(std::string_view valor) {
    std::string salida;
    for (std::size_t desde = 0; desde <= valor.size();) {
      // At the last piece `find` gives npos, which `min` turns into the end of the text; `desde`
      // then passes the size and the loop stops. In "a=1; b=2" the cuts are at 3 and 8. The space
      // before "b" survives because `par` trims the value but not the name.
      const std::size_t hasta = std::min(valor.find(';', desde), valor.size());
      if (!salida.empty()) salida += ';';
      salida += par(valor.substr(desde, hasta - desde));
      desde = hasta + 1;
    }
    return salida;
  }

  // One cookie per line: the value of each hidden, its attributes kept.
  std::string lineas_set_cookie(std::string_view valor) {
    std::string salida;
    for (std::size_t desde = 0; desde <= valor.size();) {
      const std::size_t hasta = std::min(valor.find('\n', desde), valor.size());
      const std::string_view linea = valor.substr(desde, hasta - desde);
      // For "sid=abc; Path=/" this is 7: "sid=abc" goes through `par` and "; Path=/" is copied.
      // Without attributes it is the line's size, and the second `substr` is empty.
      const std::size_t fin_par = std::min(linea.find(';'), linea.size());
      if (desde != 0) salida += '\n';
      salida += par(linea.substr(0, fin_par)) + std::string(linea.substr(fin_par));
      desde = hasta + 1;
    }
    return salida;
  }

  // Raw header lines ("Cookie: …\r\n", "set-cookie: …\r\n").
  std::string texto_de_cabeceras(std::string_view texto) {
    std::string salida;
    // Each line keeps its own ending, so the text is rebuilt with the same breaks. The test is
    // `<`, not `<=`, so that a final line break does not produce an extra empty line.
    for (std::size_t desde = 0; desde < texto.size();) {
      const std::size_t salto = texto.find('\n', desde);
      const std::size_t hasta = salto == std::string_view::npos ? texto.size() : salto + 1;
      const std::string_view linea = texto.substr(desde, hasta - desde);
      desde = hasta;
      // The line ending is set aside so that it does not become part of the last value, and is put
      // back afterwards. "Cookie: a=1\r\n" has 13 bytes and `largo` 11, which gives "Cookie:
      // a=«oculto»\r\n".
      std::size_t largo = linea.size();
      while (largo > 0 && (linea[largo - 1] == '\n' || linea[largo - 1] == '\r')) --largo;
      const std::string_view contenido = linea.substr(0, largo);
      const auto dos_puntos = contenido.find(':');
      const std::string_view nombre = contenido.substr(0, std::min(dos_puntos, contenido.size()));
      // A line with no colon, such as a status line, is not a header and is copied whole.
      if (dos_puntos == std::string_view::npos) {
        salida += linea;
      } else if (igual_sin_mayusculas(nombre, "cookie")) {
        salida += std::string(nombre) + ": " + pares_de_cabecera(recortado(contenido.substr(dos_puntos + 1))) +
                  std::string(linea.substr(largo));
      } else if (igual_sin_mayusculas(nombre, "set-cookie")) {
        salida += std::string(nombre) + ": " + lineas_set_cookie(recortado(contenido.substr(dos_puntos + 1))) +
                  std::string(linea.substr(largo));
      } else {
        salida += linea;
      }
    }
    return salida;
  }

  // Belongs to the caller and must outlive this object.
  std::vector<std::string>& valores_;
};

// Replaces texts at any depth, but leaves keys, numbers and booleans. Unlike cookie values, these
// are collected whatever their length; only empty ones are left out, as there is nothing to search
// for.
void ocultar_textos(Json& v, std::vector<std::string>& valores) {
  if (v.is_string()) {
    if (!v.get<std::string>().empty()) valores.push_back(v.get<std::string>());
    v = std::string(Traza::kOculto);
  }
  if (v.is_structured()) {
    for (auto& x : v) ocultar_textos(x, valores);
  }
}

// A value as a text may carry it: inside JSON (escaped, and with non-ASCII as
// \u escapes) and percent-encoded (a form's body, an address).
std::vector<std::string> formas_de(const std::string& valor) {
  // `dump` puts a string between quotes; only what lies inside them can be found in the middle of
  // a longer text.
  const auto sin_comillas = [](const std::string& s) { return s.substr(1, s.size() - 2); };
  std::string con_mas, con_por_ciento;
  for (const unsigned char c : valor) {
    // The bytes that are left as they are. For "a b&" the two results are "a+b%26", as forms write
    // it, and "a%20b%26". The loop variable is unsigned so that a byte above 127 prints as two hex
    // digits; "á" gives "%C3%A1".
    const bool libre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '*';
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    con_mas += libre ? std::string(1, static_cast<char>(c)) : c == ' ' ? std::string("+") : std::string(hex);
    con_por_ciento += libre ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  const Json j = valor;
  // With `replace`, a value that is not valid UTF-8 is still dumped instead of throwing.
  std::vector<std::string> formas = {sin_comillas(j.dump(-1, ' ', false, Json::error_handler_t::replace)),
                                     sin_comillas(j.dump(-1, ' ', true, Json::error_handler_t::replace)),
                                     con_mas, con_por_ciento};
  // `unique` only drops neighbours, hence the sort. A value of plain letters and digits has the
  // same four forms and is left with one.
  std::sort(formas.begin(), formas.end());
  formas.erase(std::unique(formas.begin(), formas.end()), formas.end());
  return formas;
}

// The search goes on after the inserted marker, so a value that is itself part of the marker
// cannot match there forever. `buscado` must not be empty: it would match at every position and
// the text would grow without end.
void reemplazar_todas(std::string& texto, const std::string& buscado) {
  for (std::size_t pos = texto.find(buscado); pos != std::string::npos;
       pos = texto.find(buscado, pos + Traza::kOculto.size())) {
    texto.replace(pos, buscado.size(), Traza::kOculto);
  }
}

// Page texts and case data stay in the trace: the owner's alone, as the
// remembered credentials, whatever the umask and whatever mode a trace of
// the same name had.
std::FILE* abrir(const std::string& ruta) {
  const std::filesystem::path p(std::u8string(ruta.begin(), ruta.end()));
#ifdef _WIN32
  // Shared, so that the trace can be read while the program still writes it.
  // The reports folder is in the user's profile, whose access list admits
  // only the user.
  return _wfsopen(p.c_str(), L"wb", _SH_DENYNO);
#else
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Only a file: a device (a trace sent to /dev/null) keeps its mode.
  struct stat st {};
  const bool propio = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::fchmod(fd, 0600) == 0);
  std::FILE* archivo = propio ? ::fdopen(fd, "wb") : nullptr;
  if (!archivo) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return archivo;
#endif
}

// Callers set `errno` to 0 before the operation. If it is still 0 after a failure, EIO stands in,
// so the error reported never reads as success.
std::error_code ultimo_error() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

// Works on a copy, so the caller's message keeps its values. The secret parameters go first, while
// their real texts can still be collected.
Json sin_secretos(const Json& mensaje, bool secreto, std::vector<std::string>& valores) {
  Json copia = mensaje;
  if (secreto && copia.contains("params")) ocultar_textos(copia["params"], valores);
  // What sets cookies (Network.setCookie, Storage.setCookies) carries them in its parameters.
  const bool de_cookies = copia.is_object() && copia.contains("method") && copia["method"].is_string() &&
                          contiene_sin_mayusculas(copia["method"].get<std::string>(), "cookie");
  // The method's name sets the state for the whole message, since in Network.setCookie the
  // parameters are a bare `name` and `value` with no key that mentions cookies. Only `value` is
  // replaced; the name stays.
  Ocultador(valores).recorrer(copia, de_cookies ? Ocultador::Dentro::cookies : Ocultador::Dentro::nada);
  return copia;
}

Traza::Traza(std::string ruta, std::chrono::steady_clock::time_point inicio, AlFallar al_fallar)
    : ruta_(std::move(ruta)), inicio_(inicio), al_fallar_(std::move(al_fallar)) {
  errno = 0;
  archivo_ = abrir(ruta_);
  if (!archivo_) {
    fallar(ultimo_error());
    return;
  }
  escribir(
      "# Diálogo con Chrome: milisegundos desde el lanzamiento, tipo (comando, respuesta, evento), sesión (- = el "
      "navegador), mensaje. Contraseñas y valores de cookies: " +
      std::string(kOculto) + ".\n");
}

Traza::~Traza() {
  if (archivo_) std::fclose(archivo_);
}

void Traza::enviado(std::string_view texto, const Json& mensaje, bool secreto) {
  anotar("comando", texto, mensaje, secreto);
}

void Traza::recibido(std::string_view texto, const Json& mensaje) {
  // An answer repeats the `id` of its command; an event has none. Answers are not marked secret: a
  // typed text echoed in one is hidden because `enviado` has already recorded it.
  anotar(mensaje.is_object() && mensaje.contains("id") ? "respuesta" : "evento", texto, mensaje, false);
}

void Traza::anotar(const char* tipo, std::string_view texto, const Json& mensaje, bool secreto) {
  std::lock_guard<std::mutex> bloqueo(m_);
  if (!archivo_) return;
  // Taken under the lock, so that the lines' times only grow.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio_).count();
  std::string cuerpo;
  // A cheap look at the raw text, which spares most messages a copy and a dump. The entries of a
  // request body are checked by key because base64 would not show the word "cookie".
  const bool a_revisar = secreto || contiene_sin_mayusculas(texto, "cookie") ||
                         texto.find("\"postDataEntries\"") != std::string_view::npos;
  if (a_revisar) {
    std::vector<std::string> valores;
    // The dump writes keys in alphabetical order, so a line that took this path may differ from
    // the wire in order and spacing.
    cuerpo = sin_secretos(mensaje, secreto, valores).dump(-1, ' ', false, Json::error_handler_t::replace);
    // Done before the replacement below, so that a cookie value repeated in the same message, in
    // an address for example, is hidden there too.
    for (const auto& v : valores) recordar_secreto(v);
  } else {
    cuerpo = texto;
  }
  for (const auto& s : secretos_) reemplazar_todas(cuerpo, s);
  const auto sesion = mensaje.is_object() ? mensaje.find("sessionId") : mensaje.end();
  const std::string de_sesion =
      mensaje.is_object() && sesion != mensaje.end() && sesion->is_string() ? sesion->get<std::string>() : "-";
  char tiempo[32];
  std::snprintf(tiempo, sizeof tiempo, "%.3f", ms);
  escribir(std::string(tiempo) + '\t' + tipo + '\t' + de_sesion + '\t' + cuerpo + '\n');
}

// Call with the lock held. Sorting by length matters when one secret begins another: with
// "abcdefgh" replaced before "abcdefghij", the trace would show the last two letters.
void Traza::recordar_secreto(const std::string& valor) {
  for (auto& forma : formas_de(valor)) {
    if (!forma.empty() && std::find(secretos_.begin(), secretos_.end(), forma) == secretos_.end()) {
      secretos_.push_back(std::move(forma));
    }
  }
  // The longest first, so that a value inside another is not hidden piece by piece.
  std::sort(secretos_.begin(), secretos_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

// Needs an open file. The flush after each line hands it to the system at once, and a short write
// counts as a failure like any other.
void Traza::escribir(const std::string& linea) {
  errno = 0;
  if (std::fwrite(linea.data(), 1, linea.size(), archivo_) != linea.size() || std::fflush(archivo_) != 0) {
    fallar(ultimo_error());
  }
}

// The file is closed and cleared before the callback runs, which is what makes later calls return
// early and the callback run once. When reached from `anotar` the lock is still held, so the
// callback must not record in this same trace.
void Traza::fallar(const std::error_code& codigo) {
  if (archivo_) {
    std::fclose(archivo_);
    archivo_ = nullptr;
  }
  if (al_fallar_) al_fallar_(ruta_, codigo);
}

}  // namespace navegador::cdp
