#include "interfaz_tramelio/ventana/credenciales_recordadas.h"

#include <QThread>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "interfaz_tramelio/consola/bitacora.h"

namespace interfaz_tramelio {
namespace {

// Runs `trabajo` on a thread of its own and waits for it: the UI thread runs
// nothing else meanwhile, not even a queued click.
void esperar_en_otro_hilo(std::function<void()> trabajo) {
  const std::unique_ptr<QThread> hilo(QThread::create(std::move(trabajo)));
  hilo->start();
  hilo->wait();
}

void escribir(const std::string& usuario, const std::string& contrasena) {
  comun::crear_carpetas(comun::rutas().DATA_DIR);
  // The user trimmed, with `recordar` true, sealed and written whole, readable by its owner only.
  tramelio::guardar_credenciales_en_env(usuario, contrasena);
}

}  // namespace

CredencialesRecordadas::CredencialesRecordadas(std::shared_ptr<Bitacora> bitacora)
    : bitacora_(std::move(bitacora)), estado_(std::make_shared<Estado>()) {}

std::optional<CredencialesRecordadas::Leidas> CredencialesRecordadas::cargar() {
  const comun::RutasQuelvo& rutas = comun::rutas();
  std::optional<Leidas> leidas;
  bool ilegibles = false;
  esperar_en_otro_hilo([&] {
    try {
      comun::crear_carpetas(rutas.DATA_DIR);
      if (!comun::existe(rutas.CREDENCIALES_GUI_FILE)) return;
      const comun::Registro datos =
          tramelio::desencriptar_credenciales(comun::leer_archivo(rutas.CREDENCIALES_GUI_FILE));
      if (!datos.is_object()) throw std::runtime_error("el archivo no guarda un usuario y una contraseña");
      leidas = Leidas{comun::texto_de(datos, "usuario"), comun::texto_de(datos, "contrasena"),
                      comun::booleano_de(datos, "recordar")};
    } catch (const std::exception&) {
      ilegibles = true;
    }
  });
  if (ilegibles) {
    bitacora_->log(tramelio::aviso_credenciales_ilegibles());
    std::lock_guard<std::mutex> bloqueo(estado_->m);
    estado_->ilegibles = true;
    return std::nullopt;
  }
  if (!leidas) return std::nullopt;
  bitacora_->ocultar(leidas->contrasena);
  if (!leidas->contrasena.empty()) {
    std::lock_guard<std::mutex> bloqueo(estado_->m);
    estado_->aceptadas = tramelio::Credenciales{leidas->usuario, leidas->contrasena};
  }
  if (!leidas->usuario.empty()) bitacora_->log("Credenciales de interfaz cargadas.");
  return leidas;
}

std::function<void()> CredencialesRecordadas::al_empezar_tarea(const std::string& usuario,
                                                               const std::string& contrasena, bool recordar) const {
  return [estado = estado_, bitacora = bitacora_, usuario = comun::recortar(usuario), contrasena, recordar] {
    try {
      std::unique_lock<std::mutex> bloqueo(estado->m);
      if (!recordar) {
        // A file that did not open was never the lawyer's remembered
        // credentials to forget: it goes only when others take its place.
        if (!estado->ilegibles) comun::borrar_archivo(comun::rutas().CREDENCIALES_GUI_FILE);
        return;
      }
      const bool aceptadas = estado->aceptadas && estado->aceptadas->usuario == usuario &&
                             estado->aceptadas->contrasena == contrasena;
      bloqueo.unlock();
      escribir(usuario, aceptadas ? contrasena : "");
      bloqueo.lock();
      estado->ilegibles = false;
    } catch (const std::exception& e) {
      bitacora->log(std::string("No pude guardar credenciales de interfaz: ") + e.what());
    }
  };
}

tramelio::AvisoIngreso CredencialesRecordadas::al_aceptar_ingreso(bool recordar) const {
  return [estado = estado_, bitacora = bitacora_, recordar](const tramelio::Credenciales& aceptadas) {
    {
      std::lock_guard<std::mutex> bloqueo(estado->m);
      estado->aceptadas = aceptadas;
    }
    if (!recordar) return;
    try {
      escribir(aceptadas.usuario, aceptadas.contrasena);
      std::lock_guard<std::mutex> bloqueo(estado->m);
      estado->ilegibles = false;
    } catch (const std::exception& e) {
      bitacora->log(std::string("No pude guardar credenciales de interfaz: ") + e.what());
    }
  };
}

void CredencialesRecordadas::al_cerrar(const std::string& usuario, const std::string& contrasena, bool recordar) {
  esperar_en_otro_hilo(al_empezar_tarea(usuario, contrasena, recordar));
}

}  // namespace interfaz_tramelio
