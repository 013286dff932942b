// The simulated court portal: a web server on 127.0.0.1 that plays the
// portal's side of the dialogue for one scenario (single sign-on, start page,
// case query, results, case files with paginated proceedings, documents).
// Used by the end-to-end tests, the demo and the benchmarks; never by the
// product.
//
// Threads: the server answers on a pool of its own threads. Every method may
// be called from any thread; the scenario can be changed while the portal
// runs (`modificar_escenario`) and the next request sees the change.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "portal_simulado/escenario.h"

namespace portal_simulado {

// One request as the portal saw it, recorded when its answer was decided
// (before a streamed body is sent).
struct Solicitud {
  std::string metodo;  // "GET", "POST"
  std::string ruta;    // the path, without the query
  // Query and form parameters; the sign-on password is never kept.
  std::map<std::string, std::string> parametros;
  std::map<std::string, std::string> cookies;
  bool con_sesion = false;  // it carried a live session cookie
  int status = 0;
  std::string documento;  // the document id, for viewer requests
  bool descarga = false;  // a viewer request with download=true
  // When it arrived, before any delay of the portal's: what a courtesy
  // floor between two page requests of one login is measured on.
  std::chrono::steady_clock::time_point recibida;
  // A request for a page (a navigation, a search, a redraw of the
  // proceedings, a page of the notices list) as opposed to a document, a
  // sign-on step or a redirect (the request it leads to is the one counted).
  bool de_pagina = false;
  int demora_aleatoria_ms = 0;  // what the scenario's random delays added before answering
};

// The shortest time between two page requests of one session (its cookie),
// across all its tabs; nothing when no session made two.
std::optional<std::chrono::milliseconds> menor_separacion_entre_paginas(const std::vector<Solicitud>& solicitudes);

class Portal {
 public:
  explicit Portal(Escenario escenario);
  ~Portal();  // stops it
  Portal(const Portal&) = delete;
  Portal& operator=(const Portal&) = delete;

  // Binds 127.0.0.1 on `puerto` (0 = a free port chosen by the system) and
  // starts answering. Throws std::runtime_error when the port cannot be bound.
  void iniciar(int puerto = 0);
  // Stops answering; streams in progress are cut. Safe to call twice.
  void detener();

  int puerto() const;
  std::string url_base() const;  // "http://127.0.0.1:PORT"
  // The sign-on address, shaped as the product's login setting is.
  std::string url_login() const;
  std::string url_consulta() const;  // the case query's entry (what "Consultas" opens)
  std::string url_expediente(const std::string& clave, int pagina = 1) const;
  // A document's download link as the proceedings pages write it (relative)
  // and as the browser resolves it.
  static std::string href_descarga(const std::string& documento);
  std::string url_descarga(const std::string& documento) const;

  Escenario escenario() const;
  void modificar_escenario(const std::function<void(Escenario&)>& cambio);

  // Moves the portal to another stage of its scenario (0 = the fixture
  // itself): the next request meets it, the sessions stay signed on. Changes
  // made with modificar_escenario do not carry over. Throws ErrorEscenario
  // for a stage the scenario does not have.
  void pasar_a_etapa(int etapa);
  int etapa() const;

  std::vector<Solicitud> solicitudes() const;
  // Viewer requests with download=true for that document, whatever their answer.
  int descargas_de(const std::string& documento) const;
  void limpiar_solicitudes();
  // Waits until `condicion` holds for the requests seen so far; false on time-out.
  bool esperar_solicitudes(const std::function<bool(const std::vector<Solicitud>&)>& condicion,
                           std::chrono::milliseconds tiempo);

  // Ends every session at once, as an expiry on the portal's side would.
  void cerrar_sesiones();
  int sesiones_activas() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace portal_simulado
