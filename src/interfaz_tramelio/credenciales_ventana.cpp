// The remembered credentials in the window: read once while it is built,
// written or deleted at every task start and at the close, as the box says,
// and written when the portal accepts a task's login.
//
// A password is remembered only once the portal has accepted it: until then
// the file keeps the user and the ticked box, without the password. The pair
// read back at the start counts as accepted.
//
// Threads: UI thread only, which is also where the system's secret store
// that keeps their key may be reached (comun/almacen_secretos.h).
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/campos.h"

namespace interfaz_tramelio {
namespace {

void escribir_credenciales(const std::string& usuario, const std::string& contrasena) {
  comun::crear_carpetas(comun::rutas().DATA_DIR);
  // The user trimmed, with `recordar` true, sealed and written whole, readable by its owner only.
  tramelio::guardar_credenciales_en_env(usuario, contrasena);
}

}  // namespace

void AppTramelio::cargar_credenciales_guardadas() {
  const comun::RutasQuelvo& rutas = comun::rutas();
  try {
    comun::crear_carpetas(rutas.DATA_DIR);
    if (!comun::existe(rutas.CREDENCIALES_GUI_FILE)) return;
    const comun::Registro datos =
        tramelio::desencriptar_credenciales(comun::leer_archivo(rutas.CREDENCIALES_GUI_FILE));
    if (!datos.is_object()) throw std::runtime_error("el archivo no guarda un usuario y una contraseña");
    const std::string usuario = comun::texto_de(datos, "usuario");
    const std::string contrasena = comun::texto_de(datos, "contrasena");
    cola_logs_->ocultar(contrasena);
    var_usuario.poner(QString::fromStdString(usuario));
    var_contrasena.poner(QString::fromStdString(contrasena));
    var_recordar_credenciales.poner(comun::booleano_de(datos, "recordar"));
    if (!contrasena.empty()) credenciales_aceptadas_ = tramelio::Credenciales{usuario, contrasena};
    if (!usuario.empty()) log("Credenciales de interfaz cargadas.");
  } catch (const std::exception&) {
    credenciales_ilegibles_ = true;
    log(tramelio::aviso_credenciales_ilegibles());
  }
}

void AppTramelio::guardar_credenciales_si_corresponde() {
  try {
    if (!var_recordar_credenciales.valor()) {
      // A file that did not open was never the lawyer's remembered
      // credentials to forget: it goes only when others take its place.
      if (!credenciales_ilegibles_) comun::borrar_archivo(comun::rutas().CREDENCIALES_GUI_FILE);
      return;
    }
    const std::string usuario = recortado(var_usuario);
    const std::string contrasena = var_contrasena.valor().toStdString();
    const bool aceptadas = credenciales_aceptadas_ && credenciales_aceptadas_->usuario == usuario &&
                           credenciales_aceptadas_->contrasena == contrasena;
    escribir_credenciales(usuario, aceptadas ? contrasena : "");
    credenciales_ilegibles_ = false;
  } catch (const std::exception& e) {
    log(std::string("No pude guardar credenciales de interfaz: ") + e.what());
  }
}

void AppTramelio::recordar_ingreso_aceptado(const tramelio::Credenciales& aceptadas, bool recordar) {
  credenciales_aceptadas_ = aceptadas;
  if (!recordar) return;
  try {
    escribir_credenciales(aceptadas.usuario, aceptadas.contrasena);
    credenciales_ilegibles_ = false;
  } catch (const std::exception& e) {
    log(std::string("No pude guardar credenciales de interfaz: ") + e.what());
  }
}

}  // namespace interfaz_tramelio
