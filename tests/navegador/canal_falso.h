// A byte channel that stands in for Chrome's pipe: the test injects bytes
// (whole messages, torn pieces, several at once) and the end of the pipe, and
// reads back every message the code under test wrote.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "navegador/cdp/transporte.h"

namespace pruebas {

class CanalFalso final : public navegador::cdp::CanalBytes {
 public:
  // Shared with the test after the channel is handed to the transport.
  struct Estado {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> por_leer;
    bool fin = false;
    bool cerrado_por_nosotros = false;
    std::string escrito;
  };

  explicit CanalFalso(std::shared_ptr<Estado> estado) : e_(std::move(estado)) {}

  std::size_t leer(char* destino, std::size_t capacidad) override;
  bool escribir_todo(std::string_view bytes) override;
  void cerrar() override;

 private:
  std::shared_ptr<Estado> e_;
};

// The test's side of the fake pipe.
class ChromeFalso {
 public:
  ChromeFalso() : estado_(std::make_shared<CanalFalso::Estado>()) {}
  std::unique_ptr<navegador::cdp::CanalBytes> canal() { return std::make_unique<CanalFalso>(estado_); }

  // Bytes exactly as given (one read each).
  void inyectar_bytes(std::string bytes);
  // One framed message.
  void inyectar(const nlohmann::json& mensaje);
  // The other end closes, as when Chrome dies.
  void morir();

  // Waits until at least `n` messages were written and returns them all.
  std::vector<nlohmann::json> esperar_escritos(std::size_t n,
                                               std::chrono::milliseconds tiempo = std::chrono::seconds(5));
  std::vector<nlohmann::json> escritos();
  // Answers the first message with that method not answered yet, once
  // written, with `resultado`; returns the message.
  nlohmann::json responder(const std::string& metodo, const nlohmann::json& resultado = nlohmann::json::object());
  bool cerrado_por_nosotros();

 private:
  std::shared_ptr<CanalFalso::Estado> estado_;
  std::set<long long> respondidos_;
};

}  // namespace pruebas
