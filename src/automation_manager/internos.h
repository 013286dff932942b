// Pieces shared by the decisions and the status text.
#pragma once

#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"

namespace automation_manager::detalle {

// The local wall-clock time of an instant, with its fraction of a second.
HoraDelDia hora_del_dia(Instante t);

// The settings as an object; throws ErrorAutomatizacion on another shape.
const Registro& exigir_objeto(const Registro& config);

// A section of the settings ("cedulas", "causas"): an empty object when
// absent; throws ErrorAutomatizacion when it is there but not an object.
const Registro& seccion(const Registro& config, const char* nombre);

// The member, or `defecto` when the object lacks it.
Registro valor_o(const Registro& objeto, const char* clave, const Registro& defecto);

// The pieces between the separators, empty ones included.
std::vector<std::string> partir(const std::string& texto, char separador);

// The state as an object: a state file of another shape reads as empty.
Registro estado_como_objeto(Registro state);

// The state a start is recorded in; throws ErrorAutomatizacion, naming the
// file, when the state file is there but cannot be taken: it is not written
// over behind the lawyer's back.
Registro estado_para_anotar();

// The longest `cada_minutos`: a day; a longer pause is no working-hours schedule.
inline constexpr std::int64_t kCadaMinutosMaximo = 24 * 60;

// `cada_minutos` as stored, or its default when absent or a number (or a
// text holding one) outside 0 to a day.
Registro cada_minutos_de(const Registro& cedulas);

}  // namespace automation_manager::detalle
