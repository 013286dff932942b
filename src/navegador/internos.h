// The state behind the handles, shared by the files of the layer.
//
// Threads: the connection's reader thread updates this state from Chrome's
// events (under NavegadorImpl::m, waking NavegadorImpl::cv); the thread that
// owns the browser reads it and waits on it. Nothing else touches it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "comun/interrupcion.h"
#include "navegador/cdp/conexion.h"
#include "navegador/cdp/proceso.h"
#include "navegador/navegador.h"

namespace navegador::detalle {

using cdp::Comando;
using cdp::Conexion;
using cdp::ProcesoChrome;

using RelojMonotono = std::chrono::steady_clock;
using Instante = RelojMonotono::time_point;

// A deadline shared by the steps of one operation.
class Plazo {
 public:
  explicit Plazo(Milisegundos tiempo);
  Milisegundos total() const { return total_; }
  bool vencido() const;
  // What is left, but never less than `piso`: a call made just before the
  // deadline still gets a fair chance to answer.
  Milisegundos resta(Milisegundos piso = Milisegundos(250)) const;
  Instante limite() const { return limite_; }

 private:
  Milisegundos total_;
  Instante limite_;
};

struct NavegadorImpl;

// An execution context of the page, as Chrome reports it.
struct Mundo {
  int id = 0;          // 0: none
  std::string unico;   // Chrome's id of it across processes; may be unknown
};

// The name of the helpers' isolated world in every document.
extern const char* const kNombreMundo;

struct PaginaImpl {
  std::shared_ptr<NavegadorImpl> nav;
  std::string target_id;  // also the id of its main frame
  std::string sesion;
  std::string contexto_id;
  std::uint64_t orden = 0;  // when it was attached, among pages and downloads
  bool propia = false;      // made by nueva_pagina, not opened by the page

  // Guarded by nav->m.
  std::string documento;               // loader id of the document showing
  std::uint64_t documentos = 0;        // documents committed so far
  std::set<std::string> hitos;         // lifecycle events of the document showing
  std::string pedido_documento;        // a main-frame document request not committed yet
  std::set<std::string> navegaciones;  // loader ids of main-frame navigations begun, not committed
  // The document showing is the empty one a page starts with, not one a
  // navigation brought: it counts as loaded in every sense.
  bool documento_vacio = true;
  // A page opened by another starts with an empty document and only then
  // navigates to its address; until that navigation commits (or ends
  // without a document) the empty one is not what the caller waits for.
  bool espera_primer_documento = false;
  struct Pedido {
    std::string loader;
    std::string url;
    std::string marco;
    bool documento = false;
    bool de_pagina = false;   // a document or a script's request (XHR, fetch)
    std::uint64_t orden = 0;  // its place among the requests the page began
    // The network has sent it: until then it waits in the browser for a
    // connection, and the site has not seen it.
    bool enviado = false;
  };
  std::map<std::string, Pedido> en_vuelo;  // by request id
  Instante ultimo_cambio_red{};
  std::uint64_t pedidos_empezados = 0;  // requests the page began, the favicon aside
  // The mark of Pagina::marcar_red: how many requests had begun then, and when
  // one begun after it last began or ended (the mark's own time until then).
  std::uint64_t marca_red = 0;
  Instante cambio_tras_marca{};
  // When it last began a document (a redirect's next step too) or a script's
  // request (XHR, fetch), or the network sent one: what a site counts as a
  // page asked for.
  Instante ultimo_pedido_de_pagina{};
  // Requests the network sent before the page told of them (Chrome does not
  // keep the two events in order).
  std::set<std::string> enviados_antes_de_empezar;
  std::set<std::string> marcos;  // frames of this page, the main one included
  Mundo mundo;                   // the helpers' world in the main frame's document, when known
  bool cerrada = false;
  bool caida = false;

  // Commands to this page's session.
  Json llamar(const std::string& metodo, Json parametros, Milisegundos tiempo);
  std::vector<Json> llamar_varios(std::vector<Comando> comandos, Milisegundos tiempo);
  void enviar(const std::string& metodo, Json parametros);
  // Throws when the page can no longer be used.
  void comprobar_abierta();
};

struct ContextoImpl {
  std::shared_ptr<NavegadorImpl> nav;
  std::string id;
  bool acepta_descargas = false;
  std::string carpeta_descargas;
  bool cerrado = false;  // guarded by nav->m
  // Contexto::espaciar_pedidos, from any thread: held while one waits its turn.
  std::mutex turno_pedidos;
  Instante ultimo_pedido{};  // guarded by turno_pedidos; the clock's epoch before the first
  // The page the last turn was for, while its request has not begun; guarded by turno_pedidos.
  std::weak_ptr<PaginaImpl> turno_para;
};

struct DescargaImpl {
  std::shared_ptr<NavegadorImpl> nav;
  std::string guid;
  std::string url;
  std::string nombre_sugerido;
  std::string contexto_id;  // empty when its frame was not known
  std::string carpeta;
  std::uint64_t orden = 0;
  enum class Estado { en_curso, completa, cancelada };
  Estado estado = Estado::en_curso;  // guarded by nav->m
  std::string guardada_en;           // guarded by nav->m
};

struct NavegadorImpl : std::enable_shared_from_this<NavegadorImpl> {
  std::mutex m;
  std::condition_variable cv;
  std::unique_ptr<ProcesoChrome> proceso;
  std::unique_ptr<Conexion> conexion;
  std::string perfil;
  int pid = 0;
  // An interrupted program kills Chrome and removes its profile, which holds
  // the session's cookies; removed by cerrar() before `proceso` goes.
  std::unique_ptr<comun::LimpiezaAlInterrumpir> al_interrumpir;

  // Guarded by m.
  bool cerrado = false;                                        // cerrar() has begun
  bool desconectado = false;                                   // the pipe has ended
  std::map<std::string, std::shared_ptr<PaginaImpl>> paginas;  // by session id
  std::map<std::string, std::shared_ptr<ContextoImpl>> contextos;
  std::map<std::string, std::shared_ptr<DescargaImpl>> descargas;  // by guid
  std::uint64_t secuencia = 0;
  int contextos_creados = 0;

  ~NavegadorImpl();

  Json llamar(const Comando& comando, Milisegundos tiempo);
  void enviar(const Comando& comando);
  void cerrar();
  // On the interruption's thread, while the owner's may still be using the browser.
  void terminar_por_interrupcion();

  // On the reader thread.
  void al_evento(const Json& evento);
  void al_desconectar();

  // With `bloqueo` held on m: waits until `listo()` or the deadline (then
  // false). Throws NavegadorCerrado when the pipe ends meanwhile.
  template <class Listo>
  bool esperar(std::unique_lock<std::mutex>& bloqueo, Instante limite, Listo listo) {
    for (;;) {
      if (listo()) return true;
      comprobar_conectado();
      if (cv.wait_until(bloqueo, limite) == std::cv_status::timeout) return listo();
    }
  }
  void comprobar_conectado() const;  // with m held

  // Event handlers (reader thread, m held).
  void al_adjuntar(const Json& p);
  void al_evento_pagina(PaginaImpl& pagina, const std::string& metodo, const Json& p);
  void al_comenzar_descarga(const Json& p);
  void al_progreso_descarga(const Json& p);
  std::shared_ptr<PaginaImpl> pagina_de_marco(const std::string& marco) const;
};

// Waits until the document showing, with no other on its way, has reached
// `estado`; it must be one of at least `documentos_minimos` committed.
void esperar_estado(PaginaImpl& pagina, Carga estado, const Plazo& plazo, std::uint64_t documentos_minimos);
// Pagina::marcar_red and Pagina::red_tras_marca.
void marcar_red(PaginaImpl& pagina);
RedTrasMarca red_tras_marca(PaginaImpl& pagina);

// The message of a page exception ("exceptionDetails" of an answer).
std::string mensaje_excepcion(const Json& detalles);
// Throws ErrorScript when the answer carries an exception.
void comprobar_excepcion(const Json& respuesta);

// The helpers' isolated world in the document showing (mundo.cpp), made when
// the document has none. Throws ErrorCdp, a navigation race among them.
Mundo mundo_propio(PaginaImpl& pagina, Milisegundos tiempo);
// Runs an expression in the helpers' world (awaiting promises), after making
// sure the page script is there; `expresion` reaches the script's object as
// `Q`. Returns the answer's "result" (a remote object of that world), and
// tells which world when asked.
Json evaluar_con_script(PaginaImpl& pagina, const std::string& expresion, bool por_valor, const std::string& grupo,
                        Milisegundos tiempo, Mundo* usado = nullptr);
// Runs `funcion` with `this` bound to the remote object `objeto`, in its world.
Json llamar_funcion(PaginaImpl& pagina, const std::string& objeto, const std::string& funcion, Json argumentos,
                    bool por_valor, const std::string& grupo, Milisegundos tiempo);

// True for the errors Chrome gives when a document went away under a call
// (a navigation): the call may simply be made again.
bool es_carrera_de_navegacion(const ErrorCdp& error);

// The JSON form of a text to match, as the page script reads it.
Json a_json(const Texto& texto);

// The page script (script_pagina.js).
const std::string& script_pagina();

}  // namespace navegador::detalle
