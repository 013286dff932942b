// The whole case-file download: the walk over every page with its checkpoint,
// the desktop's entry and the console's.
#include <set>

#include "comun/archivos.h"
#include "comun/errores.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/seguimiento.h"

namespace tramelio {
namespace {

using comun::Registro;

// Written under "tipo" and compared on reading: a checkpoint holding any other text is ignored and
// the walk starts at page 1, so changing this value gives up the checkpoints already on disk.
constexpr const char* kTipoCheckpoint = "descarga_expediente";
constexpr int kHilosDescarga = 3;
// The last screen stays in view this long before the browser closes.
constexpr int kEsperaCierreEscritorioMs = 3000;
constexpr int kEsperaCierreConsolaMs = 15000;

// Thrown when the loss shows at the top of a page or after a failed move; the message below it is
// for a loss noticed just before the move is tried.
const char* const kSesionPerdidaEnPagina = "La sesión de Lex se perdió durante la descarga del expediente.";
const char* const kSesionPerdidaAntesDeAvanzar =
    "La sesión de Lex se perdió justo antes de avanzar a la siguiente página.";

// Builds what pagina_a_retomar later compares field by field, so a key renamed or dropped here
// must change there too. "fecha" is stored but takes no part in that comparison.
Registro checkpoint_de(const Causa& causa, bool excluir_cedulas, int pagina, const std::optional<int>& opcion) {
  return Registro{{"tipo", kTipoCheckpoint},
                  {"jurisdiccion", causa.jurisdiccion},
                  {"numero", causa.numero},
                  {"anio", causa.anio},
                  {"referencia", causa.referencia},
                  {"excluir_cedulas", excluir_cedulas},
                  {"pagina_logica", pagina},
                  {"resultado_opcion", comun::entero_o_nulo(opcion)},
                  {"fecha", comun::marca_registro()}};
}

// The page the walk resumes from: only a checkpoint of this very download
// (the cause, the reference that names its folder, the chosen case file and
// the notices choice) resumes, and only from a page inside the walk's limit.
std::optional<int> pagina_a_retomar(const Causa& causa, bool excluir_cedulas, const std::optional<int>& opcion,
                                    int max_paginas) {
  // An unreadable checkpoint has already been reported and turned into nullopt by
  // cargar_checkpoint, so it ends up the same as having none: the walk starts at page 1.
  const std::optional<Registro> cp = cargar_checkpoint();
  if (!cp || comun::texto_de(*cp, "tipo") != kTipoCheckpoint) return std::nullopt;
  if (comun::texto_de(*cp, "jurisdiccion") != causa.jurisdiccion || comun::texto_de(*cp, "numero") != causa.numero ||
      comun::texto_de(*cp, "anio") != causa.anio || comun::texto_de(*cp, "referencia") != causa.referencia ||
      comun::booleano_de(*cp, "excluir_cedulas") != excluir_cedulas) {
    return std::nullopt;
  }
  // A checkpoint without this key counts as made without a chosen result, and so matches only a
  // download that has none either.
  const std::optional<std::int64_t> opcion_guardada =
      comun::tiene_clave(*cp, "resultado_opcion") ? comun::entero_exacto((*cp)["resultado_opcion"]) : std::nullopt;
  // Both sides are optionals of the same width, so two empty ones are equal and an empty one
  // differs from any number. Saved 2 against a requested 2 goes on; saved 2 against 3, or against
  // none, starts over.
  if (opcion_guardada != (opcion ? std::optional<std::int64_t>(*opcion) : std::nullopt)) return std::nullopt;
  // A missing page number means page 1, while one that is there but gives no exact integer leaves
  // the optional empty and is refused below.
  const std::optional<std::int64_t> pagina =
      comun::tiene_clave(*cp, "pagina_logica") ? comun::entero_exacto((*cp)["pagina_logica"]) : 1;
  // With a limit of 100, pages 1 and 100 are accepted, 0 and 101 are not. The upper bound also
  // makes the narrowing to int below lossless, since the limit is itself an int.
  if (!pagina || *pagina < 1 || *pagina > max_paginas) return std::nullopt;
  return static_cast<int>(*pagina);
}

// Every counter starts at zero, so a walk that ends on its first page still returns a full summary
// and its readers need not test for missing keys.
Registro resumen_vacio() {
  return Registro{{"paginas_recorridas", 0},
                  {"archivos_descargados", 0},
                  {"multimedia_encolados", 0},
                  {"multimedia_descargados", 0},
                  {"errores", 0}};
}

// The key must be one that resumen_vacio sets, since the current value is read as an int before
// adding.
void sumar(Registro& resumen, const char* clave, int cantidad) {
  resumen[clave] = resumen[clave].get<int>() + cantidad;
}

// The jobs of the walk with the page counter they were handed over under.
struct TrabajosDelRecorrido {
  // Runs parallel to `paginas`: job i was handed over on page paginas[i]. Jobs are appended in
  // walk order, so the page numbers never go down along the list.
  std::vector<TrabajoDescarga> trabajos;
  std::vector<int> paginas;

  // The first page whose documents have not all settled (finished, saved or
  // not); `actual` when every earlier one has. A resumed walk goes back to it,
  // so a document in flight when the walk stopped is never lost.
  int primera_pagina_sin_asentar(int actual) const {
    // Because of that order, the first unfinished job gives the lowest unsettled page. With pages
    // {1, 1, 2, 3}, only the third and fourth jobs running and `actual` 4, the answer is 2.
    for (std::size_t i = 0; i < trabajos.size(); ++i) {
      if (!trabajos[i].terminado()) return std::min(paginas[i], actual);
    }
    return actual;
  }
};

// Only for the printed line; the walk itself tests the optional, so this text never enters the set
// of seen signatures.
std::string texto_firma(const std::optional<std::string>& firma) { return firma.value_or("None"); }

// Closes the browser after the fixed wait on every way out of a task,
// without letting a failure to close hide the task's own error.
class CierreDiferido {
 public:
  CierreDiferido(SesionPortal& sesion, int espera_ms) : sesion_(sesion), espera_ms_(espera_ms) {}
  // Runs during unwinding too, where an exception leaving a destructor would end the program,
  // hence the catch that drops it.
  ~CierreDiferido() {
    try {
      cerrar_sesion_portal(sesion_, espera_ms_);
    } catch (const std::exception&) {
    }
  }
  CierreDiferido(const CierreDiferido&) = delete;
  CierreDiferido& operator=(const CierreDiferido&) = delete;

 private:
  // Held by reference, so the guard must be declared after its session: it is then destroyed first
  // and closes a session that still exists.
  SesionPortal& sesion_;
  int espera_ms_;
};

}  // namespace

// A failed write is printed and not thrown, so a full disk or a locked file costs the ability to
// resume but does not stop the download.
void guardar_checkpoint(const Registro& data) {
  try {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    comun::guardar_json(comun::rutas().CHECKPOINT_FILE, data);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error guardando checkpoint: ") + e.what());
  }
}

std::optional<Registro> cargar_checkpoint() {
  try {
    // No file is the ordinary case of a fresh download and gives nullopt without a message; only a
    // failed read prints one.
    if (!comun::existe(comun::rutas().CHECKPOINT_FILE)) return std::nullopt;
    return leer_archivo_estado(ArchivoEstado::checkpoint);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error leyendo checkpoint: ") + e.what());
    return std::nullopt;
  }
}

// Reached from the walk only after the pool has been waited for, and not when the page limit cut
// it short. Any exception before that leaves the last checkpoint for the next run.
void limpiar_checkpoint() {
  try {
    comun::borrar_archivo(comun::rutas().CHECKPOINT_FILE);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error limpiando checkpoint: ") + e.what());
  }
}

namespace {

// What the walk shares between its pages.
struct EstadoRecorrido {
  // The page, the cause and the pool are borrowed and must outlive this state. The members are
  // filled by position in descargar_todo_el_expediente, so their order has to match the list
  // there.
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
  TrabajosDelRecorrido trabajos;
  // First download link of each page walked so far. A page is recognised by it, not by its number,
  // which is how a portal that shows the same page again is noticed.
  std::set<std::string> firmas_vistas;
  Registro resumen = resumen_vacio();
  // False when the limit cut the case file short: the checkpoint then stays.
  bool completo = true;
};

// With `desde` 5, pages 2, 3 and 4 are passed over while 1 and 5 are walked. With `desde` 1, a
// fresh download, it is false for every page.
bool ya_bajada_antes(const EstadoRecorrido& r, int p) { return p > 1 && p < r.desde; }

void guardar_checkpoint_de_pagina(EstadoRecorrido& r, int p) {
  // Taking the larger of p and `desde` keeps a resumed walk from losing ground. Resuming at 7, the
  // checkpoint written on page 1 still says 7; on page 2 it drops to 1 if a document of page 1 is
  // still in flight, and returns to 7 once that settles.
  const int pendiente = r.trabajos.primera_pagina_sin_asentar(std::max(p, r.desde));
  guardar_checkpoint(checkpoint_de(r.causa, r.excluir_cedulas, pendiente, r.opcion));
}

// Hands over the page's documents and adds up what is known at once. What the queued jobs come to
// is counted later, in esperar_al_pool.
void pasar_pagina(EstadoRecorrido& r, int p) {
  if (ya_bajada_antes(r, p)) {
    comun::imprimir("  ↷ Esta página ya se bajó en la descarga anterior. Sigo hasta la página " +
                    std::to_string(r.desde) + ".");
    return;
  }
  sumar(r.resumen, "paginas_recorridas", 1);
  const ResultadoPagina pasada =
      descargar_documentos_pagina_actual(r.page, r.causa, r.excluir_cedulas, &r.pool, r.trabajos.trabajos, r.cookies);
  // The call above may have appended jobs; the resize labels just the new ones with p. If there
  // were 4 jobs and now there are 7, three entries of p are added and the first four keep their
  // page.
  r.trabajos.paginas.resize(r.trabajos.trabajos.size(), p);
  sumar(r.resumen, "archivos_descargados", pasada.descargados);
  sumar(r.resumen, "multimedia_encolados", pasada.encolados);
  sumar(r.resumen, "errores", pasada.fallidos);
}

// Moves on from page p; false when the walk ends here.
bool avanzar_desde(EstadoRecorrido& r, int p) {
  // Checked before the move as well as after a failed one, so that an expired login is reported as
  // such and not taken for a paging problem.
  if (sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaAntesDeAvanzar);
  const Avance avance = intentar_avanzar_pagina_actuaciones(r.page, p + 1);
  // A move that failed because the login went away is no end of the case file.
  if (avance != Avance::avanzo && sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
  if (avance == Avance::sin_siguiente) {
    comun::imprimir("Es la última página del expediente. El recorrido termina acá.");
    return false;
  }
  // Unlike the last page, a move that changed nothing counts as an error in the summary.
  if (avance == Avance::sin_cambio) {
    comun::imprimir("No encontré forma de avanzar. El recorrido se detiene acá.");
    sumar(r.resumen, "errores", 1);
    return false;
  }
  const std::optional<std::string> nueva = obtener_primer_href_descarga(r.page);
  // Looks the signature up without inserting it: recorrer inserts it on its next turn, and would
  // take the new page for a repeated one if it were already in the set.
  if (nueva && r.firmas_vistas.count(*nueva)) {
    comun::imprimir("Se llegó a una página ya recorrida. Termino para evitar bucle.");
    return false;
  }
  // Tested only after a move to a new page worked, which proves there is more to download. With a
  // limit of 100, a case file of exactly 100 pages ends above as complete; one of 101 gets here
  // from page 100 and is marked incomplete.
  if (p >= r.max_paginas) {
    comun::imprimir("El expediente tiene más de " + std::to_string(r.max_paginas) +
                    " páginas: la descarga llegó hasta la " + std::to_string(p) +
                    " y quedó incompleta. El punto de control queda guardado.");
    sumar(r.resumen, "errores", 1);
    r.completo = false;
    return false;
  }
  return true;
}

// Walks from page 1 even when resuming, since the portal is advanced one page at a time. It ends
// by a return when the pages run out or repeat, and by an exception when the session is lost.
void recorrer(EstadoRecorrido& r) {
  for (int p = 1; p <= r.max_paginas; ++p) {
    // The pause lets a page settle before it is read; a page only passed
    // through is not read, and the move that reached it has waited already.
    if (!ya_bajada_antes(r, p)) comun::esperar_ms(2000);
    if (sesion_lex_perdida(r.page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
    comun::imprimir();
    comun::imprimir("=== Página de actuaciones " + std::to_string(p) + " ===");
    // Saved before the page is read, so a stop in the middle of it resumes at this page and not
    // after it.
    guardar_checkpoint_de_pagina(r, p);

    const std::optional<std::string> firma = obtener_primer_href_descarga(r.page);
    comun::imprimir("Firma de página actual: " + texto_firma(firma));
    if (!firma) {
      comun::imprimir("No encontré firma de descarga en esta página. Termino recorrido.");
      return;
    }
    // insert gives false in `second` when the signature was there already, so the test and the
    // recording are one step.
    if (!r.firmas_vistas.insert(*firma).second) {
      comun::imprimir("Esta página ya fue recorrida antes. Termino para evitar bucle.");
      return;
    }
    pasar_pagina(r, p);
    if (!avanzar_desde(r, p)) return;
  }
}

void esperar_al_pool(EstadoRecorrido& r) {
  try {
    // The walk must be over by now: jobs are counted from the list as it stands, and the pool is
    // closed right after.
    const ConteoDescargas conteo = esperar_descargas_multimedia(r.trabajos.trabajos);
    sumar(r.resumen, "multimedia_descargados", conteo.descargados);
    sumar(r.resumen, "errores", conteo.fallidos);
  } catch (...) {
    // The pool is closed on the failing path too, before the error goes on to the caller.
    r.pool.cerrar();
    throw;
  }
  r.pool.cerrar();
}

}  // namespace

Registro descargar_todo_el_expediente(navegador::Pagina& page, const Causa& causa, bool excluir_cedulas,
                                      int max_paginas, const std::optional<int>& resultado_opcion) {
  comun::imprimir("Iniciando descarga de todas las páginas del expediente...");
  // Has to be read before the walk starts, because its first page overwrites the checkpoint file.
  const std::optional<int> retomada = pagina_a_retomar(causa, excluir_cedulas, resultado_opcion, max_paginas);
  if (retomada) {
    comun::imprimir("Se detectó una descarga anterior incompleta.");
    comun::imprimir("Intentaré retomar desde la página " + std::to_string(*retomada) + ".");
  }
  // Documents a killed walk was writing are fetched again whole; their halves go.
  comun::borrar_temporales_abandonados(
      obtener_o_crear_carpeta_causa(causa.jurisdiccion, causa.numero, causa.anio, causa.referencia));

  try {
    navegador::Contexto contexto = page.contexto();
    // Declared before the state that refers to it, so it is destroyed after that state. The
    // leftover temporaries were removed before this point, when this walk had no fetch writing
    // yet.
    PoolDescargas pool(kHilosDescarga);
    EstadoRecorrido r{page,
                      causa,
                      excluir_cedulas,
                      resultado_opcion,
                      max_paginas,
                      retomada.value_or(1),
                      std::make_shared<const MapaCookies>(construir_cookies_para_http(contexto)),
                      pool};
    // If this throws, the wait and the clean-up below are skipped and the checkpoint of the last
    // page reached stays on disk.
    recorrer(r);
    comun::imprimir();
    comun::imprimir("Recorrido terminado.");
    esperar_al_pool(r);
    if (r.completo) limpiar_checkpoint();
    return r.resumen;
  } catch (const navegador::Error& e) {
    // Gets the first look at a browser error; when it returns, the original error is rethrown
    // unchanged. Errors of other types pass by this handler.
    fallar_si_navegador_perdido(e);
    throw;
  }
}

// Counts jobs by outcome and lets none of their standard exceptions out. Five jobs of which three
// answer true, one false and one throws give 3 downloaded and 2 failed; an empty list gives zeros.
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
    // Caught per job, inside the callback, so one that throws is counted as failed and the rest
    // are still waited for.
    try {
      if (t.resultado()) {
        ++conteo.descargados;
      } else {
        ++conteo.fallidos;
      }
    } catch (const std::exception& e) {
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

Registro descargar_expediente_y_devolver_metadata(const std::string& usuario, const std::string& contrasena,
                                                  const std::string& jurisdiccion, const std::string& numero,
                                                  const std::string& anio, bool excluir_cedulas,
                                                  const std::string& referencia) {
  asegurar_estructura();
  SesionPortal sesion = abrir_portal();
  // Set up before logging in, so a rejected login or a failed search closes the browser too.
  const CierreDiferido cierre(sesion, kEsperaCierreEscritorioMs);
  ingresar_al_portal(sesion, {usuario, contrasena});
  navegador::Pagina consulta = abrir_consultas_en_nueva_pestana(sesion.pagina);
  completar_busqueda_unificada(consulta, jurisdiccion, numero, anio);
  const Registro resultado = resolver_resultado_o_expediente_directo(consulta, jurisdiccion, numero, anio);

  // Read before the download, while the tab still shows the page the search led to; the walk moves
  // it forward through the case file.
  const std::vector<Actuacion> actuaciones = obtener_actuaciones_visibles(consulta);
  // Without visible rows both values are JSON null, so the caller gets the keys either way.
  const Registro ultima_fecha = actuaciones.empty() ? Registro(nullptr) : actuaciones.front()["fecha"];
  const Registro ultima_firma = actuaciones.empty() ? Registro(nullptr) : actuaciones.front()["firma"];

  const Causa causa{jurisdiccion, numero, anio, referencia};
  // When the result carries no chosen option, 1 is used. The number goes into the checkpoint, so
  // the same search must yield the same option for a later run to resume.
  const int opcion = static_cast<int>(comun::entero_de(resultado, "opcion_elegida", 1));
  Registro resumen = descargar_todo_el_expediente(consulta, causa, excluir_cedulas, 100, opcion);
  return Registro{{"resultado_opcion", resultado["opcion_elegida"]},
                  {"resultado_fila_index", resultado["fila_index"]},
                  {"resultado_texto", resultado["texto_resultado"]},
                  {"carpeta_causa", obtener_o_crear_carpeta_causa(jurisdiccion, numero, anio, referencia)},
                  {"ultima_actuacion_fecha", ultima_fecha},
                  {"ultima_actuacion_firma", ultima_firma},
                  {"resumen_descarga", std::move(resumen)}};
}

namespace {

// What the lawyer wants to know at the end: how it went and where the files are.
void mostrar_resumen_descarga(const Registro& resumen, const std::string& carpeta) {
  // Reads the keys directly and so expects a summary that began as resumen_vacio.
  comun::imprimir();
  comun::imprimir("Resumen de la descarga:");
  comun::imprimir("  Páginas recorridas: " + resumen["paginas_recorridas"].dump());
  comun::imprimir("  Documentos encolados: " + resumen["multimedia_encolados"].dump());
  comun::imprimir("  Documentos en la carpeta (nuevos o ya existentes): " + resumen["multimedia_descargados"].dump());
  comun::imprimir("  Errores: " + resumen["errores"].dump());
  comun::imprimir("Los documentos están en: " + carpeta);
}

// Anything but a yes ends here without registering the cause. The reference is asked for after the
// download, so it cannot affect the folder already used.
void ofrecer_seguimiento(const DatosCausa& causa, const Registro& resultado) {
  if (!es_respuesta_si(comun::pedir_linea("¿Querés agregar esta causa a la lista de seguimiento? (s/n): "))) return;
  const std::string referencia =
      comun::recortar(comun::pedir_linea("Referencia rápida para identificar la causa (opcional): "));
  // The documents were stored in the folder named without the reference: the
  // entry points there, so the first check finds them.
  const std::string carpeta = obtener_o_crear_carpeta_causa(causa.jurisdiccion, causa.numero, causa.anio);
  // A row index that is not a number is stored as absent and not as 0, which would read as a real
  // row.
  agregar_causa_lista_seguimiento({.jurisdiccion = causa.jurisdiccion,
                                   .numero = causa.numero,
                                   .anio = causa.anio,
                                   .referencia = referencia,
                                   .modo_alta = "descarga_completa",
                                   .resultado_opcion = comun::entero_de(resultado, "opcion_elegida"),
                                   .resultado_fila_index = resultado["fila_index"].is_number()
                                                               ? std::optional(comun::entero_de(resultado, "fila_index"))
                                                               : std::nullopt,
                                   .resultado_texto = comun::texto_de(resultado, "texto_resultado"),
                                   .expediente_pendiente_seleccion = false,
                                   .carpeta_causa = carpeta,
                                   .seguimiento_inicializado = false});
}

}  // namespace

void descargar_expediente_consola() {
  asegurar_estructura();
  // The questions come before the browser opens and outside the try: if input ends here, there is
  // no session to close and the exception goes straight to the caller.
  const Credenciales credenciales = pedir_credenciales();
  const DatosCausa causa = pedir_datos_causa();
  const bool excluir =
      es_respuesta_si(comun::pedir_linea("¿Querés excluir las cédulas de la descarga? (s/n): "));
  SesionPortal sesion = abrir_portal();
  // Lives outside the try, so the browser closes only after the error is printed or the follow-up
  // questions are answered, and then after its own wait.
  const CierreDiferido cierre(sesion, kEsperaCierreConsolaMs);
  try {
    ingresar_al_portal(sesion, credenciales);
    navegador::Pagina consulta = abrir_consultas_en_nueva_pestana(sesion.pagina);
    completar_busqueda_unificada(consulta, causa.jurisdiccion, causa.numero, causa.anio);
    const Registro resultado = abrir_resultado(consulta, causa.jurisdiccion, causa.numero, causa.anio);
    // The empty reference is part of the checkpoint's identity: a download started with a
    // reference for the same cause is not resumed from here, nor the other way round.
    const Registro resumen =
        descargar_todo_el_expediente(consulta, {causa.jurisdiccion, causa.numero, causa.anio, ""}, excluir, 100,
                                     static_cast<int>(comun::entero_de(resultado, "opcion_elegida", 1)));
    mostrar_resumen_descarga(resumen, obtener_o_crear_carpeta_causa(causa.jurisdiccion, causa.numero, causa.anio));
    ofrecer_seguimiento(causa, resultado);
  } catch (const comun::FinDeEntrada&) {
    // Placed ahead of the general handler so that the end of input leaves the function instead of
    // being printed as one more error.
    throw;
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error: ") + e.what());
  }
}

}  // namespace tramelio
