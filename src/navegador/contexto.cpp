/*
 * Opens, lists and closes the pages of one browser context, reads its cookies, and catches the
 * pages and downloads that an action sets off. Catching rests on one counter, nav.secuencia: the
 * event thread stamps each new page or download with the next value as its orden, a mark copies
 * the current value, and a search takes the lowest orden above the mark. The mark must be taken
 * before the action runs, or what the action opens could fall below it. The maps and flags shared
 * with the event thread are guarded by nav.m.
 */
#include <algorithm>

#include "navegador/internos.h"

namespace navegador {
namespace {

std::string ms(Milisegundos t) { return std::to_string(t.count()) + " ms"; }

// A missing key or a value that is not a string gives an empty string instead of an exception, so
// a caller cannot tell absent from empty.
std::string texto_de(const Json& objeto, const char* clave) {
  const auto it = objeto.find(clave);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool booleano_de(const Json& objeto, const char* clave) {
  const auto it = objeto.find(clave);
  return it != objeto.end() && it->is_boolean() && it->get<bool>();
}

// Waits, with the lock held, until `hallar` finds something or the deadline passes.
template <class Hallar>
auto esperar_hallazgo(detalle::NavegadorImpl& nav, Milisegundos tiempo, Hallar hallar) {
  const detalle::Plazo plazo(tiempo);
  // hallar runs with this lock held and must not take nav.m itself: the mutex is not recursive.
  std::unique_lock<std::mutex> bloqueo(nav.m);
  decltype(hallar()) hallado;
  // The assignment inside the predicate keeps what the successful look found, so no second search
  // is needed; on timeout the empty value goes back and the caller decides whether that is an
  // error.
  nav.esperar(bloqueo, plazo.limite(), [&] { return static_cast<bool>(hallado = hallar()); });
  return hallado;
}

// The first page of the context that opened after `antes` by the page's own
// doing (not one of ours); with the lock held.
std::shared_ptr<detalle::PaginaImpl> primera_pagina(const detalle::NavegadorImpl& nav, const std::string& contexto,
                                                    std::uint64_t antes) {
  std::shared_ptr<detalle::PaginaImpl> primera;
  for (const auto& [sesion, p] : nav.paginas) {
    // The map is keyed by session, which says nothing about age, hence the comparison of orden:
    // after a mark of 7, pages stamped 5, 9 and 12 give 9.
    if (p->contexto_id == contexto && p->orden > antes && !p->propia && (!primera || p->orden < primera->orden)) {
      primera = p;
    }
  }
  return primera;
}

// The first download of the context (or of a frame Chrome named no context
// for) that began after `antes`; with the lock held.
std::shared_ptr<detalle::DescargaImpl> primera_descarga(const detalle::NavegadorImpl& nav, const std::string& contexto,
                                                        std::uint64_t antes) {
  std::shared_ptr<detalle::DescargaImpl> primera;
  for (const auto& [guid, d] : nav.descargas) {
    const bool de_aqui = d->contexto_id == contexto || d->contexto_id.empty();
    if (de_aqui && d->orden > antes && (!primera || d->orden < primera->orden)) primera = d;
  }
  return primera;
}

}  // namespace

Contexto::Contexto(std::shared_ptr<detalle::ContextoImpl> impl) : impl_(std::move(impl)) {}

Pagina Contexto::nueva_pagina(bool en_ventana_propia) {
  auto& nav = *impl_->nav;
  Json parametros = {{"url", "about:blank"}, {"browserContextId", impl_->id}};
  if (en_ventana_propia) parametros["newWindow"] = true;
  // Called without nav.m: the reader thread that brings the answer takes that lock for events, and
  // holding it here could keep the answer from arriving.
  const Json r = nav.llamar({"Target.createTarget", std::move(parametros)}, kTiempoNavegacion);
  const std::string target = r.at("targetId").get<std::string>();
  std::unique_lock<std::mutex> bloqueo(nav.m);
  std::shared_ptr<detalle::PaginaImpl> pagina;
  // A navigation started before the page has committed its first, empty
  // document loses the events of the document it brings (its requests go
  // unseen and network idle comes early): wait for that first commit.
  const bool lista = nav.esperar(bloqueo, detalle::RelojMonotono::now() + kTiempoAccion, [&] {
    for (const auto& [sesion, p] : nav.paginas) {
      // The answer carries only the target id; the page object is made by al_adjuntar when the
      // attach event arrives, before or after that answer.
      if (p->target_id == target) pagina = p;
    }
    return pagina != nullptr && pagina->documentos > 0;
  });
  if (!lista) throw TiempoAgotado("Chrome creó la página nueva pero no la pude controlar a tiempo");
  // Keeps primera_pagina from later taking this page for one the site opened.
  pagina->propia = true;
  return Pagina(pagina);
}

std::vector<Pagina> Contexto::paginas() {
  std::vector<std::shared_ptr<detalle::PaginaImpl>> propias;
  {
    std::lock_guard<std::mutex> bloqueo(impl_->nav->m);
    for (const auto& [sesion, p] : impl_->nav->paginas) {
      if (p->contexto_id == impl_->id && !p->cerrada) propias.push_back(p);
    }
  }
  // The copied pointers keep the pages alive after the lock is released, and orden is fixed before
  // a page enters the map, so sorting needs no lock.
  std::sort(propias.begin(), propias.end(), [](const auto& a, const auto& b) { return a->orden < b->orden; });
  std::vector<Pagina> lista;
  for (auto& p : propias) lista.push_back(Pagina(std::move(p)));
  return lista;
}

Contexto::MarcaAperturas Contexto::marcar_aperturas() {
  std::lock_guard<std::mutex> bloqueo(impl_->nav->m);
  impl_->nav->comprobar_conectado();
  // Pages and downloads draw from the same counter, so one mark serves both; the searches ask for
  // a strictly greater orden.
  return {impl_->nav->secuencia};
}

std::optional<Apertura> Contexto::apertura_tras(const MarcaAperturas& marca, Milisegundos tiempo) {
  exigir_descargas();
  auto& nav = *impl_->nav;
  return esperar_hallazgo(nav, tiempo, [&]() -> std::optional<Apertura> {
    // When one look finds both, the download wins even if the page came first: after a mark of 7,
    // a page at 8 and a download at 9 give the download. Just one of the two fields is filled.
    if (auto d = primera_descarga(nav, impl_->id, marca.secuencia)) return Apertura{std::nullopt, Descarga(std::move(d))};
    if (auto p = primera_pagina(nav, impl_->id, marca.secuencia)) return Apertura{Pagina(std::move(p)), std::nullopt};
    return std::nullopt;
  });
}

std::optional<Descarga> Contexto::descarga_tras(const MarcaAperturas& marca, Milisegundos tiempo) {
  exigir_descargas();
  auto& nav = *impl_->nav;
  return esperar_hallazgo(nav, tiempo, [&]() -> std::optional<Descarga> {
    // The wait ends when a download begins; guardar_como waits for it to finish.
    if (auto d = primera_descarga(nav, impl_->id, marca.secuencia)) return Descarga(std::move(d));
    return std::nullopt;
  });
}

Pagina Contexto::esperar_pagina_nueva(const std::function<void()>& accion, Milisegundos tiempo) {
  auto& nav = *impl_->nav;
  // Started before the action, whose duration therefore comes out of the wait: of 5000 ms, an
  // action that takes 2000 leaves about 3000.
  const detalle::Plazo plazo(tiempo);
  const MarcaAperturas marca = marcar_aperturas();
  accion();
  const auto pagina = esperar_hallazgo(nav, plazo.resta(Milisegundos(0)),
                                       [&] { return primera_pagina(nav, impl_->id, marca.secuencia); });
  if (!pagina) throw TiempoAgotado("No se abrió ninguna página nueva en " + ms(tiempo));
  return Pagina(pagina);
}

void Contexto::exigir_descargas() const {
  if (!impl_->acepta_descargas) {
    throw Error("Este contexto no acepta descargas (se crea con nuevo_contexto(true))");
  }
}

Descarga Contexto::esperar_descarga(const std::function<void()>& accion, Milisegundos tiempo) {
  // Checked before accion() as well as in descarga_tras, so a refusal comes before the action has
  // had any effect.
  exigir_descargas();
  const detalle::Plazo plazo(tiempo);
  const MarcaAperturas marca = marcar_aperturas();
  accion();
  auto descarga = descarga_tras(marca, plazo.resta(Milisegundos(0)));
  if (!descarga) throw TiempoAgotado("No empezó ninguna descarga en " + ms(tiempo));
  return *descarga;
}

Apertura Contexto::esperar_apertura(const std::function<void()>& accion, Milisegundos tiempo) {
  exigir_descargas();
  const detalle::Plazo plazo(tiempo);
  const MarcaAperturas marca = marcar_aperturas();
  accion();
  auto apertura = apertura_tras(marca, plazo.resta(Milisegundos(0)));
  if (!apertura) throw TiempoAgotado("No se abrió ninguna página nueva ni empezó una descarga en " + ms(tiempo));
  return *apertura;
}

std::vector<Cookie> Contexto::cookies() {
  const Json r = impl_->nav->llamar({"Storage.getCookies", {{"browserContextId", impl_->id}}}, kTiempoAccion);
  std::vector<Cookie> cookies;
  for (const auto& c : r.value("cookies", Json::array())) {
    Cookie cookie;
    cookie.nombre = texto_de(c, "name");
    cookie.valor = texto_de(c, "value");
    cookie.dominio = texto_de(c, "domain");
    cookie.ruta = texto_de(c, "path");
    // A session cookie gets -1 whatever its expires says, and so does a cookie without that field.
    cookie.expira = booleano_de(c, "session") ? -1 : c.value("expires", -1.0);
    cookie.solo_http = booleano_de(c, "httpOnly");
    cookie.segura = booleano_de(c, "secure");
    cookies.push_back(std::move(cookie));
  }
  return cookies;
}

void Contexto::cerrar() {
  auto& nav = *impl_->nav;
  {
    std::lock_guard<std::mutex> bloqueo(nav.m);
    if (impl_->cerrado || nav.desconectado) return;
    // Set before the call and under the lock, so of two threads closing at once only one disposes
    // of the context; the other returns without waiting.
    impl_->cerrado = true;
  }
  nav.llamar({"Target.disposeBrowserContext", {{"browserContextId", impl_->id}}}, kTiempoNavegacion);
  std::lock_guard<std::mutex> bloqueo(nav.m);
  for (const auto& [sesion, p] : nav.paginas) {
    // Handles still in use see the closure at once; the map entries stay until the detach event
    // erases them.
    if (p->contexto_id == impl_->id) p->cerrada = true;
  }
  nav.contextos.erase(impl_->id);
}

}  // namespace navegador
