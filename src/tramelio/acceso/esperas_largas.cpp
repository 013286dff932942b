// The count of the waits that went on past their fixed pause: how often, in
// a run, the portal was slower than the pacing allows for and was waited for.
#include <atomic>

#include "tramelio/acceso.h"

namespace tramelio {
namespace {

std::atomic<std::int64_t> mas_largas{0};

}  // namespace

std::int64_t esperas_mas_largas_que_su_pausa() { return mas_largas.load(); }

void anotar_espera_mas_larga_que_su_pausa() { mas_largas.fetch_add(1); }

}  // namespace tramelio
