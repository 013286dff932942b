// Collects the header lines libcurl hands over, one header block per answer.
// With redirects followed, every answer brings its own block; a status line
// starts a new one, so what is left at the end is the final answer's.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace http::detalle {

class LectorCabeceras {
 public:
  // One raw line as curl delivers it, line end included.
  void recibir_linea(std::string_view linea);
  const std::map<std::string, std::string>& valores() const { return valores_; }

 private:
  std::map<std::string, std::string> valores_;
};

}  // namespace http::detalle
