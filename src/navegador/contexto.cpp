/*
 * Opens, lists and awaits the pages and downloads of one browser context, reads its cookies and
 * closes it. Commands go to Chrome through the shared browser object, whose maps of pages and
 * downloads are read here under its mutex `m`. The methods that wait for something to open note
 * the browser's sequence number, run the caller's action and then look for an entry with a higher
 * `orden`, so what opened during the action still counts. When the time runs out they throw
 * `TiempoAgotado`.
 */
#include <algorithm>

#include "navegador/internos.h"

namespace navegador {
namespace {

std::string ms(Milisegundos t) { return std::to_string(t.count()) + " ms"; }

// A missing key or one of another type gives an empty text instead of an exception.
std::string texto_de(const Json& objeto, const char* clave) {
  const auto it = objeto.find(clave);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool booleano_de(const Json& objeto, const char* clave) {
  const auto it = objeto.find(clave);
  return it != objeto.end() && it->is_boolean() && it->get<bool>();
}

// Runs `accion`, then waits until `hallar` (with the lock held) finds what it
// started; the time counts from before the action.
template <class Hallar>
auto despues_de(detalle::NavegadorImpl& nav, const std::function<void()>& accion, Milisegundos tiempo, Hallar hallar) {
  // Started before the action, whose own time is thus spent from the same budget: with 5000 ms and
  // an action that takes 3000, 2000 remain for the wait.
  const detalle::Plazo plazo(tiempo);
  std::uint64_t antes;
  {
    // The number is read before the action starts; read afterwards, it could already include the
    // page or download being looked for.
    std::lock_guard<std::mutex> bloqueo(nav.m);
    nav.comprobar_conectado();
    antes = nav.secuencia;
  }
  // Runs without the lock, because the action may well call methods such as `paginas`, which take
  // it.
  accion();
  std::unique_lock<std::mutex> bloqueo(nav.m);
  decltype(hallar(antes)) hallado;
  // The predicate stores what it finds in `hallado`, which stays empty if nothing turned up in
  // time; the callers check for that.
  nav.esperar(bloqueo, plazo.limite(), [&] { return static_cast<bool>(hallado = hallar(antes)); });
  return hallado;
}

// The first page of the context that opened after `antes` by the page's own
// doing (not one of ours); with the lock held.
std::shared_ptr<detalle::PaginaImpl> primera_pagina(const detalle::NavegadorImpl& nav, const std::string& contexto,
                                                    std::uint64_t antes) {
  std::shared_ptr<detalle::PaginaImpl> primera;
  // The map is keyed by session, not by age, so the lowest `orden` has to be searched for. With
  // `antes` at 5 and pages 9 and 7, the answer is 7.
  for (const auto& [sesion, p] : nav.paginas) {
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

// Chrome's answer only gives the target's id. The page object is added to `nav.paginas` elsewhere,
// so it is awaited there by that id, with a time limit of its own after the command's.
Pagina Contexto::nueva_pagina() {
  auto& nav = *impl_->nav;
  const Json r =
      nav.llamar({"Target.createTarget", {{"url", "about:blank"}, {"browserContextId", impl_->id}}}, kTiempoNavegacion);
  const std::string target = r.at("targetId").get<std::string>();
  std::unique_lock<std::mutex> bloqueo(nav.m);
  std::shared_ptr<detalle::PaginaImpl> pagina;
  // A navigation started before the page has committed its first, empty
  // document loses the events of the document it brings (its requests go
  // unseen and network idle comes early): wait for that first commit.
  const bool lista = nav.esperar(bloqueo, detalle::RelojMonotono::now() + kTiempoAccion, [&] {
    for (const auto& [sesion, p] : nav.paginas) {
      if (p->target_id == target) pagina = p;
    }
    return pagina != nullptr && pagina->documentos > 0;
  });
  if (!lista) throw TiempoAgotado("Chrome creó la página nueva pero no la pude controlar a tiempo");
  // Still under the lock. The mark keeps `primera_pagina` from taking this page for one that a
  // site opened.
  pagina->propia = true;
  return Pagina(pagina);
}

// A snapshot: pages are copied under the lock and wrapped after it is released. Closed ones are
// left out, and the sort gives the order in which they opened, which the map does not keep.
std::vector<Pagina> Contexto::paginas() {
  std::vector<std::shared_ptr<detalle::PaginaImpl>> propias;
  {
    std::lock_guard<std::mutex> bloqueo(impl_->nav->m);
    for (const auto& [sesion, p] : impl_->nav->paginas) {
      if (p->contexto_id == impl_->id && !p->cerrada) propias.push_back(p);
    }
  }
  std::sort(propias.begin(), propias.end(), [](const auto& a, const auto& b) { return a->orden < b->orden; });
  std::vector<Pagina> lista;
  for (auto& p : propias) lista.push_back(Pagina(std::move(p)));
  return lista;
}

// Pages made with `nueva_pagina` inside the action do not count, only those opened by a page.
Pagina Contexto::esperar_pagina_nueva(const std::function<void()>& accion, Milisegundos tiempo) {
  auto& nav = *impl_->nav;
  const auto pagina =
      despues_de(nav, accion, tiempo, [&](std::uint64_t antes) { return primera_pagina(nav, impl_->id, antes); });
  if (!pagina) throw TiempoAgotado("No se abrió ninguna página nueva en " + ms(tiempo));
  return Pagina(pagina);
}

void Contexto::exigir_descargas() const {
  if (!impl_->acepta_descargas) {
    throw Error("Este contexto no acepta descargas (se crea con nuevo_contexto(true))");
  }
}

Descarga Contexto::esperar_descarga(const std::function<void()>& accion, Milisegundos tiempo) {
  // Checked before the action, so that a context without downloads refuses without having clicked
  // anything.
  exigir_descargas();
  auto& nav = *impl_->nav;
  const auto descarga =
      despues_de(nav, accion, tiempo, [&](std::uint64_t antes) { return primera_descarga(nav, impl_->id, antes); });
  if (!descarga) throw TiempoAgotado("No empezó ninguna descarga en " + ms(tiempo));
  return Descarga(descarga);
}

// Returns whichever comes first, a page or a download. If one check finds both, the download wins
// and the page is not reported; a page seen alone ends the wait, even if a download follows.
Apertura Contexto::esperar_apertura(const std::function<void()>& accion, Milisegundos tiempo) {
  exigir_descargas();
  auto& nav = *impl_->nav;
  Apertura apertura;
  despues_de(nav, accion, tiempo, [&](std::uint64_t antes) -> bool {
    if (auto d = primera_descarga(nav, impl_->id, antes)) {
      apertura.descarga = Descarga(std::move(d));
    } else if (auto p = primera_pagina(nav, impl_->id, antes)) {
      apertura.pagina = Pagina(std::move(p));
    }
    return apertura.descarga || apertura.pagina;
  });
  if (!apertura.descarga && !apertura.pagina) {
    throw TiempoAgotado("No se abrió ninguna página nueva ni empezó una descarga en " + ms(tiempo));
  }
  return apertura;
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
    // A session cookie has no expiry date and gets -1, as does one for which Chrome sends no
    // `expires`.
    cookie.expira = booleano_de(c, "session") ? -1 : c.value("expires", -1.0);
    cookie.solo_http = booleano_de(c, "httpOnly");
    cookie.segura = booleano_de(c, "secure");
    cookies.push_back(std::move(cookie));
  }
  return cookies;
}

// May be called again: the flag is set under the lock before the command goes out, so a second
// call, even from another thread, returns without sending it twice. With the browser disconnected
// there is nothing to close.
void Contexto::cerrar() {
  auto& nav = *impl_->nav;
  {
    std::lock_guard<std::mutex> bloqueo(nav.m);
    if (impl_->cerrado || nav.desconectado) return;
    impl_->cerrado = true;
  }
  nav.llamar({"Target.disposeBrowserContext", {{"browserContextId", impl_->id}}}, kTiempoNavegacion);
  std::lock_guard<std::mutex> bloqueo(nav.m);
  // The page objects may still be held by callers, so they are marked as closed rather than
  // removed; `paginas` skips them from then on.
  for (const auto& [sesion, p] : nav.paginas) {
    if (p->contexto_id == impl_->id) p->cerrada = true;
  }
  nav.contextos.erase(impl_->id);
}

}  // namespace navegador
