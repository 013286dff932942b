// What the CDP client and everything built on it share: JSON values, time
// in milliseconds and the errors a call to Chrome can end with.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace navegador::cdp {

using Json = nlohmann::json;
using Milisegundos = std::chrono::milliseconds;

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A wait ran out of time (an element, a page, a load state, a download, an answer).
class TiempoAgotado : public Error {
 public:
  using Error::Error;
};
// Chrome exited or the pipe closed.
class NavegadorCerrado : public Error {
 public:
  using Error::Error;
};
// Chrome could not be found or started; the message says why, and names the
// setting that points at Chrome when the caller gave its name.
class ErrorLanzamiento : public Error {
 public:
  using Error::Error;
};
// Chrome answered a command with an error: its code and its own message.
class ErrorCdp : public Error {
 public:
  ErrorCdp(const std::string& metodo, int codigo, std::string mensaje_chrome);
  int codigo() const { return codigo_; }
  const std::string& mensaje_chrome() const { return mensaje_chrome_; }

 private:
  int codigo_;
  std::string mensaje_chrome_;
};

}  // namespace navegador::cdp
