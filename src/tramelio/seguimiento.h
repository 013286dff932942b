// Watch list and case checks, and the console program's menu.
//
// The watch list is one JSON file shared by the console, the desktop's UI
// thread and its task thread. Every load-change-save runs under one lock (a
// mutex of this process and a lock file beside the list, for other
// processes), so no writer loses another's change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "navegador/navegador.h"
#include "tramelio/tipos.h"

namespace tramelio {

// ---- Watch list store --------------------------------------------------------

// One watched cause as the list keeps it. Read from the file, what is
// missing or of another type reads as empty text, false or nothing, except
// `activa`, which only an explicit non-true value turns off.
struct EntradaSeguimiento {
  Causa causa;
  std::string fecha_alta;  // "%Y-%m-%d %H:%M:%S"
  std::string modo_alta;   // "manual" or "descarga_completa"
  bool activa = true;      // false: paused, passed over by the check of the whole list
  std::optional<std::string> ultimo_chequeo;
  std::string ultima_referencia_tipo;  // "ultima_actuacion" or "sin_inicializar"
  ActuacionReferencia ultima_actuacion;
  std::optional<std::int64_t> resultado_opcion;
  std::optional<std::int64_t> resultado_fila_index;
  std::optional<std::string> resultado_texto;  // how the same case file is found again
  bool expediente_pendiente_seleccion = false;
  std::string carpeta_causa;
  bool seguimiento_inicializado = false;  // it holds a reference to detect news from

  // Where the entry was loaded from: the stored record and its position in
  // the list; null and nothing for an entry not in the file yet. The record
  // form is written over the stored record, so keys this type does not know,
  // the order of the keys and values of another type that nothing changed
  // stay as they were.
  comun::Registro guardada;
  std::optional<std::size_t> posicion;
};

// A new entry: every key, in the add's order. A loaded one: its stored record
// with each value that changed written over it (in its place; a key it did
// not have goes at the end).
comun::Registro a_registro(const EntradaSeguimiento& entrada);
EntradaSeguimiento entrada_desde_registro(const comun::Registro& registro);

// Why a stored entry is no cause Quelvo can work on: not an object, or its
// jurisdiction, number or year missing, not text or blank ("es un número, no
// una causa", "le falta el año"). Nothing when it is a cause.
std::optional<std::string> por_que_no_es_causa(const comun::Registro& registro);

// An entry of the file that is no cause: its place in the file, from 1, and
// why. Every operation passes over it (it is not listed, checked, numbered,
// compared or completed, and gets no folder) and keeps it as it is, where it
// is, whenever it writes the list.
struct EntradaIlegible {
  std::size_t posicion = 0;
  std::string motivo;
};

// Every cause of the file, in its order, each with its position in the file;
// the entries that are no causes are left out.
std::vector<EntradaSeguimiento> cargar_lista_seguimiento();
// Those entries, in the file's order.
std::vector<EntradaIlegible> entradas_ilegibles_lista_seguimiento();
// The line that names one to the lawyer: which entry, why, and what became of it.
std::string aviso_entrada_ilegible(const EntradaIlegible& entrada);
void guardar_lista_seguimiento(const std::vector<EntradaSeguimiento>& lista);
void normalizar_lista_seguimiento();

// The add operation's arguments; designated initializers name them at the call.
struct AltaCausa {
  Causa causa;  // trimmed by the add, the jurisdiction upper-cased
  std::string modo_alta = "manual";
  ActuacionReferencia ultima_actuacion;
  std::optional<ResultadoSeleccionado> resultado;
  bool expediente_pendiente_seleccion = false;
  std::optional<std::string> carpeta_causa;  // none or empty: the cause folder, created
  bool seguimiento_inicializado = false;
};

// True when it added the entry, false when the cause was already on the list.
bool agregar_causa_lista_seguimiento(const AltaCausa& alta);

// Replaces the stored entry that matches (same jurisdiction, number and year;
// for an entry that was loaded, the one the caller loaded, found by its
// position and its `resultado_texto` at load time, never another with the
// same cause) by the given one. False, writing nothing, when none matches. On
// success the entry becomes the stored one (record and position), so a later
// update of the same entry finds it again.
bool actualizar_causa_en_lista(EntradaSeguimiento& causa_actualizada);

// Removes the entry that was listed (the one loaded at that position, known
// by its cause, result text, reference, way and moment of adding), wherever
// it stands now; never another one that took its place. False, writing
// nothing, when it is no longer there.
bool quitar_causa_de_lista(const EntradaSeguimiento& listada);

// ---- Reopening a saved result ------------------------------------------------

// How a saved result text and a row text are compared: capitals, white space
// collapsed, dates and the words "EN DESPACHO" and "PENDIENTE" left out.
std::string normalizar_texto_resultado(const std::optional<std::string>& texto);

// The case file a saved result named, gone from the results, and the one of
// the same cause opened in its place ("CIV 004521/2024/1", "CIV 004521/2024").
struct OtroExpediente {
  std::string guardado;
  std::string abierto;
};

// On the case-query tab where the entry's cause was just searched, opens the
// case file whose row best matches the entry's `resultado_texto` (or finds
// it open already). When only a row of the same cause matches and it names
// another case file than the saved one, that row is opened all the same and
// the two are answered: the caller must not take it for the saved one.
// Throws ErrorTramelio when it cannot open a row.
std::optional<OtroExpediente> abrir_resultado_guardado(navegador::Pagina& consulta_page,
                                                       const EntradaSeguimiento& causa);

// ---- Checking causes -----------------------------------------------------------
//
// One login and one browser serve every cause; each cause's failure goes into
// its report entry and the check goes on. The report is written even when the
// login fails. Each entry is written back as the one that was loaded, never
// another of the same cause, and never brought back once removed.

// A stop asked of the check (progreso::pedir_detencion) ends it between
// causes or in the cause in course, which counts as not checked: its entry
// stays as it was, and the report says how far the check got.
//
// Each returns the report this run wrote, or, when there was nothing to
// check, that it wrote none and why.

// Every active entry, in the file's order.
ReporteDeCorrida chequear_causas_lista_seguimiento();
// One entry as the caller loaded it (paused or not); nothing: nothing to check.
ReporteDeCorrida chequear_una_causa_lista_seguimiento(const std::optional<EntradaSeguimiento>& causa_objetivo);

// ---- Manual add ------------------------------------------------------------------

// What the manual add did: `ok` false when the cause was already on the list.
struct AltaManual {
  bool ok = false;
  Causa causa;  // as the prompts gave it: trimmed, the jurisdiction in capitals
  ResultadoSeleccionado resultado;
};

// Asks for credentials and the cause, logs in, resolves the case file and adds it.
AltaManual agregar_causa_manual_con_resolucion();

// ---- Console menu ------------------------------------------------------------

void mostrar_menu();
// Prints the line of every entry of the list that is no cause.
void imprimir_entradas_ilegibles();
void ver_lista_seguimiento();
void quitar_causa_lista_seguimiento();

// The menu loop of the console program; returns when the user leaves.
void menu_principal();

}  // namespace tramelio
