#include "navegador/cdp/transporte.h"

namespace navegador::cdp {
namespace {
// Chrome's own write size; reading that much at once keeps the calls few.
constexpr std::size_t kTamLectura = 64 * 1024;
}  // namespace

TransporteMarcos::TransporteMarcos(std::unique_ptr<CanalBytes> canal) : canal_(std::move(canal)) {}

std::optional<std::string> TransporteMarcos::leer() {
  for (;;) {
    const std::size_t fin = buffer_.find('\0', escaneado_);
    if (fin != std::string::npos) {
      std::string mensaje = buffer_.substr(inicio_, fin - inicio_);
      inicio_ = escaneado_ = fin + 1;
      return mensaje;
    }
    // Drop what was already handed out before growing the buffer; this runs
    // once per read, so it stays linear in the bytes received.
    buffer_.erase(0, inicio_);
    inicio_ = 0;
    escaneado_ = buffer_.size();
    const std::size_t viejo = buffer_.size();
    buffer_.resize(viejo + kTamLectura);
    const std::size_t n = canal_->leer(buffer_.data() + viejo, kTamLectura);
    buffer_.resize(viejo + n);
    if (n == 0) return std::nullopt;
  }
}

bool TransporteMarcos::escribir(std::string_view mensaje) {
  std::lock_guard<std::mutex> bloqueo(escritura_);
  salida_.assign(mensaje);
  salida_.push_back('\0');
  return canal_->escribir_todo(salida_);
}

void TransporteMarcos::cerrar() { canal_->cerrar(); }

}  // namespace navegador::cdp
