// One CDP connection: commands with ids, answers routed back to the caller
// that waits for them, events handed to one handler.
//
// Threads: the connection owns one reader thread, which parses every message
// Chrome sends, completes the pending call an answer belongs to and runs the
// event handler (which must not wait for answers: it runs on the only thread
// that reads them; it may send commands without waiting; what it throws fails
// the calls waiting on the event's session, never the connection). Any other
// thread may call; each caller blocks on its own pending entry until its
// answer, its deadline, or the end of the connection. Writes are serialised
// by the transport, whoever makes them.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "navegador/cdp/tipos.h"
#include "navegador/cdp/traza.h"
#include "navegador/cdp/transporte.h"

namespace navegador::cdp {

struct Comando {
  Comando(std::string m, Json p = Json::object(), std::string s = "", bool es_secreto = false)
      : metodo(std::move(m)), parametros(std::move(p)), sesion(std::move(s)), secreto(es_secreto) {}
  std::string metodo;
  Json parametros;
  std::string sesion;  // empty: the browser itself
  // Its parameters carry a secret (the text typed into a password field):
  // the trace shows a mark in place of every text among them.
  bool secreto = false;
};

class Conexion {
 public:
  using ManejadorEventos = std::function<void(const Json& evento)>;
  using AlCerrar = std::function<void()>;

  // Starts the reader thread at once. With a trace, every message both ways
  // is written to it as it goes. When the connection ends, `al_cerrar` runs
  // on the reader thread before the calls still waiting fail.
  Conexion(std::unique_ptr<Transporte> transporte, ManejadorEventos eventos, AlCerrar al_cerrar,
           std::unique_ptr<Traza> traza = nullptr);
  ~Conexion();  // closes and joins the reader
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;

  // Sends and waits for the answer's "result". Throws ErrorCdp, TiempoAgotado,
  // or NavegadorCerrado (also for every call still waiting when the
  // connection ends).
  Json llamar(const Comando& comando, Milisegundos tiempo);
  // Sends all the commands before waiting for the first answer; the results
  // come back in the same order. The first failure is thrown.
  std::vector<Json> llamar_varios(const std::vector<Comando>& comandos, Milisegundos tiempo);
  // Sends and forgets the answer. Never throws.
  void enviar(const Comando& comando);

  // Chrome never answers what was sent to a session that went away (its page
  // closed): every call still waiting on that session fails at once with
  // Error(`motivo`). Safe from the event handler.
  void abandonar_sesion(const std::string& sesion, const std::string& motivo);

  bool abierta() const;
  // Closes the transport and waits for the reader to finish; the pending
  // calls fail with NavegadorCerrado. Safe to call twice.
  void cerrar();

 private:
  struct Pendiente {
    std::string sesion;
    bool listo = false;
    Json respuesta;
    std::string abandonada;  // why nobody will answer, when so
  };
  using Entrada = std::shared_ptr<Pendiente>;

  std::pair<int, Entrada> registrar(bool esperar, const std::string& sesion);
  bool escribir(int id, const Comando& comando);
  Json esperar(int id, const Entrada& entrada, const std::string& metodo, std::chrono::steady_clock::time_point limite);
  void leer_mensajes();
  // Runs the event handler; what it throws fails the calls of the event's session.
  void entregar_evento(const Json& evento);
  void terminar();

  std::unique_ptr<Transporte> transporte_;
  std::unique_ptr<Traza> traza_;  // none: nothing is recorded
  ManejadorEventos eventos_;
  AlCerrar al_cerrar_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::map<int, Entrada> pendientes_;
  int ultimo_id_ = 0;
  bool abierta_ = true;
  std::thread lector_;
  std::once_flag unido_;
};

}  // namespace navegador::cdp
