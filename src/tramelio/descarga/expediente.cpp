// The whole case-file download: the walk over every page with its checkpoint,
// the desktop's entry and the console's.
#include <set>

#include "comun/archivos.h"
#include "comun/detencion.h"
#include "comun/errores.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

constexpr int kHilosDescarga = 3;
// The last screen stays in view this long before the browser closes.
constexpr int kEsperaCierreEscritorioMs = 3000;
constexpr int kEsperaCierreConsolaMs = 15000;

const char* const kSesionPerdidaEnPagina = "La sesión de Lex se perdió durante la descarga del expediente.";
const char* const kSesionPerdidaAntesDeAvanzar =
    "La sesión de Lex se perdió justo antes de avanzar a la siguiente página.";

Checkpoint checkpoint_de(const Causa& causa, bool excluir_cedulas, int pagina, const std::optional<int>& opcion) {
  return {.causa = causa,
          .excluir_cedulas = excluir_cedulas,
          .pagina_logica = pagina,
          .resultado_opcion = opcion,
          .fecha = comun::marca_registro()};
}

constexpr int kMaxPaginas = 100;

// A checkpoint of this download, the case file aside: the cause, the
// reference that names its folder and the notices choice, at a page inside
// the walk's limit.
std::optional<Checkpoint> checkpoint_de_la_causa(const Causa& causa, bool excluir_cedulas, int max_paginas) {
  std::optional<Checkpoint> cp = cargar_checkpoint();
  if (!cp || !cp->de_descarga_expediente()) return std::nullopt;
  if (cp->causa != causa || cp->excluir_cedulas != excluir_cedulas) return std::nullopt;
  const std::optional<std::int64_t> pagina = cp->pagina_logica;
  if (!pagina || *pagina < 1 || *pagina > max_paginas) return std::nullopt;
  return cp;
}

// The page the walk resumes from: only a checkpoint of this very download
// (its cause, and the chosen case file too) resumes.
std::optional<int> pagina_a_retomar(const Causa& causa, bool excluir_cedulas, const std::optional<int>& opcion,
                                    int max_paginas) {
  const std::optional<Checkpoint> cp = checkpoint_de_la_causa(causa, excluir_cedulas, max_paginas);
  if (!cp || cp->resultado_opcion != opcion) return std::nullopt;
  return static_cast<int>(*cp->pagina_logica);
}

// The task's start, before the case file is chosen: the page a checkpoint of this cause offers.
progreso::TareaIniciada inicio_de_descarga(const Causa& causa, bool excluir_cedulas) {
  const std::optional<Checkpoint> cp = checkpoint_de_la_causa(causa, excluir_cedulas, kMaxPaginas);
  return {.tipo = progreso::TipoTarea::descarga_expediente,
          .descripcion = causa.texto_con_referencia(),
          .retomada_desde = cp ? std::optional<int>(static_cast<int>(*cp->pagina_logica)) : std::nullopt};
}

// How a walk that ended ended: complete when every proceeding is accounted
// for and no document is left pending.
progreso::TareaTerminada fin_de_descarga(const ResumenDescarga& resumen, const progreso::CuentaDocumentos& documentos) {
  const bool completa = resumen.completitud.todas_registradas() && resumen.completitud.pendientes == 0 &&
                        documentos.fallidos() == 0;
  return {.fin = completa ? progreso::FinTarea::completa : progreso::FinTarea::incompleta,
          .guardados = documentos.guardados(),
          .fallidos = documentos.fallidos(),
          .de_antes = resumen.retomada ? resumen.retomada->documentos_de_antes : 0,
          .retomada_desde = resumen.retomada ? std::optional<int>(resumen.retomada->desde_pagina) : std::nullopt};
}

// The jobs of the walk with the page counter they were handed over under.
struct TrabajosDelRecorrido {
  std::vector<TrabajoDescarga> trabajos;
  std::vector<int> paginas;

  // The first page whose documents have not all settled (finished, saved or
  // not); `actual` when every earlier one has. A resumed walk goes back to it,
  // so a document in flight when the walk stopped is never lost.
  int primera_pagina_sin_asentar(int actual) const {
    for (std::size_t i = 0; i < trabajos.size(); ++i) {
      if (!trabajos[i].terminado()) return std::min(paginas[i], actual);
    }
    return actual;
  }
};

std::string texto_firma(const std::optional<std::string>& firma) { return firma.value_or("None"); }

// What the walk shares between its pages.
struct EstadoRecorrido {
  navegador::Pagina& page;
  const Causa& causa;
  bool excluir_cedulas;
  std::optional<int> opcion;
  int max_paginas;
  // The first page whose documents are handed over: a resumed walk passes
  // the pages before it (all settled in the run that stopped) without a pass,
  // the first page shown aside, which is always walked.
  int desde;
  std::shared_ptr<const MapaCookies> cookies;
  PoolDescargas& pool;
  IndiceDelRecorrido indice;  // the rows met, on their way to the folder's index
  std::shared_ptr<progreso::CuentaDocumentos> documentos = progreso::documentos_de_la_tarea();
  TrabajosDelRecorrido trabajos;
  std::set<std::string> firmas_vistas;
  // The page read last, in the agile mode: the next one is whole once it
  // has as much (tabla_de_actuaciones_tras).
  std::optional<HuellaTabla> anterior;
  ResumenDescarga resumen;
  // False when the limit cut the case file short: the checkpoint then stays.
  bool completo = true;
  // False when the walk stopped before the table's end: the pages after it were not seen.
  bool hasta_el_final = true;
  int ultima_pagina = 0;  // where the limit stopped the walk
  // The page a failed move could not reach: the download fails once what it
  // handed over has settled, and its checkpoint goes on from there.
  std::optional<int> no_alcanzada;
};

bool ya_bajada_antes(const EstadoRecorrido& r, int p) { return p > 1 && p < r.desde; }

Guarda tabla_de_la_pagina(const EstadoRecorrido& r) {
  return r.anterior ? tabla_de_actuaciones_tras(*r.anterior) : tabla_de_actuaciones();
}

// What page p, settled, leaves for the next one's guard: nothing when it was
// only passed through (it was not waited for), or when it cannot be read now.
void anotar_huella(EstadoRecorrido& r, int p) {
  r.anterior.reset();
  if (!modo_agil() || ya_bajada_antes(r, p)) return;
  try {
    r.anterior = huella_de_la_tabla(r.page);
  } catch (const navegador::NavegadorCerrado&) {
    throw;
  } catch (const navegador::PaginaCaida&) {
    throw;
  } catch (const navegador::Error&) {
    // The next page then waits for its stillness.
  }
}

// The page to resume from is the first whose documents had not settled
// before the index was written, or whose rows the index does not have yet:
// every page a resumed walk passes over has its documents in the folder and
// its rows in the index, whatever moment a cut comes at.
void guardar_checkpoint_de_pagina(EstadoRecorrido& r, int p) {
  const int sin_asentar = r.trabajos.primera_pagina_sin_asentar(std::max(p, r.desde));
  r.indice.volcar_si_toca();
  const int pendiente = std::min(sin_asentar, r.indice.primera_pagina_sin_escribir(std::max(p, r.desde)));
  guardar_checkpoint(checkpoint_de(r.causa, r.excluir_cedulas, pendiente, r.opcion));
}

void pasar_pagina(EstadoRecorrido& r, int p) {
  if (ya_bajada_antes(r, p)) {
    comun::imprimir("  ↷ Esta página ya se bajó en la descarga anterior. Sigo hasta la página " +
                    std::to_string(r.desde) + ".");
    return;
  }
  ++r.resumen.paginas_recorridas;
  const ResultadoPagina pasada = descargar_documentos_pagina_actual(r.page, tabla_de_la_pagina(r), r.causa,
                                                                   r.excluir_cedulas, &r.pool, r.trabajos.trabajos,
                                                                   r.cookies, &r.indice, r.documentos);
  r.trabajos.paginas.resize(r.trabajos.trabajos.size(), p);
  r.indice.fueron_de_la_pagina(p);
  r.resumen.archivos_descargados += pasada.descargados;
  r.resumen.multimedia_encolados += pasada.encolados;
  r.resumen.errores += pasada.fallidos;
}

// Moves on from page p; false when the walk ends here.
bool avanzar_desde(EstadoRecorrido& r, int p) {
  if (sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaAntesDeAvanzar);
  const Avance avance = intentar_avanzar_pagina_actuaciones(r.page, p + 1);
  // A move that failed because the login went away is no end of the case file.
  if (avance != Avance::avanzo && sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
  if (avance == Avance::ultima_pagina) {
    comun::imprimir("Es la última página del expediente. El recorrido termina acá.");
    return false;
  }
  if (avance == Avance::fallo) {
    comun::imprimir("No encontré forma de avanzar. El recorrido se detiene acá.");
    r.hasta_el_final = false;
    r.no_alcanzada = std::min(p + 1, r.max_paginas);
    return false;
  }
  const std::optional<std::string> nueva = obtener_primer_href_descarga(r.page);
  if (nueva && r.firmas_vistas.count(*nueva)) {
    comun::imprimir("Se llegó a una página ya recorrida. Termino para evitar bucle.");
    return false;
  }
  if (p >= r.max_paginas) {
    comun::imprimir("El expediente tiene más de " + std::to_string(r.max_paginas) +
                    " páginas: la descarga llegó hasta la " + std::to_string(p) +
                    " y quedó incompleta. El punto de control queda guardado.");
    ++r.resumen.errores;
    r.completo = false;
    r.hasta_el_final = false;
    r.ultima_pagina = p;
    return false;
  }
  return true;
}

void recorrer(EstadoRecorrido& r) {
  for (int p = 1; p <= r.max_paginas; ++p) {
    comun::detener_si_se_pidio();
    // The pause lets a page settle before it is read; a page only passed
    // through is not read, and the move that reached it has waited already.
    if (!ya_bajada_antes(r, p)) pausa_o_condicion(r.page, 2000, tabla_de_la_pagina(r));
    if (sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
    comun::imprimir();
    comun::imprimir("=== Página de actuaciones " + std::to_string(p) + " ===");
    guardar_checkpoint_de_pagina(r, p);
    progreso::emitir(progreso::PaginaEnCurso{p, ultima_pagina_a_la_vista(r.page, p)});

    const std::optional<std::string> firma = obtener_primer_href_descarga(r.page);
    comun::imprimir("Firma de página actual: " + texto_firma(firma));
    if (!firma) {
      // A login lost since the check above also leaves a page without
      // documents: that is no end of the case file.
      if (sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
      comun::imprimir("No encontré firma de descarga en esta página. Termino recorrido.");
      return;
    }
    if (!r.firmas_vistas.insert(*firma).second) {
      comun::imprimir("Esta página ya fue recorrida antes. Termino para evitar bucle.");
      return;
    }
    pasar_pagina(r, p);
    anotar_huella(r, p);
    if (!avanzar_desde(r, p)) return;
  }
}

// A walk asked to stop gives up the documents on their way (their transfers
// end at once, and the jobs not begun never begin) and waits for that, so
// none of their temporaries outlives the task. The checkpoint stays as the
// page's top wrote it: every document not settled then is fetched again.
void abandonar_documentos(EstadoRecorrido& r) {
  comun::imprimir("Descarga detenida a pedido: abandono los documentos en curso. El punto de control queda guardado "
                  "para retomar.");
  r.pool.cerrar();
}

// A walk that fails still leaves in the index what has settled so far.
void recorrer_y_anotar(EstadoRecorrido& r) {
  try {
    recorrer(r);
  } catch (const comun::TareaDetenida&) {
    abandonar_documentos(r);
    r.indice.volcar();
    throw;
  } catch (...) {
    r.indice.volcar();
    throw;
  }
}

void esperar_al_pool(EstadoRecorrido& r) {
  try {
    const ConteoDescargas conteo = esperar_descargas_multimedia(r.trabajos.trabajos);
    r.resumen.multimedia_descargados += conteo.descargados;
    r.resumen.errores += conteo.fallidos;
  } catch (const comun::TareaDetenida&) {
    abandonar_documentos(r);
    r.indice.volcar();
    throw;
  } catch (...) {
    r.pool.cerrar();
    throw;
  }
  r.pool.cerrar();
}

}  // namespace

ResumenDescarga descargar_todo_el_expediente(navegador::Pagina& page, const Causa& causa, bool excluir_cedulas,
                                             int max_paginas, const std::optional<int>& resultado_opcion) {
  comun::imprimir("Iniciando descarga de todas las páginas del expediente...");
  const std::optional<int> retomada = pagina_a_retomar(causa, excluir_cedulas, resultado_opcion, max_paginas);
  if (retomada) {
    comun::imprimir("Se detectó una descarga anterior incompleta.");
    comun::imprimir("Intentaré retomar desde la página " + std::to_string(*retomada) + ".");
  }
  // Documents a killed walk was writing are fetched again whole; their halves go.
  comun::borrar_temporales_abandonados(obtener_o_crear_carpeta_causa(causa));

  try {
    navegador::Contexto contexto = page.contexto();
    PoolDescargas pool(kHilosDescarga);
    EstadoRecorrido r{page,
                      causa,
                      excluir_cedulas,
                      resultado_opcion,
                      max_paginas,
                      retomada.value_or(1),
                      std::make_shared<const MapaCookies>(construir_cookies_para_http(contexto)),
                      pool,
                      IndiceDelRecorrido(obtener_o_crear_carpeta_causa(causa), causa.texto())};
    recorrer_y_anotar(r);
    comun::imprimir();
    comun::imprimir("Recorrido terminado.");
    esperar_al_pool(r);
    r.indice.volcar();
    r.resumen.completitud = r.indice.completitud(r.hasta_el_final, r.desde > 2);
    if (retomada) {
      r.resumen.retomada = Retomada{*retomada, r.desde > 2 ? r.indice.documentos_de_filas_no_vistas() : 0};
    }
    if (r.no_alcanzada) {
      // Everything handed over has settled and is in the index: the next download goes on from the page not reached.
      guardar_checkpoint_de_pagina(r, *r.no_alcanzada);
      const std::string pagina = std::to_string(*r.no_alcanzada);
      throw ErrorTramelio("No pude llegar a la página " + pagina +
                          " del expediente: la descarga quedó incompleta. Las páginas anteriores quedaron "
                          "procesadas y el punto de control queda guardado para retomar desde la página " +
                          pagina + ".");
    }
    if (r.completo) {
      limpiar_checkpoint();
    } else {
      // Everything has settled and is in the index: the next download goes on from the last page.
      guardar_checkpoint_de_pagina(r, r.ultima_pagina);
    }
    return r.resumen;
  } catch (const navegador::Error& e) {
    fallar_si_navegador_perdido(e);
    throw;
  }
}

ConteoDescargas esperar_descargas_multimedia(std::vector<TrabajoDescarga>& futuros_multimedia) {
  ConteoDescargas conteo;
  comun::imprimir();
  if (futuros_multimedia.empty()) {
    comun::imprimir("No hay descargas multimedia en paralelo para esperar.");
    return conteo;
  }
  comun::imprimir("Esperando finalización de " + std::to_string(futuros_multimedia.size()) +
                  " descarga(s) multimedia lanzadas en paralelo...");
  esperar_en_orden_de_fin(futuros_multimedia, [&](const TrabajoDescarga& t) {
    try {
      if (t.resultado()) {
        ++conteo.descargados;
      } else {
        ++conteo.fallidos;
      }
    } catch (const std::exception& e) {
      // A job the stop gave up is no failed document: the stop goes on up.
      comun::detener_si_se_pidio();
      comun::imprimir("  ❌ Error inesperado en tarea multimedia: " + comun::describir_error(e));
      ++conteo.fallidos;
    }
  });
  comun::imprimir();
  comun::imprimir("Descargas multimedia paralelas terminadas.");
  comun::imprimir("Multimedia descargados: " + std::to_string(conteo.descargados));
  comun::imprimir("Multimedia fallidos: " + std::to_string(conteo.fallidos));
  return conteo;
}

namespace {

MetadatosDescarga descargar_con_metadata(const Credenciales& credenciales, const Causa& causa, bool excluir_cedulas) {
  asegurar_estructura();
  SesionPortal sesion = abrir_portal();
  const CierreDiferido cierre(sesion, kEsperaCierreEscritorioMs);
  navegador::Pagina consulta = ingresar_y_abrir_consultas(sesion, credenciales);
  completar_busqueda_unificada(consulta, causa);
  MetadatosDescarga metadatos;
  metadatos.resultado = resolver_resultado_o_expediente_directo(consulta, causa);

  const std::vector<Actuacion> actuaciones = obtener_actuaciones_visibles(consulta);
  if (!actuaciones.empty()) metadatos.ultima_actuacion = {actuaciones.front().fecha, actuaciones.front().firma};

  metadatos.resumen_descarga =
      descargar_todo_el_expediente(consulta, causa, excluir_cedulas, kMaxPaginas, metadatos.resultado.opcion_elegida);
  metadatos.carpeta_causa = obtener_o_crear_carpeta_causa(causa);
  return metadatos;
}

}  // namespace

MetadatosDescarga descargar_expediente_y_devolver_metadata(const Credenciales& credenciales, const Causa& causa,
                                                           bool excluir_cedulas) {
  return progreso::correr_como_tarea(inicio_de_descarga(causa, excluir_cedulas), [&](progreso::TareaEnCurso& tarea) {
    MetadatosDescarga metadatos = descargar_con_metadata(credenciales, causa, excluir_cedulas);
    tarea.terminar(fin_de_descarga(metadatos.resumen_descarga, tarea.documentos()));
    return metadatos;
  });
}

namespace {

// Is every proceeding accounted for, and how.
void mostrar_completitud(const CompletitudDescarga& c) {
  comun::imprimir("Actuaciones del expediente: " + std::to_string(c.total()));
  comun::imprimir("  Guardadas: " + std::to_string(c.guardadas));
  comun::imprimir("  Pendientes: " + std::to_string(c.pendientes));
  comun::imprimir("  Excluidas: " + std::to_string(c.excluidas));
  comun::imprimir("  Sin documento: " + std::to_string(c.sin_documento));
  if (c.sin_desenlace > 0) {
    comun::imprimir("  Sin resultado conocido: " + std::to_string(c.sin_desenlace));
  }
  if (c.todas_registradas()) {
    comun::imprimir(std::string("Todas las actuaciones quedaron registradas en el índice de la carpeta (") +
                    kIndiceExpedienteHtml + ").");
  } else if (!c.hasta_el_final) {
    comun::imprimir("Ojo: el recorrido no llegó al final del expediente; puede haber actuaciones sin revisar.");
  } else {
    comun::imprimir("Ojo: no todas las actuaciones quedaron registradas en el índice de la carpeta.");
  }
}

// What the lawyer wants to know at the end: how it went and where the files are.
void mostrar_resumen_descarga(const ResumenDescarga& resumen, const std::string& carpeta) {
  comun::imprimir();
  comun::imprimir("Resumen de la descarga:");
  comun::imprimir("  Páginas recorridas: " + std::to_string(resumen.paginas_recorridas));
  comun::imprimir("  Documentos encolados: " + std::to_string(resumen.multimedia_encolados));
  comun::imprimir("  Documentos en la carpeta (nuevos o ya existentes): " +
                  std::to_string(resumen.multimedia_descargados));
  comun::imprimir("  Errores: " + std::to_string(resumen.errores));
  comun::imprimir("Los documentos están en: " + carpeta);
  mostrar_completitud(resumen.completitud);
}

// `causa` is the one the documents went under, without a reference.
void ofrecer_seguimiento(const Causa& causa, const ResultadoSeleccionado& resultado) {
  if (!es_respuesta_si(comun::pedir_linea("¿Querés agregar esta causa a la lista de seguimiento? (s/n): "))) return;
  Causa con_referencia = causa;
  con_referencia.referencia =
      comun::recortar(comun::pedir_linea("Referencia rápida para identificar la causa (opcional): "));
  // The documents were stored in the folder named without the reference: the
  // entry points there, so the first check finds them.
  agregar_causa_lista_seguimiento({.causa = con_referencia,
                                   .modo_alta = "descarga_completa",
                                   .resultado = resultado,
                                   .expediente_pendiente_seleccion = false,
                                   .carpeta_causa = obtener_o_crear_carpeta_causa(causa),
                                   .seguimiento_inicializado = false});
}

}  // namespace

namespace {

// The console's download once it has what it asked: a failure after the login prints its line.
void descargar_en_consola(const Credenciales& credenciales, const Causa& causa, bool excluir,
                          progreso::TareaEnCurso& tarea) {
  SesionPortal sesion = abrir_portal();
  const CierreDiferido cierre(sesion, kEsperaCierreConsolaMs);
  try {
    navegador::Pagina consulta = ingresar_y_abrir_consultas(sesion, credenciales);
    completar_busqueda_unificada(consulta, causa);
    const ResultadoSeleccionado resultado = abrir_resultado(consulta, causa);
    const ResumenDescarga resumen =
        descargar_todo_el_expediente(consulta, causa, excluir, kMaxPaginas, resultado.opcion_elegida);
    tarea.terminar(fin_de_descarga(resumen, tarea.documentos()));
    mostrar_resumen_descarga(resumen, obtener_o_crear_carpeta_causa(causa));
    ofrecer_seguimiento(causa, resultado);
  } catch (const comun::FinDeEntrada&) {
    throw;
  } catch (const std::exception& e) {
    tarea.fallo(e);
    comun::imprimir(std::string("Error: ") + e.what());
  }
}

}  // namespace

void descargar_expediente_consola() {
  asegurar_estructura();
  const Credenciales credenciales = pedir_credenciales();
  const Causa causa = pedir_datos_causa();
  const bool excluir =
      es_respuesta_si(comun::pedir_linea("¿Querés excluir las cédulas de la descarga? (s/n): "));
  progreso::correr_como_tarea(inicio_de_descarga(causa, excluir), [&](progreso::TareaEnCurso& tarea) {
    descargar_en_consola(credenciales, causa, excluir, tarea);
  });
}

}  // namespace tramelio
