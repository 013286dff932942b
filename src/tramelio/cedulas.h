// Court notices: the notifications list, the notice viewer and its PDF, the
// registry of saved notices with the list of those still to retry, and the
// notices check of the console menu and the desktop.
//
// A missed notice can be a missed deadline, so a notice is saved only from
// the row that holds its identifier, only as a whole PDF (written under a
// temporary name, checked and renamed, never over another file), and a
// notice that could not be saved is tried again by the next runs.
//
// Threads: everything runs on the check's thread (the console's, or the
// desktop's single worker). The registry and the retry list are shared with
// other processes (the console and the desktop may both run a check): every
// read-change-write of them holds one lock file in the data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json.h"
#include "navegador/navegador.h"
#include "tramelio/tipos.h"

namespace tramelio {

// ---- Notifications list ----------------------------------------------------

// From the signed-on start page: the tab that shows the module (a new one or
// the same page). Throws ErrorTramelio("No pude abrir Notificaciones").
navegador::Pagina abrir_notificaciones(navegador::Pagina& page);

// The year of the list's "Hasta:" date (dd/mm/yyyy), or the current year.
std::string obtener_anio_notificaciones(navegador::Pagina& page);
// The same from a page's text.
std::string anio_de_filtro_notificaciones(std::string_view texto);

// YYYY-MM-DD or "SIN_FECHA"; `anio_base` dates a day and month without a year.
std::string normalizar_fecha_notificacion(const std::string& fecha_txt, const std::string& anio_base);

// The notice a table row holds (its text and its cells' texts as the browser
// renders them), or nothing when the row holds no identifier.
std::optional<Cedula> leer_fila_notificacion(int fila_index, const std::string& texto,
                                             const std::vector<std::string>& celdas, const std::string& anio_base);
// The identifier in a row's text: its first run of 10 to 20 digits standing
// as a whole word; empty when there is none.
std::string id_cedula_en_texto(const std::string& texto_fila);

// The notices shown now, top first, read in one script call per try; empty
// after 40 s without any, and once the page no longer waits for the portal
// (what it asked for since its network mark) or the network deadline passed
// (with a diagnostic copy of the page). Never fails. `como_termino`, when
// given, tells which: `sin_cambio` for a list the portal answered without
// notices, `sin_respuesta` for one still on its way (or a page gone).
std::vector<Cedula> obtener_cedulas_visibles(navegador::Pagina& page, RespuestaPortal* como_termino = nullptr);

// Shows the next page of the list: `avanzo` only when the notices shown
// changed; `ultima_pagina` when no live next control is left or every one
// was answered without a change; `fallo` when a click could not be made or
// the portal did not answer it within the network deadline. Never throws.
Avance ir_a_siguiente_pagina_notificaciones(navegador::Pagina& page);

// ---- Notice viewer and PDF -------------------------------------------------

// "CCC 1234-2024" from a caption, or "SIN_CAUSA".
std::string extraer_causa_corta_desde_expediente(const std::string& texto_expediente);
// "{fecha} - {causa} - {persona} - {delito}.pdf", each part cleaned.
std::string construir_nombre_cedula(const Cedula& cedula);
// The notice's date folder under the notices folder, created.
std::string obtener_carpeta_cedula(const std::string& fecha_iso);

bool popup_parece_cedula(navegador::Pagina& popup);

// Which notice a document must be: this one's number, and the numbers of
// the other notices the list showed, which it must not name instead (a PDF
// that arrived late for another row's click).
struct IdentidadCedula {
  std::string propia;
  std::vector<std::string> otras;
};

// The number of another notice that `texto` names while it does not name
// this one; empty when it names this one too, or none of the others. A
// number stands alone: no digit right before or after it.
std::string otra_cedula_nombrada(std::string_view texto, const IdentidadCedula& identidad);

// What a notice's control opened after its click: the viewer that stays
// open, or the PDF Chrome took as a download (its tab then closes at once).
struct AperturaCedula {
  std::optional<navegador::Pagina> pagina;
  std::optional<navegador::Descarga> descarga;
  std::string url;             // the viewer's address, or the download's
  IdentidadCedula identidad;   // what the PDF it gives must be
};

// Opens the viewer from the row that holds the notice's identifier: the row
// at its recorded position when it still holds it, else the one that does.
// What a click brings is waited for while the portal is still answering it
// (up to the network deadline), and only what opened after that click, and
// names no other notice, is taken. Throws ErrorTramelio when no row holds
// it, when the row has no control, or when none of them opens the notice.
AperturaCedula abrir_popup_cedula_desde_fila(navegador::Pagina& page_notif, const Cedula& cedula);

// Saves a "blob:" viewer's PDF at `ruta_final` or, when that name is taken,
// at the first free numbered one; returns the path it took. Throws
// ErrorTramelio("No pude guardar el blob PDF: ...").
std::string guardar_blob_pdf_desde_popup(navegador::Pagina& popup, const std::string& ruta_final,
                                         const IdentidadCedula& identidad);

// Opens, saves and closes; returns the saved file's path. Whatever the way,
// the file is whole and a PDF, or there is no file and the call fails.
std::string descargar_cedula_desde_visor_azul(navegador::Pagina& page_notif, const Cedula& cedula);

// Writes a notice's bytes whole under a hidden temporary name beside
// `ruta_final`, checks that they are a PDF that names no other notice than
// this one, and gives them the first free name from `ruta_final` on (never
// replacing a file); returns that name. Throws ErrorTramelio otherwise,
// leaving no file.
std::string guardar_pdf_cedula(const std::string& ruta_final, std::string_view bytes,
                               const IdentidadCedula& identidad);

// ---- Registry of saved notices ---------------------------------------------

// The registry, its two members first. Throws ArchivoEstadoIlegible, leaving
// the file as it is, when it is missing, unreadable, or not what Quelvo
// writes (an object with `ultima_cedula_id`, text or null, and the object
// `cedulas`): read as empty, it would make the run a first one.
comun::Registro cargar_cedulas_descargadas();
// Replaces the file whole and atomically.
void guardar_cedulas_descargadas(const comun::Registro& data);
// In memory only: the notice's entry in `cedulas` and, with
// `mover_referencia`, `ultima_cedula_id`.
void registrar_cedula_descargada(comun::Registro& data, const Cedula& cedula, const std::string& ruta_archivo,
                                 bool mover_referencia = true);
// The same on the file, under the lock: read, register, write; the reference
// stays as it is (only a walk that reached it, or the list's end, moves it).
// Returns the registry as written.
comun::Registro anotar_cedula_descargada(const Cedula& cedula, const std::string& ruta_archivo);
// Sets the reference on the file, under the lock; returns the registry as written.
comun::Registro fijar_referencia_cedulas(const std::string& id_cedula);

// ---- Notices to retry --------------------------------------------------------

// A notice that could not be saved, as the list last showed it.
struct CedulaPendiente {
  Cedula cedula;             // its identifier, dates, caption and court
  std::string fallida_en;    // when it first failed, "%Y-%m-%d %H:%M:%S"
  std::string ultimo_error;  // why the last try failed
  std::int64_t intentos = 0;
};

// The file is CEDULAS_PENDIENTES_FILE of the data folder. In the order they
// first failed; none when the file does not exist. Throws
// ArchivoEstadoIlegible, leaving the file as it is, when it cannot be read or
// is not what Quelvo writes.
std::vector<CedulaPendiente> cargar_cedulas_pendientes();
// Under the lock: adds the notice, or counts one more failed try of it.
void anotar_cedula_pendiente(const Cedula& cedula, const std::string& error);
// Under the lock: the notice needs no more tries.
void quitar_cedula_pendiente(const std::string& id_cedula);

// ---- The check -----------------------------------------------------------------

// The notices check (console option 6, the desktop's "Chequear cédulas"):
// asks for the credentials, walks the list from the newest notice down to
// the last run's reference, saves every notice that is new and the ones that
// failed before, and writes its report; returns where it wrote it. A stop
// asked of it (progreso::pedir_detencion) ends the walk as one that did not
// complete: the reference and the notices to retry stay as they were, and
// the report says it was stopped.
ReporteDeCorrida chequear_y_descargar_cedulas();

}  // namespace tramelio
