// A scenario of the simulated court portal: everything the portal shows and
// how it behaves, read from a JSON fixture (portal_simulado/escenarios/*.json,
// format in portal_simulado/README.md).
//
// A fixture may start from another one ("basado_en"): the base is read first
// and the fixture's keys are laid over it (objects key by key, anything else
// replaced, null removes the key). Unknown keys and unknown option values are
// errors, so a typo in a fixture fails loudly instead of testing the default.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json.h"

namespace portal_simulado {

class ErrorEscenario : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Sign-on ---------------------------------------------------------------

enum class CamposLogin {
  etiquetas,             // <label> "Usuario" / "Contraseña"
  etiquetas_sin_acento,  // <label> "usuario" / "contrasena"
  placeholder,           // no label, placeholder "Usuario" / "Contraseña"
  sin_etiquetas,         // a plain text input and a plain password input
};

enum class BotonLogin {
  ingresar,          // <button type="submit">INGRESAR</button>
  submit_sin_texto,  // <input type="submit"> without value
  enlace_ingresar,   // <a href="#">INGRESAR</a> that submits the form
};

// How the sign-on page, shown again, tells a rejected login.
enum class AvisoLogin {
  alerta,     // <div class="alert alert-error" role="alert"> (Keycloak's)
  aria_live,  // <span aria-live="polite">, no role and no class that names it
  clase,      // a box whose class says "feedback", a title and the message inside it
  ninguno,    // the form again, and nothing that says why
};

struct Login {
  CamposLogin campos = CamposLogin::etiquetas;
  BotonLogin boton = BotonLogin::ingresar;
  // A second visible text input without label or placeholder after the user field.
  bool texto_extra = false;
  AvisoLogin aviso = AvisoLogin::alerta;
  // A notice every sign-on page shows above the form, as an alert too; empty = none.
  std::string aviso_previo;
  // A visitor without a session is sent to the portal's own "/login" page
  // instead of the single sign-on.
  bool reingreso_propio = false;
  int demora_ms = 0;  // the answer to the credentials comes this long after they are sent
};

struct Credenciales {
  std::string usuario;
  std::string contrasena;
};

// ---- Start page ------------------------------------------------------------

enum class AperturaConsultas {
  enlace_nueva_pestana,  // <a target="_blank">Consultas</a>
  window_open,           // <button onclick="window.open(...)">Consultas</button>
};

struct Inicio {
  AperturaConsultas consultas = AperturaConsultas::enlace_nueva_pestana;
};

// ---- Case query ------------------------------------------------------------

enum class Pantalla {
  formulario,  // the search form at once
  lista,       // the account's list, the form folded behind "Personalizar Resultados"
};

// The five forms of the "Personalizar Resultados" toggle.
enum class Personalizar {
  enlace_rol,  // <span role="link">
  a,           // <a> without href
  button,      // <button>
  collapse,    // <div data-toggle="collapse">
  btn_filter,  // <div class="btn-filter">
};

struct Jurisdiccion {
  std::string texto;   // the option's text: "CCC - CAMARA NACIONAL DE APELACIONES EN LO CRIMINAL Y CORRECCIONAL"
  std::string codigo;  // what stands before " - ": "CCC"
  std::string valor;   // the option's value attribute
};

struct CampoExtra {
  std::string etiqueta;
  std::string valor;
  bool antes = true;  // before the number input (else after the year input)
};

// How a results row opens its case file.
enum class Apertura {
  ojo,              // <a class="fa fa-eye" title="Visualizar"></a>
  ojo_y_descargar,  // a "Descargar" link, then the eye
  ver,              // <a>Ver</a>
  abrir,            // <button>Abrir expediente</button>
  sin_pistas,       // an icon link whose text and attributes name no action
  ninguna,          // no control at all
};

struct Parte {
  std::string rol;     // "IMPUTADO"
  std::string nombre;  // "PEREZ, JUAN CARLOS"
};

struct Resultado {
  std::string expediente;        // key of the case file it opens; empty = none
  std::string texto_expediente;  // first cell, e.g. "CCC 016351/2025"
  std::string dependencia;
  std::string caratula;
  std::string situacion;
  std::string ultima_actuacion;
  std::vector<Parte> partes;  // rendered as a table nested in the caption cell
  Apertura apertura = Apertura::ojo;
};

struct Consulta {
  Pantalla pantalla = Pantalla::formulario;
  Personalizar personalizar = Personalizar::a;
  bool desplegado = false;          // the list screen's form shows already unfolded
  bool despliega = true;            // false: the toggle does nothing
  bool requiere_ver_todos = false;  // a search without "Ver todos los expedientes" finds nothing
  bool ver_todos_marcado = false;   // the check box comes ticked
  bool select_previo_unica_opcion = false;  // a visible one-option select before the jurisdictions
  std::vector<CampoExtra> campos_extra;
  std::string numero_inicial;  // values the number and year inputs already hold
  std::string anio_inicial;
  std::vector<Jurisdiccion> jurisdicciones;
  std::vector<Resultado> lista_inicial;  // rows of the list screen before any search
  int demora_envio_ms = 0;               // the form is sent this long after "Consultar" (0: at once)
  int demora_apertura_ms = 0;            // a result's case file is asked for this long after its click
};

struct Causa {
  std::string jurisdiccion;  // "CCC"
  std::string numero;        // "16351", never zero-filled
  std::string anio;          // "2025"
  std::string ingreso_directo;  // key of the case file the search enters at once; empty = results table
  std::vector<Resultado> resultados;
  bool falla_busqueda = false;  // the search answers the portal's error page
};

// ---- Case file -------------------------------------------------------------

struct Actuacion {
  std::string fecha;  // "05/03/2025", as shown
  std::string oficina;
  std::string tipo;     // "DESPACHO", "CEDULA ELECTRONICA" ...
  std::string detalle;  // the line after "Detalle:"
  std::string firmante;
  bool con_detalle = true;  // the "Detalle:" line is shown
  std::string documento;    // document id; empty = a row without links
  bool ver = true;          // a "Ver" link
  bool descargar = true;    // a "Descargar" link
  std::string href_descargar;  // the "Descargar" link's own address (elsewhere); empty = the viewer's
};

enum class Flecha {
  ninguna,
  siguiente,  // "Siguiente" / "Anterior"
  next,       // <button aria-label="Next page"> with an icon and no text
  mayor,      // ">" / "<"
  angulo,     // "›" / "‹"
  doble,      // "»" / "«"
  vacia,      // <a href="#" class="pagination-arrow ..."></a>, no text
  padding,    // <a href="#" class="padding-pagination ..."></a>, no text
};

enum class Posicion { abajo, arriba, ambas };

// What becomes of the next control on the last page.
enum class EnUltima {
  oculta,         // not rendered
  deshabilitada,  // rendered, marked disabled, does nothing when clicked
  inerte,         // rendered like a live arrow (no disabled mark) that does nothing when clicked
  recarga,        // rendered like a live arrow that shows the same page again (a reload, or the same table redrawn)
};

enum class Mecanica {
  enlaces,  // every control loads expediente.seam?...&pagina=N
  js,       // the table is redrawn in place, the address never changes
};

struct Paginacion {
  int filas_por_pagina = 10;
  bool numeros = true;
  int ventana = 0;  // how many page numbers are shown around the current one; 0 = all
  bool numeros_inertes = false;  // number links that change nothing
  bool numeros_redibujan = false;  // number links that show the current page again
  Flecha flecha = Flecha::siguiente;
  bool anterior = true;  // the previous-page control beside the next one
  Posicion posicion = Posicion::abajo;
  EnUltima en_ultima = EnUltima::deshabilitada;
  bool ultima = false;  // an "Última" control after the next one, whose title names the last page
  Mecanica mecanica = Mecanica::enlaces;
  int demora_ms = 0;  // the server's delay before a page (or a redrawn table) arrives
  // The page's own script draws the rows: the table comes empty (or, for a
  // redraw in place, still holding the previous page's rows) under a bar and
  // footer that already name the new page, the rows arrive this long after
  // the page, and then one every `filas_de_a_una_ms` (0 = all at once).
  int filas_despues_ms = 0;
  int filas_de_a_una_ms = 0;
  bool filas_por_script() const { return filas_despues_ms > 0 || filas_de_a_una_ms > 0; }
};

struct Expediente {
  std::string clave;
  std::string titulo;  // "CCC 016351/2025"
  std::string caratula;
  std::string dependencia;
  std::string situacion;
  std::vector<Actuacion> actuaciones;  // newest first, as shown
  Paginacion paginacion;

  int paginas() const;
};

// ---- Documents ---------------------------------------------------------------

enum class Disposicion {
  adjunto,   // Content-Disposition: attachment[; filename=...]
  en_linea,  // inline[; filename=...]
  ninguna,   // no Content-Disposition header
};

struct Documento {
  std::string id;
  std::string tipo = "application/pdf";
  std::uint64_t tamano = 4096;  // bytes; raised to the smallest valid file of its type
  std::string nombre;           // file name in Content-Disposition; empty = none
  bool nombre_extendido = false;  // filename*=UTF-8''... instead of filename="..."
  Disposicion disposicion = Disposicion::adjunto;
  int status = 200;             // 206 adds Content-Range; >= 400 answers an error page
  std::optional<std::uint64_t> cortar_en;  // the transfer breaks off after this many bytes
  int demora_inicial_ms = 0;     // wait before answering
  std::uint64_t bytes_por_segundo = 0;  // throttled body; 0 = as fast as possible
  bool sin_fin = false;          // a body without a declared length that never ends
  bool vacio = false;            // 200 with an empty body
  int goteo_cabeceras_ms = 0;    // > 0: the headers come one byte every this many ms, and never end
  std::string redirigir_a;       // an absolute address the answer redirects to (302)
  std::string titulo;            // text printed inside a PDF
};

// ---- Session loss ------------------------------------------------------------

enum class FormaPerdida {
  redireccion_login,           // back to the sign-on address
  consulta_publica_direccion,  // to /scw/consultaPublica.seam
  consulta_publica_titulo,     // an h1 "Consulta pública" at an ordinary address
};

struct PerdidaSesion {
  int pagina = 0;  // page of proceedings at which the session is lost; 0 = never
  std::string expediente;  // only in this case file; empty = any
  FormaPerdida forma = FormaPerdida::redireccion_login;
  int demora_ms = 0;  // 0: the page itself is lost; > 0: it shows, then the session ends
  int veces = 1;      // how many times it happens in the portal's life; 0 = every time
  bool documentos_siguen = false;  // documents keep answering to the old session cookie
};

// ---- Notifications -----------------------------------------------------------

// What a notice's button opens.
enum class VisorCedula {
  blob,           // the page fetches the PDF and opens it as a blob: address
  blob_pagina,    // the same bytes as a blob: page that stays open (a type the browser shows as text)
  html_descarga,  // an HTML viewer page with a "Descargar" button
  pdf,            // a tab on the PDF's own address
  visor_chrome,   // a page laid out like Chrome's own PDF viewer, its download control inside a frame;
                  // the address gives the PDF to anything that is not a page navigation
  ninguno,        // no notice button: the row only links its case file
};

// How the list's next control looks on the last page.
enum class FinPaginador {
  deshabilitado,  // disabled attribute and "p-disabled" class, as the portal's widget marks it
  aria,           // only aria-disabled="true"
  clase,          // only the "p-disabled" class
};

struct Cedula {
  std::string id;          // 10 to 20 digits
  std::string fecha;       // as the list shows it: "12 mar", "5/3/2025", "10:45"
  std::string expediente;  // "CCC 012345/2024 - IMPUTADO: PEREZ, JUAN s/ ROBO"
  std::string autor;       // "JUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 12"
  int celdas = 7;          // 7 (the portal's row), 5 or 3 cells
  std::optional<VisorCedula> visor;  // the section's when absent
  bool enlace_expediente = true;     // the row's "Abrir expediente" link
  bool responde_html = false;        // its address answers an HTML page instead of the PDF
  Documento documento;               // the PDF it serves (id "cedula-{id}")
};

// Notices that join the top of the list once the portal has opened this many
// notices with this scenario.
struct LlegadaCedulas {
  int tras_aperturas = 1;
  std::vector<Cedula> cedulas;  // in the order they then show
};

struct Notificaciones {
  bool misma_pestana = false;  // the start page's link opens the module in its own tab
  std::string hasta;           // the filter's "Hasta:" date, dd/mm/yyyy; empty = no date shown
  int filas_por_pagina = 10;
  int demora_ms = 200;         // before a page's data arrives; its rows are drawn only then
  bool encabezado = true;      // a header row above the notices
  VisorCedula visor = VisorCedula::blob_pagina;
  FinPaginador fin_paginador = FinPaginador::deshabilitado;
  bool recargar_al_abrir = true;  // opening a notice marks it read and fetches the page's rows again
  int redibujo_ms = 0;            // the table is drawn again from the same data this often; 0 = never
  std::vector<Cedula> cedulas;    // newest first
  std::vector<LlegadaCedulas> llegadas;  // still to come
  int aperturas = 0;  // notices opened so far: the portal counts them as it serves

  // Counts one more opening and moves the arrivals then due to the top of the list.
  void abrir_una();
  const Cedula* buscar(const std::string& id) const;  // among the list and the arrivals
};

// ---- Answers slower than usual ------------------------------------------------

// Which of the portal's answers a slow answer delays.
enum class RespuestaDe {
  pagina_expediente,      // a page of a case file's proceedings (the whole page or the redrawn table)
  pagina_notificaciones,  // a page of the notifications list (its data)
  documento,              // a document or a notice's PDF, by its id ("cedula-{id}" for a notice)
  busqueda,               // the search's answer, by the case file it finds (the one it enters, or its first row's)
};

// One chosen answer made slower than the product's pauses, as a busy portal
// answers now and then: the same answer is slow every time it is asked for,
// until it has been slow `veces` times.
struct RespuestaLenta {
  RespuestaDe de = RespuestaDe::pagina_expediente;
  int pagina = 0;      // the page (pagina_*); 0 = any page
  std::string clave;   // the case file's key (pagina_expediente, busqueda) or the document's id; empty = any
  int ms = 0;          // added before the answer
  int veces = 0;       // how many times in the portal's life; 0 = every time
};

// How the proceedings pages name their case file in their addresses.
enum class ModoConversacion {
  ninguna,         // by its key: expediente.seam?id=KEY&pagina=N
  por_apertura,    // by a conversation id (expediente.seam?cid=N&pagina=P), a new one each time it is opened
  una_por_sesion,  // the same, but a session has one conversation: the case file last opened in any of its tabs
};

// Every answer of the portal waits first for a delay drawn from a seeded
// distribution, as a busy portal answers: most within a band of a few hundred
// milliseconds, now and then one that takes seconds. The same seed gives the
// same delays to the same sequence of answers.
struct DemorasAleatorias {
  bool activas = false;
  std::uint64_t semilla = 1;
  int minimo_ms = 50;   // the usual answer's band
  int maximo_ms = 300;
  int lentas_cada = 20;  // on average one answer in this many is slow; 0 = none
  int lenta_minimo_ms = 2000;
  int lenta_maximo_ms = 8000;
};

// The delay of answer number `n` (0, 1, ... in the order the portal received
// them): a pure function of the seed and `n`; 0 when the delays are off.
int demora_aleatoria(const DemorasAleatorias& d, std::uint64_t n);

// ---- Later states ------------------------------------------------------------

// A fixture may list "etapas": later states of the same portal (new
// proceedings on top, results reordered, a row whose text changed ...). Stage
// N is the fixture with stages 1 to N laid over it in turn, the way a fixture
// is laid over its "basado_en"; a test plays them (Portal::pasar_a_etapa) so
// that two runs of the product meet two states of one portal.
struct Etapas {
  comun::Registro base = comun::Registro::object();  // the fixture as read, bases resolved, without "etapas"
  std::vector<comun::Registro> capas;                // what each stage lays over the one before
  int actual = 0;                                    // 0: the fixture itself
};

// ---- The whole scenario --------------------------------------------------

struct Escenario {
  std::string nombre;
  std::string descripcion;
  Credenciales credenciales;
  Login login;
  Inicio inicio;
  Consulta consulta;
  PerdidaSesion perdida_sesion;
  // Every page's first script redefines, in the page's own world, built-ins
  // that an automation library's helpers would use (Array.prototype.map and
  // filter, document and Element querySelectorAll, JSON.stringify) and
  // defines the helpers' global name itself.
  bool globales_redefinidos = false;
  std::vector<Causa> causas;
  std::map<std::string, Expediente> expedientes;
  std::map<std::string, Documento> documentos;
  Notificaciones notificaciones;
  std::vector<RespuestaLenta> respuestas_lentas;
  DemorasAleatorias demoras_aleatorias;
  ModoConversacion conversaciones = ModoConversacion::ninguna;
  Etapas etapas;

  // Throws ErrorEscenario when missing.
  const Expediente& expediente(const std::string& clave) const;
  const Documento& documento(const std::string& id) const;
};

// The folder of the fixtures that come with the portal: the nearest
// share/quelvo/portal_simulado/escenarios in the running program's folder or
// in one of the three above it. Installed, that is <prefix>/share beside
// <prefix>/bin; the build tree holds it at its top, as a link to the
// sources' folder (so an edited fixture needs no rebuild), with its programs
// one or two folders below. Throws ErrorEscenario when there is none.
std::string carpeta_escenarios();

// Names of the fixtures in that folder, sorted.
std::vector<std::string> escenarios_disponibles();

// A fixture by name ("demo") or by path (anything with a "/" or ending in
// ".json"). Throws ErrorEscenario with the reason.
Escenario cargar_escenario(std::string_view nombre_o_ruta);

// A scenario from JSON already in memory; "basado_en" names a fixture.
Escenario escenario_desde_json(const comun::Registro& datos);

// The scenario in another of its stages (0 = the fixture itself). Throws
// ErrorEscenario for a stage it does not have.
Escenario escenario_en_etapa(const Escenario& escenario, int etapa);

// The cause as its results rows show it: "CCC 016351/2025".
std::string texto_causa(const std::string& jurisdiccion, const std::string& numero, const std::string& anio);

}  // namespace portal_simulado
