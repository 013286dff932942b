// Fetching one document into the cause folder, and the pending log of the
// documents that could not be fetched.
//
// Both fetchers hand the body to a DocumentoEnCurso, which names it (see
// documento_en_curso.h), and both hold a document to the same ceilings of
// size and time (settings), so an endless or trickling answer can neither
// fill the disk nor hold a download for ever.
#include <algorithm>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/detencion.h"
#include "comun/errores.h"
#include "comun/salida.h"
#include "http/cliente.h"
#include "tramelio/descarga.h"
#include "tramelio/descarga/documento_en_curso.h"

namespace tramelio {
namespace {

// The portal answered a document request with its sign-on page.
class SesionPerdidaEnDescarga : public std::runtime_error {
 public:
  explicit SesionPerdidaEnDescarga(const std::string& url)
      : std::runtime_error("el portal respondió con la página de ingreso en lugar del documento (" + url + ")") {}
};

// Beyond this a deadline means "none" and would only overflow the milliseconds.
constexpr std::uint64_t kTiempoSinSentidoS = 1'000'000'000;

http::Milisegundos tiempo_maximo_documento() {
  // The clamp comes while the value is still unsigned, so a huge setting cannot turn negative in
  // the cast: 5,000,000,000 becomes 1,000,000,000 s, that is 10^12 ms.
  const std::uint64_t s = std::min(comun::ajustes().tiempo_maximo_documento_s, kTiempoSinSentidoS);
  return std::chrono::duration_cast<http::Milisegundos>(std::chrono::seconds(static_cast<std::int64_t>(s)));
}

std::string ruta_documento(const std::string& carpeta, const std::string& texto_fila, const std::string& href,
                           const std::string& extension) {
  return comun::unir_ruta(carpeta, construir_nombre_archivo(texto_fila, href, extension));
}

// Takes the address the answer finally came from, after redirects, because a lost session can
// arrive with a good status. Throwing sends it down the same path as any other failed download.
void fallar_si_volvio_al_ingreso(const std::string& url_final) {
  if (url_indica_sesion_perdida(url_final)) throw SesionPerdidaEnDescarga(url_final);
}

// The pending entry, and the same reason for the folder's index.
void anotar_pendiente(DesenlaceDocumento* desenlace, const std::string& archivo_pendientes,
                      const std::optional<int>& fila_idx, const std::string& texto_fila,
                      const std::string& href_descargar, const std::string& motivo) {
  registrar_pendiente(archivo_pendientes, fila_idx, texto_fila, href_descargar, motivo);
  // The whole record is replaced, so nothing from an earlier attempt survives beside the reason. A
  // null `desenlace` means the caller wants no outcome.
  if (desenlace) *desenlace = {.motivo_pendiente = motivo};
}

void anotar_guardado(DesenlaceDocumento* desenlace, const DocumentoEnCurso& documento) {
  if (desenlace) *desenlace = documento.desenlace();
}

// A transfer given up because the task was asked to stop is no failure of the
// document: nothing goes to the pending log, its temporary file is gone with
// it, and the download that resumes fetches it again.
void abandonar_si_se_detuvo(const std::string& href_descargar) {
  if (!comun::detencion_pedida()) return;
  comun::imprimir("  ⏹ Descarga abandonada al detener la tarea: " + href_descargar);
  throw comun::TareaDetenida();
}

}  // namespace

// Appends one readable entry, with "N/D" when the row number is unknown. A failed append is
// printed and goes no further: the download functions call this from inside their catch blocks,
// where a new exception would escape to their caller instead of the plain false they promise.
void registrar_pendiente(const std::string& archivo_pendientes, const std::optional<int>& fila_idx,
                         const std::string& texto_fila, const std::string& href_descargar,
                         const std::string& motivo) {
  const std::string entrada = std::string(80, '=') + "\n" + "Fila: " +
                              (fila_idx ? std::to_string(*fila_idx) : std::string("N/D")) + "\n" +
                              "Motivo: " + motivo + "\n" + "Texto fila: " + texto_fila + "\n" +
                              "Link descarga: " + href_descargar + "\n\n";
  try {
    comun::agregar_a_archivo(archivo_pendientes, comun::con_fines_de_linea_locales(entrada));
  } catch (const std::exception& e) {
    comun::imprimir("  ❌ No pude registrar pendiente: " + comun::describir_error(e));
  }
}

bool descargar_archivo_http(const std::string& href_descargar, const std::string& texto_fila,
                            const std::string& carpeta_descargas, const std::string& archivo_pendientes,
                            const MapaCookies& cookies_dict, const std::optional<int>& fila_idx, int timeout_s,
                            DesenlaceDocumento* desenlace) {
  comun::imprimir("  → Descarga paralela: " + href_descargar);
  try {
    http::Solicitud s;
    s.url = href_descargar;
    s.cookies_con_alcance = cookies_dict;
    s.tiempo_conexion = http::Milisegundos(timeout_s * 1000LL);
    s.tiempo_sin_datos = http::Milisegundos(timeout_s * 1000LL);
    s.tiempo_total = tiempo_maximo_documento();
    s.tamano_maximo = comun::ajustes().tamano_maximo_documento;
    s.interrumpir = comun::detencion_pedida;

    std::unique_ptr<DocumentoEnCurso> documento;
    const http::Cabeceras cab = http::obtener_en_flujo(
        s,
        [&](const http::Cabeceras& c) {
          if (c.status != 200) return false;
          fallar_si_volvio_al_ingreso(c.url);
          documento = std::make_unique<DocumentoEnCurso>(ruta_documento(
              carpeta_descargas, texto_fila, href_descargar, extension_documento(c.valores, std::nullopt)));
          return true;
        },
        [&](std::string_view datos) { documento->agregar(datos); });

    if (cab.status != 200) {
      comun::imprimir("  ❌ Status " + std::to_string(cab.status));
      anotar_pendiente(desenlace, archivo_pendientes, fila_idx, texto_fila, href_descargar,
                       "Status HTTP " + std::to_string(cab.status));
      return false;
    }
    documento->terminar();
    anotar_guardado(desenlace, *documento);
    return true;
  } catch (const std::exception& e) {
    abandonar_si_se_detuvo(href_descargar);
    const std::string error = comun::describir_error(e);
    comun::imprimir("  ❌ Error real al descargar archivo paralelo: " + error);
    anotar_pendiente(desenlace, archivo_pendientes, fila_idx, texto_fila, href_descargar,
                     "Error al descargar en paralelo: " + error);
    return false;
  }
}

bool descargar_archivo_desde_href(navegador::Pagina& page, const std::string& href_descargar,
                                  const std::string& texto_fila, const std::string& carpeta_descargas,
                                  const std::string& archivo_pendientes, const std::optional<int>& fila_idx,
                                  int timeout_ms, DesenlaceDocumento* desenlace) {
  comun::imprimir("  → Intentando descargar: " + href_descargar);
  comun::imprimir("  Timeout usado: " + std::to_string(timeout_ms) + " ms");
  try {
    const navegador::RespuestaHttp r =
        page.contexto().get(href_descargar, std::min(navegador::Milisegundos(timeout_ms), tiempo_maximo_documento()),
                            comun::ajustes().tamano_maximo_documento);
    if (r.status < 200 || r.status > 299) {
      comun::imprimir("  ❌ Status " + std::to_string(r.status));
      anotar_pendiente(desenlace, archivo_pendientes, fila_idx, texto_fila, href_descargar,
                       "Status HTTP " + std::to_string(r.status));
      return false;
    }
    fallar_si_volvio_al_ingreso(r.url);
    DocumentoEnCurso documento(
        ruta_documento(carpeta_descargas, texto_fila, href_descargar, extension_documento(r.cabeceras, r.url)));
    documento.agregar(r.cuerpo);
    documento.terminar();
    anotar_guardado(desenlace, documento);
    return true;
  } catch (const std::exception& primero) {
    abandonar_si_se_detuvo(href_descargar);
    const std::string error = comun::describir_error(primero);
    comun::imprimir("  ❌ La descarga desde el navegador falló: " + error);
    comun::imprimir("  ↪ Reintento con el cliente HTTP...");
    try {
      navegador::Contexto contexto = page.contexto();
      const MapaCookies cookies = construir_cookies_para_http(contexto);
      if (descargar_archivo_http(href_descargar, texto_fila, carpeta_descargas, archivo_pendientes, cookies,
                                 fila_idx, 180, desenlace)) {
        comun::imprimir("  ✅ El cliente HTTP guardó el documento en el segundo intento.");
        return true;
      }
    } catch (const comun::TareaDetenida&) {
      throw;
    } catch (const std::exception& e) {
      comun::imprimir("  ❌ El segundo intento con el cliente HTTP también falló: " + comun::describir_error(e));
    }
    anotar_pendiente(desenlace, archivo_pendientes, fila_idx, texto_fila, href_descargar,
                     "Error al descargar: " + error);
    return false;
  }
}

// Chrome gives a host-only cookie's domain without a leading dot and a domain
// cookie's with one, which is the form the HTTP client takes.
MapaCookies construir_cookies_para_http(navegador::Contexto& context) {
  MapaCookies cookies;
  // Every cookie of the context is copied, unfiltered, with its domain, path and secure flag, so
  // the HTTP client can judge which ones belong to a request.
  for (const navegador::Cookie& c : context.cookies()) cookies.push_back({c.nombre, c.valor, c.dominio, c.ruta, c.segura});
  return cookies;
}

}  // namespace tramelio
