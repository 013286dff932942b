/*
 * Turns the published version feed into an update record. obtener_info_actualizacion finds the
 * kind of distribution, downloads the feed, picks the entry for that kind and answers a record
 * only if the entry passes every test on version and address. Network and JSON failures leave as
 * exceptions, while a feed with nothing to offer gives an empty answer.
 */
#include <chrono>
#include <cstdint>
#include <string>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/texto.h"
#include "http/cliente.h"
#include "update_manager/update_manager.h"

namespace update_manager {
namespace {

// The whole request, connecting included, gets 8 seconds.
constexpr http::Milisegundos kTiempoFeed{8000};
// A real feed is a few hundred bytes; a body that keeps coming would otherwise
// fill memory until the deadline.
constexpr std::uint64_t kTamanoMaximoFeed = 256 * 1024;
constexpr int kPrimerEstadoDeError = 400;

Registro leer_feed(const std::string& url) {
  http::Solicitud s;
  s.url = url;
  s.tiempo_conexion = kTiempoFeed;
  s.tiempo_sin_datos = http::Milisegundos{0};
  s.tiempo_total = kTiempoFeed;
  s.tamano_maximo = kTamanoMaximoFeed;
  const http::Respuesta r = http::obtener(s);
  if (r.status >= kPrimerEstadoDeError) {
    throw http::Error("El aviso de versiones respondió con el estado " + std::to_string(r.status));
  }
  return comun::desde_texto_json(r.cuerpo);
}

// Expects the shape {"latest": {"portable": {...}}} and answers null when a level is missing or is
// no object. The pointer leads into feed, so feed must outlive it.
const Registro* entrada_de(const Registro& feed, const std::string& distribucion) {
  if (!feed.is_object() || !feed.contains("latest")) return nullptr;
  const Registro& latest = feed["latest"];
  if (!latest.is_object() || !latest.contains(distribucion) || !latest[distribucion].is_object()) return nullptr;
  return &latest[distribucion];
}

}  // namespace

OrigenActualizacion origen_predeterminado() {
  return {comun::ajustes().version_url, comun::carpeta_del_programa(), std::string(APP_VERSION)};
}

bool es_direccion_web(std::string_view url) {
  const std::string minusculas = comun::a_minusculas(url);
  for (const std::string_view esquema : {"http://", "https://"}) {
    if (comun::empieza_con(minusculas, esquema) && minusculas.size() > esquema.size()) return true;
  }
  return false;
}

std::optional<Registro> obtener_info_actualizacion(const OrigenActualizacion& origen) {
  const std::string distribucion = detectar_distribucion(origen.carpeta_programa);
  const Registro feed = leer_feed(origen.version_url);
  const Registro* entrada = entrada_de(feed, distribucion);
  if (!entrada) return std::nullopt;
  const std::string version = comun::texto_de(*entrada, "version");
  const std::string url = comun::texto_de(*entrada, "download_url");
  if (version.empty() || url.empty()) return std::nullopt;
  // The window opens this address in the browser: nothing but a web address.
  if (!es_direccion_web(url)) return std::nullopt;
  // An equal version is not newer: "1.2" offered to a running 1.2.0 gives no record.
  if (!hay_version_mayor(version, origen.version_actual)) return std::nullopt;

  Registro r = Registro::object();
  r["distribution"] = distribucion;
  r["current_version"] = origen.version_actual;
  r["latest_version"] = version;
  r["download_url"] = url;
  r["changelog"] = comun::texto_de(*entrada, "changelog");
  // A missing "mandatory" makes the update optional.
  r["mandatory"] = entrada->contains("mandatory") && comun::es_verdadero((*entrada)["mandatory"]);
  return r;
}

std::optional<Registro> obtener_info_actualizacion() { return obtener_info_actualizacion(origen_predeterminado()); }

}  // namespace update_manager
