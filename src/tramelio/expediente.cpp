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

constexpr const char* kTipoCheckpoint = "descarga_expediente";
constexpr int kHilosDescarga = 3;
// The last screen stays in view this long before the browser closes.
constexpr int kEsperaCierreEscritorioMs = 3000;
constexpr int kEsperaCierreConsolaMs = 15000;

const char* const kSesionPerdidaEnPagina = "La sesión de Lex se perdió durante la descarga del expediente.";
const char* const kSesionPerdidaAntesDeAvanzar =
    "La sesión de Lex se perdió justo antes de avanzar a la siguiente página.";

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

// The page the walk resumes from, when the checkpoint is this cause's.
std::optional<int> pagina_a_retomar(const Causa& causa) {
  const std::optional<Registro> cp = cargar_checkpoint();
  if (!cp || comun::texto_de(*cp, "tipo") != kTipoCheckpoint) return std::nullopt;
  if (comun::texto_de(*cp, "jurisdiccion") != causa.jurisdiccion || comun::texto_de(*cp, "numero") != causa.numero ||
      comun::texto_de(*cp, "anio") != causa.anio) {
    return std::nullopt;
  }
  return static_cast<int>(comun::entero_de(*cp, "pagina_logica", 1));
}

Registro resumen_vacio() {
  return Registro{{"paginas_recorridas", 0},
                  {"archivos_descargados", 0},
                  {"multimedia_encolados", 0},
                  {"multimedia_descargados", 0},
                  {"errores", 0}};
}

void sumar(Registro& resumen, const char* clave, int cantidad) {
  resumen[clave] = resumen[clave].get<int>() + cantidad;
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

// Closes the browser after the fixed wait on every way out of a task,
// without letting a failure to close hide the task's own error.
class CierreDiferido {
 public:
  CierreDiferido(SesionPortal& sesion, int espera_ms) : sesion_(sesion), espera_ms_(espera_ms) {}
  ~CierreDiferido() {
    try {
      cerrar_sesion_portal(sesion_, espera_ms_);
    } catch (const std::exception&) {
    }
  }
  CierreDiferido(const CierreDiferido&) = delete;
  CierreDiferido& operator=(const CierreDiferido&) = delete;

 private:
  SesionPortal& sesion_;
  int espera_ms_;
};

}  // namespace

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
    if (!comun::existe(comun::rutas().CHECKPOINT_FILE)) return std::nullopt;
    return leer_archivo_estado(ArchivoEstado::checkpoint);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error leyendo checkpoint: ") + e.what());
    return std::nullopt;
  }
}

void limpiar_checkpoint() {
  try {
    comun::borrar_archivo(comun::rutas().CHECKPOINT_FILE);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error limpiando checkpoint: ") + e.what());
  }
}

Registro descargar_todo_el_expediente(navegador::Pagina& page, const Causa& causa, bool excluir_cedulas,
                                      int max_paginas, const std::optional<int>& resultado_opcion) {
  comun::imprimir("Iniciando descarga de todas las páginas del expediente...");
  std::set<std::string> firmas_vistas;
  const std::optional<int> retomada = pagina_a_retomar(causa);
  int p = 1;
  if (retomada) {
    p = *retomada;
    comun::imprimir("Se detectó una descarga anterior incompleta.");
    comun::imprimir("Intentaré retomar desde la página " + std::to_string(p) + ".");
  }
  // A resumed walk starts on the first page shown; its first move goes to the
  // saved page itself, which is walked again, not to the one after it.
  bool volver_a_la_guardada = p > 1;

  // Documents a killed walk was writing are fetched again whole; their halves go.
  comun::borrar_temporales_abandonados(
      obtener_o_crear_carpeta_causa(causa.jurisdiccion, causa.numero, causa.anio, causa.referencia));

  navegador::Contexto contexto = page.contexto();
  const auto cookies = std::make_shared<const MapaCookies>(construir_cookies_para_http(contexto));
  TrabajosDelRecorrido recorrido;
  PoolDescargas pool(kHilosDescarga);
  Registro resumen = resumen_vacio();

  while (p <= max_paginas) {
    comun::esperar_ms(2000);
    if (sesion_lex_perdida(page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
    comun::imprimir();
    comun::imprimir("=== Página de actuaciones " + std::to_string(p) + " ===");
    guardar_checkpoint(checkpoint_de(causa, excluir_cedulas, recorrido.primera_pagina_sin_asentar(p), resultado_opcion));

    const std::optional<std::string> firma = obtener_primer_href_descarga(page);
    comun::imprimir("Firma de página actual: " + texto_firma(firma));
    if (!firma) {
      comun::imprimir("No encontré firma de descarga en esta página. Termino recorrido.");
      break;
    }
    if (!firmas_vistas.insert(*firma).second) {
      comun::imprimir("Esta página ya fue recorrida antes. Termino para evitar bucle.");
      break;
    }
    sumar(resumen, "paginas_recorridas", 1);

    const ResultadoPagina r =
        descargar_documentos_pagina_actual(page, causa, excluir_cedulas, &pool, recorrido.trabajos, cookies);
    recorrido.paginas.resize(recorrido.trabajos.size(), p);
    sumar(resumen, "archivos_descargados", r.descargados);
    sumar(resumen, "multimedia_encolados", r.encolados);
    sumar(resumen, "errores", r.fallidos);

    if (sesion_lex_perdida(page)) throw ErrorTramelio(kSesionPerdidaAntesDeAvanzar);
    const int destino = volver_a_la_guardada ? p : p + 1;
    volver_a_la_guardada = false;
    if (!intentar_avanzar_pagina_actuaciones(page, destino)) {
      // A move that failed because the login went away is no end of the case file.
      if (sesion_lex_perdida(page)) throw ErrorTramelio(kSesionPerdidaEnPagina);
      comun::imprimir("No encontré forma de avanzar. El recorrido se detiene acá.");
      sumar(resumen, "errores", 1);
      break;
    }
    const std::optional<std::string> nueva = obtener_primer_href_descarga(page);
    if (nueva && firmas_vistas.count(*nueva)) {
      comun::imprimir("Se llegó a una página ya recorrida. Termino para evitar bucle.");
      break;
    }
    p = destino;
  }

  comun::imprimir();
  comun::imprimir("Recorrido terminado.");
  try {
    const ConteoDescargas conteo = esperar_descargas_multimedia(recorrido.trabajos);
    sumar(resumen, "multimedia_descargados", conteo.descargados);
    sumar(resumen, "errores", conteo.fallidos);
  } catch (...) {
    pool.cerrar();
    throw;
  }
  pool.cerrar();
  limpiar_checkpoint();
  return resumen;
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
  const CierreDiferido cierre(sesion, kEsperaCierreEscritorioMs);
  ingresar_al_portal(sesion, {usuario, contrasena});
  navegador::Pagina consulta = abrir_consultas_en_nueva_pestana(sesion.pagina);
  completar_busqueda_unificada(consulta, jurisdiccion, numero, anio);
  const Registro resultado = resolver_resultado_o_expediente_directo(consulta, jurisdiccion, numero, anio);

  const std::vector<Actuacion> actuaciones = obtener_actuaciones_visibles(consulta);
  const Registro ultima_fecha = actuaciones.empty() ? Registro(nullptr) : actuaciones.front()["fecha"];
  const Registro ultima_firma = actuaciones.empty() ? Registro(nullptr) : actuaciones.front()["firma"];

  const Causa causa{jurisdiccion, numero, anio, referencia};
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
  comun::imprimir();
  comun::imprimir("Resumen de la descarga:");
  comun::imprimir("  Páginas recorridas: " + resumen["paginas_recorridas"].dump());
  comun::imprimir("  Documentos encolados: " + resumen["multimedia_encolados"].dump());
  comun::imprimir("  Documentos en la carpeta (nuevos o ya existentes): " + resumen["multimedia_descargados"].dump());
  comun::imprimir("  Errores: " + resumen["errores"].dump());
  comun::imprimir("Los documentos están en: " + carpeta);
}

void ofrecer_seguimiento(const DatosCausa& causa, const Registro& resultado) {
  if (!es_respuesta_si(comun::pedir_linea("¿Querés agregar esta causa a la lista de seguimiento? (s/n): "))) return;
  const std::string referencia =
      comun::recortar(comun::pedir_linea("Referencia rápida para identificar la causa (opcional): "));
  // The documents were stored in the folder named without the reference: the
  // entry points there, so the first check finds them.
  const std::string carpeta = obtener_o_crear_carpeta_causa(causa.jurisdiccion, causa.numero, causa.anio);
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
  const Credenciales credenciales = pedir_credenciales();
  const DatosCausa causa = pedir_datos_causa();
  const bool excluir =
      es_respuesta_si(comun::pedir_linea("¿Querés excluir las cédulas de la descarga? (s/n): "));
  SesionPortal sesion = abrir_portal();
  const CierreDiferido cierre(sesion, kEsperaCierreConsolaMs);
  try {
    ingresar_al_portal(sesion, credenciales);
    navegador::Pagina consulta = abrir_consultas_en_nueva_pestana(sesion.pagina);
    completar_busqueda_unificada(consulta, causa.jurisdiccion, causa.numero, causa.anio);
    const Registro resultado = abrir_resultado(consulta, causa.jurisdiccion, causa.numero, causa.anio);
    const Registro resumen =
        descargar_todo_el_expediente(consulta, {causa.jurisdiccion, causa.numero, causa.anio, ""}, excluir, 100,
                                     static_cast<int>(comun::entero_de(resultado, "opcion_elegida", 1)));
    mostrar_resumen_descarga(resumen, obtener_o_crear_carpeta_causa(causa.jurisdiccion, causa.numero, causa.anio));
    ofrecer_seguimiento(causa, resultado);
  } catch (const comun::FinDeEntrada&) {
    throw;
  } catch (const std::exception& e) {
    comun::imprimir(std::string("Error: ") + e.what());
  }
}

}  // namespace tramelio
