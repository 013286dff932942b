// The document viewer (viewer.seam): documents behind the session cookie,
// streamed from their generator in pieces, with the failures a real
// transfer can have (error statuses, partial answers, slow, cut, empty or
// endless bodies, headers that never end, redirects elsewhere).
#include <algorithm>
#include <memory>

#include "comun/texto.h"
#include "portal_simulado/documentos.h"
#include "portal_simulado/html.h"
#include "portal_simulado/rutas.h"

namespace portal_simulado::detalle {
namespace {

// Bodies are written in pieces of this size: memory stays flat whatever the file's size.
constexpr std::size_t kPieza = 64 * 1024;
// A throttled body is written in tenths of its rate, so it flows evenly.
constexpr std::uint64_t kFraccionesPorSegundo = 10;

std::string disposicion(const Documento& d, bool descarga) {
  const Disposicion forma = descarga ? d.disposicion : Disposicion::en_linea;
  if (forma == Disposicion::ninguna) return "";
  std::string valor = forma == Disposicion::adjunto ? "attachment" : "inline";
  if (d.nombre.empty()) return valor;
  if (d.nombre_extendido) return valor + "; filename*=UTF-8''" + codificar_url(d.nombre);
  return valor + "; filename=\"" + d.nombre + "\"";
}

void cuerpo_en_flujo(Peticion& p, const Documento& d) {
  auto contenido = std::make_shared<ContenidoDocumento>(d);
  auto pieza = std::make_shared<std::vector<char>>(kPieza);
  const Estado& estado = p.estado;
  const std::optional<std::uint64_t> corte = d.cortar_en;
  const std::uint64_t ritmo = d.bytes_por_segundo;
  p.res.set_content_provider(
      static_cast<std::size_t>(contenido->tamano()), d.tipo,
      [contenido, pieza, &estado, corte, ritmo](std::size_t desde, std::size_t largo, httplib::DataSink& sink) {
        if (estado.deteniendo() || (corte && desde >= *corte)) return false;  // the connection drops here
        std::size_t n = std::min(largo, kPieza);
        if (corte) n = static_cast<std::size_t>(std::min<std::uint64_t>(n, *corte - desde));
        if (ritmo > 0) {
          n = static_cast<std::size_t>(std::clamp<std::uint64_t>(ritmo / kFraccionesPorSegundo, 1, n));
          if (!estado.dormir(std::chrono::milliseconds(n * 1000 / ritmo))) return false;
        }
        contenido->copiar(desde, pieza->data(), n);
        return sink.write(pieza->data(), n);
      });
}

// A body without a declared length that never ends: the document's bytes over
// and over, until the client leaves or the portal stops.
void cuerpo_sin_fin(Peticion& p, const Documento& d) {
  auto contenido = std::make_shared<ContenidoDocumento>(d);
  auto pieza = std::make_shared<std::vector<char>>(kPieza);
  const Estado& estado = p.estado;
  p.res.set_chunked_content_provider(d.tipo, [contenido, pieza, &estado](std::size_t desde, httplib::DataSink& sink) {
    if (estado.deteniendo() || contenido->tamano() == 0) return false;
    const std::uint64_t en = desde % contenido->tamano();
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPieza, contenido->tamano() - en));
    contenido->copiar(en, pieza->data(), n);
    return sink.write(pieza->data(), n);
  });
}

}  // namespace

void servir_documento(Peticion& p, const Documento& d, bool descarga) {
  const auto lenta = p.estado.tomar_demora(RespuestaDe::documento, d.id, 0);
  if (!p.estado.dormir(std::chrono::milliseconds(d.demora_inicial_ms) + lenta)) return;
  if (!d.redirigir_a.empty()) return p.redirigir(d.redirigir_a);
  if (d.goteo_cabeceras_ms > 0) return p.redirigir(p.estado.url_goteo_cabeceras(d.goteo_cabeceras_ms));
  if (d.status >= 400) {
    return p.html(pagina_html("Error", "<div class=\"contenido\"><div class=\"caja\"><h3>No se pudo obtener el "
                                       "documento (" + std::to_string(d.status) + ").</h3></div></div>"),
                  d.status);
  }
  p.res.status = d.status;
  if (const std::string valor = disposicion(d, descarga); !valor.empty()) p.res.set_header("Content-Disposition", valor);
  if (d.status == 206) {
    const std::uint64_t tamano = ContenidoDocumento(d).tamano();
    p.res.set_header("Content-Range", "bytes 0-" + std::to_string(tamano - 1) + "/" + std::to_string(tamano));
  }
  if (d.vacio) return p.res.set_content("", d.tipo);
  if (d.sin_fin) return cuerpo_sin_fin(p, d);
  cuerpo_en_flujo(p, d);
}

namespace {

void visor(Peticion& p) {
  p.documento = p.parametro("id");
  p.descarga = p.parametro("download") == "true";
  if (p.alcance == AlcanceSesion::ninguno) return p.al_login();
  const auto documento = p.estado.con_escenario([&](const Escenario& e) -> std::optional<Documento> {
    const auto it = e.documentos.find(p.documento);
    if (it == e.documentos.end()) return std::nullopt;
    return it->second;
  });
  if (!documento) {
    return p.html(pagina_html("Documento inexistente",
                              "<div class=\"contenido\"><div class=\"caja\"><h3>El documento solicitado no existe."
                              "</h3></div></div>"),
                  404);
  }
  servir_documento(p, *documento, p.descarga);
}

// The caption sheet a results row offers beside its open link.
void caratula(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  Documento d;
  d.id = "caratula-" + p.parametro("id");
  d.nombre = "caratula.pdf";
  d.titulo = "Caratula del expediente";
  servir_documento(p, d, true);
}

}  // namespace

void registrar_visor(Rutas& rutas) {
  rutas.get("/scw/viewer\\.seam", visor);
  rutas.get("/scw/descargarCaratula\\.seam", caratula);
}

}  // namespace portal_simulado::detalle
