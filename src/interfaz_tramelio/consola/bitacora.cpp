#include "interfaz_tramelio/consola/bitacora.h"

#include <algorithm>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/tiempo.h"

namespace interfaz_tramelio {

Bitacora::Bitacora(std::shared_ptr<EntregaUi> ui, std::function<void(const EstadoTarea&)> al_estado)
    : ui_(std::move(ui)), al_estado_(std::move(al_estado)) {}

void Bitacora::log(std::string_view mensaje) {
  const std::string limpio = sin_secretos(mensaje);
  anotar(limpio);
  if (auto estado = estado_por_linea_propia(limpio)) {
    ui_->en_hilo_ui([al_estado = al_estado_, estado = *estado] { al_estado(estado); });
  }
}

void Bitacora::anotar(std::string_view mensaje) {
  const std::string limpio = sin_secretos(mensaje);
  cola_.poner(limpio + "\n");
  log_archivo(limpio);
}

void Bitacora::poner_en_cola(std::string_view texto) {
  if (!texto.empty()) cola_.poner(sin_secretos(texto));
}

void Bitacora::log_archivo(std::string_view mensaje) {
  const std::string registro = comun::marca_registro() + " | " + sin_secretos(mensaje) + "\n";
  std::lock_guard<std::mutex> bloqueo(m_archivo_);
  try {
    comun::crear_carpetas(comun::rutas().REPORTES_DIR);
    // What the portal showed and the causes' data: the owner's alone.
    comun::agregar_a_archivo(ruta_log_app(), comun::con_fines_de_linea_locales(registro),
                             comun::Permisos::solo_propietario);
  } catch (...) {
    // A log file that cannot be written costs nothing but its record.
  }
}

std::vector<std::string> Bitacora::tomar_todo() { return cola_.tomar_todo(); }

void Bitacora::ocultar(const std::string& secreto) {
  if (secreto.empty()) return;
  std::lock_guard<std::mutex> bloqueo(m_secretos_);
  if (std::find(secretos_.begin(), secretos_.end(), secreto) != secretos_.end()) return;
  secretos_.push_back(secreto);
  // The longest first, so that a password that contains another is hidden whole.
  std::sort(secretos_.begin(), secretos_.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string Bitacora::sin_secretos(std::string_view texto) const {
  std::string limpio(texto);
  std::lock_guard<std::mutex> bloqueo(m_secretos_);
  for (const std::string& secreto : secretos_) {
    for (auto pos = limpio.find(secreto); pos != std::string::npos;
         pos = limpio.find(secreto, pos + kContrasenaOculta.size())) {
      limpio.replace(pos, secreto.size(), kContrasenaOculta);
    }
  }
  return limpio;
}

comun::Sumidero Bitacora::cola_writer() {
  return [yo = shared_from_this()](std::string_view texto) { yo->poner_en_cola(texto); };
}

std::string ruta_log_app() { return comun::unir_ruta(comun::rutas().REPORTES_DIR, "log_app.txt"); }

}  // namespace interfaz_tramelio
