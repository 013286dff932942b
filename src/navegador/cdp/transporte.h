// The seam between the CDP connection and the operating system: a byte
// channel (one per platform, or a fake in the tests) and the message framing
// on top of it.
//
// Chrome frames every message, both ways, as one JSON text followed by one NUL
// byte, and writes in pieces of up to 64 KiB, so one read may hold part of a
// message or several messages.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace navegador::cdp {

// Raw bytes to and from Chrome. `leer` may be called by one thread while
// another calls `escribir_todo` or `cerrar`.
class CanalBytes {
 public:
  virtual ~CanalBytes() = default;
  // Blocks until some bytes arrive; 0 when the other end closed or `cerrar` was called.
  virtual std::size_t leer(char* destino, std::size_t capacidad) = 0;
  // Writes every byte; false when the other end is gone.
  virtual bool escribir_todo(std::string_view bytes) = 0;
  // Closes our write end (Chrome quits when it sees it) and wakes a blocked `leer`.
  virtual void cerrar() = 0;
};

// Whole messages: read one / write one / close.
class Transporte {
 public:
  virtual ~Transporte() = default;
  // The next whole message; nothing once the channel has ended.
  virtual std::optional<std::string> leer() = 0;
  // False when the channel is gone.
  virtual bool escribir(std::string_view mensaje) = 0;
  virtual void cerrar() = 0;
};

// NUL framing over a byte channel. Keeps one buffer and scans only the bytes
// that arrived since the last scan, so a long message in many pieces costs
// linear time.
class TransporteMarcos final : public Transporte {
 public:
  explicit TransporteMarcos(std::unique_ptr<CanalBytes> canal);
  std::optional<std::string> leer() override;
  bool escribir(std::string_view mensaje) override;
  void cerrar() override;

 private:
  std::unique_ptr<CanalBytes> canal_;
  std::string buffer_;
  std::size_t inicio_ = 0;     // first byte of the message being assembled
  std::size_t escaneado_ = 0;  // bytes already known to hold no NUL
  std::mutex escritura_;       // one whole message at a time on the pipe
  std::string salida_;
};

}  // namespace navegador::cdp
