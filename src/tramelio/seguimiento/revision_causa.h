// One cause of a watch-list check, as the check's loop and its tabs share it:
// what the two entry points print for it, what a tab needs to check it, and
// the check that the case file showing is the cause's own.
//
// Threads: a Chequeo belongs to the thread that drives its tab.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "navegador/navegador.h"
#include "tramelio/acceso.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace tramelio {

// What tells the two entry points apart.
struct Variante {
  std::function<std::string(std::size_t idx, std::size_t total, const Causa&)> linea_de_causa;
  const char* error_general;
};

// What one tab of the check works with.
struct Chequeo {
  navegador::Pagina& consulta;
  std::string base;
  ResumenSeguimiento& resumen;
  // Tabs of one login may see each other's case file (the portal keeps its
  // state per session): each one then looks at the case file it reads.
  bool comprueba_expediente = false;
  // A case file of another cause is the tab's fault, not the cause's: it is
  // thrown on (as a CausaParaUnaPestana) to be checked again; otherwise it is
  // that cause's error.
  bool otro_expediente_se_reintenta = false;
};

// A cause a tab could not end for the tabs' sake, not the cause's: nothing
// of that reading counts, and the cause is checked again on one tab.
class CausaParaUnaPestana : public ErrorTramelio {
 public:
  using ErrorTramelio::ErrorTramelio;
};

// The tab showed the case file of another cause than the one it asked for.
class OtroExpedienteEnPestana : public CausaParaUnaPestana {
 public:
  using CausaParaUnaPestana::CausaParaUnaPestana;
};

// The cause a case file's heading names ("Expediente CCC 016351/2025",
// "Expediente: CIV 004521/2024/1"), its number without leading zeros.
std::optional<Causa> causa_del_encabezado(const std::string& texto);

// Throws OtroExpedienteEnPestana when the case file's heading names a cause
// (jurisdiction, number and year) other than `causa`. A heading without one
// tells nothing, and passes.
void comprobar_expediente_de_la_causa(navegador::Pagina& consulta, const Causa& causa);

// Prints the separator and the cause's line, then checks it: one cause's
// failure goes into its detail (a stop, or the end of the input, is the
// check's and is thrown on).
DetalleCausa revisar_causa_numerada(Chequeo& ch, std::vector<EntradaSeguimiento>& causas, std::size_t i,
                                    const Variante& variante);

// The causes, several at a time, each on its own tab of
// the context (the first on `ch.consulta`): the report's details and counts
// as checking them one by one gives, each cause's lines printed whole in the
// list's order. `revisadas` (one per cause) marks each cause reported: after
// a stop, some may be missing before the last one marked.
void revisar_en_pestanas(Chequeo& ch, std::vector<EntradaSeguimiento>& causas, const Variante& variante,
                         Reporte& reporte, std::vector<bool>& revisadas, int pestanas);

}  // namespace tramelio
