// A small HTTP server on 127.0.0.1 and a free port, running on its own thread
// for the life of the object: the tests' stand-in for a peer.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace pruebas {

class ServidorHttp {
 public:
  ServidorHttp();
  ~ServidorHttp();
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  // Routes are added before `iniciar`.
  httplib::Server& rutas() { return servidor_; }
  void iniciar();

  int puerto() const { return puerto_; }
  std::string url(const std::string& camino) const;

 private:
  httplib::Server servidor_;
  std::thread hilo_;
  int puerto_ = 0;
};

}  // namespace pruebas
