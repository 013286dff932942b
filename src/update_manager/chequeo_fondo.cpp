#include <thread>

#include "comun/rutas.h"
#include "update_manager/internos.h"
#include "update_manager/update_manager.h"

namespace update_manager {
namespace {

// Everything the check needs, copied before it starts.
struct Chequeo {
  EntregarActualizacion entregar;
  OrigenActualizacion origen;
  std::string archivo_estado;
  std::string carpeta_datos;
};

// Every failure is silent: a failed check waits for tomorrow like a good one.
// A memory file that cannot be taken is the lawyer's, and stays as it is.
void ejecutar(const Chequeo& c) {
  std::optional<Registro> actualizacion;
  try {
    actualizacion = obtener_info_actualizacion(c.origen);
  } catch (...) {
  }
  try {
    if (!detalle::memoria_ilegible_en(c.archivo_estado)) {
      detalle::registrar_chequeo_en(c.archivo_estado, c.carpeta_datos, comun::Reloj::now());
    }
  } catch (...) {
  }
  if (!actualizacion) return;
  try {
    c.entregar(*actualizacion);
  } catch (...) {
  }
}

Chequeo preparar(EntregarActualizacion entregar, OrigenActualizacion origen) {
  const comun::RutasQuelvo& r = comun::rutas();
  return {std::move(entregar), std::move(origen), r.UPDATE_STATE_FILE, r.DATA_DIR};
}

}  // namespace

void ejecutar_chequeo_actualizacion(const EntregarActualizacion& entregar, const OrigenActualizacion& origen) {
  ejecutar(preparar(entregar, origen));
}

bool chequear_actualizacion(EntregarActualizacion entregar, OrigenActualizacion origen) {
  if (ya_chequeo_hoy()) return false;
  // Detached: closing the window ends the process even while the feed is slow.
  std::thread([c = preparar(std::move(entregar), std::move(origen))] { ejecutar(c); }).detach();
  return true;
}

bool chequear_actualizacion(EntregarActualizacion entregar) {
  return chequear_actualizacion(std::move(entregar), origen_predeterminado());
}

}  // namespace update_manager
