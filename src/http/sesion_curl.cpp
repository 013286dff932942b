#include "http/sesion_curl.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "http/cookies.h"

namespace http::detalle {
namespace {

// A browser gives up after 20 redirects; curl of this era has no limit of its own.
constexpr long kMaximoRedirecciones = 20;

// curl_global_init is not thread-safe and curl_easy_init would call it
// unguarded; every handle of the process is made after this ran once.
void iniciar_curl_una_vez() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("No se pudo iniciar libcurl");
  });
}

// curl takes milliseconds as a long, 32 bits on Windows (about 24 days): a
// longer limit is as good as none and must not wrap around.
long en_ms_de_curl(Milisegundos tiempo) {
  return static_cast<long>(std::min<long long>(tiempo.count(), std::numeric_limits<long>::max()));
}

template <typename T>
void poner(CURL* curl, CURLoption opcion, T valor) {
  const CURLcode codigo = curl_easy_setopt(curl, opcion, valor);
  if (codigo != CURLE_OK) throw Error(std::string("No se pudo preparar la solicitud HTTP: ") + curl_easy_strerror(codigo));
}

}  // namespace

SesionCurl::SesionCurl(const Solicitud& solicitud) {
  iniciar_curl_una_vez();
  curl_.reset(curl_easy_init());
  if (!curl_) throw Error("No se pudo crear una conexión de libcurl");
  CURL* c = curl_.get();
  poner(c, CURLOPT_ERRORBUFFER, error_);
  poner(c, CURLOPT_URL, solicitud.url.c_str());
  // Signals cannot serve a time-out on a thread; the download pool runs three at once.
  poner(c, CURLOPT_NOSIGNAL, 1L);
  // A redirect must never lead to file:// or any other scheme.
  poner(c, CURLOPT_PROTOCOLS_STR, "http,https");
  poner(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  poner(c, CURLOPT_FOLLOWLOCATION, solicitud.seguir_redirecciones ? 1L : 0L);
  poner(c, CURLOPT_MAXREDIRS, kMaximoRedirecciones);
  poner_limites(solicitud);
  poner_cookies(solicitud);
  poner_cabeceras(solicitud);
}

void SesionCurl::poner_limites(const Solicitud& s) {
  CURL* c = curl_.get();
  poner(c, CURLOPT_CONNECTTIMEOUT_MS, en_ms_de_curl(s.tiempo_conexion));
  poner(c, CURLOPT_TIMEOUT_MS, en_ms_de_curl(s.tiempo_total));
  // A declared length above the ceiling fails here, before the body; a body
  // without one is counted as it arrives (this curl does not count it).
  if (s.tamano_maximo > 0) poner(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.tamano_maximo));
  // The no-data limit is watched by the transfer itself (poner_funcion_progreso):
  // curl's low-speed rule averages over its last seconds and notices a stall
  // after some data up to five seconds late.
}

void SesionCurl::poner_cookies(const Solicitud& s) {
  CURL* c = curl_.get();
  // A cookie store of the request's own: cookies set by the answers of a
  // redirect chain travel on, by their scope, as in a browser. Nothing is
  // read from or written to disk.
  poner(c, CURLOPT_COOKIEFILE, "");
  for (const CookieConAlcance& cookie : s.cookies_con_alcance) {
    poner(c, CURLOPT_COOKIELIST, linea_netscape(cookie).c_str());
  }
}

void SesionCurl::poner_cabeceras(const Solicitud& s) {
  curl_slist* lista = nullptr;
  for (const auto& [nombre, valor] : s.cabeceras) {
    validar_texto_de_cabecera(nombre, false);
    validar_texto_de_cabecera(valor, false);
    // "Name;" is curl's way to send a header with an empty value.
    const std::string linea = valor.empty() ? nombre + ";" : nombre + ": " + valor;
    curl_slist* nueva = curl_slist_append(lista, linea.c_str());
    if (!nueva) {
      curl_slist_free_all(lista);
      throw Error("No se pudo preparar la solicitud HTTP: sin memoria para las cabeceras");
    }
    lista = nueva;
  }
  cabeceras_.reset(lista);
  if (lista) poner(curl_.get(), CURLOPT_HTTPHEADER, lista);
}

void SesionCurl::poner_funcion_cabeceras(curl_write_callback funcion, void* datos) {
  poner(curl_.get(), CURLOPT_HEADERFUNCTION, funcion);
  poner(curl_.get(), CURLOPT_HEADERDATA, datos);
}

void SesionCurl::poner_funcion_cuerpo(curl_write_callback funcion, void* datos) {
  poner(curl_.get(), CURLOPT_WRITEFUNCTION, funcion);
  poner(curl_.get(), CURLOPT_WRITEDATA, datos);
}

void SesionCurl::poner_funcion_progreso(curl_xferinfo_callback funcion, void* datos) {
  poner(curl_.get(), CURLOPT_XFERINFOFUNCTION, funcion);
  poner(curl_.get(), CURLOPT_XFERINFODATA, datos);
  poner(curl_.get(), CURLOPT_NOPROGRESS, 0L);
}

void SesionCurl::lanzar_error(CURLcode codigo) const {
  const std::string mensaje = error_[0] != '\0' ? std::string(error_) : std::string(curl_easy_strerror(codigo));
  if (codigo == CURLE_OPERATION_TIMEDOUT) throw TiempoAgotado("Se agotó el tiempo de la solicitud HTTP: " + mensaje);
  throw Error("Falló la solicitud HTTP: " + mensaje);
}

int SesionCurl::status() const {
  long status = 0;
  curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

std::string SesionCurl::url_efectiva() const {
  char* url = nullptr;
  curl_easy_getinfo(curl_.get(), CURLINFO_EFFECTIVE_URL, &url);
  return url ? std::string(url) : std::string();
}

}  // namespace http::detalle
