// The notices check: sign on, open the notifications module and walk its
// list from the newest notice down to the last run's reference, saving every
// notice that is new, and write the run's report.
//
// The reference moves only when a walk reached it, or the real end of the
// list: a walk cut short (a run interrupted, a page the portal did not bring
// within the network deadline, a page that showed no notices) leaves it where
// it was, so the next run walks down to it again and finds the notices this
// one did not reach (those it saved are registered, and are passed over).
// Notices that failed in earlier runs wait in the retry list; wherever the
// walk meets one, that one goes first, and the walk goes on past the
// reference until it has met them all. Only a walk that reached the list's
// end drops the ones it did not meet, reporting them once more.
#include <map>
#include <set>

#include "comun/detencion.h"
#include "comun/salida.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/progreso.h"
#include "tramelio/reportes.h"

namespace tramelio {
namespace {

using comun::Registro;

constexpr int kMaxPaginas = 50;
// The wait that lets the lawyer see the last screen before the browser closes.
constexpr int kEsperaAntesDeCerrarMs = 3000;

// What a retried notice's report entry says besides the usual members.
constexpr const char* kReintentoGuardada = "guardada en el reintento";
constexpr const char* kReintentoFallida = "falló otra vez; se reintenta en la próxima corrida";
constexpr const char* kReintentoDesaparecida = "ya no figura en la lista; no se reintenta más";

struct Corrida {
  Reporte reporte = iniciar_reporte(kReporteCedulas);
  ResumenCedulas resumen;
  Registro registro;
  std::optional<std::string> referencia;  // the registry's at the start
  std::optional<std::string> propia;      // the first notice of the first page read now
  bool referencia_encontrada = false;
  int guardadas = 0;
  std::map<std::string, CedulaPendiente> pendientes;  // still to meet in this walk
  bool fin_de_lista = false;  // the walk reached the list's real end
  bool incompleto = false;    // a page could not be reached or read: what lies below was not seen
  int nuevas_tomadas = 0;     // new notices taken up so far, for the progress
  bool detenido = false;      // the lawyer stopped it
};

bool registrada(const Corrida& c, const std::string& id) { return c.registro["cedulas"].contains(id); }

void agregar(Corrida& c, const DetalleCedula& d, const char* reintento = nullptr) {
  Registro entrada = a_registro(d);
  if (reintento) entrada["reintento"] = reintento;
  c.reporte.detalles.push_back(std::move(entrada));
}

// An unreadable retry list stops the check before it begins, as an
// unreadable registry does: a run without it would drop nothing, but could
// note no new failure either.
void cargar_pendientes(Corrida& c) {
  for (CedulaPendiente& p : cargar_cedulas_pendientes()) {
    const std::string id = p.cedula.id_cedula;
    if (registrada(c, id)) {
      quitar_cedula_pendiente(id);  // saved meanwhile
    } else {
      c.pendientes.emplace(id, std::move(p));
    }
  }
  if (!c.pendientes.empty()) {
    comun::imprimir("Cédulas para reintentar (fallaron en corridas anteriores): " +
                    std::to_string(c.pendientes.size()));
  }
}

void dejar_para_reintentar(const Cedula& cedula, const std::string& error) {
  try {
    anotar_cedula_pendiente(cedula, error);
    comun::imprimir("La cédula " + cedula.id_cedula + " queda para reintentar en la próxima corrida.");
  } catch (const std::exception& e) {
    comun::imprimir("No pude anotar la cédula " + cedula.id_cedula + " para reintentarla: " + e.what());
  }
}

// Saves and registers the notice; on failure the entry says why and the
// notice waits in the retry list.
bool guardar(Corrida& c, navegador::Pagina& notif, const Cedula& cedula, DetalleCedula& d, const char* estado) {
  try {
    const std::string ruta = descargar_cedula_desde_visor_azul(notif, cedula);
    c.registro = anotar_cedula_descargada(cedula, ruta);
    d.estado = estado;
    d.archivo = ruta;
    ++c.guardadas;
    ++c.resumen.cedulas_nuevas_descargadas;
    return true;
  } catch (const std::exception& e) {
    // A notice the stop cut short is no failed notice: the next run meets it again.
    comun::detener_si_se_pidio();
    d.estado = "error";
    d.error = e.what();
    ++c.resumen.errores;
    return false;
  }
}

// The page's notices that failed before go first: the oldest are the ones
// whose deadlines run out first.
std::set<std::string> reintentar(Corrida& c, navegador::Pagina& notif, int pagina, const std::vector<Cedula>& cedulas) {
  std::set<std::string> hechas;
  for (const Cedula& cedula : cedulas) {
    const auto it = c.pendientes.find(cedula.id_cedula);
    if (it == c.pendientes.end()) continue;
    c.pendientes.erase(it);
    hechas.insert(cedula.id_cedula);
    ++c.resumen.cedulas_revisadas;
    comun::imprimir("Reintentando cédula que no se pudo guardar antes: " + cedula.id_cedula + " | " + cedula.fecha_iso);
    DetalleCedula d = nuevo_detalle_cedula(pagina, cedula);
    if (guardar(c, notif, cedula, d, "descargada")) {
      comun::imprimir("Cédula reintentada y guardada: " + cedula.id_cedula);
      try {
        quitar_cedula_pendiente(cedula.id_cedula);
      } catch (const std::exception& e) {
        comun::imprimir("No pude quitarla de las cédulas para reintentar: " + std::string(e.what()));
      }
      agregar(c, d, kReintentoGuardada);
      continue;
    }
    const std::string error = *d.error;
    comun::imprimir("❌ La cédula " + cedula.id_cedula + " volvió a fallar: " + error);
    dejar_para_reintentar(cedula, error);
    // The desktop's summary shows the error as the reason: it says this was a retry.
    d.error = "Falló otra vez al reintentarla: " + error;
    agregar(c, d, kReintentoFallida);
  }
  return hechas;
}

// One more new notice taken up; `total` when the run knows how many it has.
void tomar_nueva(Corrida& c, const Cedula& cedula, std::optional<int> total) {
  ++c.nuevas_tomadas;
  progreso::emitir(progreso::CedulaEnCurso{c.nuevas_tomadas, total, cedula.id_cedula});
}

// How many new notices the run has in all, once the page shows the
// reference: those taken up, and the ones above it here not saved before.
// Nothing while the reference is further down.
std::optional<int> total_de_nuevas(const Corrida& c, const std::vector<Cedula>& cedulas,
                                   const std::set<std::string>& hechas) {
  int por_tomar = 0;
  for (const Cedula& cedula : cedulas) {
    if (cedula.id_cedula == *c.referencia) return c.nuevas_tomadas + por_tomar;
    if (!hechas.count(cedula.id_cedula) && !registrada(c, cedula.id_cedula)) ++por_tomar;
  }
  return std::nullopt;
}

// A run without a reference takes only the newest notice, which becomes the
// reference at the end. True: the walk ends here.
bool primera_corrida(Corrida& c, navegador::Pagina& notif, const Cedula& base, const std::set<std::string>& hechas) {
  comun::imprimir("Primera corrida: no hay referencia previa. Bajo solo la más nueva.");
  if (hechas.count(base.id_cedula)) return true;
  ++c.resumen.cedulas_revisadas;
  DetalleCedula d = nuevo_detalle_cedula(1, base);
  if (registrada(c, base.id_cedula)) {  // a first run cut after saving it
    comun::imprimir("↷ Ya registrada: " + base.id_cedula);
    d.estado = "ya_registrada";
    ++c.resumen.cedulas_ya_registradas;
    agregar(c, d);
    return true;
  }
  tomar_nueva(c, base, 1);
  if (guardar(c, notif, base, d, "descargada_como_base_inicial")) {
    comun::imprimir("Cédula base descargada: " + base.id_cedula);
  } else {
    dejar_para_reintentar(base, *d.error);
  }
  agregar(c, d);
  return true;
}

// The page's notices down to the reference. True: the reference was met.
bool hasta_la_referencia(Corrida& c, navegador::Pagina& notif, int pagina, const std::vector<Cedula>& cedulas,
                         const std::set<std::string>& hechas) {
  const std::optional<int> total = total_de_nuevas(c, cedulas, hechas);
  for (const Cedula& cedula : cedulas) {
    const std::string& id = cedula.id_cedula;
    if (id != *c.referencia && hechas.count(id)) continue;
    ++c.resumen.cedulas_revisadas;
    DetalleCedula d = nuevo_detalle_cedula(pagina, cedula);
    if (id == *c.referencia) {
      comun::imprimir("Referencia encontrada: " + id);
      c.referencia_encontrada = true;
      d.estado = "referencia_previa_encontrada";
      ++c.resumen.cedulas_referencia_encontrada;
      agregar(c, d);
      return true;
    }
    if (registrada(c, id)) {
      comun::imprimir("↷ Ya registrada: " + id);
      d.estado = "ya_registrada";
      ++c.resumen.cedulas_ya_registradas;
      agregar(c, d);
      continue;
    }
    comun::imprimir("Descargando cédula nueva: " + id + " | " + cedula.fecha_iso);
    tomar_nueva(c, cedula, total);
    if (!guardar(c, notif, cedula, d, "descargada")) dejar_para_reintentar(cedula, *d.error);
    agregar(c, d);
  }
  return false;
}

// What lies below page `n` was not seen: the run says so, counts it as an
// error and keeps what the next run needs to see it (the reference, unless
// this walk met it, and every notice still to retry).
void recorrido_incompleto(Corrida& c, int n, const std::string& motivo) {
  c.incompleto = true;
  const bool referencia_pendiente = c.referencia && !c.referencia_encontrada;
  comun::imprimir("⚠️ El recorrido de notificaciones quedó incompleto en la página " + std::to_string(n) + ": " +
                  motivo + ".");
  comun::imprimir(referencia_pendiente
                      ? "No muevo la referencia ni descarto cédulas para reintentar: la próxima corrida vuelve a "
                        "recorrer la lista."
                      : "Las cédulas para reintentar quedan anotadas: la próxima corrida las vuelve a buscar.");
  c.reporte.errores.push_back("El recorrido de notificaciones quedó incompleto en la página " + std::to_string(n) +
                              " (" + motivo + "): " +
                              (referencia_pendiente ? "la referencia y las cédulas para reintentar quedaron como estaban."
                                                    : "las cédulas para reintentar quedaron anotadas."));
  ++c.resumen.errores;
}

// Reads page `n` and takes up its notices. False: the walk ends here.
bool recorrer_pagina(Corrida& c, navegador::Pagina& notif, int n, bool& buscando_referencia) {
  comun::detener_si_se_pidio();
  c.resumen.paginas_recorridas = n;
  comun::imprimir("");
  comun::imprimir("=== Página de notificaciones " + std::to_string(n) + " ===");
  progreso::emitir(progreso::PaginaEnCurso{.numero = n});
  RespuestaPortal lectura = RespuestaPortal::cumplida;
  const std::vector<Cedula> cedulas = obtener_cedulas_visibles(notif, &lectura);
  if (n == 1 && !cedulas.empty()) {
    c.propia = cedulas.front().id_cedula;
    comun::imprimir("Referencia inicial de esta corrida fijada en primera cédula visible: " + *c.propia);
  }
  if (cedulas.empty()) {
    comun::imprimir("No encontré cédulas visibles en esta página.");
    if (buscando_referencia) {
      c.reporte.detalles.push_back(marcador_pagina(
          n, "pagina_vacia", "No se encontraron cédulas visibles luego de esperar suficientemente la carga."));
    }
    // The list got here by a move to its next page: an empty one is a page that did not arrive.
    if (n > 1) recorrido_incompleto(c, n, "la página no mostró cédulas");
    // The first page still on its way is no empty list either.
    if (n == 1 && lectura == RespuestaPortal::sin_respuesta) {
      recorrido_incompleto(c, n, "el portal no mostró la lista en " + texto_plazo_red());
    }
    return false;
  }
  const std::set<std::string> hechas = reintentar(c, notif, n, cedulas);
  if (buscando_referencia) {
    const bool termina = c.referencia ? hasta_la_referencia(c, notif, n, cedulas, hechas)
                                      : primera_corrida(c, notif, cedulas.front(), hechas);
    buscando_referencia = !termina;
  }
  // Past the reference the walk goes on only for the notices to retry.
  return buscando_referencia || !c.pendientes.empty();
}

void recorrer(Corrida& c, navegador::Pagina& notif) {
  bool buscando_referencia = true;
  for (int n = 1;; ++n) {
    if (!recorrer_pagina(c, notif, n, buscando_referencia)) return;
    const Avance avance = ir_a_siguiente_pagina_notificaciones(notif);
    if (avance == Avance::ultima_pagina) {
      comun::imprimir("No pude avanzar a la siguiente página o se terminó la paginación.");
      if (buscando_referencia) {
        c.reporte.detalles.push_back(marcador_pagina(n, "fin_paginacion", "No se pudo avanzar más en notificaciones."));
      }
      c.fin_de_lista = true;
      return;
    }
    if (avance == Avance::fallo) {
      comun::imprimir("No pude pasar a la página " + std::to_string(n + 1) + " de notificaciones.");
      recorrido_incompleto(c, n, "no pude pasar a la página " + std::to_string(n + 1));
      return;
    }
    if (n == kMaxPaginas) {
      comun::imprimir("Llegué al límite de " + std::to_string(kMaxPaginas) +
                      " páginas de notificaciones: no reviso las siguientes.");
      c.reporte.errores.push_back("Se alcanzó el límite de " + std::to_string(kMaxPaginas) +
                                  " páginas de notificaciones; las siguientes no se revisaron.");
      return;
    }
  }
}

void cerrar_recorrido(Corrida& c) {
  if (c.guardadas == 0) {
    comun::imprimir("No había cédulas nuevas para descargar.");
  } else {
    comun::imprimir("Se descargaron " + std::to_string(c.guardadas) + " cédula(s) nueva(s).");
  }
  // A first run's walk is its one notice; any other reached the reference or the list's end.
  const bool hasta_el_final = !c.referencia || c.referencia_encontrada || c.fin_de_lista;
  if (c.propia && hasta_el_final) {
    c.registro = fijar_referencia_cedulas(*c.propia);
    comun::imprimir("Nueva referencia actualizada: " + *c.propia);
  }
  if (c.referencia && !c.referencia_encontrada && !c.incompleto) {
    comun::imprimir("Aviso: no encontré la referencia anterior en las páginas recorridas.");
    c.reporte.errores.push_back("No se encontró la referencia anterior en las páginas recorridas.");
  }
}

// The notices to retry that a walk down to the list's end did not meet: gone
// from the portal, they are reported once more and dropped.
void despedir_pendientes(Corrida& c) {
  if (!c.fin_de_lista) return;
  for (const auto& [id, p] : c.pendientes) {
    comun::imprimir("Aviso: la cédula " + id +
                    ", que no se pudo guardar antes, ya no figura en Notificaciones. No se "
                    "reintenta más: descargala manualmente si todavía la necesitás.");
    DetalleCedula d = nuevo_detalle_cedula(0, p.cedula);
    d.estado = "error";
    d.error =
        "Ya no figura en Notificaciones y no se pudo guardar en ningún intento (último error: " + p.ultimo_error + ").";
    ++c.resumen.errores;
    agregar(c, d, kReintentoDesaparecida);
    try {
      quitar_cedula_pendiente(id);
    } catch (const std::exception& e) {
      comun::imprimir("No pude quitarla de las cédulas para reintentar: " + std::string(e.what()));
    }
  }
  c.pendientes.clear();
}

// A stop is a walk that did not complete: the reference stays where it was
// and so does every notice to retry; the next run walks the list again.
void recorrido_detenido(Corrida& c) {
  c.detenido = true;
  c.incompleto = true;
  const std::string texto = "Chequeo detenido a pedido en la página " + std::to_string(c.resumen.paginas_recorridas) +
                            " de notificaciones: se guardaron " + std::to_string(c.guardadas) +
                            " cédula(s) nueva(s). La referencia y las cédulas para reintentar quedaron como estaban; "
                            "la próxima corrida vuelve a recorrer la lista.";
  comun::imprimir(texto);
  c.reporte.errores.push_back(texto);
  ++c.resumen.errores;
}

progreso::TareaTerminada fin_de_corrida(const Corrida& c) {
  progreso::FinTarea fin = progreso::FinTarea::completa;
  if (c.detenido) {
    fin = progreso::FinTarea::detenida;
  } else if (c.incompleto || c.resumen.errores > 0) {
    fin = progreso::FinTarea::incompleta;
  }
  return {.fin = fin,
          .guardados = c.guardadas,
          .fallidos = static_cast<int>(c.resumen.errores),
          .mensaje = c.reporte.errores.empty() ? "" : c.reporte.errores.front()};
}

ReporteDeCorrida chequear_cedulas(progreso::TareaEnCurso& tarea) {
  comun::imprimir("");
  comun::imprimir("=== CHEQUEAR CÉDULAS / NOTIFICACIONES ===");
  Corrida c;
  const Credenciales credenciales = pedir_credenciales();
  c.registro = cargar_cedulas_descargadas();
  const Registro& ultima = c.registro["ultima_cedula_id"];
  if (ultima.is_string()) c.referencia = ultima.get<std::string>();
  if (ultima.is_number_integer()) c.referencia = std::to_string(ultima.get<std::int64_t>());
  cargar_pendientes(c);

  SesionPortal sesion = abrir_portal(true);
  try {
    ingresar_al_portal(sesion, credenciales);
    navegador::Pagina notif = abrir_notificaciones(sesion.pagina);
    recorrer(c, notif);
    cerrar_recorrido(c);
    despedir_pendientes(c);
  } catch (const std::exception& e) {
    if (comun::detencion_pedida()) {
      recorrido_detenido(c);
    } else {
      comun::imprimir(std::string("Error en opción 6: ") + e.what());
      c.reporte.errores.push_back(e.what());
      ++c.resumen.errores;
    }
  }
  try {
    cerrar_sesion_portal(sesion, kEsperaAntesDeCerrarMs);
  } catch (const std::exception&) {
    // The report is what the lawyer reads; a browser that would not close stops nothing.
  }
  const RutasReporte rutas = terminar_reporte(c.reporte, a_registro(c.resumen));
  tarea.terminar(fin_de_corrida(c));
  return rutas.corrida();
}

}  // namespace

ReporteDeCorrida chequear_y_descargar_cedulas() {
  return progreso::correr_como_tarea({.tipo = progreso::TipoTarea::chequeo_cedulas}, chequear_cedulas);
}

}  // namespace tramelio
