// Case-file download: the proceedings table, document names and cause
// folders, the two document fetchers with the pending log, the page pass and
// the pagination, and the whole download with its checkpoint.
//
// Threads: the walk, the page pass, the pagination and the browser fetch run
// on the task's thread, which owns the browser. The HTTP-client fetches run on
// the download pool's three threads and share with the walk only immutable
// inputs (address, row text, folder, pending-log name, cookie map).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comun/json.h"
#include "http/cliente.h"
#include "navegador/navegador.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga/pool_descargas.h"
#include "tramelio/progreso.h"
#include "tramelio/tipos.h"

namespace tramelio {

// ---- Proceedings table -------------------------------------------------------

// Waits 2000 ms (or, in the agile mode, for what `guarda` says: by default
// the table of proceedings), then returns the proceedings of the page
// showing, in page order.
std::vector<Actuacion> obtener_actuaciones_visibles(navegador::Pagina& page);
std::vector<Actuacion> obtener_actuaciones_visibles(navegador::Pagina& page, const Guarda& guarda);

// (`fecha` as YYYY-MM-DD or "SIN_FECHA", `detalle` or "SIN_DETALLE") of a row text.
std::pair<std::string, std::string> extraer_datos_fila(const std::string& texto_fila);

// The proceeding's signature: fecha|DETALLE|WHOLE ROW TEXT WITH WHITE SPACE COLLAPSED.
std::string firma_actuacion(const std::string& texto_fila);

// The raw href of the page's first document download link; nothing when none. No wait.
std::optional<std::string> obtener_primer_href_descarga(navegador::Pagina& page);

// What the pauses before a read of the proceedings guard: the table of
// proceedings is there (a page signature shows) and has stopped changing,
// as a table drawn row by row does once it is whole.
Guarda tabla_de_actuaciones();

// What one page of a walk showed, for telling when the next one is whole.
struct HuellaTabla {
  int filas = 0;                       // rows of the document
  std::vector<std::string> descargas;  // the raw href of every download link in a row
  bool paginador = false;              // a page number, an arrow or a next/last control shows
};

// The page as it is now. No wait.
HuellaTabla huella_de_la_tabla(navegador::Pagina& page);

// tabla_de_actuaciones, which also holds at once, without the stillness,
// once the page is whole by what the one before it showed: a paginated
// table has as many rows on every page but the last, so a page with the
// rows of the previous one, none of them still there, and its paginator
// drawn, has nothing more to come. Any other page (the last, a shorter
// one, a redraw in progress) waits for the stillness.
Guarda tabla_de_actuaciones_tras(const HuellaTabla& anterior);

// The same, or else a settled page whose rows name the cause: the search's
// results, where no table of proceedings is to come.
Guarda tabla_de_actuaciones_o_resultados(const Causa& causa);
// In the page: a page signature shows and differs from `antes`.
navegador::Condicion otra_firma_de_pagina(const std::optional<std::string>& antes);

// ---- Names and folders -------------------------------------------------------

std::string limpiar_texto_nombre(const std::string& texto, std::size_t max_len = 80);
// The cause's folder (named with its reference when it has one), created when missing.
std::string obtener_o_crear_carpeta_causa(const Causa& causa);
std::string construir_nombre_archivo(const std::string& texto_fila, const std::string& href_descargar,
                                     const std::string& extension_real);

// The extension for a content type (".pdf", ".mp3", ... ".bin").
std::string extension_por_tipo(const std::string& content_type);
// The part of a name from its last "." (".bin" when it has none).
std::string extension_de_nombre(const std::string& nombre);
// The file name a "content-disposition" header gives; nothing when it gives none.
std::optional<std::string> nombre_de_content_disposition(const std::map<std::string, std::string>& cabeceras);

// The extension of a downloaded document. `url` is given on the browser-request
// path only: its last path component is tried when neither the server's file
// name nor the content type gives one.
// A name from the server is outside input: only a document or media extension
// of a fixed list is taken from it (".seam" too, from the viewer's address);
// anything else falls back to the content-type table, so a server can neither
// steer where a file lands nor make it a program.
std::string extension_documento(const std::map<std::string, std::string>& cabeceras,
                                const std::optional<std::string>& url);

// A file name from a browser-request answer, used only for its extension.
std::string nombre_desde_headers_o_url(const std::map<std::string, std::string>& cabeceras, const std::string& url,
                                       const std::optional<int>& indice);

// The path with "_{numero}" before its extension ("a.pdf" -> "a_2.pdf"; a name
// that starts with its only dot has none); `numero` 0 gives the path itself.
std::string nombre_numerado(const std::string& ruta_final, int numero);
// The first of the path and its numbered forms at which nothing exists yet.
std::string asegurar_nombre_unico(const std::string& ruta_final);

// ---- Fetching and the pending log ----------------------------------------------

// The browser's cookies with their scope (domain, path, secure flag), so that
// each goes only where the browser would send it, over redirects too: a
// document that redirects to another host, or a row that links one there,
// never receives the portal's session cookies.
using MapaCookies = std::vector<http::CookieConAlcance>;

inline constexpr const char* kPendientesMultimedia = "pendientes_multimedia.txt";
inline constexpr const char* kPendientesSeguimiento = "pendientes_seguimiento.txt";

MapaCookies construir_cookies_para_http(navegador::Contexto& context);

// What became of one fetch, for the folder's index: the document's name in
// the folder with its size and SHA-256 (hashed as it streamed), or the
// reason written to the pending log.
struct DesenlaceDocumento {
  bool guardado = false;
  std::string archivo;        // the name in the cause folder (numbered when it had to be)
  std::uint64_t tamano = 0;   // bytes
  std::string sha256;         // 64 lower-case hexadecimal digits
  bool ya_existia = false;    // the same bytes were there under that name already
  std::string motivo_pendiente;
};

// A failure becomes a pending entry and false. `desenlace`, when given,
// receives what became of the document. Throws only TareaDetenida: a
// transfer a stop gave up leaves nothing (no pending entry, no temporary).
bool descargar_archivo_http(const std::string& href_descargar, const std::string& texto_fila,
                            const std::string& carpeta_descargas, const std::string& archivo_pendientes,
                            const MapaCookies& cookies_dict, const std::optional<int>& fila_idx,
                            int timeout_s = 180, DesenlaceDocumento* desenlace = nullptr);

bool descargar_archivo_desde_href(navegador::Pagina& page, const std::string& href_descargar,
                                  const std::string& texto_fila, const std::string& carpeta_descargas,
                                  const std::string& archivo_pendientes, const std::optional<int>& fila_idx,
                                  int timeout_ms = 30000, DesenlaceDocumento* desenlace = nullptr);

void registrar_pendiente(const std::string& archivo_pendientes, const std::optional<int>& fila_idx,
                         const std::string& texto_fila, const std::string& href_descargar,
                         const std::string& motivo);

struct ConteoDescargas {
  int descargados = 0;
  int fallidos = 0;
};

ConteoDescargas esperar_descargas_multimedia(std::vector<TrabajoDescarga>& futuros_multimedia);

// ---- Page pass and pagination ------------------------------------------------

struct ResultadoPagina {
  int descargados = 0;
  int encolados = 0;
  int fallidos = 0;
};

class IndiceDelRecorrido;

// `tabla` guards the pause before the page is read; `indice`, when given, is
// told of every proceeding row of the page and of what becomes of its
// document; `documentos`, of every document handed over and of how it
// settled.
ResultadoPagina descargar_documentos_pagina_actual(navegador::Pagina& page, const Guarda& tabla, const Causa& causa,
                                                   bool excluir_cedulas, PoolDescargas* executor,
                                                   std::vector<TrabajoDescarga>& futuros_multimedia,
                                                   const std::shared_ptr<const MapaCookies>& cookies_dict,
                                                   IndiceDelRecorrido* indice = nullptr,
                                                   const std::shared_ptr<progreso::CuentaDocumentos>& documentos = nullptr);

// The sign-on or public-query address tests of a lost login.
bool url_indica_sesion_perdida(const std::string& url);
// True when the portal no longer shows the logged-in case query. A browser
// that died is no lost login: it fails with the task's error that says so.
bool sesion_lex_perdida(navegador::Pagina& page);
// Throws that error when `e` says the browser (or the tab) is gone; returns otherwise.
void fallar_si_navegador_perdido(const navegador::Error& e);

// Shows page `pagina_siguiente`: `avanzo` once the page signature changed;
// `ultima_pagina` when the page has nothing that leads on (no live control,
// or every one answered without another page, and no page number from
// `pagina_siguiente` on); `fallo` when the move could not be made or told (the
// portal left a click unanswered within the network deadline, a later page
// number shows but nothing reached it, a control could not be clicked).
Avance intentar_avanzar_pagina_actuaciones(navegador::Pagina& page, int pagina_siguiente);

// ---- Moving to another page: what the walks over a list of pages share -----------

// How many pages the table has, when the paginator on screen shows it while
// page `pagina` is shown: a last-page control names the number, or the page
// numbers end at `pagina` with no live next control. Nothing otherwise: a
// paginator that shows a window of numbers, or whose next arrow is still
// live, says nothing of where the table ends. Never guessed.
std::optional<int> ultima_pagina_a_la_vista(navegador::Pagina& page, int pagina);

// After a click that asks the portal for another page (page.marcar_red()
// just before it): `cumplida` as soon as the page signature is present and
// other than `firma_antes`; `sin_cambio` once the paced `pausa_ms` has
// passed and the portal has answered the click without another page;
// `sin_respuesta` when it still had not answered at the network deadline.
RespuestaPortal esperar_otra_pagina(navegador::Pagina& page, const std::optional<std::string>& firma_antes,
                                    int pausa_ms);

// What a move tells once its controls were all tried without another page
// showing: the list's end only when each one tried was answered (the portal
// answered it, without another page; none to try counts too) and no link or
// button reads a page number from `pagina_siguiente` on. Otherwise the pages
// after this one were not seen: `fallo`, with a line that says why.
Avance fin_sin_otra_pagina(navegador::Pagina& page, int pagina_siguiente, bool todos_respondidos);

// ---- Whole download with checkpoint --------------------------------------------

inline constexpr const char* kTipoCheckpoint = "descarga_expediente";

// Where an unfinished walk stopped, and which download it was.
struct Checkpoint {
  std::string tipo = kTipoCheckpoint;  // readers pass over one of another kind
  Causa causa;                         // as passed to the walk; the reference names its folder
  bool excluir_cedulas = false;
  // 1 when the file has none; nothing when the file's value is no whole
  // number in range, and such a checkpoint is never resumed.
  std::optional<std::int64_t> pagina_logica = 1;
  std::optional<std::int64_t> resultado_opcion;  // `opcion_elegida` of the result opened
  std::string fecha;                             // when it was written, "%Y-%m-%d %H:%M:%S"

  bool de_descarga_expediente() const { return tipo == kTipoCheckpoint; }
};

// `tipo`, `jurisdiccion`, `numero`, `anio`, `referencia`, `excluir_cedulas`,
// `pagina_logica`, `resultado_opcion`, `fecha`, in this order.
comun::Registro a_registro(const Checkpoint& checkpoint);
// Any stored value: what is missing or of another type reads as empty text,
// false or nothing (a missing `pagina_logica` as 1).
Checkpoint checkpoint_desde_registro(const comun::Registro& registro);

// Never fail: a failure prints one line and the walk goes on.
void guardar_checkpoint(const Checkpoint& data);
std::optional<Checkpoint> cargar_checkpoint();
void limpiar_checkpoint();

// Whether every proceeding row a walk met is accounted for, and how: the
// rows by their outcome (each proceeding once).
struct CompletitudDescarga {
  int guardadas = 0;
  int pendientes = 0;
  int excluidas = 0;      // notices left out on request
  int sin_documento = 0;  // proceedings the portal lists without a document
  int sin_desenlace = 0;  // documents whose fetch never told how it ended
  bool hasta_el_final = true;  // the walk reached the table's end
  bool indice_escrito = true;  // the folder's index took every row

  int total() const { return guardadas + pendientes + excluidas + sin_documento + sin_desenlace; }
  bool todas_registradas() const { return hasta_el_final && indice_escrito && sin_desenlace == 0; }
};

// `guardadas`, `pendientes`, `excluidas`, `sin_documento`, `sin_desenlace`,
// `total`, `todas_registradas`, in this order.
comun::Registro a_registro(const CompletitudDescarga& completitud);

// A walk that went on from a checkpoint.
struct Retomada {
  int desde_pagina = 1;
  // The documents of the pages it passed over (walked by the run that
  // stopped), in the cause folder as its index lists them: with this run's,
  // the whole case file's.
  int documentos_de_antes = 0;
};

// `desde_pagina`, `documentos_de_antes`.
comun::Registro a_registro(const Retomada& retomada);

// What a walk did.
struct ResumenDescarga {
  int paginas_recorridas = 0;      // pages whose documents were handed over
  int archivos_descargados = 0;    // fetched by the page pass itself (the pool fetches them all)
  int multimedia_encolados = 0;    // handed to the pool
  int multimedia_descargados = 0;  // pool jobs that ended with the document in the folder
  int errores = 0;                 // not handed over, failed in the pool, a move that moved nothing
  CompletitudDescarga completitud;  // not among the five counters of the stored form
  std::optional<Retomada> retomada;  // nor is this
};

// The five counters, in this order.
comun::Registro a_registro(const ResumenDescarga& resumen);

// What the desktop's download returns.
struct MetadatosDescarga {
  ResultadoSeleccionado resultado;
  std::string carpeta_causa;  // with the reference
  // The first proceeding of the first page, read right after the case file
  // opened (the newest one): the watch list's reference when the cause is added.
  ActuacionReferencia ultima_actuacion;
  ResumenDescarga resumen_descarga;
};

// `resultado_opcion`, `resultado_fila_index`, `resultado_texto`,
// `carpeta_causa`, `ultima_actuacion_fecha`, `ultima_actuacion_firma`,
// `resumen_descarga`, `completitud`, `retomada` (null when the walk began at
// the first page), in this order.
comun::Registro a_registro(const MetadatosDescarga& metadatos);

ResumenDescarga descargar_todo_el_expediente(navegador::Pagina& page, const Causa& causa, bool excluir_cedulas = false,
                                             int max_paginas = 100,
                                             const std::optional<int>& resultado_opcion = std::nullopt);

// The whole task for the desktop: login, search, the result, the walk.
MetadatosDescarga descargar_expediente_y_devolver_metadata(const Credenciales& credenciales, const Causa& causa,
                                                           bool excluir_cedulas = false);

// The console download (menu option 1).
void descargar_expediente_consola();

}  // namespace tramelio
