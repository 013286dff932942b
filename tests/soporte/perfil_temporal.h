// A temporary profile: the home folder and LOCALAPPDATA of the tests point at
// a fresh folder, so that no test ever touches a real profile.
#pragma once

#include <string>

namespace pruebas {

// The folder that HOME and LOCALAPPDATA point at for this test process.
const std::string& carpeta_perfil();

// A fresh, empty folder under the temporary area (removed at exit).
std::string carpeta_temporal_nueva(const std::string& prefijo);

}  // namespace pruebas
