// One libcurl easy handle set up for one request: the options every request
// of the system shares (http and https only, redirects, time-outs, size ceiling, cookies)
// and the mapping of curl's failures to this layer's errors.
#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

#include "http/cliente.h"

namespace http::detalle {

class SesionCurl {
 public:
  explicit SesionCurl(const Solicitud& solicitud);
  SesionCurl(const SesionCurl&) = delete;
  SesionCurl& operator=(const SesionCurl&) = delete;

  CURL* manija() const { return curl_.get(); }
  void poner_funcion_cabeceras(curl_write_callback funcion, void* datos);
  void poner_funcion_cuerpo(curl_write_callback funcion, void* datos);
  // Called often while data flows and about once a second while none does.
  void poner_funcion_progreso(curl_xferinfo_callback funcion, void* datos);

  CURLcode ejecutar() { return curl_easy_perform(curl_.get()); }
  [[noreturn]] void lanzar_error(CURLcode codigo) const;

  // Of the answer being received (the final one once the transfer is over).
  int status() const;
  std::string url_efectiva() const;

 private:
  struct LiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
  };
  struct LiberarLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  };

  void poner_cabeceras(const Solicitud& solicitud);
  void poner_cookies(const Solicitud& solicitud);
  void poner_limites(const Solicitud& solicitud);

  std::unique_ptr<CURL, LiberarCurl> curl_;
  std::unique_ptr<curl_slist, LiberarLista> cabeceras_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace http::detalle
