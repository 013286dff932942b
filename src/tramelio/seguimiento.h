// Watch list and case checks, and the console program's menu.
//
// The watch list is one JSON file shared by the console, the desktop's UI
// thread and its task thread. Every load-change-save runs under one lock (a
// mutex of this process and a lock file beside the list, for other
// processes), so no writer loses another's change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "comun/json.h"

namespace tramelio {

// ---- Watch list store --------------------------------------------------------

comun::Registro cargar_lista_seguimiento();
void guardar_lista_seguimiento(const comun::Registro& lista);
void normalizar_lista_seguimiento();

// The add operation's arguments; designated initializers name them at the call.
struct AltaCausa {
  std::string jurisdiccion;
  std::string numero;
  std::string anio;
  std::string referencia;
  std::string modo_alta = "manual";
  std::optional<std::string> ultima_actuacion_fecha;
  std::optional<std::string> ultima_actuacion_firma;
  std::optional<std::int64_t> resultado_opcion;
  std::optional<std::int64_t> resultado_fila_index;
  std::optional<std::string> resultado_texto;
  bool expediente_pendiente_seleccion = false;
  std::optional<std::string> carpeta_causa;
  bool seguimiento_inicializado = false;
};

// True when it added the entry, false when the cause was already on the list.
bool agregar_causa_lista_seguimiento(const AltaCausa& alta);

// Where the caller found the entry it loaded: its position and its
// `resultado_texto` at load time (a check may change that text before it updates).
struct EntradaCargada {
  std::size_t posicion = 0;
  std::string resultado_texto;
};

// Replaces the stored entry that matches (same jurisdiction, number and year;
// with `cargada`, also the one the caller loaded, never another with the same
// cause). False, writing nothing, when none matches.
bool actualizar_causa_en_lista(const comun::Registro& causa_actualizada,
                               const std::optional<EntradaCargada>& cargada = std::nullopt);

// ---- Console menu ------------------------------------------------------------

void mostrar_menu();

// The menu loop of the console program; returns when the user leaves.
void menu_principal();

}  // namespace tramelio
