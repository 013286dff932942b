// A record of the dialogue with Chrome, for support: every command, answer
// and event on the pipe, one per line, with the milliseconds since launch,
// its kind and its session, written as it goes (so a program that dies
// leaves everything up to its last message).
//
// What would let someone into the lawyer's session never reaches the file:
// the texts of a command marked secret (what is typed into a password field)
// and every cookie value (cookie answers, Cookie and Set-Cookie headers, raw
// header lines, the cookie details of network and issue events) are replaced
// by kOculto; and any of those values met again later, anywhere in a message
// (a form's body, an address, a page's text), is replaced too.
//
// Threads: any thread may record; lines are written whole, one at a time.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "navegador/cdp/tipos.h"

namespace navegador::cdp {

class Traza {
 public:
  static constexpr std::string_view kOculto = "«oculto»";
  using AlFallar = std::function<void(const std::string& ruta, const std::error_code& codigo)>;

  // Creates (or empties) the file at `ruta` (UTF-8) now; times count from
  // `inicio`. Never throws: when the file cannot be created or written,
  // `al_fallar` is told once, and nothing more is written.
  Traza(std::string ruta, std::chrono::steady_clock::time_point inicio, AlFallar al_fallar);
  ~Traza();
  Traza(const Traza&) = delete;
  Traza& operator=(const Traza&) = delete;

  // `texto` is the message as it travels, `mensaje` the same parsed.
  void enviado(std::string_view texto, const Json& mensaje, bool secreto);
  void recibido(std::string_view texto, const Json& mensaje);

 private:
  void anotar(const char* tipo, std::string_view texto, const Json& mensaje, bool secreto);
  void recordar_secreto(const std::string& valor);
  void escribir(const std::string& linea);
  void fallar(const std::error_code& codigo);

  std::mutex m_;
  std::string ruta_;
  std::chrono::steady_clock::time_point inicio_;
  AlFallar al_fallar_;
  std::FILE* archivo_ = nullptr;  // none once it failed
  // Every form a secret met so far takes in a message's text.
  std::vector<std::string> secretos_;
};

// The message with every text of `secreto` parameters and every cookie value
// replaced by kOculto; the cookie values it found are added to `valores`.
Json sin_secretos(const Json& mensaje, bool secreto, std::vector<std::string>& valores);

}  // namespace navegador::cdp
