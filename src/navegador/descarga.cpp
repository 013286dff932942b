#include <filesystem>
#include <system_error>

#include "comun/archivos.h"
#include "navegador/internos.h"

namespace navegador {
namespace {

namespace fs = std::filesystem;

// Where Chrome put the finished file: the context's folder, or (for a
// download whose frame was not known) whichever folder of ours holds it.
fs::path archivo_descargado(const detalle::DescargaImpl& d, const detalle::NavegadorImpl& nav) {
  if (!d.carpeta.empty()) return comun::ruta(d.carpeta) / d.guid;
  std::error_code ec;
  for (const auto& carpeta : fs::directory_iterator(comun::ruta(nav.perfil) / "descargas", ec)) {
    if (fs::exists(carpeta.path() / d.guid, ec)) return carpeta.path() / d.guid;
  }
  throw Error("No encontré el archivo de la descarga de " + d.url);
}

// Moves when it can (the same disk), else copies next to the target and
// renames, so the target is never seen half written.
void mover_o_copiar(const fs::path& origen, const fs::path& destino, bool conservar_origen) {
  std::error_code ec;
  if (!conservar_origen) {
    fs::rename(origen, destino, ec);
    if (!ec) return;
  }
  fs::path temporal = destino;
  temporal += ".parcial";
  fs::copy_file(origen, temporal, fs::copy_options::overwrite_existing);
  fs::rename(temporal, destino);
  if (!conservar_origen) fs::remove(origen, ec);
}

}  // namespace

Descarga::Descarga(std::shared_ptr<detalle::DescargaImpl> impl) : impl_(std::move(impl)) {}

std::string Descarga::url() { return impl_->url; }

std::string Descarga::nombre_sugerido() { return impl_->nombre_sugerido; }

void Descarga::guardar_como(const std::string& ruta, Milisegundos tiempo) {
  auto& nav = *impl_->nav;
  fs::path origen;
  bool ya_guardada;
  {
    std::unique_lock<std::mutex> bloqueo(nav.m);
    const bool termino = nav.esperar(bloqueo, detalle::RelojMonotono::now() + tiempo,
                                     [&] { return impl_->estado != detalle::DescargaImpl::Estado::en_curso; });
    if (!termino) {
      throw TiempoAgotado("La descarga de " + impl_->url + " no terminó en " + std::to_string(tiempo.count()) + " ms");
    }
    if (impl_->estado == detalle::DescargaImpl::Estado::cancelada) {
      throw Error("La descarga de " + impl_->url + " se canceló");
    }
    ya_guardada = !impl_->guardada_en.empty();
    origen = ya_guardada ? comun::ruta(impl_->guardada_en) : archivo_descargado(*impl_, nav);
  }
  try {
    mover_o_copiar(origen, comun::ruta(ruta), ya_guardada);
  } catch (const fs::filesystem_error& e) {
    throw Error("No pude guardar la descarga en " + ruta + ": " + e.code().message());
  }
  std::lock_guard<std::mutex> bloqueo(nav.m);
  impl_->guardada_en = ruta;
}

}  // namespace navegador
