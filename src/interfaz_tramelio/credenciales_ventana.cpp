// The remembered credentials in the window: read once while it is built,
// written or deleted at every task start and at the close, as the box says.
//
// Threads: UI thread only, which is also where the system's secret store
// that keeps their key may be reached (comun/almacen_secretos.h).
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/app_tramelio.h"

namespace interfaz_tramelio {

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
    if (!usuario.empty()) log("Credenciales de interfaz cargadas.");
  } catch (const std::exception&) {
    credenciales_ilegibles_ = true;
    log(tramelio::aviso_credenciales_ilegibles());
  }
}

void AppTramelio::guardar_credenciales_si_corresponde() {
  const comun::RutasQuelvo& rutas = comun::rutas();
  try {
    comun::crear_carpetas(rutas.DATA_DIR);
    if (var_recordar_credenciales.valor()) {
      // Trimmed, with `recordar` true, sealed and written whole, readable by its owner only.
      tramelio::guardar_credenciales_en_env(var_usuario.valor().toStdString(), var_contrasena.valor().toStdString());
      credenciales_ilegibles_ = false;
    } else if (!credenciales_ilegibles_) {
      // A file that did not open was never the lawyer's remembered
      // credentials to forget: it goes only when others take its place.
      comun::borrar_archivo(rutas.CREDENCIALES_GUI_FILE);
    }
  } catch (const std::exception& e) {
    log(std::string("No pude guardar credenciales de interfaz: ") + e.what());
  }
}

}  // namespace interfaz_tramelio
