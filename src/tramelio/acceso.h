// Portal access and case lookup: the folder tree, the running mode and its
// hooks, the console prompts and the remembered credentials.
//
// Threads: everything here runs on the task's thread (the console's main
// thread or the desktop's single worker); the hooks are set and restored by
// that one thread for the duration of a task.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/json.h"
#include "navegador/navegador.h"
#include "tramelio/tipos.h"

namespace tramelio {

// A hard failure of an engine task, carrying the message the lawyer sees.
class ErrorTramelio : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Folders and stored files -------------------------------------------

// Creates the folder tree and seeds the watch list and the notices registry
// when they are missing; an existing file is never touched.
void asegurar_estructura();

// The engine's JSON state files whose owners read them back.
enum class ArchivoEstado { lista_seguimiento, checkpoint, cedulas_descargadas, cedulas_pendientes };

// A state file that cannot be read, is not JSON, or holds something else than
// its owner keeps there. The message names the file, says what became of it
// and how to get going again; the file itself is never touched.
class ArchivoEstadoIlegible : public ErrorTramelio {
 public:
  using ErrorTramelio::ErrorTramelio;
};

// Reads and parses a state file; throws ArchivoEstadoIlegible.
comun::Registro leer_archivo_estado(ArchivoEstado archivo);
// The same in two steps, for an owner that keeps what it parsed while the
// file's bytes stay the same: the bytes, then what they hold.
std::string leer_texto_archivo_estado(ArchivoEstado archivo);
comun::Registro interpretar_archivo_estado(ArchivoEstado archivo, std::string_view texto);

// Throws ArchivoEstadoIlegible for a file that is JSON but not what its owner
// expects; `problema` says what is wrong ("no contiene una lista de causas").
[[noreturn]] void rechazar_archivo_estado(ArchivoEstado archivo, const std::string& problema);

// ---- Running mode --------------------------------------------------------

// Set by the desktop for the duration of a task.
extern std::atomic<bool> _tramelio_gui;

// Chooses among several search results (a JSON array of entries with
// `fila_index` and `texto`); answers the 1-based option, or nothing when the
// person cancelled.
using SelectorResultados = std::function<std::optional<int>(const comun::Registro& resultados)>;
extern SelectorResultados _tramelio_selector_resultados;

// Told of a login the portal accepted (its sign-on page left), with the
// credentials it accepted, on the task's thread. Set by the desktop for the
// duration of a task: it remembers only credentials that did log in.
using AvisoIngreso = std::function<void(const Credenciales& aceptadas)>;
extern AvisoIngreso _tramelio_ingreso_aceptado;

// Remembers the process's command-line arguments (called by the programs' main).
void registrar_argumentos(int argc, const char* const* argv);

// True under the desktop: the flag is set, or "--gui" is among the arguments.
bool ejecutando_desde_interfaz();

// ---- Prompts -------------------------------------------------------------

Credenciales pedir_credenciales();
// The cause's jurisdiction, number and year; no reference.
Causa pedir_datos_causa();

// A yes/no answer: trimmed and lower-cased, only "s" means yes.
bool es_respuesta_si(const std::string& respuesta);

// ---- Remembered credentials ---------------------------------------------
//
// The token's key lives in the system's secret store (made at the first
// save) where there is one; the derived key serves where there is none and
// for files made before. The store is reached only from the program's main
// thread (comun/almacen_secretos.h); elsewhere the derived key is used.

void guardar_credenciales_en_env(const std::string& usuario, const std::string& contrasena);
// The key derived from the home folder, the platform identifier and the label.
std::string obtener_clave_credenciales();
// Seals under the stored key (making it when the store has none), else under the derived one.
std::string encriptar_credenciales(const comun::Registro& data);
// Opens a token made under either key.
comun::Registro desencriptar_credenciales(const std::string& contenido);

// The cache's pair when the file exists, opens and holds a non-empty user and
// password; nothing otherwise (a file that is there but does not open is
// named with aviso_credenciales_ilegibles). A file that opened only with the
// derived key is sealed again under the stored one, when there is a store.
std::optional<Credenciales> cargar_credenciales_guardadas();
// The line that names a cache that is there but does not open: it stays as
// it is until credentials are remembered again.
std::string aviso_credenciales_ilegibles();

// ---- Browser launch and portal login -------------------------------------

// Starts Chrome with the product's window arguments (visible unless the
// headless setting is on).
std::unique_ptr<navegador::Navegador> abrir_chrome_quelvo();

// One task's browser: launched, with its context and first page. Closing is
// the owner's business (cerrar_sesion_portal), and happens at the latest when
// the object goes.
struct SesionPortal {
  std::unique_ptr<navegador::Navegador> navegador;
  navegador::Contexto contexto;
  navegador::Pagina pagina;
};

// Launch, new context, new page, "Abriendo sistema...", the sign-on page.
SesionPortal abrir_portal(bool acepta_descargas = false);

// The portal did not take the login: its sign-on page showed a message of
// its own (given in the error), or it did not answer within the network
// deadline. Nothing was remembered.
class IngresoNoAceptado : public ErrorTramelio {
 public:
  using ErrorTramelio::ErrorTramelio;
};

// The opening sequence up to "Login OK", printed once the sign-on page is
// left; then the credentials are stored when the lawyer asked for it, and the
// desktop is told. Throws IngresoNoAceptado.
void ingresar_al_portal(SesionPortal& sesion, const Credenciales& credenciales);

// The opening sequence up to "Login OK", then the case query in its new tab.
navegador::Pagina ingresar_y_abrir_consultas(SesionPortal& sesion, const Credenciales& credenciales);

// Waits the fixed time that lets the lawyer see the last screen (none once a
// stop was asked, nor in the agile mode), then closes the browser.
void cerrar_sesion_portal(SesionPortal& sesion, int espera_ms);

// Closes the browser after the fixed wait on every way out of a task,
// without letting a failure to close hide the task's own error.
class CierreDiferido {
 public:
  CierreDiferido(SesionPortal& sesion, int espera_ms) : sesion_(sesion), espera_ms_(espera_ms) {}
  ~CierreDiferido() {
    try {
      cerrar_sesion_portal(sesion_, espera_ms_);
    } catch (const std::exception&) {
    }
  }
  CierreDiferido(const CierreDiferido&) = delete;
  CierreDiferido& operator=(const CierreDiferido&) = delete;

 private:
  SesionPortal& sesion_;
  int espera_ms_;
};

// Fills in the sign-on form, presses its button and waits for the portal's
// answer: returns once the page has left the sign-on; throws
// IngresoNoAceptado with the sign-on page's own message, as soon as one shows
// that was not there before, or when neither comes within the network
// deadline (whatever the pace scale).
void completar_login(navegador::Pagina& page, const std::string& usuario, const std::string& contrasena);
navegador::Pagina abrir_consultas_en_nueva_pestana(navegador::Pagina& page);

// An address of the single sign-on (or of a sign-on page of the portal's own):
// where a lost session lands, and what a login that was accepted leaves.
bool es_direccion_de_ingreso(const std::string& url);

// ---- Case search form ------------------------------------------------------

// Searches the cause's jurisdiction, number and year (the reference is the lawyer's own).
void completar_busqueda_unificada(navegador::Pagina& consulta_page, const Causa& causa);
void abrir_personalizar_resultados_si_corresponde(navegador::Pagina& consulta_page);
void seleccionar_select_visible_por_jurisdiccion(navegador::Pagina& consulta_page, const std::string& jurisdiccion);
bool hay_formulario_personalizado_visible(navegador::Pagina& consulta_page);
bool hay_boton_personalizar(navegador::Pagina& consulta_page);

// ---- Result selection ------------------------------------------------------

// A row of the search results that matches the cause, in page order.
struct ResultadoEncontrado {
  int fila_index = 0;  // among all "tr" of the page, from 0
  std::string texto;   // trimmed, with the breaks and tabs between its cells
};

// The chooser's list: `fila_index` and `texto` per entry, in page order.
comun::Registro a_registro(const std::vector<ResultadoEncontrado>& resultados);

// Clicks a result's control and waits for the case file it brings: a
// document other than the one showing, then its load. What follows reads the
// case file after a fixed pause only, and a portal (or a machine) slower than
// that pause would hand the reader the results page: no proceedings, an empty
// download reported as done, a check that finds no news. A click that brings
// no document (a case file drawn in place) costs the wait and is left to the
// readers once the portal has answered it. False when the click could not be
// made; throws ErrorTramelio when the portal had not answered it at the
// network deadline.
bool abrir_expediente_con_click(navegador::Pagina& page, const navegador::Localizador& control,
                                const navegador::OpcionesClick& opciones);

// The page's rows ("tr", in page order) once one of them names the cause, or
// as they stand once the portal has answered the search (the network is
// marked before "Consultar"): a slow portal may still be bringing the results
// when the pause after "Consultar" ends, and "no results" must not be said of
// a page that has not arrived yet. Throws ErrorTramelio when the portal had
// not answered the search at the network deadline.
std::vector<navegador::Lectura> filas_de_resultados(navegador::Pagina& consulta_page, const Causa& causa);

ResultadoSeleccionado resolver_resultado_o_expediente_directo(navegador::Pagina& consulta_page, const Causa& causa);
ResultadoSeleccionado abrir_resultado(navegador::Pagina& consulta_page, const Causa& causa);
// The chooser's answer; nothing when none is installed or it was cancelled.
std::optional<int> obtener_opcion_expediente_desde_interfaz(const std::vector<ResultadoEncontrado>& resultados);

// The number as the portal lists it: left-padded with zeros to 6 digits.
std::string numero_con_ceros(const std::string& numero);

// "{JURISDICCION} {numero con ceros}/{anio} | EXPEDIENTE ÚNICO DIRECTO".
std::string texto_ingreso_directo(const std::string& jurisdiccion, const std::string& numero,
                                  const std::string& anio);

// ---- Pauses, or the conditions they guard ----------------------------------
//
// Every fixed pause of the portal dialogue guards something the page must do
// first (the table is there, another page shows, the element is in view). In
// the agile mode the engine waits for that, in the page, instead of the
// pause's length; by default it keeps the pause. What a pause guards and
// cannot be put as a condition keeps its pause in both modes.

// Whether the engine is in the agile mode: the mode its caller set, else
// QUELVO_AGIL.
bool modo_agil();

// The desktop window's own choice, over QUELVO_AGIL for what the engine does
// from now on; nothing gives QUELVO_AGIL back. From any thread.
void fijar_modo_agil(std::optional<bool> agil);

// A page (or a table) that has not changed for this long is taken as
// settled: as long as the network idle of the browser layer, which the page's
// own script has to draw what arrived.
inline constexpr navegador::Milisegundos kQuietudPagina{500};

// What a pause guards.
struct Guarda {
  // The condition as the page tells it; an empty predicate: none can be stated.
  navegador::Condicion condicion;
  // It comes with an answer of the portal: its deadline is at least the
  // network deadline, since a portal slower than the pause is no "never".
  bool respuesta_del_portal = false;
};

// The pause of `pausa_ms` (scaled, as comun::esperar_ms) by default; in the
// agile mode a wait for what it guards, whose deadline is the larger of the
// pause (scaled the same way: at scale 1, the pause itself) and, for a
// portal's answer, the network deadline. So the agile mode is never less
// patient with the page than the default one; it only stops waiting sooner
// when the page is ready sooner. Answers
// `cumplida` only when the condition was seen to hold: a pause or a deadline
// that ran out says nothing of the page, and the caller looks at the page as
// it would after the pause. A stop of the task ends it as the pause's does.
navegador::Espera pausa_o_condicion(navegador::Pagina& page, int pausa_ms, const Guarda& guarda);

// What the pause after scrolling a control into view guards: the `indice`-th
// match of `css` (from 0) is inside the viewport (or gone: the click that
// follows tells).
Guarda a_la_vista(const std::string& css, int indice);

// What a pause that lets a page settle guards, where nothing more precise can
// be said: the document has loaded and has stopped changing.
Guarda pagina_asentada();

// Right before a click or a navigation that asks the portal for a page whose
// answer is awaited: in the agile mode, the courtesy floor (QUELVO_CORTESIA_MS,
// never scaled) since the last page this login asked for, in any of its tabs;
// then the mark of the page's network (Pagina::marcar_red) the wait for the
// answer goes by.
void marcar_pedido_de_pagina(navegador::Pagina& page);

// ---- The portal's answer to a click ----------------------------------------
//
// A wait that runs out is never evidence about the page: a portal slower than
// a fixed pause has not said "no next page", "no change" or "no notice". After
// a click that asks the portal for something, the page is waited for until it
// has answered or the network deadline has passed, whatever the pace scale.

// The network deadline the engine's waits go by: the setting's (30 s unless
// the lawyer changed it), or a PlazoDeRed's while one is alive.
int plazo_red_ms();

// Sets the network deadline for as long as it lives, then puts the one
// before back: how a test meets a portal slower than the deadline without
// waiting half a minute. The product never makes one.
class PlazoDeRed {
 public:
  explicit PlazoDeRed(int ms);
  ~PlazoDeRed();
  PlazoDeRed(const PlazoDeRed&) = delete;
  PlazoDeRed& operator=(const PlazoDeRed&) = delete;

 private:
  int anterior_;
};

// The deadline as the lawyer reads it: "30 s".
std::string texto_plazo_red();

// After a click that followed page.marcar_red(): looks for `cumplida` every
// `intervalo_ms` (a paced wait) and answers `cumplida` as soon as it holds.
// The click counts as answered without it only once `pausa_ms` (paced) has
// passed and nothing the page asked for since the mark is on its way; still
// waiting at the network deadline (`plazo_ms`, counted from the call) is
// `sin_respuesta`. `cumplida` is not looked at while the page's next
// document is on its way (Chrome holds a read of the page until it arrives,
// which would hold the wait past its deadline), nor right after the click
// before the page has asked for anything (that document may not show yet). A
// read that fails because the page is between two documents counts as not
// holding yet; a browser or page that went away is thrown as such.
RespuestaPortal esperar_respuesta_del_portal(navegador::Pagina& page, const std::function<bool()>& cumplida,
                                             int intervalo_ms, int pausa_ms, int plazo_ms = plazo_red_ms());
// The same, where `senal` tells in the page when `cumplida` may hold: in the
// agile mode each look waits for it (at most the interval at scale 1) instead
// of the interval's pause. `cumplida` still decides.
RespuestaPortal esperar_respuesta_del_portal(navegador::Pagina& page, const std::function<bool()>& cumplida,
                                             const navegador::Condicion& senal, int intervalo_ms, int pausa_ms,
                                             int plazo_ms = plazo_red_ms());

// The same where the page's own script may take a while to ask for what the
// click wants (it waits before it sends a form, or before it opens a case
// file): the pause is `tiempo_ms` as a browser time-out (scaled like the
// pauses, never below its floor), not a paced one.
RespuestaPortal esperar_respuesta_tras_tiempo_de_navegador(navegador::Pagina& page,
                                                           const std::function<bool()>& cumplida, int intervalo_ms,
                                                           int tiempo_ms, int plazo_ms = plazo_red_ms());

// How many of the engine's waits in this process went on past the fixed pause
// they keep or stand for (paced, as comun::esperar_ms): a wait for the
// portal's answer still waiting when its pause ran out, in either mode, and
// in the agile mode a wait for a condition that outlasted the pause it
// replaces. Each such wait counts once, however it ended. From any thread.
std::int64_t esperas_mas_largas_que_su_pausa();
// One more of those; the waits above call it.
void anotar_espera_mas_larga_que_su_pausa();

// The browser time-out the engine uses where it leaves the wait to the library.
navegador::Milisegundos tiempo_navegador(navegador::Milisegundos tiempo = navegador::kTiempoAccion);

}  // namespace tramelio
