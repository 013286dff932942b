// Checking watched causes: one login, then for each cause the search, the
// same case file as before, its proceedings against the stored reference,
// the new documents, and the report of the run.
//
// The check is careful in one direction: when the reference does not show,
// nothing is downloaded and the cause is reported as uncertain.
#include <algorithm>
#include <functional>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/detencion.h"
#include "comun/salida.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/progreso.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"
#include "tramelio/seguimiento/novedades.h"
#include "tramelio/seguimiento/revision_causa.h"

namespace tramelio {
namespace {

using navegador::Pagina;

constexpr int kEsperaCierreMs = 3000;
// Bounds the walk back through a case file; a reference not met within these pages makes the
// result uncertain, not "no news".
constexpr int kMaxPaginasSeguimiento = 30;

std::string texto_actuacion(const Actuacion& a) { return a.fecha + " | " + a.detalle; }

// Store as a check keeps an entry it is done with.
void guardar_chequeada(EntradaSeguimiento& entrada) {
  // A cause that fails with an exception does not get here, so its last-check time stays the
  // earlier one. The update's result is ignored on purpose of the flow: an entry removed from the
  // list meanwhile is not written and the check goes on.
  entrada.ultimo_chequeo = comun::marca_registro();
  actualizar_causa_en_lista(entrada);
}

// Saves the resolved case file at once, before its proceedings are read, so a later failure in
// this cause does not lose it. The update also refreshes the entry's stored record and position,
// which lets the save at the end of the check find it although resultado_texto has changed.
void resolver_y_guardar(Pagina& consulta, EntradaSeguimiento& entrada) {
  const ResultadoSeleccionado r = resolver_resultado_o_expediente_directo(consulta, entrada.causa);
  entrada.resultado_opcion = r.opcion_elegida;
  entrada.resultado_fila_index = r.fila_index;
  entrada.resultado_texto = r.texto_resultado;
  entrada.expediente_pendiente_seleccion = false;
  actualizar_causa_en_lista(entrada);
}

void abrir_expediente(Pagina& consulta, EntradaSeguimiento& entrada) {
  if (entrada.resultado_texto.value_or("").empty()) {
    comun::imprimir("La causa no tenía expediente definido guardado. Intento resolverlo automáticamente...");
    resolver_y_guardar(consulta, entrada);
    comun::imprimir("Expediente resuelto y guardado automáticamente para futuros chequeos.");
    return;
  }
  std::optional<OtroExpediente> otro;
  try {
    otro = abrir_resultado_guardado(consulta, entrada);
  } catch (const std::exception& e) {
    comun::detener_si_se_pidio();
    comun::imprimir(std::string("No pude abrir el expediente guardado: ") + e.what());
    comun::imprimir("Intento resolverlo nuevamente desde la lista de resultados...");
    resolver_y_guardar(consulta, entrada);
    comun::imprimir("Expediente reidentificado y guardado nuevamente para futuros chequeos.");
    return;
  }
  // Another case file's proceedings say nothing of the chosen one: neither
  // its news nor a reference come from there, and the entry stays as it was.
  if (otro) {
    throw ErrorTramelio("El expediente elegido para esta causa (" + otro->guardado +
                        ") ya no figura entre los resultados de la búsqueda; se abrió en su lugar " + otro->abierto +
                        ", que es otro expediente. No comparé sus actuaciones ni descargué nada: revisá la causa y, "
                        "si corresponde, volvé a agregarla eligiendo el expediente que corresponde.");
  }
}

// The folder the cause's documents go to, rid of what a killed run left half written.
std::string carpeta_de(EntradaSeguimiento& entrada) {
  // The folder found is kept in the entry but reaches the file only with the caller's next save.
  if (entrada.carpeta_causa.empty()) entrada.carpeta_causa = obtener_o_crear_carpeta_causa(entrada.causa);
  // Also done for a remembered folder, which may have been deleted since; the clean-up after it
  // needs the folder to exist.
  comun::crear_carpetas(entrada.carpeta_causa);
  comun::borrar_temporales_abandonados(entrada.carpeta_causa);
  return entrada.carpeta_causa;
}

void observar(DetalleCausa& detalle, const std::string& texto) { detalle.observaciones.push_back(texto); }

// Changes the entry in memory only; the caller has to save it.
void mover_referencia(EntradaSeguimiento& entrada, const Actuacion& a) {
  entrada.ultima_actuacion = {a.fecha, a.firma};
  entrada.ultima_referencia_tipo = "ultima_actuacion";
}

// Gives a cause its first reference. The entry counts as initialized only once the base proceeding
// has been downloaded; otherwise the flag stays false and the next check starts here again, with
// whatever proceeding is then the latest.
void inicializar(Chequeo& ch, EntradaSeguimiento& entrada, DetalleCausa& detalle, const Actuacion& actual) {
  comun::imprimir("La causa está sin inicializar. Tomo la última actuación visible como referencia base.");
  observar(detalle, "La causa no estaba inicializada. Se tomó la última actuación visible como referencia base.");
  const std::string carpeta = carpeta_de(entrada);
  // Asked before the download, since afterwards the file would be there either way and the report
  // could not tell the two cases apart.
  const bool ya_existia = actuacion_ya_descargada(actual, carpeta);
  const bool descargado = descargar_actuacion_a_carpeta(ch.consulta, actual, carpeta, false);
  detalle.novedades.push_back(armar_detalle_actuacion_reporte(actual, carpeta, descargado, ya_existia));
  // Counted as without news even if the base download fails: there was no reference to compare
  // with.
  ++ch.resumen.causas_sin_novedades;
  if (!descargado) {
    comun::imprimir("No se pudo descargar la actuación base para inicializar el seguimiento.");
    observar(detalle, "No se pudo descargar la actuación base para inicializar.");
    guardar_chequeada(entrada);
    return;
  }
  comun::imprimir("Seguimiento inicializado correctamente.");
  comun::imprimir("Referencia base: " + texto_actuacion(actual));
  mover_referencia(entrada, actual);
  // Reference and flag are set together before the single save, so the list never holds an
  // initialized entry whose new reference was not written.
  entrada.seguimiento_inicializado = true;
  guardar_chequeada(entrada);
  ++ch.resumen.archivos_descargados;
}

void bajar_novedades(Chequeo& ch, EntradaSeguimiento& entrada, DetalleCausa& detalle,
                     const std::vector<Actuacion>& nuevas) {
  comun::imprimir("Se detectaron " + std::to_string(nuevas.size()) + " actuación(es) nueva(s):");
  for (const Actuacion& a : nuevas) comun::imprimir("- " + texto_actuacion(a));
  detalle.hubo_novedades = true;
  detalle.cantidad_novedades = static_cast<std::int64_t>(nuevas.size());
  ++ch.resumen.causas_con_novedades;
  // Counts what was detected, not what was downloaded: 3 new proceedings with 1 file saved add 3
  // here and 1 to archivos_descargados.
  ch.resumen.novedades_totales_detectadas += detalle.cantidad_novedades;

  const DescargaNovedades lote = descargar_actuaciones_nuevas_con_detalle(ch.consulta, nuevas, carpeta_de(entrada), true);
  detalle.novedades = lote.detalles;
  ch.resumen.archivos_descargados += lote.descargadas;
  if (lote.descargadas > 0) {
    comun::imprimir("Se descargaron " + std::to_string(lote.descargadas) +
                    " actuación(es) nueva(s) y se actualizó la referencia.");
    // One download is enough to move the reference, and it goes to the first of the batch. When
    // none succeeds it stays put, so the next check detects the same proceedings again.
    mover_referencia(entrada, nuevas.front());
  } else {
    // A single skipped multimedia item among the details selects the multimedia message.
    const bool multimedia = std::any_of(lote.detalles.begin(), lote.detalles.end(),
                                        [](const DetalleActuacion& d) { return d.omitido_multimedia; });
    const std::string texto = multimedia
                                  ? "Se detectaron novedades, pero fueron omitidas por ser archivos multimedia."
                                  : "Se detectaron novedades, pero no se pudo descargar ninguna.";
    comun::imprimir(texto);
    observar(detalle, texto);
  }
  guardar_chequeada(entrada);
}

// The walk stopped at a page it could not reach, before the reference: what
// lies beyond is unknown, so nothing is downloaded and the reference stays.
// The cause's check fails (its entry is not stored), which the report counts.
[[noreturn]] void no_llego_a_la_referencia(DetalleCausa& detalle, int pagina) {
  const std::string n = std::to_string(pagina);
  comun::imprimir("No pude llegar a la página " + n + " del expediente, y la referencia guardada no estaba antes.");
  comun::imprimir("Por prudencia, no se descargará nada automáticamente en esta revisión.");
  observar(detalle, "No se pudo llegar a la página " + n +
                        " del expediente antes de dar con la referencia guardada. No se descargó nada por prudencia.");
  observar(detalle, "Resultado incierto: no fue posible determinar novedades porque el recorrido no llegó hasta la "
                    "referencia.");
  throw ErrorTramelio("No pude llegar a la página " + n +
                      " del expediente, así que no sé si hay novedades. La referencia guardada no cambió: el "
                      "próximo chequeo la vuelve a buscar.");
}

void buscar_novedades(Chequeo& ch, EntradaSeguimiento& entrada, DetalleCausa& detalle, const Actuacion& actual) {
  comun::imprimir("La causa ya está inicializada. Busco novedades desde la referencia guardada.");
  const RecoleccionActuaciones r = recolectar_actuaciones_hasta_referencia(
      ch.consulta, entrada.ultima_actuacion.firma.value_or(""), kMaxPaginasSeguimiento);
  // The walk may have been led to another case file's pages: neither its news
  // nor a reference it lacks are this cause's.
  if (ch.comprueba_expediente) comprobar_expediente_de_la_causa(ch.consulta, entrada.causa);
  if (!r.referencia_encontrada && r.pagina_no_alcanzada) {
    no_llego_a_la_referencia(detalle, *r.pagina_no_alcanzada);
  }
  if (!r.referencia_encontrada) {
    comun::imprimir("No encontré la referencia guardada en las páginas recorridas del expediente.");
    comun::imprimir("Por prudencia, no se descargará nada automáticamente en esta revisión.");
    observar(detalle,
             "No se encontró la referencia guardada en las páginas recorridas del expediente. No se descargó nada por "
             "prudencia.");
    observar(detalle, "Resultado incierto: no fue posible determinar novedades porque la referencia no apareció.");
    // Uncertain is no answer: the report counts it with the causes that need a look.
    ++ch.resumen.causas_con_error;
    guardar_chequeada(entrada);
    return;
  }
  if (r.actuaciones_nuevas.empty()) {
    comun::imprimir("Sin novedades.");
    comun::imprimir("Referencia actual: " + texto_actuacion(actual));
    observar(detalle, "No había novedades.");
    guardar_chequeada(entrada);
    ++ch.resumen.causas_sin_novedades;
    return;
  }
  bajar_novedades(ch, entrada, detalle, r.actuaciones_nuevas);
}

void revisar_causa(Chequeo& ch, EntradaSeguimiento& entrada, DetalleCausa& detalle) {
  marcar_pedido_de_pagina(ch.consulta);
  ch.consulta.ir_a(ch.base, navegador::Carga::load, tiempo_navegador(navegador::kTiempoNavegacion));
  pausa_o_condicion(ch.consulta, 2000, pagina_asentada());
  completar_busqueda_unificada(ch.consulta, entrada.causa);
  abrir_expediente(ch.consulta, entrada);
  if (ch.comprueba_expediente) comprobar_expediente_de_la_causa(ch.consulta, entrada.causa);
  const std::vector<Actuacion> actuaciones = obtener_actuaciones_visibles(ch.consulta);
  ++ch.resumen.causas_revisadas;
  if (actuaciones.empty()) {
    comun::imprimir("No se encontró ninguna actuación descargable visible.");
    observar(detalle, "No se encontraron actuaciones descargables visibles.");
    guardar_chequeada(entrada);
    ++ch.resumen.causas_sin_novedades;
    return;
  }
  const Actuacion& actual = actuaciones.front();
  detalle.ultima_detectada = texto_actuacion(actual);
  if (entrada.seguimiento_inicializado) {
    buscar_novedades(ch, entrada, detalle, actual);
  } else {
    inicializar(ch, entrada, detalle, actual);
  }
}

// One cause's failure is that cause's: it goes into its report entry. A
// stop is the check's: the cause in course counts as not checked (its counts
// go back; its entry, never stored as checked, stays as it was).
DetalleCausa revisar_sin_detener_el_chequeo(Chequeo& ch, EntradaSeguimiento& entrada) {
  DetalleCausa detalle = nuevo_detalle_causa(entrada);
  const ResumenSeguimiento antes = ch.resumen;
  try {
    revisar_causa(ch, entrada, detalle);
  } catch (const comun::FinDeEntrada&) {
    throw;
  } catch (const std::exception& e) {
    if (comun::detencion_pedida()) {
      ch.resumen = antes;
      throw comun::TareaDetenida();
    }
    if (ch.otro_expediente_se_reintenta && dynamic_cast<const CausaParaUnaPestana*>(&e)) throw;
    comun::imprimir(std::string("Error al revisar esta causa: ") + e.what());
    detalle.error = e.what();
    ++ch.resumen.causas_con_error;
  }
  return detalle;
}

}  // namespace

DetalleCausa revisar_causa_numerada(Chequeo& ch, std::vector<EntradaSeguimiento>& causas, std::size_t i,
                                    const Variante& variante) {
  comun::imprimir("\n" + std::string(80, '-'));
  comun::imprimir(variante.linea_de_causa(i + 1, causas.size(), causas[i].causa));
  return revisar_sin_detener_el_chequeo(ch, causas[i]);
}

namespace {

// How far the check got when it was asked to stop, for the report: the
// causes finished, and the first one left as it was (the one in course, or
// the next). Tabs may leave causes unchecked before the last one finished:
// those are named one by one.
std::string texto_de_detencion(const std::vector<EntradaSeguimiento>& causas, const std::vector<bool>& revisadas) {
  const auto ultima = std::find(revisadas.rbegin(), revisadas.rend(), true);
  const auto cola = static_cast<std::size_t>(revisadas.rend() - ultima);  // the first after the last one finished
  std::vector<std::string> salteadas;
  for (std::size_t i = 0; i < cola; ++i) {
    if (!revisadas[i]) salteadas.push_back(causas[i].causa.texto_con_referencia());
  }
  const auto hechas = std::count(revisadas.begin(), revisadas.end(), true);
  std::string texto = "Chequeo detenido a pedido: se revisaron " + std::to_string(hechas) + " de " +
                      std::to_string(causas.size()) + " causa(s).";
  if (salteadas.empty()) {
    if (cola >= causas.size()) return texto;
    const std::string primera = causas[cola].causa.texto_con_referencia();
    if (cola + 1 == causas.size()) return texto + " " + primera + " quedó sin revisar, como estaba en la lista.";
    return texto + " " + primera + " y las siguientes quedaron sin revisar, como estaban en la lista.";
  }
  if (cola < causas.size()) {
    salteadas.push_back(causas[cola].causa.texto_con_referencia() + (cola + 1 < causas.size() ? " y las siguientes" : ""));
  }
  std::string nombres;
  for (const std::string& s : salteadas) nombres += (nombres.empty() ? "" : ", ") + s;
  return texto + " Quedaron sin revisar, como estaban en la lista: " + nombres + ".";
}

progreso::TareaTerminada fin_de_chequeo(const Reporte& reporte, const ResumenSeguimiento& r, bool detenido) {
  progreso::FinTarea fin = progreso::FinTarea::completa;
  if (detenido) {
    fin = progreso::FinTarea::detenida;
  } else if (!reporte.errores.empty()) {
    fin = progreso::FinTarea::fallida;
  } else if (r.causas_con_error > 0) {
    fin = progreso::FinTarea::incompleta;
  }
  return {.fin = fin,
          .guardados = static_cast<int>(r.archivos_descargados),
          .con_novedades = static_cast<int>(r.causas_con_novedades),
          .con_error = static_cast<int>(r.causas_con_error),
          .mensaje = reporte.errores.empty() ? "" : reporte.errores.front()};
}

// The causes one by one, under one login.
void revisar_causas(SesionPortal& sesion, const Credenciales& credenciales, std::vector<EntradaSeguimiento>& causas,
                    const Variante& variante, Reporte& reporte, ResumenSeguimiento& resumen,
                    std::vector<bool>& revisadas) {
  Pagina consulta = ingresar_y_abrir_consultas(sesion, credenciales);
  Chequeo ch{consulta, consulta.url(), resumen};
  comun::imprimir("URL base de consultas para el chequeo: " + ch.base);
  const int pestanas = modo_agil() ? comun::ajustes().pestanas : 1;
  if (pestanas > 1 && causas.size() > 1) {
    revisar_en_pestanas(ch, causas, variante, reporte, revisadas, pestanas);
    return;
  }
  for (std::size_t i = 0; i < causas.size(); ++i) {
    comun::detener_si_se_pidio();
    progreso::emitir(progreso::CausaEnCurso{.indice = static_cast<int>(i + 1),
                                            .total = static_cast<int>(causas.size()),
                                            .causa = causas[i].causa.texto_con_referencia(),
                                            .terminadas = static_cast<int>(i)});
    reporte.detalles.push_back(a_registro(revisar_causa_numerada(ch, causas, i, variante)));
    revisadas[i] = true;
  }
}

ReporteDeCorrida chequear(std::vector<EntradaSeguimiento> causas, const Variante& variante,
                          progreso::TareaEnCurso& tarea) {
  Reporte reporte = iniciar_reporte(kReporteSeguimiento);
  ResumenSeguimiento resumen;
  resumen.causas_totales = static_cast<std::int64_t>(causas.size());
  const Credenciales credenciales = pedir_credenciales();
  SesionPortal sesion = abrir_portal();
  std::vector<bool> revisadas(causas.size(), false);
  bool detenido = false;
  try {
    revisar_causas(sesion, credenciales, causas, variante, reporte, resumen, revisadas);
  } catch (const comun::FinDeEntrada&) {
    throw;
  } catch (const std::exception& e) {
    // A failure of the login while a stop was asked is the stop too.
    detenido = comun::detencion_pedida();
    const std::string texto =
        detenido ? texto_de_detencion(causas, revisadas) : std::string(variante.error_general) + e.what();
    comun::imprimir(texto);
    reporte.errores.push_back(detenido ? texto : e.what());
  }
  try {
    cerrar_sesion_portal(sesion, kEsperaCierreMs);
  } catch (const std::exception&) {
    // The report is what the lawyer reads; a browser that would not close stops nothing.
  }
  const RutasReporte rutas = terminar_reporte(reporte, a_registro(resumen));
  tarea.terminar(fin_de_chequeo(reporte, resumen, detenido));
  return rutas.corrida();
}

// A run with nothing to check writes no report, and says why.
ReporteDeCorrida sin_nada_que_chequear(progreso::TareaEnCurso& tarea, const char* linea, const char* motivo) {
  comun::imprimir(linea);
  tarea.terminar({.mensaje = motivo});
  return {.sin_reporte = motivo};
}

progreso::TareaIniciada inicio_de_chequeo(std::string descripcion = "") {
  return {.tipo = progreso::TipoTarea::chequeo_causas, .descripcion = std::move(descripcion)};
}

}  // namespace

ReporteDeCorrida chequear_causas_lista_seguimiento() {
  return progreso::correr_como_tarea(inicio_de_chequeo(), [](progreso::TareaEnCurso& tarea) {
    std::vector<EntradaSeguimiento> activas;
    for (EntradaSeguimiento& e : cargar_lista_seguimiento()) {
      if (e.activa) activas.push_back(std::move(e));
    }
    if (activas.empty()) {
      const ReporteDeCorrida r =
          sin_nada_que_chequear(tarea, "\nNo hay causas activas en la lista de seguimiento.", "no hay causas activas");
      imprimir_entradas_ilegibles();
      return r;
    }
    comun::imprimir("\n=== CHEQUEAR CAUSAS EN LISTA DE SEGUIMIENTO ===");
    imprimir_entradas_ilegibles();
    return chequear(std::move(activas),
                    {[](std::size_t idx, std::size_t total, const Causa& c) {
                       // A char in front, not "[": GCC 12 at -O3 takes a one-letter literal before a temporary
                       // string for an overlapping copy (-Wrestrict).
                       return '[' + std::to_string(idx) + "/" + std::to_string(total) + "] Revisando " + c.texto();
                     },
                     "Error general al chequear causas: "},
                    tarea);
  });
}

ReporteDeCorrida chequear_una_causa_lista_seguimiento(const std::optional<EntradaSeguimiento>& causa_objetivo) {
  const std::string descripcion = causa_objetivo ? causa_objetivo->causa.texto_con_referencia() : "";
  return progreso::correr_como_tarea(inicio_de_chequeo(descripcion), [&](progreso::TareaEnCurso& tarea) {
    if (!causa_objetivo) {
      return sin_nada_que_chequear(tarea, "\nNo se recibió ninguna causa para revisar.", "no se recibió ninguna causa");
    }
    comun::imprimir("\n=== CHEQUEAR UNA SOLA CAUSA DE LA LISTA DE SEGUIMIENTO ===");
    return chequear({*causa_objetivo},
                    {[](std::size_t, std::size_t, const Causa& c) { return "Revisando solo esta causa: " + c.texto(); },
                     "Error general al chequear la causa: "},
                    tarea);
  });
}

}  // namespace tramelio
