// navegador: a small browser-automation library over the Chrome DevTools
// Protocol, spoken through --remote-debugging-pipe (no TCP port is opened).
//
// It knows nothing of the court portal; it offers what the engine needs:
// launching Chrome, isolated contexts, pages and the pages a click opens,
// navigation with load / DOM-content / network-idle waits, locators (CSS,
// text, label, placeholder, role with accessible name), reading, acting,
// scripts, downloads, cookies, and batch reads that return many elements'
// data in one script call.
//
// Threads: per browser, one reader thread (owned by the connection) routes
// answers and events, and one thread (owned by the process) drains Chrome's
// standard error, keeping its tail for the message of a failed start. Every
// other call is made by the task's thread that owns the browser, or by a
// thread it lends one page to (several pages, each driven by its own thread,
// at once), and blocks on its own answer with a deadline. When Chrome dies or the pipe closes,
// every pending call fails at once with NavegadorCerrado. On Linux Chrome is
// killed when the thread that launched it ends, so launch and close it on
// the same thread.
//
// Handles (Contexto, Pagina, Localizador, Descarga) are cheap to copy; they
// stay valid as long as their Navegador lives, and fail with NavegadorCerrado
// afterwards. A page that was closed fails with Error.
//
// JavaScript dialogs are answered at once, since nobody is there to see
// them: alerts are acknowledged, leaving a page is allowed, and confirm or
// prompt questions are answered no.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "navegador/cdp/lanzamiento.h"
#include "navegador/cdp/tipos.h"

namespace navegador {

using cdp::Json;
using cdp::Milisegundos;

// ---- Errors ----------------------------------------------------------------

// Error, and the waits that ran out, the browser that went away, a launch
// that failed and a command Chrome refused, as the CDP client defines them.
using cdp::Error;
using cdp::ErrorCdp;
using cdp::ErrorLanzamiento;
using cdp::NavegadorCerrado;
using cdp::TiempoAgotado;
// An action needs exactly one element and the locator matched several.
class ErrorEstricto : public Error {
 public:
  using Error::Error;
};
// The script run in the page threw; the message is the page's.
class ErrorScript : public Error {
 public:
  using Error::Error;
};
// The process that showed the page ended (the tab crashed): the page can do nothing more.
class PaginaCaida : public Error {
 public:
  using Error::Error;
};

// ---- Time-outs -------------------------------------------------------------

// The library's own defaults where a caller gives none.
inline constexpr Milisegundos kTiempoAccion{30000};      // clicks, fills, element waits
inline constexpr Milisegundos kTiempoNavegacion{30000};  // navigation and load states

// ---- Text matching ---------------------------------------------------------

// What a text, label, placeholder or accessible name must match. By default
// a substring test ignoring case after white space is collapsed and trimmed;
// `exacto` compares the whole normalised text, case-sensitively; a pattern is
// a regular expression (JavaScript syntax) searched in the normalised text.
struct Texto {
  std::string valor;
  bool exacto = false;
  bool es_patron = false;
  bool patron_sin_mayusculas = false;

  Texto(const char* v) : valor(v) {}             // NOLINT: implicit on purpose, the common case
  Texto(std::string v) : valor(std::move(v)) {}  // NOLINT
  static Texto exactamente(std::string v);
  static Texto patron(std::string expresion, bool sin_mayusculas = true);
};

// ---- Launch ----------------------------------------------------------------

// Which Chrome, its arguments, its environment, headless or not, the trace:
// cdp/lanzamiento.h.
using cdp::OpcionesLanzamiento;

class Contexto;
class Pagina;
class Localizador;
class Descarga;
struct Apertura;

namespace detalle {
struct NavegadorImpl;
struct ContextoImpl;
struct PaginaImpl;
struct DescargaImpl;
struct Paso;  // one step of a locator's chain
}  // namespace detalle

class Navegador {
 public:
  // Starts Chrome with a fresh temporary profile (removed at close, and when
  // the program is interrupted: comun/interrupcion.h) that also receives what
  // Chrome would otherwise write in the user's home, the pipe, the
  // quiet-profile flags, --headless=new only when asked, and --no-sandbox
  // only when running as root.
  static std::unique_ptr<Navegador> lanzar(const OpcionesLanzamiento& opciones = {});

  ~Navegador();  // closes when still open
  Navegador(const Navegador&) = delete;
  Navegador& operator=(const Navegador&) = delete;

  // A new isolated context (cookies of its own). One that accepts downloads
  // saves them to a temporary folder until Descarga::guardar_como.
  Contexto nuevo_contexto(bool acepta_descargas = false);

  // Browser.close, wait for the process, kill its group on a time-out, remove
  // the profile. Safe to call twice.
  void cerrar();

  bool conectado() const;
  int pid() const;  // of the Chrome process
  // The browser's own version answer (Browser.getVersion).
  Json version();

 private:
  explicit Navegador(std::shared_ptr<detalle::NavegadorImpl> impl);
  std::shared_ptr<detalle::NavegadorImpl> impl_;
};

// ---- Context ---------------------------------------------------------------

struct Cookie {
  std::string nombre;
  std::string valor;
  std::string dominio;
  std::string ruta;
  double expira = -1;  // seconds since the epoch; -1 for a session cookie
  bool solo_http = false;
  bool segura = false;
};

struct RespuestaHttp {
  int status = 0;
  std::string url;                               // the final address, after redirects
  std::map<std::string, std::string> cabeceras;  // names lower-cased
  std::string cuerpo;
};

class Contexto {
 public:
  // A new tab, returned once Chrome has set it up (its first, empty document).
  // One in a window of its own stays in front there: trusted input (clicks,
  // typing) reaches only the page in front of its window, so pages driven at
  // once by several threads each need one.
  Pagina nueva_pagina(bool en_ventana_propia = false);
  // The open pages of the context, oldest first.
  std::vector<Pagina> paginas();

  // Runs `accion` (a click, typically) and returns the page it opened in this
  // context (a popup or a target=_blank tab), as soon as it exists: wait for
  // its document with esperar_carga. The time counts from before the action.
  // Throws TiempoAgotado.
  Pagina esperar_pagina_nueva(const std::function<void()>& accion, Milisegundos tiempo = kTiempoAccion);

  // Runs `accion` and returns the download it started. Throws TiempoAgotado,
  // or Error when the context does not accept downloads.
  Descarga esperar_descarga(const std::function<void()>& accion, Milisegundos tiempo = kTiempoAccion);

  // Runs `accion` and returns whichever it brought first: a page of this
  // context or a download (the context must accept downloads). One wait for
  // both, so that a control which may do either is not given up on because
  // the one it did came late. Throws TiempoAgotado.
  Apertura esperar_apertura(const std::function<void()>& accion, Milisegundos tiempo = kTiempoAccion);

  // The same in steps, for a caller whose wait depends on more than time (a
  // portal still answering): a mark taken before the action, then what
  // opened after it. Nothing that opened before the mark is ever handed.
  struct MarcaAperturas {
    std::uint64_t secuencia = 0;
  };
  MarcaAperturas marcar_aperturas();
  // What opened after the mark, as esperar_apertura tells it (a download
  // first), waited for at most `tiempo` (0: a look only); nothing when none did.
  std::optional<Apertura> apertura_tras(const MarcaAperturas& marca, Milisegundos tiempo = Milisegundos(0));
  // The first download begun after the mark, waited for at most `tiempo`.
  std::optional<Descarga> descarga_tras(const MarcaAperturas& marca, Milisegundos tiempo = Milisegundos(0));

  // Waits until `piso` has passed since the last caller of this context was
  // let go (from any thread, for any of its tabs) and since any of its pages
  // last began a document or a script's request, and answers when this one
  // is: how the pages one login asks of a site are kept apart. Callers go
  // one at a time, in turn. A page that keeps asking of its own accord holds
  // a caller back at most a couple of seconds more. `para`, the page whose
  // request the turn is for: the next caller also waits, at most a moment,
  // for that request to begin, as a click's own checks can outlast the floor.
  std::chrono::steady_clock::time_point espaciar_pedidos(Milisegundos piso, const Pagina* para = nullptr);

  // Every cookie of the context, whatever its domain or path, in the browser's order.
  std::vector<Cookie> cookies();

  // A GET outside the page that carries the context's cookies by their
  // domains and paths (and the browser's user agent), follows redirects and
  // reads the whole body within `tiempo`. The body lives in memory, so a
  // caller that fetches what it does not control gives `tamano_maximo` (bytes;
  // 0 = no limit): a longer body fails with Error at once. Any status is an
  // answer; throws TiempoAgotado, or Error on a network failure or when a
  // stop of the task (comun/detencion.h) gave it up.
  RespuestaHttp get(const std::string& url, Milisegundos tiempo = kTiempoAccion, std::uint64_t tamano_maximo = 0);

  void cerrar();

 private:
  friend class Navegador;
  friend class Pagina;
  explicit Contexto(std::shared_ptr<detalle::ContextoImpl> impl);
  void exigir_descargas() const;
  std::shared_ptr<detalle::ContextoImpl> impl_;
};

// ---- Page ------------------------------------------------------------------

enum class Carga { load, domcontentloaded, networkidle };

// What the page asked of the network since its mark (Pagina::marcar_red):
// whether an action has been answered, or is still being answered. Requests
// that began before the mark (a long poll of the page's own, say) do not
// count; the favicon never does.
struct RedTrasMarca {
  std::uint64_t empezados = 0;  // requests begun since the mark
  std::uint64_t en_vuelo = 0;   // of those, the ones still without their whole answer
  // Of those, the main frame's next document: until it arrives Chrome holds
  // every read of the page, so a wait with a deadline does not read then.
  std::uint64_t documentos_en_vuelo = 0;
  Milisegundos quieta{0};       // since the last of those began or ended (since the mark when none did)
};

// How Pagina::esperar_condicion ended. A deadline that passed says nothing
// about the page: the condition may hold a moment later, or may never.
enum class Espera {
  cumplida,  // the predicate held (and the document had been quiet for as long as asked)
  vencida,   // the deadline passed first
};

// What Pagina::esperar_condicion waits for.
struct Condicion {
  // `function(...args) {...}` run in the layer's world (the page's DOM, none
  // of its JavaScript) at once, at every change of the document and every
  // few frames; true (truthy) when it holds. A throw fails the wait.
  std::string predicado;
  Json argumentos = Json::array();
  // It holds only once the document has not changed for this long as well:
  // a table drawn row by row holds when it stops growing.
  Milisegundos quietud{0};
  // Empty, or a function of the same arguments that, when it holds, ends the
  // wait at once, quiet or not: what the caller knows to be the whole of
  // what it waits for (a table with all its rows) needs no stillness.
  std::string basta;
};

class Pagina {
 public:
  // Navigates and waits for the given load state of the new document. A
  // change of fragment only, or an address that turns into a download,
  // returns at once. Throws Error with Chrome's reason when the page cannot
  // be reached.
  void ir_a(const std::string& url, Carga espera = Carga::load, Milisegundos tiempo = kTiempoNavegacion);
  // Waits until the current document has reached the state (at once if it
  // has), with no other document on its way. networkidle: no request in
  // flight for 500 ms (the favicon aside). For a page opened by another, the
  // empty document it starts with does not count.
  void esperar_carga(Carga estado, Milisegundos tiempo = kTiempoNavegacion);

  // Marks the page's network now, before an action whose answer is awaited;
  // red_tras_marca tells what the page asked since. One mark per page: a new
  // one replaces the last.
  void marcar_red();
  RedTrasMarca red_tras_marca();

  // Reads of the document (in the layer's own world, see below); when the
  // page changes document meanwhile, they read the new one.
  std::string url();
  std::string titulo();
  std::string html();

  // Where scripts run. Each document has two JavaScript worlds that share its
  // DOM: the page's own, with the portal's scripts, their functions and
  // variables and whatever they did to the built-ins; and the layer's own,
  // isolated one, with clean built-ins and nothing of the page's scripts.
  // Locators, reads, actions, leer_con_funcion, Localizador::evaluar, url,
  // titulo and html run in the layer's world, so the page can neither break
  // nor see them. evaluar and evaluar_funcion run in the page's world: for a
  // script that must see or call the page's own JavaScript (a variable it
  // set, a function of its own, window.open as the page has it).
  //
  // Runs a JavaScript expression in the page's world (promises awaited) and
  // returns its value as JSON.
  Json evaluar(const std::string& expresion);
  // Runs `function(...args) {...}` in the page's world with the arguments and
  // returns its value as JSON.
  Json evaluar_funcion(const std::string& funcion, const Json& argumentos = Json::array());
  // Runs a function that only reads the page, in the layer's world: when the
  // page changes document while it runs, it runs again in the new one (within
  // the action time-out), as locator reads do.
  Json leer_con_funcion(const std::string& funcion, const Json& argumentos = Json::array());

  // Waits, inside the page, until the condition holds or `plazo` passes: one
  // call that the page answers when the condition holds, not a look every so
  // often. A navigation meanwhile starts it again in the new document; while
  // the next document is on its way (Chrome holds every read of the page
  // until it arrives) the deadline still holds.
  Espera esperar_condicion(const Condicion& condicion, Milisegundos plazo);

  // Locators (lazy: resolved anew at every action).
  Localizador localizar(const std::string& css);
  Localizador por_texto(const Texto& texto);
  Localizador por_etiqueta(const Texto& texto);
  Localizador por_placeholder(const Texto& texto);
  // Role (ARIA, as Chrome's accessibility tree computes it) and, when given,
  // an accessible name that matches.
  Localizador por_rol(const std::string& rol, const std::optional<Texto>& nombre = std::nullopt);

  // The library's plain text selector: the first visible element whose text
  // matches (unlike por_texto(texto).click(), several matches are no error),
  // clicked with the normal waits.
  void click_texto(const std::string& texto, Milisegundos tiempo = kTiempoAccion);

  // Prints the page to PDF (Page.printToPDF) and returns the bytes.
  std::string imprimir_pdf();

  // A command of the DevTools protocol sent as it is on this page's session,
  // for what the library does not wrap; returns Chrome's "result". Throws
  // ErrorCdp when Chrome refuses it (its code and message kept), TiempoAgotado,
  // or Error when the page is closed. The events it brings are not reported,
  // and what it changes behind the library's back (disabling a domain the
  // library enabled, navigating) is the caller's to answer for.
  Json enviar_comando_cdp(const std::string& metodo, const Json& parametros = Json::object(),
                          Milisegundos tiempo = kTiempoAccion);

  void cerrar();
  bool cerrada();

  Contexto contexto();

 private:
  friend class Contexto;
  friend class Localizador;
  explicit Pagina(std::shared_ptr<detalle::PaginaImpl> impl);
  std::shared_ptr<detalle::PaginaImpl> impl_;
};

// ---- Locator ---------------------------------------------------------------

// A normal click waits for exactly one match that is visible, stable (the
// same box on two animation frames), enabled and receives the click (the
// hit-test at the click point lands on it or inside it). A forced click skips
// those waits but still needs a point of the element inside the viewport.
struct OpcionesClick {
  bool forzado = false;
  Milisegundos tiempo = kTiempoAccion;
};

// What a batch read takes from every matched element, in one script call.
struct EspecLectura {
  bool texto = true;  // innerText
  bool visible = false;
  std::vector<std::string> atributos;  // read as text; absent = nothing
  // DOM properties, as the page has them now (an input's "value", a link's
  // absolute "href", "checked", "disabled"...).
  std::vector<std::string> propiedades;
  std::string css_hijos;  // when set, also read the matching descendants
  bool texto_hijos = true;
  std::vector<std::string> atributos_hijos;
  std::vector<std::string> propiedades_hijos;
};

struct Lectura {
  std::string texto;
  bool visible = false;
  std::map<std::string, std::optional<std::string>> atributos;
  std::map<std::string, Json> propiedades;  // null for what the element does not have
  std::vector<Lectura> hijos;

  // The attribute's text; empty when the element has none or it was not asked for.
  std::string atributo(const std::string& nombre) const {
    const auto it = atributos.find(nombre);
    return it != atributos.end() ? it->second.value_or("") : "";
  }
};

class Localizador {
 public:
  // Narrowing.
  Localizador localizar(const std::string& css) const;  // descendants matching CSS
  Localizador por_texto(const Texto& texto) const;      // descendants whose text matches
  Localizador con_texto(const Texto& texto) const;      // keep the matches whose text contains it
  Localizador primero() const;
  Localizador ultimo() const;
  Localizador nth(int indice) const;  // 0-based

  // Reading (no waiting unless stated).
  int contar() const;
  std::vector<Localizador> todos() const;  // nth(0) .. nth(contar()-1)
  std::vector<Lectura> leer_todos(const EspecLectura& espec = {}) const;
  std::string texto_interno(Milisegundos tiempo = kTiempoAccion) const;  // waits for exactly one match
  std::optional<std::string> atributo(const std::string& nombre, Milisegundos tiempo = kTiempoAccion) const;
  std::string valor(Milisegundos tiempo = kTiempoAccion) const;  // an input's current value
  bool es_visible() const;                                       // now; false when nothing matches; strict
  bool esta_marcado(Milisegundos tiempo = kTiempoAccion) const;

  // Waiting.
  void esperar_visible(Milisegundos tiempo = kTiempoAccion) const;

  // Acting (strict: exactly one match, unless narrowed by primero/nth). Each
  // waits, until its time-out, for what it needs; what can never work (typing
  // into a check box, choosing in something that is not a select) fails at once.
  //
  // A trusted mouse click at the centre of the element's visible box, scrolled
  // into view; see OpcionesClick for what it waits for.
  void click(const OpcionesClick& opciones = {}) const;
  void click_en_pagina(Milisegundos tiempo = kTiempoAccion) const;  // the element's own click(), run in the page
  // Waits for a visible, enabled, editable field; focuses it, selects its text
  // and types over it (any Unicode; an empty text clears it). Date, time,
  // colour and range inputs get their value set, with input and change events.
  // What is typed into a password field never reaches the trace.
  void llenar(const std::string& texto, Milisegundos tiempo = kTiempoAccion) const;
  // Ticks a check box (or an element with a checkable role) by clicking it
  // when it is not ticked yet; fails when the click left it unticked.
  void marcar(const OpcionesClick& opciones = {}) const;
  // Waits for an enabled select that has the option; selects it and
  // dispatches input and change.
  void seleccionar_opcion(const std::string& valor, Milisegundos tiempo = kTiempoAccion) const;
  void desplazar_a_la_vista(Milisegundos tiempo = kTiempoAccion) const;  // waits until it is visible

  // Runs `function(elemento, ...args) {...}` on the one match, in the layer's
  // world (the page's DOM, not its JavaScript).
  Json evaluar(const std::string& funcion, const Json& argumentos = Json::array(),
               Milisegundos tiempo = kTiempoAccion) const;

  // A readable description for error messages ("css=tr >> nth=3 >> css=a").
  std::string descripcion() const;

 private:
  friend class Pagina;
  Localizador(std::shared_ptr<detalle::PaginaImpl> pagina, std::vector<std::shared_ptr<const detalle::Paso>> pasos);
  Localizador con_paso(std::shared_ptr<const detalle::Paso> paso) const;
  std::shared_ptr<detalle::PaginaImpl> pagina_;
  std::vector<std::shared_ptr<const detalle::Paso>> pasos_;
};

// ---- Download --------------------------------------------------------------

class Descarga {
 public:
  std::string url();
  std::string nombre_sugerido();
  // Waits for the download to finish and moves it to `ruta` (replacing it; a
  // second call copies it from there). Throws Error when it was cancelled.
  void guardar_como(const std::string& ruta, Milisegundos tiempo = kTiempoNavegacion);

 private:
  friend class Contexto;
  explicit Descarga(std::shared_ptr<detalle::DescargaImpl> impl);
  std::shared_ptr<detalle::DescargaImpl> impl_;
};

// What Contexto::esperar_apertura saw first; exactly one is set.
struct Apertura {
  std::optional<Pagina> pagina;
  std::optional<Descarga> descarga;
};

}  // namespace navegador
