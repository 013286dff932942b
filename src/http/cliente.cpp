#include "http/cliente.h"

#include <exception>
#include <optional>

#include "http/cabeceras_respuesta.h"
#include "http/sesion_curl.h"

namespace http {
namespace {

using RelojMonotono = std::chrono::steady_clock;

// The state of one streamed transfer, shared with curl's callbacks. The
// callbacks never let an exception cross into curl: it is kept here, the
// transfer is aborted, and the caller gets it after curl has returned.
struct Flujo {
  Flujo(const detalle::SesionCurl& s, const std::function<bool(const Cabeceras&)>& cabeceras,
        const std::function<void(std::string_view)>& cuerpo, const Solicitud& solicitud)
      : sesion(s),
        al_tener_cabeceras(cabeceras),
        al_recibir(cuerpo),
        limite_sin_datos(solicitud.tiempo_sin_datos),
        tamano_maximo(solicitud.tamano_maximo),
        interrumpir(solicitud.interrumpir) {}

  const detalle::SesionCurl& sesion;
  const std::function<bool(const Cabeceras&)>& al_tener_cabeceras;
  const std::function<void(std::string_view)>& al_recibir;
  Milisegundos limite_sin_datos;
  std::uint64_t tamano_maximo;
  const std::function<bool()>& interrumpir;
  std::uint64_t recibidos = 0;
  RelojMonotono::time_point ultimo_dato = RelojMonotono::now();
  detalle::LectorCabeceras lector;
  std::optional<Cabeceras> entregadas;
  bool detenido = false;
  bool sin_datos = false;
  bool excedido = false;
  bool interrumpida = false;
  std::exception_ptr error;

  // A piece that would take the body past the ceiling is refused whole.
  bool cabe(std::size_t n) {
    if (tamano_maximo > 0 && n > tamano_maximo - recibidos) return false;
    recibidos += n;
    return true;
  }

  // Hands the final answer's headers over once; false when the caller wants no body.
  bool entregar_cabeceras() {
    Cabeceras c;
    c.status = sesion.status();
    c.url = sesion.url_efectiva();
    c.valores = lector.valores();
    entregadas = std::move(c);
    return al_tener_cabeceras(*entregadas);
  }
};

// Returning a count other than the one received makes curl abort the transfer.
constexpr std::size_t kAbortar = 0;
// A non-zero answer of the progress function makes curl abort the transfer.
constexpr int kAbortarProgreso = 1;

std::size_t al_llegar_cabecera(char* datos, std::size_t, std::size_t n, void* usuario) {
  auto& flujo = *static_cast<Flujo*>(usuario);
  flujo.ultimo_dato = RelojMonotono::now();
  try {
    flujo.lector.recibir_linea(std::string_view(datos, n));
    return n;
  } catch (...) {
    flujo.error = std::current_exception();
    return kAbortar;
  }
}

// Redirect answers' bodies are skipped by curl, so the first body byte
// belongs to the final answer and its headers are complete by then.
std::size_t al_llegar_cuerpo(char* datos, std::size_t, std::size_t n, void* usuario) {
  auto& flujo = *static_cast<Flujo*>(usuario);
  flujo.ultimo_dato = RelojMonotono::now();
  try {
    if (!flujo.entregadas && !flujo.entregar_cabeceras()) {
      flujo.detenido = true;
      return kAbortar;
    }
    if (!flujo.cabe(n)) {
      flujo.excedido = true;
      return kAbortar;
    }
    if (n > 0) flujo.al_recibir(std::string_view(datos, n));
    return n;
  } catch (...) {
    flujo.error = std::current_exception();
    return kAbortar;
  }
}

int al_avanzar(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& flujo = *static_cast<Flujo*>(usuario);
  try {
    flujo.interrumpida = flujo.interrumpir && flujo.interrumpir();
  } catch (...) {
    flujo.error = std::current_exception();
    return kAbortarProgreso;
  }
  if (flujo.interrumpida) return kAbortarProgreso;
  if (flujo.limite_sin_datos.count() <= 0) return 0;
  flujo.sin_datos = RelojMonotono::now() - flujo.ultimo_dato >= flujo.limite_sin_datos;
  return flujo.sin_datos ? kAbortarProgreso : 0;
}

}  // namespace

Cabeceras obtener_en_flujo(const Solicitud& solicitud, const std::function<bool(const Cabeceras&)>& al_tener_cabeceras,
                           const std::function<void(std::string_view)>& al_recibir) {
  detalle::SesionCurl sesion(solicitud);
  Flujo flujo(sesion, al_tener_cabeceras, al_recibir, solicitud);
  sesion.poner_funcion_cabeceras(al_llegar_cabecera, &flujo);
  sesion.poner_funcion_cuerpo(al_llegar_cuerpo, &flujo);
  sesion.poner_funcion_progreso(al_avanzar, &flujo);
  flujo.ultimo_dato = RelojMonotono::now();
  const CURLcode codigo = sesion.ejecutar();
  if (flujo.error) std::rethrow_exception(flujo.error);
  if (flujo.interrumpida) throw Interrumpida("La solicitud HTTP se abandonó a pedido");
  if (flujo.detenido) return *flujo.entregadas;
  // curl itself refuses a declared length above the ceiling, before the body.
  if (flujo.excedido || codigo == CURLE_FILESIZE_EXCEEDED) {
    throw TamanoExcedido("La respuesta supera el tamaño máximo permitido de " +
                         std::to_string(solicitud.tamano_maximo) + " bytes");
  }
  if (flujo.sin_datos) {
    throw TiempoAgotado("Se agotó el tiempo de la solicitud HTTP: no llegó ningún dato en " +
                        std::to_string(solicitud.tiempo_sin_datos.count()) + " ms");
  }
  if (codigo != CURLE_OK) sesion.lanzar_error(codigo);
  // An answer without a body: its headers were not handed over yet.
  if (!flujo.entregadas) flujo.entregar_cabeceras();
  return *flujo.entregadas;
}

Respuesta obtener(const Solicitud& solicitud) {
  Respuesta respuesta;
  const Cabeceras cabeceras = obtener_en_flujo(
      solicitud, [](const Cabeceras&) { return true; },
      [&respuesta](std::string_view pieza) { respuesta.cuerpo.append(pieza); });
  static_cast<Cabeceras&>(respuesta) = cabeceras;
  return respuesta;
}

}  // namespace http
