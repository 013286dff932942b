// Describing a caught error for a printed line or a pending-log entry: its
// kind followed by its message ("ErrorTiempoAgotado: ...").
#pragma once

#include <exception>
#include <string>

namespace comun {

std::string describir_error(const std::exception& e);

// The same for whatever `std::current_exception()` holds inside a catch (...).
std::string describir_error_actual();

}  // namespace comun
