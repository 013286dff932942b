// The result chooser, on the task's side. When a search finds several case
// files for the cause, the engine asks, on the task's thread, which one to
// open: a resumed download answers with the option it chose before the
// interruption; otherwise the lawyer picks one in the dialog "Elegir
// expediente" on the UI thread while the task waits. This is the one place
// where a task waits for the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace interfaz_tramelio {

class Bitacora;
class EntregaUi;

// One task's chooser. The option a resumed download chose before its
// interruption belongs to that task alone: it answers the task's first
// choice among several results, and goes with the task when it ends, so it
// can never answer a later, unrelated choice.
class SelectorDeTarea {
 public:
  SelectorDeTarea(std::shared_ptr<Bitacora> bitacora, std::shared_ptr<EntregaUi> ui,
                  std::optional<std::int64_t> opcion_reanudacion = std::nullopt);

  // Task's thread only. `textos` are the results' texts in the portal's
  // order; answers the chosen option (from 1), or nothing when the lawyer
  // gave up.
  std::optional<int> elegir_resultado_expediente(const std::vector<std::string>& textos);

 private:
  std::shared_ptr<Bitacora> bitacora_;
  std::shared_ptr<EntregaUi> ui_;
  std::mutex m_;
  std::optional<std::int64_t> opcion_reanudacion_;
};

}  // namespace interfaz_tramelio
