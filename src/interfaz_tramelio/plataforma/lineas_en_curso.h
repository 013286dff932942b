// Text that arrives in pieces of any size, handed on in whole lines (each
// with its line end); what is left without one is handed on at the end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace interfaz_tramelio {

class LineasEnCurso {
 public:
  explicit LineasEnCurso(std::function<void(std::string_view)> destino) : destino_(std::move(destino)) {}

  void agregar(std::string_view pieza) {
    resto_.append(pieza);
    const auto ultimo_fin = resto_.rfind('\n');
    if (ultimo_fin == std::string::npos) return;
    std::string_view completas(resto_.data(), ultimo_fin + 1);
    for (auto fin = completas.find('\n'); fin != std::string_view::npos; fin = completas.find('\n')) {
      destino_(completas.substr(0, fin + 1));
      completas.remove_prefix(fin + 1);
    }
    resto_.erase(0, ultimo_fin + 1);
  }

  void terminar() {
    if (!resto_.empty()) destino_(resto_);
    resto_.clear();
  }

 private:
  std::function<void(std::string_view)> destino_;
  std::string resto_;
};

}  // namespace interfaz_tramelio
