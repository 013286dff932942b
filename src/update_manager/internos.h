// Shared by the daily memory and the background check.
#pragma once

#include <optional>
#include <string>

#include "comun/tiempo.h"

namespace update_manager::detalle {

// Stores the date and time of a check in `archivo`, creating `carpeta`.
// Takes the paths as values so that a check still running while the
// process ends touches no process-wide object.
void registrar_chequeo_en(const std::string& archivo, const std::string& carpeta, comun::Instante ahora);

// What memoria_de_chequeo_ilegible says of `archivo`.
std::optional<std::string> memoria_ilegible_en(const std::string& archivo);

}  // namespace update_manager::detalle
