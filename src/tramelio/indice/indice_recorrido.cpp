// The index of one whole download: the rows of every page as the walk meets
// them, written to the folder's manifest once their outcome is known.
#include <algorithm>
#include <map>
#include <set>

#include "comun/archivos.h"
#include "comun/tiempo.h"
#include "tramelio/indice.h"

namespace tramelio {

void DesenlaceEnCurso::fijar(const DesenlaceDocumento& desenlace) {
  const std::lock_guard<std::mutex> lock(m_);
  desenlace_ = desenlace;
}

std::optional<DesenlaceDocumento> DesenlaceEnCurso::leer() const {
  const std::lock_guard<std::mutex> lock(m_);
  return desenlace_;
}

IndiceDelRecorrido::IndiceDelRecorrido(std::string carpeta_causa, std::string causa)
    : carpeta_(std::move(carpeta_causa)), causa_(std::move(causa)) {}

void IndiceDelRecorrido::fila_sin_documento(const std::string& texto_fila) {
  EntradaIndice e = entrada_de_fila(texto_fila, EstadoActuacion::sin_documento);
  if (e.fecha == "SIN_FECHA") return;
  filas_.push_back({.texto = texto_fila, .fija = std::move(e)});
}

void IndiceDelRecorrido::fila_excluida(const std::string& texto_fila, const std::string& href,
                                       const std::string& motivo) {
  filas_.push_back({.texto = texto_fila, .href = href,
                    .fija = entrada_de_fila(texto_fila, EstadoActuacion::excluida, href, motivo)});
}

void IndiceDelRecorrido::fila_pendiente(const std::string& texto_fila, const std::string& href,
                                        const std::string& motivo) {
  filas_.push_back({.texto = texto_fila, .href = href,
                    .fija = entrada_de_fila(texto_fila, EstadoActuacion::pendiente, href, motivo)});
}

void IndiceDelRecorrido::fila_con_documento(const std::string& texto_fila, const std::string& href,
                                            std::shared_ptr<const DesenlaceEnCurso> desenlace) {
  filas_.push_back({.texto = texto_fila, .href = href, .desenlace = std::move(desenlace)});
}

std::optional<EntradaIndice> IndiceDelRecorrido::entrada(const Fila& f, const std::string& momento) const {
  if (f.fija) {
    EntradaIndice e = *f.fija;
    e.vista = momento;
    return e;
  }
  const std::optional<DesenlaceDocumento> d = f.desenlace ? f.desenlace->leer() : std::nullopt;
  if (!d) return std::nullopt;
  return entrada_de_documento(f.texto, f.href, *d, momento);
}

void IndiceDelRecorrido::fueron_de_la_pagina(int pagina) {
  for (auto f = filas_.rbegin(); f != filas_.rend() && f->pagina == 0; ++f) f->pagina = pagina;
}

int IndiceDelRecorrido::primera_pagina_sin_escribir(int actual) const {
  int primera = actual;
  for (const Fila& f : filas_) {
    if (!f.escrita && f.pagina > 0) primera = std::min(primera, f.pagina);
  }
  return primera;
}

void IndiceDelRecorrido::volcar_si_toca() {
  // Real seconds, not the scaled pauses: what is bounded is the share of the
  // walk's own time. A page of the portal takes longer than this at its
  // pauses, so the product writes at every page all the same.
  constexpr std::chrono::seconds kEntreEscrituras{5};
  if (ultima_escritura_ && std::chrono::steady_clock::now() - *ultima_escritura_ < kEntreEscrituras) return;
  volcar();
}

void IndiceDelRecorrido::volcar() {
  const std::string momento = comun::marca_registro();
  std::vector<EntradaIndice> nuevas;
  std::vector<Fila*> incluidas;
  for (Fila& f : filas_) {
    if (f.escrita) continue;
    if (std::optional<EntradaIndice> e = entrada(f, momento)) {
      nuevas.push_back(std::move(*e));
      incluidas.push_back(&f);
    }
  }
  if (nuevas.empty()) return;
  ultima_escritura_ = std::chrono::steady_clock::now();
  try {
    anotar_en_indice(carpeta_, causa_, nuevas);
  } catch (const std::exception&) {
    // Said once: the walk writes at every page, and the rows wait for the next write.
    if (!aviso_dado_) anotar_en_indice_sin_detener(carpeta_, causa_, nuevas);
    aviso_dado_ = true;
    return;
  }
  for (Fila* f : incluidas) f->escrita = true;
}

CompletitudDescarga IndiceDelRecorrido::completitud(bool hasta_el_final, bool paso_por_paginas_ya_bajadas) const {
  // Each proceeding once, with the outcome the index keeps for it when it
  // shows twice (a page walked again after a resume).
  std::map<std::string, std::optional<EntradaIndice>> por_firma;
  CompletitudDescarga c{.hasta_el_final = hasta_el_final};
  for (const Fila& f : filas_) {
    const std::optional<EntradaIndice> e = entrada(f, "");
    if (!f.escrita) c.indice_escrito = false;
    const std::string firma = e ? e->firma : firma_actuacion(f.texto);
    auto [it, nueva] = por_firma.emplace(firma, e);
    if (!nueva && e && (!it->second || it->second->estado != EstadoActuacion::guardada)) it->second = e;
  }
  if (paso_por_paginas_ya_bajadas && c.indice_escrito) {
    try {
      for (const EntradaIndice& e : leer_manifiesto(carpeta_).actuaciones) por_firma.emplace(e.firma, e);
    } catch (const std::exception&) {
      c.indice_escrito = false;  // said already by the write that failed
    }
  }
  ManifiestoExpediente conocidas;
  for (const auto& [firma, e] : por_firma) {
    if (e) {
      conocidas.actuaciones.push_back(*e);
    } else {
      ++c.sin_desenlace;
    }
  }
  const TotalesIndice t = totales_de(conocidas);
  c.guardadas = t.guardadas;
  c.pendientes = t.pendientes;
  c.excluidas = t.excluidas;
  c.sin_documento = t.sin_documento;
  return c;
}

int IndiceDelRecorrido::documentos_de_filas_no_vistas() const {
  std::set<std::string> vistas;
  for (const Fila& f : filas_) vistas.insert(firma_actuacion(f.texto));
  std::set<std::string> documentos;
  try {
    for (const EntradaIndice& e : leer_manifiesto(carpeta_).actuaciones) {
      if (e.estado != EstadoActuacion::guardada || vistas.count(e.firma) || !es_nombre_en_la_carpeta(e.archivo)) {
        continue;
      }
      if (comun::existe(comun::unir_ruta(carpeta_, e.archivo))) documentos.insert(e.archivo);
    }
  } catch (const std::exception&) {
    return 0;  // said already by the write that failed, or by the next one
  }
  return static_cast<int>(documentos.size());
}

}  // namespace tramelio
