#include "automation_manager/automation_manager.h"

#include <optional>
#include <string>
#include <vector>

#include "automation_manager/internos.h"
#include "comun/archivos.h"
#include "comun/rutas.h"

namespace automation_manager {
namespace {

Registro dias_habiles() { return Registro::array({"lunes", "martes", "miercoles", "jueves", "viernes"}); }

// One of the two files, and how the lawyer is told that it cannot be taken.
struct ArchivoAutomatizacion {
  const std::string& ruta;
  const Registro& defecto;
  const char* nombre;     // as it reads inside a sentence
  const char* sin_forma;  // what is wrong with JSON of another shape
  const char* que_sigue;  // what becomes of it meanwhile, and of the file
};

ArchivoAutomatizacion configuracion() {
  return {comun::rutas().CONFIG_PATH, DEFAULT_CONFIG(), "la configuración de automatización",
          "no contiene una configuración (un objeto JSON)",
          "La dejé como estaba y, mientras tanto, la automatización queda desactivada. Se reemplaza cuando guardes "
          "la ventana Automatización."};
}

ArchivoAutomatizacion estado() {
  return {comun::rutas().STATE_PATH, DEFAULT_STATE(), "el estado de la automatización",
          "no contiene un estado (un objeto JSON)",
          "Lo dejé como estaba y, mientras tanto, no inicio chequeos automáticos. Se reemplaza cuando guardes la "
          "ventana Automatización."};
}

struct Lectura {
  Registro valor;                      // the file's object, or its defaults
  std::optional<std::string> problema;  // why the defaults, for the lawyer
};

// A file that is there but cannot be taken reads as its defaults; what it
// holds stays as it is, since it may be all the lawyer has of it.
Lectura leer(const ArchivoAutomatizacion& archivo) {
  ensure_automation_files();
  Registro valor;
  const std::optional<std::string> problema = comun::leer_objeto_json(archivo.ruta, valor, archivo.sin_forma);
  if (!problema) return {std::move(valor), std::nullopt};
  return {archivo.defecto, std::string("No pude leer ") + archivo.nombre + " (" + archivo.ruta + "): " + *problema +
                               ". " + archivo.que_sigue};
}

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

Registro load_config() { return leer(configuracion()).valor; }
Registro load_state() { return leer(estado()).valor; }

std::vector<std::string> archivos_ilegibles_automatizacion() {
  std::vector<std::string> avisos;
  try {
    for (const ArchivoAutomatizacion& archivo : {configuracion(), estado()}) {
      if (std::optional<std::string> problema = leer(archivo).problema) avisos.push_back(std::move(*problema));
    }
  } catch (const std::exception&) {
    // No data folder to read them from: every load says so, and this is no file that is there.
  }
  return avisos;
}

void reemplazar_estado_ilegible() {
  if (leer(estado()).problema) save_state(DEFAULT_STATE());
}

namespace detalle {

Registro estado_para_anotar() {
  Lectura state = leer(estado());
  if (state.problema) throw ErrorAutomatizacion(*state.problema);
  return std::move(state.valor);
}

}  // namespace detalle

void save_config(const Registro& config) { save_json(comun::rutas().CONFIG_PATH, config); }
void save_state(const Registro& state) { save_json(comun::rutas().STATE_PATH, state); }

bool leer_modo_informativo(const Registro& config) {
  // The key test comes first so that the const lookup runs only on a key that exists.
  return !comun::tiene_clave(config, "modo_informativo") || comun::es_verdadero(config["modo_informativo"]);
}

}  // namespace automation_manager
