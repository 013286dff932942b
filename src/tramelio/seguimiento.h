// Watch list and case checks, and the console program's menu.
#pragma once

namespace tramelio {

void mostrar_menu();

// The menu loop of the console program; returns when the user leaves.
void menu_principal();

}  // namespace tramelio
