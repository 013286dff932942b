// The program as scripts run it: it prints the sign-on address first, serves
// until it gets SIGTERM, then ends cleanly.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// A running program and the read end of its standard output. Whoever gets one has to wait for the
// pid and close salida, through terminar or by hand.
struct Hijo {
  pid_t pid = -1;
  FILE* salida = nullptr;
};

// argumentos[0] is the path of the program. The parent closes its copy of the write end, so that
// reading salida reaches the end once the child is gone instead of waiting for ever.
Hijo lanzar(const std::vector<std::string>& argumentos) {
  int tubo[2];
  if (::pipe(tubo) != 0) throw std::runtime_error("pipe");
  Hijo h;
  h.pid = ::fork();
  if (h.pid == 0) {
    ::dup2(tubo[1], STDOUT_FILENO);
    ::close(tubo[0]);
    ::close(tubo[1]);
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(tubo[1]);
  h.salida = ::fdopen(tubo[0], "r");
  return h;
}

// Returns "" both at the end of the output and for a blank line.
std::string primera_linea(FILE* f) {
  char linea[2048] = {};
  if (!std::fgets(linea, sizeof linea, f)) return "";
  std::string s = linea;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

int terminar(Hijo& h) {
  ::kill(h.pid, SIGTERM);
  int estado = 0;
  ::waitpid(h.pid, &estado, 0);
  std::fclose(h.salida);
  // -1 stands for a death by signal, so a result of 0 proves that the program handled SIGTERM and
  // exited by itself.
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

TEST(Programa, ImprimeLaDireccionDeIngresoYSirveHastaQueLoParan) {
  Hijo h = lanzar({QUELVO_PROGRAMA_PORTAL, "demo"});
  const std::string url = primera_linea(h.salida);
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  EXPECT_NE(url.find("/auth/realms/pjn/protocol/openid-connect/auth?client_id=pjn-portal"), std::string::npos);
  const std::string base = url.substr(0, url.find("/auth/"));
  httplib::Client cliente(base);
  const auto res = cliente.Get(url.substr(base.size()));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("INGRESAR"), std::string::npos);
  EXPECT_EQ(terminar(h), 0);
}

TEST(Programa, ErroresDeUso) {
  struct Caso {
    std::vector<std::string> argumentos;
    int codigo;
  };
  // Code 2 is for a wrong command line, 1 for a scenario that cannot be loaded: "seguimiento" has
  // two stages, so stage 3 does not exist.
  const Caso casos[] = {
      {{QUELVO_PROGRAMA_PORTAL}, 2},
      {{QUELVO_PROGRAMA_PORTAL, "--inventada", "demo"}, 2},
      {{QUELVO_PROGRAMA_PORTAL, "no_existe"}, 1},
      {{QUELVO_PROGRAMA_PORTAL, "--etapa", "3", "seguimiento"}, 1},
  };
  for (const Caso& c : casos) {
    Hijo h = lanzar(c.argumentos);
    EXPECT_EQ(primera_linea(h.salida), "");
    int estado = 0;
    ::waitpid(h.pid, &estado, 0);
    std::fclose(h.salida);
    EXPECT_EQ(WEXITSTATUS(estado), c.codigo) << c.argumentos.back();
  }
}

TEST(Programa, ListaLosEscenarios) {
  Hijo h = lanzar({QUELVO_PROGRAMA_PORTAL, "--listar"});
  std::string todo;
  // Reads everything before waiting, so the child cannot get stuck on a full pipe.
  for (std::string l; !(l = primera_linea(h.salida)).empty();) todo += l + "\n";
  int estado = 0;
  ::waitpid(h.pid, &estado, 0);
  std::fclose(h.salida);
  EXPECT_NE(todo.find("demo\n"), std::string::npos);
  EXPECT_NE(todo.find("paginacion_js\n"), std::string::npos);
}

}  // namespace
