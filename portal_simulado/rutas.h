// How the portal's pages are wired to the server: every handler receives the
// request already read (its session, its parameters) and the shared state,
// and every request ends up in the log with its answer's status.
//
// Each part of the portal registers its own routes (acceso.cpp, consulta.cpp,
// expediente.cpp, visor.cpp, notificaciones.cpp); a new module adds a
// `registrar_...` of its own.
#pragma once

#include <functional>
#include <string>

#include <httplib.h>

#include "portal_simulado/estado.h"

namespace portal_simulado::detalle {

struct Peticion {
  Peticion(const httplib::Request& r, httplib::Response& s, Estado& e) : req(r), res(s), estado(e) {}

  const httplib::Request& req;
  httplib::Response& res;
  Estado& estado;
  std::string clave_sesion;  // the session cookie's value; empty when absent
  AlcanceSesion alcance = AlcanceSesion::ninguno;
  std::string documento;  // filled by the viewer, for the log
  bool descarga = false;

  bool con_sesion() const { return alcance == AlcanceSesion::completo; }
  std::string parametro(const char* nombre) const;
  std::string usuario() const;

  void html(const std::string& pagina, int status = 200);
  void redirigir(const std::string& destino);
  // Back to the sign-on page, as the portal answers any request of a visitor
  // without a session.
  void al_login();
};

using Manejador = std::function<void(Peticion&)>;

class Rutas {
 public:
  Rutas(httplib::Server& servidor, Estado& estado) : servidor_(servidor), estado_(estado) {}

  // `patron` is a regular expression on the path.
  void get(const std::string& patron, Manejador manejador);
  void post(const std::string& patron, Manejador manejador);
  Estado& estado() { return estado_; }

 private:
  httplib::Server::Handler envolver(Manejador manejador);

  httplib::Server& servidor_;
  Estado& estado_;
};

void registrar_rutas(httplib::Server& servidor, Estado& estado);

void registrar_acceso(Rutas& rutas);
void registrar_consulta(Rutas& rutas);
void registrar_expediente(Rutas& rutas);
void registrar_visor(Rutas& rutas);
void registrar_notificaciones(Rutas& rutas);

// A document's answer as the viewer gives it (visor.cpp), for every module
// that serves documents: its status, headers and body, with its failures.
// `descarga` picks its attachment form over the inline one.
void servir_documento(Peticion& p, const Documento& d, bool descarga);

// The frame of every page of the case-query application.
std::string marco_consultas(const std::string& usuario, const std::string& cuerpo);

}  // namespace portal_simulado::detalle
