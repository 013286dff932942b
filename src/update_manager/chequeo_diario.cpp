/*
 * Keeps the memory of the last update check: a small JSON object with the local date and time. The
 * functions in detalle work on paths they are given, so the background check can use copies it
 * took beforehand; the public ones pass them the paths from comun::rutas(). Only the date decides
 * whether today's check is done.
 */
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "update_manager/internos.h"
#include "update_manager/update_manager.h"

namespace update_manager {

namespace detalle {

void registrar_chequeo_en(const std::string& archivo, const std::string& carpeta, comun::Instante ahora) {
  comun::crear_carpetas(carpeta);
  Registro r = Registro::object();
  r["fecha"] = comun::fecha_local(ahora);
  r["hora"] = comun::hora_local(ahora);
  comun::guardar_json(archivo, r);
}

std::optional<std::string> memoria_ilegible_en(const std::string& archivo) {
  if (!comun::existe(archivo)) return std::nullopt;
  Registro memoria;
  const std::optional<std::string> problema =
      comun::leer_objeto_json(archivo, memoria, "no contiene una fecha (un objeto JSON)");
  if (!problema) return std::nullopt;
  return "No pude leer la fecha del último chequeo de actualizaciones (" + archivo + "): " + *problema +
         ". La dejé como estaba y, mientras tanto, busco actualizaciones cada vez que se abre Quelvo.";
}

}  // namespace detalle

bool ya_chequeo_hoy(comun::Instante ahora) {
  try {
    // Compares local calendar dates, not elapsed time: a check made at 23:59 stops counting at
    // midnight.
    return comun::texto_de(comun::leer_json(comun::rutas().UPDATE_STATE_FILE), "fecha") == comun::fecha_local(ahora);
  } catch (const std::exception&) {
    return false;
  }
}

void registrar_chequeo_hoy(comun::Instante ahora) {
  detalle::registrar_chequeo_en(comun::rutas().UPDATE_STATE_FILE, comun::rutas().DATA_DIR, ahora);
}

std::optional<std::string> memoria_de_chequeo_ilegible() {
  return detalle::memoria_ilegible_en(comun::rutas().UPDATE_STATE_FILE);
}

}  // namespace update_manager
