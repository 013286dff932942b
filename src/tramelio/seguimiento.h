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

// Every entry of the file, in its order, each with its position.
std::vector<EntradaSeguimiento> cargar_lista_seguimiento();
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

// Removes the entry the caller loaded, found as an update finds it (never
// another with the same cause), in one step under the list's lock. False,
// writing nothing, when it is no longer on the list.
bool quitar_entrada_lista_seguimiento(const EntradaSeguimiento& cargada);

// ---- Console menu ------------------------------------------------------------

void mostrar_menu();

// The menu loop of the console program; returns when the user leaves.
void menu_principal();

}  // namespace tramelio
