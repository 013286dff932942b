// Cause folders and document names: the name is the document's identity on
// disk, so it depends only on the proceeding's date and description.
#include <set>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

struct TipoExtension {
  std::vector<const char*> contiene;
  const char* extension;
};

// In this order: "video/mpeg" is stored as .mp3 because "mpeg" comes first.
const std::vector<TipoExtension>& tabla_extensiones() {
  static const std::vector<TipoExtension> tabla = {
      {{"pdf"}, ".pdf"},          {{"mpeg", "mp3"}, ".mp3"}, {{"wav"}, ".wav"},  {{"mp4"}, ".mp4"},
      {{"avi"}, ".avi"},          {{"quicktime", "mov"}, ".mov"}, {{"jpeg"}, ".jpg"}, {{"png"}, ".png"},
  };
  return tabla;
}

// The extensions a server may give a document, lower-cased: the content-type
// table's own and the usual office, image, audio and video ones. A name the
// server sends is outside input, and anything else (.exe, .sh, .lnk, .js,
// .bat ...) would make the lawyer's double click run a program of the
// server's choosing.
const std::set<std::string>& extensiones_de_documento() {
  static const std::set<std::string> tabla = [] {
    std::set<std::string> t = {
        ".doc", ".docx", ".odt",  ".rtf",  ".txt",  ".xls", ".xlsx", ".ods", ".ppt", ".pptx", ".odp",  // office
        ".csv", ".jpeg", ".gif",  ".tif",  ".tiff", ".bmp", ".webp", ".heic",                            // image
        ".m4a", ".ogg",  ".oga",  ".opus", ".aac",  ".wma", ".flac", ".amr",                             // audio
        ".webm", ".mkv", ".wmv",  ".mpg",  ".mpeg", ".m4v", ".3gp",                                      // video
    };
    for (const TipoExtension& fila : tabla_extensiones()) t.insert(fila.extension);
    return t;
  }();
  return tabla;
}

// `de_la_direccion`: the name is the last component of the request's address
// (browser-request path), whose viewer form "viewer.seam" gives ".seam".
bool es_extension_de_documento(const std::string& extension, bool de_la_direccion) {
  const std::string minusculas = comun::a_minusculas(extension);
  return extensiones_de_documento().count(minusculas) > 0 || (de_la_direccion && minusculas == ".seam");
}

std::string tipo_de(const std::map<std::string, std::string>& cabeceras) {
  const auto it = cabeceras.find("content-type");
  return it == cabeceras.end() ? "" : it->second;
}

// The last component of the address's path, query and fragment left out.
std::string ultimo_componente(const std::string& url) {
  std::string camino = url.substr(0, url.find_first_of("?#"));
  const auto esquema = camino.find("://");
  if (esquema != std::string::npos) {
    const auto inicio_camino = camino.find('/', esquema + 3);
    camino = inicio_camino == std::string::npos ? "" : camino.substr(inicio_camino);
  }
  const auto barra = camino.rfind('/');
  return barra == std::string::npos ? camino : camino.substr(barra + 1);
}

// "archivo_{row}" and the content type's extension: a response that names nothing.
std::string nombre_generico(const std::map<std::string, std::string>& cabeceras, const std::optional<int>& indice) {
  return "archivo_" + (indice ? std::to_string(*indice) : std::string("extra")) + extension_por_tipo(tipo_de(cabeceras));
}

// The row as a document's name reads it. The proceedings reader splits lines
// wherever Python's splitlines does (VT, FF, U+001C-U+001E, NEL, U+2028,
// U+2029), which its signature keeps for the stored watch lists; a name
// taken that way would end at the first such character inside a
// description. Here only a real line end separates the date from the
// description: other control characters are dropped, the other separators
// read as blanks.
std::string fila_para_nombre(const std::string& texto_fila) {
  static const comun::Expresion separadores(R"([\x{0b}\x{0c}\x{85}\x{2028}\x{2029}])");
  return separadores.reemplazar(comun::quitar_controles(texto_fila), " ");
}

}  // namespace

std::string limpiar_texto_nombre(const std::string& texto, std::size_t max_len) {
  if (texto.empty()) return "SIN_TEXTO";
  std::string t = comun::recortar(comun::quitar_controles(texto));
  for (char& c : t) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  t = comun::titulo(comun::colapsar_espacios(t));
  std::string limpio;
  for (char c : t) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) continue;
    limpio += c == '_' ? ' ' : c;
  }
  return comun::primeros_caracteres(limpio, max_len);
}

std::string obtener_o_crear_carpeta_causa(const Causa& causa) {
  std::string nombre = limpiar_texto_nombre(causa.jurisdiccion, 20) + "_" + limpiar_texto_nombre(causa.numero, 20) +
                       "_" + limpiar_texto_nombre(causa.anio, 10);
  const std::string ref = comun::recortar(causa.referencia);
  if (!ref.empty()) {
    const std::string ref_limpia = limpiar_texto_nombre(ref, 50);
    if (ref_limpia != "SIN_TEXTO" && !ref_limpia.empty()) nombre += "__" + ref_limpia;
  }
  const std::string carpeta = comun::unir_ruta(comun::rutas().SEGUIMIENTO_DIR, nombre);
  comun::crear_carpetas(carpeta);
  return carpeta;
}

std::string construir_nombre_archivo(const std::string& texto_fila, const std::string& /*href_descargar*/,
                                     const std::string& extension_real) {
  const auto [fecha, detalle] = extraer_datos_fila(fila_para_nombre(texto_fila));
  std::string fecha_limpia = limpiar_texto_nombre(fecha, 10);
  std::string detalle_limpio = limpiar_texto_nombre(detalle, 80);
  if (fecha_limpia.empty()) fecha_limpia = "SIN_FECHA";
  if (detalle_limpio.empty()) detalle_limpio = "SIN_DETALLE";
  return fecha_limpia + " " + detalle_limpio + (extension_real.empty() ? ".bin" : extension_real);
}

std::string extension_por_tipo(const std::string& content_type) {
  const std::string tipo = comun::a_minusculas(content_type);
  for (const TipoExtension& fila : tabla_extensiones()) {
    for (const char* parte : fila.contiene) {
      if (comun::contiene(tipo, parte)) return fila.extension;
    }
  }
  return ".bin";
}

std::string extension_de_nombre(const std::string& nombre) {
  const auto punto = nombre.rfind('.');
  return punto == std::string::npos ? ".bin" : nombre.substr(punto);
}

std::optional<std::string> nombre_de_content_disposition(const std::map<std::string, std::string>& cabeceras) {
  const auto it = cabeceras.find("content-disposition");
  if (it == cabeceras.end()) return std::nullopt;
  const std::string& valor = it->second;
  const auto pos = valor.find("filename=");
  if (pos == std::string::npos) return std::nullopt;
  std::string resto = valor.substr(pos + 9);
  if (!resto.empty() && resto[0] == '"') resto.erase(0, 1);
  return resto.substr(0, resto.find_first_of("\";"));
}

std::string nombre_desde_headers_o_url(const std::map<std::string, std::string>& cabeceras, const std::string& url,
                                       const std::optional<int>& indice) {
  if (const auto nombre = nombre_de_content_disposition(cabeceras)) return *nombre;
  const std::string componente = ultimo_componente(url);
  return comun::contiene(componente, ".") ? componente : nombre_generico(cabeceras, indice);
}

std::string extension_documento(const std::map<std::string, std::string>& cabeceras,
                                const std::optional<std::string>& url) {
  const std::optional<std::string> del_encabezado = nombre_de_content_disposition(cabeceras);
  const std::string por_tipo = extension_por_tipo(tipo_de(cabeceras));
  // The address is looked at only when neither the server's name nor the
  // content type tells what the document is: the viewer's own address ends in
  // ".seam", which no program opens, and both fetch paths name a document alike.
  const bool por_direccion = url && !del_encabezado && por_tipo == ".bin";
  const std::string nombre = por_direccion ? nombre_desde_headers_o_url(cabeceras, *url, std::nullopt)
                                           : del_encabezado.value_or(nombre_generico(cabeceras, std::nullopt));
  const std::string extension = extension_de_nombre(nombre);
  if (nombre.find('.') == std::string::npos) return extension;  // ".bin": a name without extension
  return es_extension_de_documento(extension, por_direccion) ? extension : por_tipo;
}

std::string nombre_numerado(const std::string& ruta_final, int numero) {
  if (numero == 0) return ruta_final;
  const std::filesystem::path p = comun::ruta(ruta_final);
  const std::string nombre = comun::texto_de_ruta(p.filename());
  const auto punto = nombre.rfind('.');
  const bool tiene_extension = punto != std::string::npos && punto > 0;
  const std::string raiz = tiene_extension ? nombre.substr(0, punto) : nombre;
  const std::string extension = tiene_extension ? nombre.substr(punto) : "";
  return comun::unir_ruta(comun::texto_de_ruta(p.parent_path()), raiz + "_" + std::to_string(numero) + extension);
}

std::string asegurar_nombre_unico(const std::string& ruta_final) {
  for (int numero = 0;; ++numero) {
    const std::string candidata = nombre_numerado(ruta_final, numero);
    if (!comun::existe(candidata)) return candidata;
  }
}

}  // namespace tramelio
