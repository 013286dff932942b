// The update question over the main window, once the daily check found a
// newer version: "Sí" opens its download page in the browser (only a web
// address is ever opened). A mandatory update the lawyer declines is said in a
// box of its own, and the program must then close.
#pragma once

#include <functional>
#include <string_view>

#include "comun/json.h"

class QWidget;

namespace interfaz_tramelio {

// Answers whether the program must close. Every failure here is silent.
bool preguntar_actualizacion(QWidget* ventana, const comun::Registro& actualizacion,
                             const std::function<void(std::string_view)>& log);

}  // namespace interfaz_tramelio
