// The manual add: the cause typed at the prompts, its case file resolved on
// the portal, and the entry that remembers which one it was.
#include "comun/errores.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"
#include "tramelio/progreso.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

constexpr int kEsperaCierreMs = 3000;

// Every question is asked before the portal opens and outside the try, so a failure at a prompt
// leaves with no session started and without the error line printed below.
AltaManual agregar(progreso::TareaEnCurso& tarea) {
  comun::imprimir("\n=== AGREGAR CAUSA A LISTA DE SEGUIMIENTO ===");
  const Credenciales credenciales = pedir_credenciales();
  Causa causa = pedir_datos_causa();
  causa.referencia = comun::recortar(comun::pedir_linea("Referencia rápida para identificar la causa (opcional): "));

  SesionPortal sesion = abrir_portal();
  // Declared after sesion, so it is destroyed before it on every way out, return or exception.
  const CierreDiferido cierre(sesion, kEsperaCierreMs);
  try {
    navegador::Pagina consulta = ingresar_y_abrir_consultas(sesion, credenciales);
    completar_busqueda_unificada(consulta, causa);
    // Works on the page the unified search has just left, so the search must come first.
    AltaManual alta{.causa = causa, .resultado = resolver_resultado_o_expediente_directo(consulta, causa)};
    alta.ok = agregar_causa_lista_seguimiento(
        {.causa = causa, .modo_alta = "manual", .resultado = alta.resultado, .expediente_pendiente_seleccion = false});
    if (alta.ok) comun::imprimir("Causa agregada a la lista de seguimiento con expediente definido.");
    // A false ok is reported as an entry already on the list: the task still ends normally, with 0
    // saved, and the caller gets the resolved result.
    tarea.terminar({.guardados = alta.ok ? 1 : 0, .mensaje = alta.ok ? "" : "La causa ya está en la lista de seguimiento."});
    return alta;
  } catch (const comun::FinDeEntrada&) {
    // Input that ran out passes through without being printed as an error of the add.
    throw;
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error al agregar causa manualmente: ") + e.what());
    // Rethrown after printing, so the caller sees the failure; terminar is not reached on this
    // path.
    throw;
  }
}

}  // namespace

AltaManual agregar_causa_manual_con_resolucion() {
  return progreso::correr_como_tarea({.tipo = progreso::TipoTarea::alta_manual}, agregar);
}

}  // namespace tramelio
