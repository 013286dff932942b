// A listener of its own (127.0.0.1, a free port) for the document whose
// answer never gets past its headers: every request gets a status line and
// then header bytes one at a time with a pause between them, for as long as
// the client stays or the portal runs. The viewer sends such a document's
// requests here with a redirect.
//
// cpp-httplib writes a response's headers in one piece, so this listener
// takes the connection over itself, as the library's own TLS server does.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "portal_simulado/estado.h"

namespace portal_simulado::detalle {

class GoteoCabeceras {
 public:
  explicit GoteoCabeceras(const Estado& estado);
  ~GoteoCabeceras();
  GoteoCabeceras(const GoteoCabeceras&) = delete;
  GoteoCabeceras& operator=(const GoteoCabeceras&) = delete;

  // Throws std::runtime_error when no port can be bound.
  void iniciar();
  // Its answers in progress end within a pause once the state is stopping.
  void detener();

  // "http://127.0.0.1:PORT": add "/goteo?ms=N" for a byte every N milliseconds.
  std::string base() const;

 private:
  class Servidor;
  std::unique_ptr<Servidor> servidor_;
  std::thread hilo_;
  int puerto_ = 0;
};

}  // namespace portal_simulado::detalle
