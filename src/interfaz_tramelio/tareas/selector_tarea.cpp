#include "interfaz_tramelio/tareas/selector_tarea.h"

#include <QWidget>

#include <future>
#include <stdexcept>
#include <utility>

#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/dialogos/dialogo_elegir_expediente.h"
#include "interfaz_tramelio/tareas/entrega_ui.h"

namespace interfaz_tramelio {
namespace {

// Whoever holds the hand-over last gives it up: when the list could not be
// built, or was destroyed without being left (the window went first), the
// waiting task learns it instead of waiting for ever.
constexpr const char* kSinLista = "No pude mostrar la lista de expedientes para elegir";

using Entrega = std::promise<std::optional<int>>;

}  // namespace

SelectorDeTarea::SelectorDeTarea(std::shared_ptr<Bitacora> bitacora, std::shared_ptr<EntregaUi> ui,
                                 std::optional<std::int64_t> opcion_reanudacion)
    : bitacora_(std::move(bitacora)), ui_(std::move(ui)), opcion_reanudacion_(opcion_reanudacion) {}

std::optional<int> SelectorDeTarea::elegir_resultado_expediente(const std::vector<std::string>& textos) {
  if (textos.empty()) return std::nullopt;
  if (textos.size() == 1) return 1;
  std::optional<std::int64_t> guardada;
  {
    std::lock_guard<std::mutex> bloqueo(m_);
    guardada = std::exchange(opcion_reanudacion_, std::nullopt);
  }
  if (guardada && *guardada != 0) {
    if (*guardada >= 1 && *guardada <= static_cast<std::int64_t>(textos.size())) {
      bitacora_->log("Retomando expediente previamente elegido: opción " + std::to_string(*guardada));
      return static_cast<int>(*guardada);
    }
    bitacora_->log("La opción guardada para reanudar ya no parece válida. Vuelvo a pedir selección.");
  }
  auto entrega = std::make_shared<Entrega>();
  std::future<std::optional<int>> elegida = entrega->get_future();
  ui_->entregar_a<QWidget>([entrega, textos](QWidget& ventana) {
    try {
      abrir_dialogo_elegir_expediente(&ventana, textos, [entrega](std::optional<int> v) { entrega->set_value(v); });
    } catch (...) {
      entrega->set_exception(std::current_exception());
    }
  });
  entrega.reset();  // from here on only the UI thread holds it
  try {
    return elegida.get();
  } catch (const std::future_error&) {
    throw std::runtime_error(std::string(kSinLista) + ": la ventana de Quelvo se cerró.");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(kSinLista) + ": " + e.what());
  }
}

}  // namespace interfaz_tramelio
