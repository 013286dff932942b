// The manifest of a cause folder: its stored form, the merge of the rows a
// run met, and its load-merge-write under the folder's lock.
#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "comun/url.h"
#include "tramelio/acceso.h"
#include "tramelio/indice.h"

namespace tramelio {
namespace {

using comun::Registro;

// The folder's lock lives in the data folder, named after the folder's
// path, so the cause folder holds only what the lawyer reads.
std::string ruta_bloqueo_indice(const std::string& carpeta) {
  const std::string bloqueos = comun::unir_ruta(comun::rutas().DATA_DIR, "bloqueos");
  comun::crear_carpetas(bloqueos);
  const std::string clave = comun::a_hexadecimal(comun::resumen_sha256(carpeta)).substr(0, 24);
  return comun::unir_ruta(bloqueos, "indice_" + clave + ".lock");
}

struct NombreEstado {
  EstadoActuacion estado;
  const char* nombre;
};
constexpr NombreEstado kEstados[] = {{EstadoActuacion::guardada, "guardada"},
                                     {EstadoActuacion::pendiente, "pendiente"},
                                     {EstadoActuacion::excluida, "excluida"},
                                     {EstadoActuacion::sin_documento, "sin_documento"}};

// An unknown outcome (a file edited by hand) reads as no document: the
// entry stays, and the next run that meets the row says what it is.
EstadoActuacion estado_de(const std::string& nombre) {
  for (const NombreEstado& e : kEstados) {
    if (nombre == e.nombre) return e.estado;
  }
  return EstadoActuacion::sin_documento;
}

Registro a_registro(const EntradaIndice& e) {
  Registro r{{"firma", e.firma}, {"fecha", e.fecha}, {"detalle", e.detalle}, {"estado", nombre_de_estado(e.estado)}};
  if (e.estado == EstadoActuacion::guardada) {
    r["archivo"] = e.archivo;
    r["tamano_bytes"] = e.tamano;
    r["sha256"] = e.sha256;
    r["guardado"] = e.guardado;
  } else if (!e.motivo.empty()) {
    r["motivo"] = e.motivo;
  }
  if (!e.direccion.empty()) r["direccion"] = e.direccion;
  r["vista"] = e.vista;
  return r;
}

EntradaIndice entrada_desde_registro(const Registro& r) {
  return {.firma = comun::texto_de(r, "firma"),
          .fecha = comun::texto_de(r, "fecha"),
          .detalle = comun::texto_de(r, "detalle"),
          .estado = estado_de(comun::texto_de(r, "estado")),
          .archivo = comun::texto_de(r, "archivo"),
          .tamano = static_cast<std::uint64_t>(std::max<std::int64_t>(0, comun::entero_de(r, "tamano_bytes"))),
          .sha256 = comun::texto_de(r, "sha256"),
          .guardado = comun::texto_de(r, "guardado"),
          .motivo = comun::texto_de(r, "motivo"),
          .direccion = comun::texto_de(r, "direccion"),
          .vista = comun::texto_de(r, "vista")};
}

// The entry a row met again leaves: see combinar_en_manifiesto.
EntradaIndice combinar(const EntradaIndice& antes, const EntradaIndice& ahora) {
  const bool tenia_documento = antes.estado == EstadoActuacion::guardada;
  if (tenia_documento && ahora.estado != EstadoActuacion::guardada) {
    EntradaIndice conservada = antes;
    conservada.vista = ahora.vista;
    return conservada;
  }
  EntradaIndice nueva = ahora;
  if (tenia_documento && antes.archivo == ahora.archivo && antes.sha256 == ahora.sha256 && !antes.guardado.empty()) {
    nueva.guardado = antes.guardado;
  }
  return nueva;
}

// Dates are YYYY-MM-DD, so their text order is their time order; a row
// without a date goes after every dated one.
bool mas_nueva(const EntradaIndice& a, const EntradaIndice& b) {
  const bool a_fechada = a.fecha != "SIN_FECHA";
  const bool b_fechada = b.fecha != "SIN_FECHA";
  if (a_fechada != b_fechada) return a_fechada;
  return a.fecha > b.fecha;
}

std::string nombre_de_carpeta(const std::string& carpeta) {
  return comun::texto_de_ruta(comun::ruta(carpeta).filename());
}

void fallar_manifiesto(const std::string& ruta, const std::string& problema) {
  throw ErrorTramelio("No pude leer el índice de la carpeta (" + ruta + "): " + problema +
                      ". Lo dejé como estaba: corregilo, o movelo a otra carpeta y Quelvo arma uno nuevo la próxima "
                      "vez que baje documentos de esta causa.");
}

// The last manifest this process wrote, with its text: a walk writes its
// folder's manifest at every page, and reading back 2 000 rows it has just
// written costs more than the rest of the write. The file is read all the
// same, under the lock, and only text equal to what was written is taken
// from here; another writer's change is parsed as always.
class UltimoEscrito {
 public:
  std::optional<ManifiestoExpediente> si_es(const std::string& ruta, const std::string& texto) {
    const std::lock_guard<std::mutex> lock(m_);
    if (ruta != ruta_ || texto != texto_) return std::nullopt;
    return manifiesto_;
  }
  void recordar(const std::string& ruta, std::string texto, const ManifiestoExpediente& m) {
    const std::lock_guard<std::mutex> lock(m_);
    ruta_ = ruta;
    texto_ = std::move(texto);
    manifiesto_ = m;
  }

 private:
  std::mutex m_;
  std::string ruta_;
  std::string texto_;
  ManifiestoExpediente manifiesto_;
};

UltimoEscrito& ultimo_escrito() {
  static UltimoEscrito u;
  return u;
}

}  // namespace

bool es_nombre_en_la_carpeta(const std::string& archivo) {
  if (archivo.empty() || archivo == "." || archivo == "..") return false;
  // Every separator of either system, and the drive's colon: the document
  // names Quelvo writes have none of them.
  for (const char c : archivo) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  }
  // Windows opens these names, with any extension, as devices wherever they are.
  static const comun::Expresion dispositivo(R"(^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$)", true);
  return !dispositivo.hay_coincidencia(archivo);
}

const char* nombre_de_estado(EstadoActuacion estado) {
  for (const NombreEstado& e : kEstados) {
    if (e.estado == estado) return e.nombre;
  }
  return "sin_documento";
}

Registro a_registro(const ManifiestoExpediente& m) {
  Registro actuaciones = Registro::array();
  for (const EntradaIndice& e : m.actuaciones) actuaciones.push_back(a_registro(e));
  return Registro{{"tipo", kTipoManifiesto},
                  {"causa", m.causa},
                  {"actualizado", m.actualizado},
                  {"actuaciones", std::move(actuaciones)}};
}

ManifiestoExpediente manifiesto_desde_registro(const Registro& registro) {
  ManifiestoExpediente m{.causa = comun::texto_de(registro, "causa"),
                         .actualizado = comun::texto_de(registro, "actualizado")};
  for (const Registro& e : comun::lista_de(registro, "actuaciones")) {
    if (e.is_object()) m.actuaciones.push_back(entrada_desde_registro(e));
  }
  return m;
}

EntradaIndice entrada_de_fila(const std::string& texto_fila, EstadoActuacion estado, const std::string& href,
                              const std::string& motivo) {
  auto [fecha, detalle] = extraer_datos_fila(texto_fila);
  return {.firma = firma_actuacion(texto_fila),
          .fecha = std::move(fecha),
          .detalle = std::move(detalle),
          .estado = estado,
          .motivo = motivo,
          .direccion = href.empty() ? "" : comun::sin_datos_de_sesion(href)};
}

EntradaIndice entrada_de_documento(const std::string& texto_fila, const std::string& href,
                                   const DesenlaceDocumento& d, const std::string& momento) {
  if (!d.guardado) {
    EntradaIndice e = entrada_de_fila(texto_fila, EstadoActuacion::pendiente, href, d.motivo_pendiente);
    e.vista = momento;
    return e;
  }
  EntradaIndice e = entrada_de_fila(texto_fila, EstadoActuacion::guardada, href);
  e.archivo = d.archivo;
  e.tamano = d.tamano;
  e.sha256 = d.sha256;
  e.guardado = momento;
  e.vista = momento;
  return e;
}

void combinar_en_manifiesto(ManifiestoExpediente& m, const std::vector<EntradaIndice>& vistas) {
  std::unordered_map<std::string, std::size_t> por_firma;
  por_firma.reserve(m.actuaciones.size() + vistas.size());
  for (std::size_t i = 0; i < m.actuaciones.size(); ++i) por_firma.emplace(m.actuaciones[i].firma, i);
  for (const EntradaIndice& v : vistas) {
    const auto [it, nueva] = por_firma.emplace(v.firma, m.actuaciones.size());
    if (nueva) {
      m.actuaciones.push_back(v);
    } else {
      m.actuaciones[it->second] = combinar(m.actuaciones[it->second], v);
    }
  }
  std::stable_sort(m.actuaciones.begin(), m.actuaciones.end(), mas_nueva);
}

TotalesIndice totales_de(const ManifiestoExpediente& m) {
  TotalesIndice t;
  for (const EntradaIndice& e : m.actuaciones) {
    switch (e.estado) {
      case EstadoActuacion::guardada:
        ++t.guardadas;
        break;
      case EstadoActuacion::pendiente:
        ++t.pendientes;
        break;
      case EstadoActuacion::excluida:
        ++t.excluidas;
        break;
      case EstadoActuacion::sin_documento:
        ++t.sin_documento;
        break;
    }
  }
  return t;
}

ManifiestoExpediente leer_manifiesto(const std::string& carpeta) {
  const std::string ruta = comun::unir_ruta(carpeta, kManifiestoExpediente);
  if (!comun::existe(ruta)) return {.causa = nombre_de_carpeta(carpeta)};
  Registro registro;
  try {
    const std::string texto = comun::leer_texto_json(ruta);
    if (std::optional<ManifiestoExpediente> m = ultimo_escrito().si_es(ruta, texto)) return std::move(*m);
    registro = comun::json_del_archivo(ruta, texto);
  } catch (const comun::JsonInvalido& e) {
    fallar_manifiesto(ruta, e.detalle());
  } catch (const comun::ErrorArchivo& e) {
    fallar_manifiesto(ruta, e.causa());
  }
  if (!registro.is_object() || comun::texto_de(registro, "tipo") != kTipoManifiesto) {
    fallar_manifiesto(ruta, "no es un índice de Quelvo");
  }
  return manifiesto_desde_registro(registro);
}

void anotar_en_indice(const std::string& carpeta, const std::string& causa, const std::vector<EntradaIndice>& vistas) {
  comun::crear_carpetas(carpeta);
  const comun::BloqueoArchivo bloqueo(ruta_bloqueo_indice(carpeta));
  const std::string ruta = comun::unir_ruta(carpeta, kManifiestoExpediente);
  ManifiestoExpediente m = leer_manifiesto(carpeta);
  if (!causa.empty()) m.causa = causa;
  combinar_en_manifiesto(m, vistas);
  m.actualizado = comun::marca_registro();
  std::string texto = comun::a_texto_json(a_registro(m));
  comun::escribir_archivo_atomico(ruta, texto);
  // A text that was no UTF-8 was written with U+FFFD in its place, so the
  // file no longer says what `m` holds; without one, it says exactly that.
  if (!comun::contiene(texto, "\uFFFD")) ultimo_escrito().recordar(ruta, std::move(texto), m);
  // The page follows the manifest: a cut between the two leaves a page one
  // write behind, which the next write brings level.
  comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, kIndiceExpedienteHtml), html_del_indice(m));
}

bool anotar_en_indice_sin_detener(const std::string& carpeta, const std::string& causa,
                                  const std::vector<EntradaIndice>& vistas) {
  try {
    anotar_en_indice(carpeta, causa, vistas);
    return true;
  } catch (const std::exception& e) {
    comun::imprimir(std::string("  ❌ No pude actualizar el índice de la carpeta: ") + e.what());
    return false;
  }
}

}  // namespace tramelio
