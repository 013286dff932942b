// A real HTTP server on a loopback address and a free port, for the tests of
// the layers that talk HTTP. Routes are registered on `rutas()` before
// `iniciar()`; the server stops and its threads end when the object goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

namespace pruebas {

class ServidorHttp {
 public:
  explicit ServidorHttp(std::string host = "127.0.0.1");
  ~ServidorHttp();
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  httplib::Server& rutas() { return servidor_; }
  void iniciar();

  int puerto() const { return puerto_; }
  const std::string& host() const { return host_; }
  // "http://{host}:{port}{ruta}"
  std::string url(std::string_view ruta) const;

  // For a handler that stalls: returns when the test is over (or after the
  // given milliseconds), so that stopping the server never waits for it.
  void esperar_fin(int ms_maximos);

 private:
  std::string host_;
  httplib::Server servidor_;
  int puerto_ = 0;
  std::thread hilo_;
  std::mutex m_;
  std::condition_variable cv_;
  bool terminando_ = false;
};

// A TCP port on 127.0.0.1 whose accept queue is full and stays full: a
// connection attempt to it is never answered, so connecting times out.
class PuertoSinRespuesta {
 public:
  PuertoSinRespuesta();
  ~PuertoSinRespuesta();
  PuertoSinRespuesta(const PuertoSinRespuesta&) = delete;
  PuertoSinRespuesta& operator=(const PuertoSinRespuesta&) = delete;
  std::string url() const;

 private:
  int escucha_ = -1;
  int relleno_ = -1;
  int puerto_ = 0;
};

}  // namespace pruebas
