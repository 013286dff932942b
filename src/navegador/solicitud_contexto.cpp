// The context's own GET: outside any page, on the HTTP client, carrying the
// context's cookies by their domains and paths as the browser would send them.
#include "comun/detencion.h"
#include "http/cliente.h"
#include "navegador/internos.h"

namespace navegador {

RespuestaHttp Contexto::get(const std::string& url, Milisegundos tiempo, std::uint64_t tamano_maximo) {
  http::Solicitud s;
  s.url = url;
  for (const Cookie& c : cookies()) s.cookies_con_alcance.push_back({c.nombre, c.valor, c.dominio, c.ruta, c.segura});
  // Some servers answer differently to clients that do not look like the browser.
  s.cabeceras["User-Agent"] = impl_->nav->llamar({"Browser.getVersion", Json::object()}, kTiempoAccion)
                                  .value("userAgent", std::string("Mozilla/5.0"));
  s.tiempo_conexion = tiempo;
  s.tiempo_sin_datos = tiempo;
  s.tiempo_total = tiempo;
  s.tamano_maximo = tamano_maximo;
  // A stop of the task gives the request up (an Error, which the task takes for the stop).
  s.interrumpir = comun::detencion_pedida;
  try {
    http::Respuesta r = http::obtener(s);
    return {r.status, std::move(r.url), std::move(r.valores), std::move(r.cuerpo)};
  } catch (const http::TiempoAgotado& e) {
    throw TiempoAgotado(e.what());
  } catch (const http::Error& e) {
    throw Error(e.what());
  }
}

}  // namespace navegador
