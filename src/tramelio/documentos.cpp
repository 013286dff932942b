// Fetching one document into the cause folder, and the pending log of the
// documents that could not be fetched.
//
// A document is written under a temporary name and moved to its final name
// only when complete, without replacing anything: a broken transfer never
// leaves a file under the final name (whose mere existence would stop the
// document from ever being fetched again), and of two jobs that compute the
// same name only the first one's file is kept.
#include <filesystem>
#include <fstream>

#include "comun/archivos.h"
#include "comun/errores.h"
#include "comun/salida.h"
#include "http/cliente.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

// The body reaches the disk in pieces of this size.
constexpr std::size_t kTamBloque = 1024 * 1024;

// The portal answered a document request with its sign-on page.
class SesionPerdidaEnDescarga : public std::runtime_error {
 public:
  explicit SesionPerdidaEnDescarga(const std::string& url)
      : std::runtime_error("el portal respondió con la página de ingreso en lugar del documento (" + url + ")") {}
};

// Writes a document in 1 MiB pieces into its temporary file.
class ArchivoEnCurso {
 public:
  explicit ArchivoEnCurso(std::string ruta_final)
      : final_(std::move(ruta_final)), temporal_(comun::ruta_temporal_para(final_)) {
    salida_.open(comun::ruta(temporal_), std::ios::binary | std::ios::trunc);
    if (!salida_) throw std::runtime_error("No se pudo crear " + temporal_);
    bloque_.reserve(kTamBloque);
  }
  // Closed before the removal because Windows does not normally delete an open file. `movido_` is
  // still false after a broken transfer or a lost race for the name, so both drop the temporary
  // file; the error code keeps the removal from throwing while another exception unwinds.
  ~ArchivoEnCurso() {
    if (salida_.is_open()) salida_.close();
    std::error_code ec;
    if (!movido_) std::filesystem::remove(comun::ruta(temporal_), ec);
  }
  ArchivoEnCurso(const ArchivoEnCurso&) = delete;
  ArchivoEnCurso& operator=(const ArchivoEnCurso&) = delete;

  // The block is never full between calls, so `cabe` is at least 1 and the loop advances. With an
  // empty block, 2.5 MiB of data writes two pieces of 1 MiB and leaves 0.5 MiB for `terminar`.
  void agregar(std::string_view datos) {
    while (!datos.empty()) {
      const std::size_t cabe = std::min(kTamBloque - bloque_.size(), datos.size());
      bloque_.append(datos.substr(0, cabe));
      datos.remove_prefix(cabe);
      if (bloque_.size() == kTamBloque) volcar();
    }
  }

  // True when the file now stands under its final name; false when another
  // job got there first.
  bool terminar() {
    volcar();
    // Closing pushes out what the stream still buffers, so a full disk may show only here; the
    // check has to come before the move gives the file its final name.
    salida_.close();
    if (salida_.fail()) throw std::runtime_error("No se pudo escribir " + temporal_);
    movido_ = comun::mover_sin_reemplazar(temporal_, final_);
    return movido_;
  }

 private:
  void volcar() {
    if (bloque_.empty()) return;
    salida_.write(bloque_.data(), static_cast<std::streamsize>(bloque_.size()));
    if (!salida_) throw std::runtime_error("No se pudo escribir " + temporal_);
    bloque_.clear();
  }

  std::string final_;
  std::string temporal_;
  std::ofstream salida_;
  std::string bloque_;
  bool movido_ = false;
};

void anunciar_existente(const std::string& ruta) {
  comun::imprimir("  ↷ Ya existía, no lo vuelvo a descargar: " + ruta);
}

void anunciar_guardado(const std::string& ruta, bool movido) {
  if (movido) {
    comun::imprimir("  ✅ Guardado en: " + ruta);
  } else {
    anunciar_existente(ruta);
  }
}

void fallar_si_volvio_al_ingreso(const std::string& url_final) {
  if (url_indica_sesion_perdida(url_final)) throw SesionPerdidaEnDescarga(url_final);
}

}  // namespace

void registrar_pendiente(const std::string& archivo_pendientes, const std::optional<int>& fila_idx,
                         const std::string& texto_fila, const std::string& href_descargar,
                         const std::string& motivo) {
  const std::string entrada = std::string(80, '=') + "\n" + "Fila: " +
                              (fila_idx ? std::to_string(*fila_idx) : std::string("N/D")) + "\n" +
                              "Motivo: " + motivo + "\n" + "Texto fila: " + texto_fila + "\n" +
                              "Link descarga: " + href_descargar + "\n\n";
  // A log that cannot be written is only reported: some callers run this inside a catch block,
  // where a new exception would escape their own error handling.
  try {
    comun::agregar_a_archivo(archivo_pendientes, comun::con_fines_de_linea_locales(entrada));
  } catch (const std::exception& e) {
    comun::imprimir("  ❌ No pude registrar pendiente: " + comun::describir_error(e));
  }
}

// True means a file stands under the document's name, saved now or found there; false comes after
// an attempt to log it as pending. Standard exceptions end here, so a pool job sees a failure as a
// plain false.
bool descargar_archivo_http(const std::string& href_descargar, const std::string& texto_fila,
                            const std::string& carpeta_descargas, const std::string& archivo_pendientes,
                            const MapaCookies& cookies_dict, const std::optional<int>& fila_idx, int timeout_s) {
  comun::imprimir("  → Descarga paralela: " + href_descargar);
  try {
    http::Solicitud s;
    s.url = href_descargar;
    s.cookies_cualquier_host = cookies_dict;
    // 180 seconds become 180000 ms; the LL suffix does the product as long long, clear of int
    // overflow.
    s.tiempo_conexion = http::Milisegundos(timeout_s * 1000LL);
    s.tiempo_sin_datos = http::Milisegundos(timeout_s * 1000LL);

    std::string ruta_final;
    bool existia = false;
    std::unique_ptr<ArchivoEnCurso> archivo;
    const http::Cabeceras cab = http::obtener_en_flujo(
        s,
        [&](const http::Cabeceras& c) {
          // Runs when the headers are in, before any body: false declines the body. `archivo`
          // stays null in each of those cases, and the data callback uses it unchecked.
          if (c.status != 200) return false;
          // The sign-on page can arrive with status 200, so the final address is tested too,
          // before a temporary file exists.
          fallar_si_volvio_al_ingreso(c.url);
          // The name has to wait for the response headers, since they give the extension. With no
          // file name sent, a content type of "application/pdf" yields ".pdf"; one the table does
          // not know yields ".bin".
          ruta_final = comun::unir_ruta(
              carpeta_descargas, construir_nombre_archivo(texto_fila, href_descargar, extension_documento(c.valores, std::nullopt)));
          existia = archivo_ya_existe_sin_duplicar(ruta_final);
          if (!existia) archivo = std::make_unique<ArchivoEnCurso>(ruta_final);
          return !existia;
        },
        [&](std::string_view datos) { archivo->agregar(datos); });

    // This and the `existia` test must come before `terminar`, because `archivo` was created only
    // when neither applies.
    if (cab.status != 200) {
      comun::imprimir("  ❌ Status " + std::to_string(cab.status));
      registrar_pendiente(archivo_pendientes, fila_idx, texto_fila, href_descargar,
                          "Status HTTP " + std::to_string(cab.status));
      return false;
    }
    if (existia) {
      anunciar_existente(ruta_final);
      return true;
    }
    // Losing the race for the name still counts as success: another job has put a file under it.
    anunciar_guardado(ruta_final, archivo->terminar());
    return true;
  } catch (const std::exception& e) {
    const std::string error = comun::describir_error(e);
    comun::imprimir("  ❌ Error real al descargar archivo paralelo: " + error);
    registrar_pendiente(archivo_pendientes, fila_idx, texto_fila, href_descargar,
                        "Error al descargar en paralelo: " + error);
    return false;
  }
}

// Fetches through the browser's own context first. A status outside 200 to 299 is final and logged
// at once; an exception, such as the one for the sign-on page, leads to one more try with the HTTP
// client and the browser's cookies.
bool descargar_archivo_desde_href(navegador::Pagina& page, const std::string& href_descargar,
                                  const std::string& texto_fila, const std::string& carpeta_descargas,
                                  const std::string& archivo_pendientes, const std::optional<int>& fila_idx,
                                  int timeout_ms) {
  comun::imprimir("  → Intentando descargar: " + href_descargar);
  comun::imprimir("  Timeout usado: " + std::to_string(timeout_ms) + " ms");
  try {
    const navegador::RespuestaHttp r = page.contexto().get(href_descargar, navegador::Milisegundos(timeout_ms));
    if (r.status < 200 || r.status > 299) {
      comun::imprimir("  ❌ Status " + std::to_string(r.status));
      registrar_pendiente(archivo_pendientes, fila_idx, texto_fila, href_descargar,
                          "Status HTTP " + std::to_string(r.status));
      return false;
    }
    fallar_si_volvio_al_ingreso(r.url);
    // Here the final address is passed as well: with no file name sent and an unknown content
    // type, an address ending in "/viewer.seam" gives ".seam".
    const std::string ruta_final = comun::unir_ruta(
        carpeta_descargas, construir_nombre_archivo(texto_fila, href_descargar, extension_documento(r.cabeceras, r.url)));
    if (archivo_ya_existe_sin_duplicar(ruta_final)) {
      anunciar_existente(ruta_final);
      return true;
    }
    ArchivoEnCurso archivo(ruta_final);
    archivo.agregar(r.cuerpo);
    anunciar_guardado(ruta_final, archivo.terminar());
    return true;
  } catch (const std::exception& primero) {
    const std::string error = comun::describir_error(primero);
    comun::imprimir("  ❌ La descarga desde el navegador falló: " + error);
    comun::imprimir("  ↪ Reintento con el cliente HTTP...");
    try {
      navegador::Contexto contexto = page.contexto();
      const MapaCookies cookies = construir_cookies_para_http(contexto);
      if (descargar_archivo_http(href_descargar, texto_fila, carpeta_descargas, archivo_pendientes, cookies,
                                 fila_idx, 180)) {
        comun::imprimir("  ✅ El cliente HTTP guardó el documento en el segundo intento.");
        return true;
      }
    } catch (const std::exception& e) {
      // Catches failures in reading the cookies, a closed browser for one; the fetch itself
      // answers false for standard exceptions.
      comun::imprimir("  ❌ El segundo intento con el cliente HTTP también falló: " + comun::describir_error(e));
    }
    registrar_pendiente(archivo_pendientes, fila_idx, texto_fila, href_descargar, "Error al descargar: " + error);
    return false;
  }
}

MapaCookies construir_cookies_para_http(navegador::Contexto& context) {
  MapaCookies mapa;
  // Keyed by name alone: of two cookies with the same name on different hosts or paths, the last
  // one listed stays.
  for (const navegador::Cookie& c : context.cookies()) mapa[c.nombre] = c.valor;
  return mapa;
}

}  // namespace tramelio
