// The HTTP client, on libcurl: GET with cookies, redirects, time-outs and a
// size ceiling, either into memory or streamed to the caller in pieces.
//
// Threads: every call uses an easy handle of its own, so calls can run on any
// thread at once (the download pool runs three). libcurl's global set-up is
// done once, thread-safely, on first use.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace http {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Connecting, or waiting for data, took longer than allowed.
class TiempoAgotado : public Error {
 public:
  using Error::Error;
};
// The answer's body is larger than the request allows.
class TamanoExcedido : public Error {
 public:
  using Error::Error;
};
// The request's `interrumpir` asked to give the transfer up.
class Interrumpida : public Error {
 public:
  using Error::Error;
};

using Milisegundos = std::chrono::milliseconds;

// A cookie with its scope, sent only where the browser would send it.
struct CookieConAlcance {
  std::string nombre;
  std::string valor;
  std::string dominio;  // ".example.org" matches subdomains too; "example.org" only that host
  std::string ruta = "/";
  bool segura = false;
};

struct Solicitud {
  std::string url;
  // Sent by domain, path and secure flag, as the browser does, over redirects
  // too: a redirect to another host carries none of them.
  std::vector<CookieConAlcance> cookies_con_alcance;
  std::map<std::string, std::string> cabeceras;
  bool seguir_redirecciones = true;
  Milisegundos tiempo_conexion{30000};
  // No byte received for this long ends the transfer (0 = no limit). The
  // clock runs from the start of the transfer (connecting included) and is
  // reset by every byte of headers or body; a stall is noticed within about
  // a second of the limit, since curl reports progress about once a second
  // while nothing arrives.
  Milisegundos tiempo_sin_datos{30000};
  // The whole transfer, headers included, must end within this (0 = no limit).
  Milisegundos tiempo_total{0};
  // The final answer's body may not exceed this many bytes (0 = no limit): a
  // declared length above it fails before any byte of the body, a body that
  // grows past it is cut at once. Either way TamanoExcedido.
  std::uint64_t tamano_maximo = 0;
  // Looked at while the transfer runs (often while data flows, about once a
  // second while none does, connecting included): true gives it up with
  // Interrumpida. Empty: never.
  std::function<bool()> interrumpir;
};

struct Cabeceras {
  int status = 0;
  std::string url;  // the final address, after redirects
  // Of the final answer, names lower-cased; a repeated header keeps the last value.
  std::map<std::string, std::string> valores;
};

struct Respuesta : Cabeceras {
  std::string cuerpo;
};

// Reads the whole answer into memory. Any status is an answer; throws
// TiempoAgotado, TamanoExcedido or Error on a network failure, Interrumpida
// when the request's `interrumpir` said so.
Respuesta obtener(const Solicitud& solicitud);

// Streams the answer. `al_tener_cabeceras` is called once, with the final
// answer's headers, before any byte of its body; returning false ends the
// transfer there (obtener_en_flujo then returns normally). `al_recibir` gets
// the body in pieces, in order; an exception it throws ends the transfer and
// reaches the caller. Returns the final answer's headers.
Cabeceras obtener_en_flujo(const Solicitud& solicitud, const std::function<bool(const Cabeceras&)>& al_tener_cabeceras,
                           const std::function<void(std::string_view)>& al_recibir);

}  // namespace http
