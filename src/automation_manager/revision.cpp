// The desktop's periodic review and the start of an automatic check, as
// decisions: what the status says, what is logged, what starts.
#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "comun/texto.h"

namespace automation_manager {
namespace {

// The texts that tell the two automatic starts apart.
struct TextosInicio {
  // Goes to the log alone; a start refused because of a running task leaves the status as it was.
  const char* ocupado;
  const char* sin_credenciales_detalle;
  const char* sin_credenciales_log;
  const char* estado;
  const char* detalle;
  const char* log;
  // A prefix ending in a colon and a blank, to which linea_error_inicio appends the message.
  const char* error;
  // Kept beside the texts so that the start records the mark of the same check without a branch of
  // its own.
  void (*registrar)(Instante);
};

// The entries are filled by position and the first seven share one type, so two swapped texts
// would still compile: keep the order of the struct. The reference stays valid because both
// objects are static.
const TextosInicio& textos_de(ChequeoAutomatico chequeo) {
  static const TextosInicio cedulas{"Automatización: no se chequean cédulas porque ya hay una tarea en ejecución.",
                                    "No se ejecuta chequeo automático de cédulas porque faltan credenciales Lex.",
                                    "Automatización: faltan credenciales para chequear cédulas automáticamente.",
                                    "Chequeo automático de cédulas",
                                    "Quelvo iniciará el chequeo automático de cédulas.",
                                    "Automatización: iniciando chequeo automático de cédulas.",
                                    "Error ejecutando chequeo automático de cédulas: ",
                                    &registrar_chequeo_cedulas};
  static const TextosInicio causas{"Automatización: no se chequean causas porque ya hay una tarea en ejecución.",
                                   "No se ejecuta chequeo automático de causas porque faltan credenciales Lex.",
                                   "Automatización: faltan credenciales para chequear causas automáticamente.",
                                   "Chequeo automático de causas",
                                   "Quelvo iniciará el chequeo automático general de causas.",
                                   "Automatización: iniciando chequeo automático general de causas.",
                                   "Error ejecutando chequeo automático de causas: ",
                                   &registrar_chequeo_causas};
  return chequeo == ChequeoAutomatico::cedulas ? cedulas : causas;
}

std::string progreso_con_motivos(const Decision& cedulas, const Decision& causas) {
  return "Cédulas: " + cedulas.motivo + " | Causas: " + causas.motivo;
}

// Only describes what is due; the check to start stays empty in both outcomes. The log gets a line
// only when something is pending.
ResultadoRevision revision_informativa(const Decision& cedulas, const Decision& causas) {
  if (!cedulas.corresponde && !causas.corresponde) {
    return {EstadoVisible{"Automatización informativa activa", "Última revisión automática realizada correctamente.",
                          progreso_con_motivos(cedulas, causas)},
            {},
            std::nullopt,
            {}};
  }
  std::vector<std::string> partes;
  // With both due, the detail joins the two phrases: "correspondería chequear cédulas y
  // correspondería chequear causas".
  if (cedulas.corresponde) partes.emplace_back("correspondería chequear cédulas");
  if (causas.corresponde) partes.emplace_back("correspondería chequear causas");
  return {
      EstadoVisible{"Automatización: hay chequeos pendientes", "Modo informativo: " + comun::unir(partes, " y ") + ".",
                    "Todavía no se ejecuta automáticamente. Para activar ejecución real, cambiar "
                    "modo_informativo a false."},
      {"Automatización: hay chequeos pendientes en modo informativo."},
      std::nullopt,
      {}};
}

// Notices first: a causes check that is due as well starts at a later
// review, once the notices task has ended, if it is still due then.
ResultadoRevision revision_real(const Decision& cedulas, const Decision& causas) {
  // No status or log line comes with a check to start: preparar_inicio_automatico produces them,
  // and its `motivo` parameter can take the reason returned here.
  if (cedulas.corresponde) return {std::nullopt, {}, ChequeoAutomatico::cedulas, cedulas.motivo};
  if (causas.corresponde) return {std::nullopt, {}, ChequeoAutomatico::causas, causas.motivo};
  return {EstadoVisible{"Automatización activa", "No corresponde ejecutar chequeos automáticos en este momento.",
                        progreso_con_motivos(cedulas, causas)},
          {},
          std::nullopt,
          {}};
}

}  // namespace

// Records nothing, so a check that is due keeps being reported in later reviews, while its
// conditions hold, until preparar_inicio_automatico stores its start. Exceptions become a visible
// error plus a log line, with nothing to start.
ResultadoRevision revisar_automatizacion(bool hay_tarea_en_ejecucion, Instante ahora) {
  try {
    const bool informativo = leer_modo_informativo(load_config());
    // Both decisions are worked out before looking at the running task, so settings that make them
    // throw show up as an error even while another task is busy.
    const Decision cedulas = corresponde_chequear_cedulas(ahora);
    const Decision causas = corresponde_chequear_causas(ahora);
    if (hay_tarea_en_ejecucion) {
      return {EstadoVisible{"Automatización en espera",
                            "Hay otra tarea en ejecución. No se inicia un chequeo automático.", ""},
              {},
              std::nullopt,
              {}};
    }
    return informativo ? revision_informativa(cedulas, causas) : revision_real(cedulas, causas);
  } catch (const std::exception& e) {
    return {EstadoVisible{"Error en automatización", e.what(), ""},
            {std::string("Error revisando automatización: ") + e.what()},
            std::nullopt,
            {}};
  }
}

// The last member of the result tells whether to go ahead. The early returns carry false and
// happen before a mark is saved, so a start refused for a running task or missing credentials does
// not use up the interval or the day.
InicioAutomatico preparar_inicio_automatico(ChequeoAutomatico chequeo, bool hay_tarea_en_ejecucion,
                                            std::string_view usuario, std::string_view contrasena,
                                            std::string_view motivo, Instante ahora) {
  const TextosInicio& t = textos_de(chequeo);
  if (hay_tarea_en_ejecucion) return {std::nullopt, {t.ocupado}, false};
  // A password of blanks shows in the window as asterisks like any other:
  // only what is left after trimming counts.
  if (comun::recortar(usuario).empty() || comun::recortar(contrasena).empty()) {
    return {EstadoVisible{"Automatización pausada", t.sin_credenciales_detalle, ""}, {t.sin_credenciales_log}, false};
  }
  try {
    // The mark is stored before the work begins: the interval counts from the start, and a check
    // that later fails waits for its next turn. If storing it fails, the start is called off;
    // without a mark, the next review could find the same check due again.
    t.registrar(ahora);
  } catch (const std::exception& e) {
    return {std::nullopt, {linea_error_inicio(chequeo, e.what())}, false};
  }
  return {EstadoVisible{t.estado, t.detalle, std::string(motivo)}, {t.log}, true};
}

// For causes, an error "sin espacio" gives "Error ejecutando chequeo automático de causas: sin
// espacio". A failure to record the start uses this same form.
std::string linea_error_inicio(ChequeoAutomatico chequeo, std::string_view error) {
  return textos_de(chequeo).error + std::string(error);
}

}  // namespace automation_manager
