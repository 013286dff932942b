/*
 * Creates, reads and writes the settings and state files of the automation rules. Loading first
 * makes sure both files exist, then parses the one asked for and falls back to its built-in
 * defaults if that fails. The same defaults seed new files and stand in for unreadable ones.
 */
#include "automation_manager/automation_manager.h"

#include "comun/archivos.h"
#include "comun/rutas.h"

namespace automation_manager {
namespace {

Registro dias_habiles() { return Registro::array({"lunes", "martes", "miercoles", "jueves", "viernes"}); }

}  // namespace

// Built on the first call and shared from then on, so a caller that wants to change values works
// on a copy.
const Registro& DEFAULT_CONFIG() {
  static const Registro config = [] {
    Registro c = Registro::object();
    c["automatizacion_activa"] = false;
    Registro cedulas = Registro::object();
    cedulas["activo"] = false;
    cedulas["cada_minutos"] = 30;
    cedulas["hora_inicio"] = "07:30";
    cedulas["hora_fin"] = "13:30";
    cedulas["dias"] = dias_habiles();
    c["cedulas"] = cedulas;
    Registro causas = Registro::object();
    causas["activo"] = false;
    causas["hora_diaria"] = "08:00";
    causas["dias"] = dias_habiles();
    c["causas"] = causas;
    c["resumen_al_iniciar"] = true;
    c["notificar_solo_si_hay_novedades"] = true;
    return c;
  }();
  return config;
}

const Registro& DEFAULT_STATE() {
  static const Registro state = [] {
    Registro s = Registro::object();
    // Null marks a check with no recorded start; parse_datetime_iso reads it as nothing.
    s["ultimo_chequeo_cedulas"] = nullptr;
    s["ultimo_chequeo_causas"] = nullptr;
    s["ultimo_resumen_inicio"] = nullptr;
    return s;
  }();
  return state;
}

void ensure_automation_files() {
  const comun::RutasQuelvo& r = comun::rutas();
  comun::crear_carpetas(r.DATA_DIR);
  comun::crear_archivo_si_no_existe(r.CONFIG_PATH, comun::a_texto_json(DEFAULT_CONFIG()));
  comun::crear_archivo_si_no_existe(r.STATE_PATH, comun::a_texto_json(DEFAULT_STATE()));
}

Registro load_json(const std::string& path, const Registro& defecto) {
  try {
    return comun::leer_json(path);
  } catch (const std::exception&) {
    return defecto;
  }
}

void save_json(const std::string& path, const Registro& data) {
  // Only DATA_DIR is created here, whatever folder `path` points to.
  comun::crear_carpetas(comun::rutas().DATA_DIR);
  comun::guardar_json(path, data);
}

Registro load_config() {
  // A damaged file is left in place, so the defaults replace it in memory only, until a save
  // overwrites it.
  ensure_automation_files();
  return load_json(comun::rutas().CONFIG_PATH, DEFAULT_CONFIG());
}

Registro load_state() {
  ensure_automation_files();
  return load_json(comun::rutas().STATE_PATH, DEFAULT_STATE());
}

void save_config(const Registro& config) { save_json(comun::rutas().CONFIG_PATH, config); }
void save_state(const Registro& state) { save_json(comun::rutas().STATE_PATH, state); }

bool leer_modo_informativo(const Registro& config) {
  // The key test comes first so that the const lookup runs only on a key that exists.
  return !comun::tiene_clave(config, "modo_informativo") || comun::es_verdadero(config["modo_informativo"]);
}

}  // namespace automation_manager
