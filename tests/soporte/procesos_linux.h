// What /proc tells about running processes: a process tree, and the command
// line and environment each process was started with.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace pruebas {

// The process and every process below it.
std::set<int> arbol_de_procesos(int raiz);

// The arguments of the process, its program first.
std::vector<std::string> argumentos_de_proceso(int pid);

// The "NAME=value" entries of the environment the process started with.
std::vector<std::string> entorno_de_proceso(int pid);

}  // namespace pruebas
