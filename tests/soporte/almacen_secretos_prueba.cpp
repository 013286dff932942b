/*
 * Sets up a private session bus with a GNOME Keyring on it and asks it questions through
 * dbus-send. The constructor writes the bus configuration, starts the bus and waits for its
 * socket, and only then starts the keyring, which needs that address to connect. It returns once
 * the keyring owns the Secret Service name, so a built object is ready for use. The destructor
 * stops both processes in the opposite order.
 */
#include "soporte/almacen_secretos_prueba.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace pruebas {
namespace {

const char* const kBus = "/usr/bin/dbus-daemon";
const char* const kLlavero = "/usr/bin/gnome-keyring-daemon";
const char* const kEnviar = "/usr/bin/dbus-send";
const char* const kClaveDelLlavero = "clave-del-llavero-de-prueba";
constexpr auto kEsperaArranque = std::chrono::seconds(15);

// A bus that starts no service on demand: the Secret Service on it is ours.
const char* const kConfiguracionBus = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Starts a daemon with its output in `registro` and `entrada` on its standard input.
pid_t lanzar(const std::vector<std::string>& argumentos, const std::map<std::string, std::string>& entorno,
             const std::string& entrada, const std::string& registro) {
  int tubo[2];
  if (::pipe(tubo) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  // The child never leaves this block: execv replaces it, or _exit ends it without running the
  // exit handlers copied from the test process.
  if (pid == 0) {
    ::dup2(tubo[0], 0);
    const int salida = ::open(registro.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(salida, 1);
    ::dup2(salida, 2);
    ::close(tubo[0]);
    ::close(tubo[1]);
    // These are added to the inherited environment, replacing variables of the same name; the rest
    // stays as it was.
    for (const auto& [k, v] : entorno) ::setenv(k.c_str(), v.c_str(), 1);
    // execv wants a null-terminated array. The pointers lead into argumentos, which outlives the
    // call.
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(tubo[0]);
  // Closing the write end afterwards is what marks the end of input; with an empty entrada the
  // daemon meets it at once.
  if (!entrada.empty() && ::write(tubo[1], entrada.data(), entrada.size()) < 0) {
    // the daemon's log says why it did not read
  }
  ::close(tubo[1]);
  // A failed execv does not show here: the pid is returned all the same, and the caller learns of
  // it when its wait runs out.
  return pid;
}

void detener(pid_t pid) {
  // -1 means never started. The guard matters because kill takes 0 as the caller's process group
  // and -1 as every process it may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

template <class Listo>
void esperar(const char* que, Listo listo) {
  const auto limite = std::chrono::steady_clock::now() + kEsperaArranque;
  while (!listo()) {
    if (std::chrono::steady_clock::now() > limite) throw std::runtime_error(std::string("no arrancó ") + que);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

// dbus-send is required as well as the daemons, since the constructor and secretos both depend on
// it.
bool AlmacenSecretosDePrueba::instalado() {
  return ::access(kBus, X_OK) == 0 && ::access(kLlavero, X_OK) == 0 && ::access(kEnviar, X_OK) == 0;
}

AlmacenSecretosDePrueba::AlmacenSecretosDePrueba() : carpeta_(carpeta_temporal_nueva("almacen")) {
  // Also serves as the keyring's XDG_RUNTIME_DIR, which must be closed to other users, hence 0700.
  const std::string ejecucion = carpeta_ + "/run";
  ::mkdir(ejecucion.c_str(), 0700);
  // Linux limits a socket path to about 108 bytes, so the temporary folder's path has to be short.
  const std::string socket = ejecucion + "/bus";
  direccion_ = "unix:path=" + socket;
  std::string configuracion = kConfiguracionBus;
  // 8 is the length of "@SOCKET@"; a renamed marker needs a new count.
  configuracion.replace(configuracion.find("@SOCKET@"), 8, socket);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the bus reads it.
  std::ofstream(carpeta_ + "/bus.conf") << configuracion;

  // --nofork, like --foreground below, keeps the daemon in the process whose pid is stored, the
  // one detener signals and waits for.
  bus_ = lanzar({kBus, "--config-file=" + carpeta_ + "/bus.conf", "--nofork"}, {}, "", carpeta_ + "/bus.log");
  esperar("el bus de sesión", [&] { return ::access(socket.c_str(), F_OK) == 0; });
  // --unlock reads the password on standard input and makes the login
  // keyring with it; the keyrings live under XDG_DATA_HOME.
  const std::map<std::string, std::string> del_llavero = {{"DBUS_SESSION_BUS_ADDRESS", direccion_},
                                                           {"HOME", carpeta_},
                                                           {"XDG_RUNTIME_DIR", ejecucion},
                                                           {"XDG_DATA_HOME", carpeta_ + "/datos"},
                                                           {"XDG_CONFIG_HOME", carpeta_ + "/config"}};
  llavero_ = lanzar({kLlavero, "--foreground", "--unlock", "--components=secrets"}, del_llavero, kClaveDelLlavero,
                    carpeta_ + "/llavero.log");
  // A running keyring process is not enough: programs find it by its bus name, so the bus is asked
  // until that name has an owner.
  esperar("el servicio de secretos", [&] {
    const Ejecucion e = ejecutar({kEnviar, "--bus=" + direccion_, "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                  "string:org.freedesktop.secrets"},
                                 "");
    return e.salida.find("boolean true") != std::string::npos;
  });
}

AlmacenSecretosDePrueba::~AlmacenSecretosDePrueba() {
  detener(llavero_);
  detener(bus_);
}

std::map<std::string, std::string> AlmacenSecretosDePrueba::entorno() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", direccion_}};
}

int AlmacenSecretosDePrueba::secretos() const {
  const Ejecucion e = ejecutar({kEnviar, "--bus=" + direccion_, "--print-reply", "--dest=org.freedesktop.secrets",
                                "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties.Get",
                                "string:org.freedesktop.Secret.Collection", "string:Items"},
                               "");
  // Without this a failed query would be counted as an empty keyring.
  if (e.codigo != 0) throw std::runtime_error("el servicio de secretos no dijo qué guarda: " + e.salida);
  int cuantos = 0;
  // The reply prints one "object path" per item, so two stored secrets give 2 and an empty list
  // gives 0.
  for (std::size_t i = e.salida.find("object path"); i != std::string::npos; i = e.salida.find("object path", i + 1)) {
    ++cuantos;
  }
  return cuantos;
}

}  // namespace pruebas
