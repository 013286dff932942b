// A temporary profile: the home folder and LOCALAPPDATA of the tests point at
// a fresh folder, so that no test ever touches a real profile.
#pragma once

#include <string>

namespace pruebas {

// The folder that HOME and LOCALAPPDATA point at for this test process.
const std::string& carpeta_perfil();

// A fresh, empty folder under the temporary area (removed at exit).
std::string carpeta_temporal_nueva(const std::string& prefijo);

// A fresh, empty folder with a short path right under /tmp (removed at exit),
// for a test that points Chrome's temporary area at it: Chrome keeps its own
// temporary files inside its profile only where the socket it makes among
// them still has a short path.
std::string carpeta_temporal_corta();

}  // namespace pruebas
