// The desktop program's whole life, shared by the program `quelvo` and the
// programs that drive the same window on their own (the unattended demo, the
// screenshots): the clean end on interruption, set before any thread starts;
// the application object; the folders; the main window and its UI loop; the
// end.
#pragma once

#include <functional>

namespace interfaz_tramelio {

class AppTramelio;

// Answers the program's exit status. `al_abrir` runs on the UI thread once the
// window is built and shown. When the folders cannot be prepared an error box
// says so and no window opens. Once the window is closed the process ends at
// once, also while a task runs: the browser is closed and its profile
// removed, and no thread holds the process open.
[[noreturn]] void ejecutar_escritorio(int argc, char** argv,
                                      const std::function<void(AppTramelio&)>& al_abrir = {});

}  // namespace interfaz_tramelio
