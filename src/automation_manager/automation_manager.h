// The automation rules: the settings the lawyer chose and the state (when
// each automatic check last started), both small JSON files in the data
// folder, and the two decisions, each with its reason: is the notices check
// due, is the causes check due. Nothing here runs a check.
//
// No state in memory between calls: every decision reads both files afresh.
// Threads: only the desktop's UI thread calls these (start-up, the periodic
// review, the automation window), so the files have one writer.
//
// Every function that looks at the clock takes `ahora`, the current local
// time by default, so that the rules can be tried at any moment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json.h"
#include "comun/tiempo.h"

namespace automation_manager {

using comun::Instante;
using comun::Registro;

// A settings file of an unexpected shape (its top level, `cedulas` or
// `causas` not an object) or a `cada_minutos` that is no whole number.
class ErrorAutomatizacion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Day names by weekday, Monday first: lower case, without accents.
inline constexpr std::array<std::string_view, 7> DIAS_SEMANA = {"lunes",   "martes", "miercoles", "jueves",
                                                                "viernes", "sabado", "domingo"};

// The weekday a stored day names (its index in DIAS_SEMANA), whatever its
// case, accents or blanks around it: "Miércoles" names "miercoles". Nothing
// for a text that names no day.
std::optional<std::size_t> dia_de_semana(std::string_view nombre);

// ---- Files ---------------------------------------------------------------

// The settings and the state a new file gets, keys in their order. The
// settings lack `modo_informativo` on purpose: its absence means informative.
const Registro& DEFAULT_CONFIG();
const Registro& DEFAULT_STATE();

// Creates the data folder, and each file with its defaults when it does not
// exist. An existing file is never touched, whatever it holds.
void ensure_automation_files();

// The parsed file as it is (not merged, not validated), or a copy of
// `defecto` when the file is missing, unreadable or not JSON.
Registro load_json(const std::string& path, const Registro& defecto);
// Creates the data folder if needed and replaces the file atomically.
void save_json(const std::string& path, const Registro& data);

// A file that is there but cannot be read, is not JSON or holds no object
// reads as its defaults (for the settings: automation off) and stays as it is.
Registro load_config();
Registro load_state();
void save_config(const Registro& config);
void save_state(const Registro& state);

// Each of the two files that is there but cannot be taken, named as the
// lawyer is told: which file, what is wrong, what becomes of it. Empty when
// both read. Never throws.
std::vector<std::string> archivos_ilegibles_automatizacion();
// Replaces a state file that cannot be taken by DEFAULT_STATE (the
// automation window's save, once the lawyer agreed); one that reads stays.
void reemplazar_estado_ilegible();

// The settings' `modo_informativo`; its absence counts as true (due checks
// are announced, not started).
bool leer_modo_informativo(const Registro& config);

// ---- Reading values ------------------------------------------------------

// A whole number written as text: blanks around it and a sign allowed.
std::optional<std::int64_t> leer_numero_entero(std::string_view texto);

// Time since local midnight.
using HoraDelDia = comun::Reloj::duration;

// "HH:MM" (blanks around each piece allowed, pieces after the second
// ignored); nothing when the value is not text or not such a time.
std::optional<HoraDelDia> parse_hora(const Registro& hora_texto);

// A stored date and time (ISO 8601, "T" or a blank between date and time);
// nothing for null, empty or unreadable values.
std::optional<Instante> parse_datetime_iso(const Registro& valor);

// ---- Tests on the clock --------------------------------------------------

// Whether one of the list's texts names today (as dia_de_semana reads it).
bool ahora_esta_en_dia_permitido(const Registro& dias_permitidos, Instante ahora = comun::Reloj::now());

// start ≤ now ≤ end, now compared with its seconds and fractions; false when
// a bound cannot be read, so a window that would cross midnight never holds.
bool ahora_esta_en_horario(const Registro& hora_inicio_texto, const Registro& hora_fin_texto,
                           Instante ahora = comun::Reloj::now());

// ---- Decisions -----------------------------------------------------------

struct Decision {
  bool corresponde = false;
  std::string motivo;
};

// Throw ErrorAutomatizacion on a settings file of another shape.
Decision corresponde_chequear_cedulas(Instante ahora = comun::Reloj::now());
Decision corresponde_chequear_causas(Instante ahora = comun::Reloj::now());

// Record that an automatic check starts now (the other state keys are kept).
// Throw ErrorAutomatizacion, writing nothing, when the state file is there
// but cannot be taken.
void registrar_chequeo_cedulas(Instante ahora = comun::Reloj::now());
void registrar_chequeo_causas(Instante ahora = comun::Reloj::now());

// The settings, the state and both current decisions, as lines without a
// final line end.
std::string obtener_estado_automatizacion_para_mostrar(Instante ahora = comun::Reloj::now());

// ---- The desktop's side: review, automatic starts, summary, settings form --
//
// What the desktop's periodic review and its automation window decide, as
// texts and choices; the window shows them and starts the check. They read
// both files afresh, like the decisions.

// The three texts of the window's status area.
struct EstadoVisible {
  std::string estado;
  std::string detalle;
  std::string progreso;
  bool operator==(const EstadoVisible&) const = default;
};

enum class ChequeoAutomatico { cedulas, causas };

// One review: the status to show, the lines to log and, in real mode, the
// check to start with the reason its rule gave. A review that starts a check
// shows no status of its own: the start sets it. Never throws: a failure of
// the rules becomes "Error en automatización" with its text.
struct ResultadoRevision {
  std::optional<EstadoVisible> estado;
  std::vector<std::string> lineas_log;
  std::optional<ChequeoAutomatico> iniciar;
  std::string motivo;
};
ResultadoRevision revisar_automatizacion(bool hay_tarea_en_ejecucion, Instante ahora = comun::Reloj::now());

// The start of an automatic check, up to the button's action: refused while
// a task runs; paused, and not recorded, when the user or the password is
// empty or only white space (so the next review tries again); otherwise the
// start is recorded now and `iniciar` is true. Never throws.
struct InicioAutomatico {
  std::optional<EstadoVisible> estado;
  std::vector<std::string> lineas_log;
  bool iniciar = false;
};
InicioAutomatico preparar_inicio_automatico(ChequeoAutomatico chequeo, bool hay_tarea_en_ejecucion,
                                            std::string_view usuario, std::string_view contrasena,
                                            std::string_view motivo, Instante ahora = comun::Reloj::now());

// The log line of a start that failed after it was recorded.
std::string linea_error_inicio(ChequeoAutomatico chequeo, std::string_view error);

// The five summary texts of the main window. Never throws: when the files
// cannot be read, `error` is set and only the first two apply,
// "Automatización: error" and the error's text; the others stay as shown.
// `activa`: automation is switched on.
struct TextosPanel {
  std::string estado;
  std::string modo;
  std::string cedulas;
  std::string causas;
  std::string ultimos;
  bool error = false;
  bool activa = false;
  bool operator==(const TextosPanel&) const = default;
};
TextosPanel textos_panel_automatizacion();

// The automation window's fields, as text where the window has an entry.
struct FormularioAutomatizacion {
  bool automatizacion_activa = false;
  bool modo_informativo = true;
  bool cedulas_activo = false;
  std::string cada_minutos;
  std::string hora_inicio;
  std::string hora_fin;
  std::string dias_cedulas;  // the names joined by ", "
  bool causas_activo = false;
  std::string hora_diaria;
  std::string dias_causas;
  // The last starts as stored, or "sin registro" (the window's state labels).
  std::string ultimo_cedulas;
  std::string ultimo_causas;
};

// The fields as the window opens them, defaults where the settings lack a
// value. Throws ErrorAutomatizacion on a settings file of another shape.
FormularioAutomatizacion formulario_automatizacion(const Registro& config, const Registro& state);

// The seven weekdays, Monday first, each marked when a days text of the form
// (names joined by commas) names it as dia_de_semana reads names; a piece
// that names no day marks nothing.
using DiasMarcados = std::array<bool, DIAS_SEMANA.size()>;
DiasMarcados dias_marcados(std::string_view dias);
// The marked days' names (DIAS_SEMANA's), Monday first, joined by ", ".
std::string texto_de_dias(const DiasMarcados& dias);

// A field whose text the settings cannot take; the message is the one the
// lawyer sees in the "Dato inválido" box.
class DatoInvalido : public ErrorAutomatizacion {
 public:
  using ErrorAutomatizacion::ErrorAutomatizacion;
};

// The settings the window saves: the keys in their order, each days text
// split at commas, trimmed, lower-cased and without empty pieces, the times
// trimmed as typed, and the two stored-only keys carried over from the
// settings the window opened with (true when absent); any other key of those
// is dropped. Throws DatoInvalido when "Cada (minutos)" is no whole number
// from 0 to 1440.
Registro configuracion_desde_formulario(const FormularioAutomatizacion& formulario, const Registro& anterior);

}  // namespace automation_manager
