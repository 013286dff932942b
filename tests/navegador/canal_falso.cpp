/*
 * Simulates both ends of a pipe over one shared state. The test queues chunks that leer hands out,
 * and what escribir_todo appends is split back into JSON messages for the test. One mutex guards
 * the state, and one condition variable wakes both the blocked reader and a test waiting for
 * writes.
 */
#include "canal_falso.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pruebas {

std::size_t CanalFalso::leer(char* destino, std::size_t capacidad) {
  std::unique_lock<std::mutex> bloqueo(e_->m);
  e_->cv.wait(bloqueo, [&] { return !e_->por_leer.empty() || e_->fin; });
  // Checked after the wait, so chunks queued before the end are still delivered and only then
  // comes 0.
  if (e_->por_leer.empty()) return 0;
  std::string& trozo = e_->por_leer.front();
  // At most one chunk per call, and the rest stays queued: 10 bytes read with capacity 4 come as
  // 4, 4 and 2.
  const std::size_t n = std::min(capacidad, trozo.size());
  std::memcpy(destino, trozo.data(), n);
  trozo.erase(0, n);
  if (trozo.empty()) e_->por_leer.pop_front();
  return n;
}

bool CanalFalso::escribir_todo(std::string_view bytes) {
  std::lock_guard<std::mutex> bloqueo(e_->m);
  if (e_->fin) return false;
  e_->escrito.append(bytes);
  e_->cv.notify_all();
  return true;
}

void CanalFalso::cerrar() {
  std::lock_guard<std::mutex> bloqueo(e_->m);
  e_->fin = true;
  // Tells a close from the code under test apart from morir, which sets only fin.
  e_->cerrado_por_nosotros = true;
  e_->cv.notify_all();
}

void ChromeFalso::inyectar_bytes(std::string bytes) {
  std::lock_guard<std::mutex> bloqueo(estado_->m);
  estado_->por_leer.push_back(std::move(bytes));
  estado_->cv.notify_all();
}

// The terminator is built as a one-character string because the literal "\0" would append nothing.
void ChromeFalso::inyectar(const nlohmann::json& mensaje) { inyectar_bytes(mensaje.dump() + std::string(1, '\0')); }

void ChromeFalso::morir() {
  std::lock_guard<std::mutex> bloqueo(estado_->m);
  estado_->fin = true;
  estado_->cv.notify_all();
}

namespace {
std::vector<nlohmann::json> partir(const std::string& escrito) {
  std::vector<nlohmann::json> mensajes;
  std::size_t desde = 0;
  // Bytes after the last terminator are an unfinished message and are left out.
  for (std::size_t fin; (fin = escrito.find('\0', desde)) != std::string::npos; desde = fin + 1) {
    mensajes.push_back(nlohmann::json::parse(escrito.substr(desde, fin - desde)));
  }
  return mensajes;
}
}  // namespace

std::vector<nlohmann::json> ChromeFalso::esperar_escritos(std::size_t n, std::chrono::milliseconds tiempo) {
  std::unique_lock<std::mutex> bloqueo(estado_->m);
  std::vector<nlohmann::json> mensajes;
  // On a time-out this returns what there is, so callers must check the size.
  estado_->cv.wait_for(bloqueo, tiempo, [&] { return (mensajes = partir(estado_->escrito)).size() >= n; });
  return mensajes;
}

std::vector<nlohmann::json> ChromeFalso::escritos() {
  std::lock_guard<std::mutex> bloqueo(estado_->m);
  return partir(estado_->escrito);
}

nlohmann::json ChromeFalso::responder(const std::string& metodo, const nlohmann::json& resultado) {
  for (std::size_t n = 1;; ++n) {
    const auto mensajes = esperar_escritos(n);
    if (mensajes.size() < n) throw std::runtime_error("nadie envió " + metodo);
    const auto& ultimo = mensajes[n - 1];
    // The id is noted only when the method matches, so a repeated call with the same method moves
    // on to the next message.
    if (ultimo.value("method", "") == metodo && respondidos_.insert(ultimo["id"].get<long long>()).second) {
      inyectar({{"id", ultimo["id"]}, {"result", resultado}});
      return ultimo;
    }
  }
}

bool ChromeFalso::cerrado_por_nosotros() {
  std::lock_guard<std::mutex> bloqueo(estado_->m);
  return estado_->cerrado_por_nosotros;
}

}  // namespace pruebas
