// Locators: lazy chains of steps, resolved anew in the page at every attempt
// of every action. A chain without a role step is resolved and acted on in one
// script call; a role step asks Chrome's accessibility tree first.

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "comun/texto.h"
#include "navegador/internos.h"
#include "navegador/pasos.h"

namespace navegador {

// Matched as a whole by the page script's rules; here the flag only travels as `e` and puts the
// text in quotes in descriptions.
Texto Texto::exactamente(std::string v) {
  Texto t(std::move(v));
  t.exacto = true;
  return t;
}

// The expression is kept in `valor` like plain text, so `es_patron` is what tells them apart;
// describir_texto looks at it before `exacto`.
Texto Texto::patron(std::string expresion, bool sin_mayusculas) {
  Texto t(std::move(expresion));
  t.es_patron = true;
  t.patron_sin_mayusculas = sin_mayusculas;
  return t;
}

namespace detalle {

// The one-letter keys are an agreement with the page script: a change here needs the same change
// there. Text steps and the name matching of lista_por_rol both use this form.
Json a_json(const Texto& texto) {
  return {{"v", texto.valor}, {"e", texto.exacto}, {"p", texto.es_patron}, {"i", texto.patron_sin_mayusculas}};
}

namespace {

// For error messages only, never sent to the page: a pattern reads /save/i, an exact text "save"
// in quotes, anything else the bare text.
std::string describir_texto(const Texto& t) {
  if (t.es_patron) return "/" + t.valor + "/" + (t.patron_sin_mayusculas ? "i" : "");
  if (t.exacto) return "\"" + t.valor + "\"";
  return t.valor;
}

}  // namespace

// The form Q.resolver reads. The text steps dereference `texto`, so they must be built with one. A
// role step is resolved by lista_por_rol and skipped by una_vez when it comes first; anywhere else
// in a chain it ends in the throw below.
Json Paso::a_json() const {
  switch (tipo) {
    case Tipo::css:
      return {{"t", "css"}, {"v", valor}};
    case Tipo::texto:
      return {{"t", "texto"}, {"x", detalle::a_json(*texto)}};
    case Tipo::etiqueta:
      return {{"t", "etiqueta"}, {"x", detalle::a_json(*texto)}};
    case Tipo::placeholder:
      return {{"t", "placeholder"}, {"x", detalle::a_json(*texto)}};
    case Tipo::con_texto:
      return {{"t", "con_texto"}, {"x", detalle::a_json(*texto)}};
    case Tipo::nth:
      // The index goes as it is, negative ones included: ultimo() sends -1.
      return {{"t", "nth"}, {"i", indice}};
    case Tipo::visibles:
      return {{"t", "visibles"}};
    case Tipo::rol:
      break;
  }
  throw Error("Un paso de rol no se resuelve dentro de la página");
}

std::string Paso::describir() const {
  switch (tipo) {
    case Tipo::css:
      return "css=" + valor;
    case Tipo::texto:
      return "text=" + describir_texto(*texto);
    case Tipo::etiqueta:
      return "label=" + describir_texto(*texto);
    case Tipo::placeholder:
      return "placeholder=" + describir_texto(*texto);
    case Tipo::con_texto:
      return "has-text=" + describir_texto(*texto);
    case Tipo::nth:
      return "nth=" + std::to_string(indice);
    case Tipo::visibles:
      return "visible=true";
    case Tipo::rol:
      // The name is optional for a role, unlike the text of the steps above, so it is checked
      // before use.
      return "role=" + valor + (texto ? "[name=" + describir_texto(*texto) + "]" : "");
  }
  return "";
}

namespace {

using Pasos = std::vector<std::shared_ptr<const Paso>>;

// Pauses between attempts: quick at first (most waits are short), then
// steady, so a long wait does not flood the pipe.
constexpr Milisegundos kPausas[] = {Milisegundos(20), Milisegundos(50), Milisegundos(100), Milisegundos(250)};
// Once a click's point is chosen (or a field is ready), the input events get
// this long whatever is left of the action's time: half a click is worse
// than a late one.
constexpr Milisegundos kTiempoEntrada{5000};

// Steps are immutable and shared: chains that grow from the same locator point at the same
// objects. `indice` is read only for nth steps.
std::shared_ptr<const Paso> paso(Paso::Tipo tipo, std::string valor = "", std::optional<Texto> texto = std::nullopt,
                                 int indice = 0) {
  return std::make_shared<const Paso>(Paso{tipo, std::move(valor), std::move(texto), indice});
}

// `desde` is 1 when the first step is a role already resolved through the accessibility tree, and
// 0 otherwise.
Json pasos_json(const Pasos& pasos, std::size_t desde) {
  Json lista = Json::array();
  for (std::size_t i = desde; i < pasos.size(); ++i) lista.push_back(pasos[i]->a_json());
  return lista;
}

bool empieza_con_rol(const Pasos& pasos) { return !pasos.empty() && pasos.front()->tipo == Paso::Tipo::rol; }

// A missing key and a value that is not a string both give an empty string, so callers need not
// check the shape of an answer first.
std::string texto_de(const Json& objeto, const char* clave) {
  const auto it = objeto.find(clave);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The remote objects of one attempt, released together when it ends.
class GrupoObjetos {
 public:
  // The counter is shared by the whole process and atomic, so two groups never get the same name
  // and releasing one cannot drop the objects of another.
  explicit GrupoObjetos(PaginaImpl& pagina) : pagina_(pagina) {
    static std::atomic<unsigned> contador{0};
    nombre_ = "quelvo-" + std::to_string(++contador);
  }
  // Runs when an exception leaves the attempt too, so one that fails half way still has its
  // objects released. The page must outlive the group, which holds only a reference to it.
  ~GrupoObjetos() { pagina_.enviar("Runtime.releaseObjectGroup", {{"objectGroup", nombre_}}); }
  GrupoObjetos(const GrupoObjetos&) = delete;
  GrupoObjetos& operator=(const GrupoObjetos&) = delete;
  const std::string& nombre() const { return nombre_; }

 private:
  PaginaImpl& pagina_;
  std::string nombre_;
};

// The elements whose computed role is the step's, whose accessible name
// matches; returns the remote array of them in document order. The names are
// matched in the page (the same matching as everywhere else) before any
// element is looked up: looking one up costs a call.
std::string lista_por_rol(PaginaImpl& p, const Paso& rol, const std::string& grupo, Milisegundos tiempo) {
  // The world the document was read in. The elements are resolved into this same one further down,
  // because Chrome refuses a call whose arguments belong to another world than its `this`.
  Mundo mundo;
  // One call does two jobs: it answers the string 'oculta' for a hidden page, or else a remote
  // reference to the document, which has an objectId.
  Json raiz = evaluar_con_script(p, "document.visibilityState === 'hidden' ? 'oculta' : document", false, grupo,
                                 tiempo, &mundo);
  if (raiz.value("value", "") == "oculta") {
    // A page in the background computes no accessibility tree.
    p.llamar("Page.bringToFront", Json::object(), tiempo);
    // Asked again because the first answer was a string and left no document to work on; `mundo`
    // is refreshed with it. Visibility is not checked a second time.
    raiz = evaluar_con_script(p, "document", false, grupo, tiempo, &mundo);
  }
  const std::string documento = raiz.at("objectId").get<std::string>();
  // Only the role is given to Chrome. Its own name filter is left out so that patterns and partial
  // texts follow the page script's matching.
  const Json ax = p.llamar("Accessibility.queryAXTree", {{"objectId", documento}, {"role", rol.valor}}, tiempo);
  std::vector<long long> ids;
  Json nombres = Json::array();
  std::set<long long> vistos;
  for (const auto& nodo : ax.value("nodes", Json::array())) {
    // Ignored nodes are not exposed to assistive technology, and a node without a DOM id cannot be
    // turned into an element.
    if (nodo.value("ignored", false) || !nodo.contains("backendDOMNodeId")) continue;
    const long long id = nodo["backendDOMNodeId"].get<long long>();
    // A DOM node listed twice counts once; otherwise a single element could look like several and
    // fail as a strict error. `ids` and `nombres` grow together, so index i means the same node in
    // both.
    if (!vistos.insert(id).second) continue;
    ids.push_back(id);
    nombres.push_back(nodo.contains("name") ? texto_de(nodo["name"], "value") : std::string());
  }
  // Stays empty when the step has no name (every id is then kept) or when no node has the role
  // (the call is saved).
  Json coinciden = Json::array();
  if (rol.texto && !ids.empty()) {
    coinciden =
        llamar_funcion(p, documento, "function(n, t) { return globalThis.__quelvoNav.coinciden(n, t); }",
                       Json::array({{{"value", nombres}}, {{"value", a_json(*rol.texto)}}}), true, grupo, tiempo)
            .value("value", Json::array());
  }
  std::vector<Comando> resolver;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A missing or non-boolean answer counts as no match. With names ["Save", "Cancel"] and
    // answers [true, false], only the first id is looked up.
    if (rol.texto && !(i < coinciden.size() && coinciden[i].is_boolean() && coinciden[i].get<bool>())) continue;
    resolver.push_back(
        {"DOM.resolveNode", {{"backendNodeId", ids[i]}, {"objectGroup", grupo}, {"executionContextId", mundo.id}}});
  }
  Json elementos = Json::array();
  // The lookups go as one batch instead of waiting for each answer in turn, which matters for
  // roles with many elements, such as links.
  for (const auto& r : p.llamar_varios(std::move(resolver), tiempo)) {
    elementos.push_back({{"objectId", r.at("object").at("objectId")}});
  }
  // The elements travel as separate arguments, since remote objects cannot be nested inside a JSON
  // value. The result is asked for by reference: una_vez uses its objectId as `this`, and it lives
  // only as long as `grupo`.
  return llamar_funcion(p, documento, "function(...e) { return globalThis.__quelvoNav.ordenar(e); }",
                        std::move(elementos), false, grupo, tiempo)
      .at("objectId")
      .get<std::string>();
}

// One attempt: resolves the chain and runs `funcion(lista, ...argumentos)` in
// the page (`funcion` may use Q, the page script's object); its answer.
Json una_vez(PaginaImpl& p, const Pasos& pasos, const std::string& funcion, const Json& argumentos,
             Milisegundos tiempo) {
  // Everything fits in one expression. For css "a", "Q.leer" and the argument "texto" it is
  // (Q.leer)(Q.resolver([{"t":"css","v":"a"}]), "texto"). dump() writes the values as JSON
  // literals, so quotes in a selector or a text cannot break out of the expression.
  if (!empieza_con_rol(pasos)) {
    std::string expresion = "(" + funcion + ")(Q.resolver(" + pasos_json(pasos, 0).dump() + ")";
    for (const auto& a : argumentos) expresion += ", " + a.dump();
    return evaluar_con_script(p, expresion + ")", true, "", tiempo).value("value", Json());
  }
  // Must live until the last call returns: `lista` names an object of this group, and releasing it
  // earlier would leave that id dangling.
  GrupoObjetos grupo(p);
  const std::string lista = lista_por_rol(p, *pasos.front(), grupo.nombre(), tiempo);
  Json valores = Json::array();
  for (const auto& a : argumentos) valores.push_back({{"value", a}});
  // A function called on an object does not get `Q` as an expression does, so the wrapper defines
  // it. `this` is the array of elements found by role, handed to Q.resolver as the starting point
  // for the steps after the first.
  const std::string envuelta = "function(...a) { const Q = globalThis.__quelvoNav; return (" + funcion +
                               ")(Q.resolver(" + pasos_json(pasos, 1).dump() + ", this), ...a); }";
  return llamar_funcion(p, lista, envuelta, std::move(valores), true, grupo.nombre(), tiempo).value("value", Json());
}

// Reads like the chain itself, for instance: role=button[name="Save"] >> visible=true >> nth=0.
std::string descripcion_de(const Pasos& pasos) {
  std::vector<std::string> partes;
  for (const auto& p : pasos) partes.push_back(p->describir());
  return comun::unir(partes, " >> ");
}

ErrorEstricto estricto(const Pasos& pasos, int n) {
  return ErrorEstricto("El localizador " + descripcion_de(pasos) + " coincide con " + std::to_string(n) +
                       " elementos y la acción necesita uno solo");
}

// Runs the operation until it answers "ok", retrying while it waits for
// something (or nothing matches) until the deadline. Several matches fail at
// once; so does an operation that can never work.
Json hasta_lograrlo(PaginaImpl& p, const Pasos& pasos, const std::string& funcion, const Json& argumentos,
                    const Plazo& plazo, const std::string& para) {
  // Holds the latest known reason for waiting. It starts with a value because the first call may
  // time out before giving any answer.
  std::string motivo = "ningún elemento coincide";
  for (std::size_t intento = 0;; ++intento) {
    try {
      // `n` is how many elements matched, taken as 1 when absent; `estado` says whether the
      // operation was done. The time given has a floor, so an attempt begun near the deadline may
      // end a little after it.
      const Json r = una_vez(p, pasos, funcion, argumentos, plazo.resta());
      const int n = r.value("n", 1);
      if (n > 1) throw estricto(pasos, n);
      const std::string estado = texto_de(r, "estado");
      if (n == 1 && estado == "ok") {
        // A success in a hidden page is not returned: the page is brought to the front and the
        // whole operation runs again, so that a click's point is computed with the page showing.
        if (!r.value("oculta", false)) return r;
        // Trusted input reaches only the page in front.
        p.llamar("Page.bringToFront", Json::object(), plazo.resta());
        motivo = "la página estaba detrás de otra";
      } else if (n == 1 && comun::empieza_con(estado, "error:")) {
        // The 6 is the length of "error:", so "error:not a field" is reported as "not a field".
        // Such a state is final and is not retried.
        throw Error(descripcion_de(pasos) + ": " + estado.substr(6));
      } else {
        // Any other state is a reason to wait, shown without its prefix: "espera:moving" gives
        // "moving". Without a colon, find() returns npos, npos + 1 wraps to 0 and the whole text
        // is kept.
        motivo = n == 0 ? "ningún elemento coincide" : estado.substr(estado.find(':') + 1);
      }
    } catch (const ErrorCdp& e) {
      // A navigation under the call is expected, and the chain is resolved again in the new
      // document. Other protocol errors would not go away by trying again.
      if (!es_carrera_de_navegacion(e)) throw;
      motivo = "la página estaba cambiando de documento";
    } catch (const TiempoAgotado&) {
      // At the deadline this falls through to the throw below, whose message names the locator and
      // the last reason. A call that times out earlier is passed on as it is.
      if (!plazo.vencido()) throw;
    }
    // Checked after the attempt, so even a time of zero gets one try.
    if (plazo.vencido()) {
      throw TiempoAgotado("Se agotó el tiempo (" + std::to_string(plazo.total().count()) + " ms) " + para + " " +
                          descripcion_de(pasos) + ": " + motivo);
    }
    // Attempts 0 to 3 pause 20, 50, 100 and 250 ms, and later ones stay at 250. The floor is 0
    // here, unlike in the calls, so the sleep does not run past the deadline.
    const Milisegundos pausa = kPausas[std::min(intento, std::size(kPausas) - 1)];
    std::this_thread::sleep_for(std::min(pausa, plazo.resta(Milisegundos(0))));
  }
}

// Trusted mouse events at a point of the viewport: move, press, release.
void click_en_punto(PaginaImpl& p, const Json& punto, const Plazo& plazo) {
  const double x = punto.at("x").get<double>();
  const double y = punto.at("y").get<double>();
  // `botones` packs three fields: -1 is a move (no button, no click), 1 is left pressed (mask 1),
  // and 0 is left just released (button left, mask 0). Press and release both carry clickCount 1,
  // which Chrome needs to make a click of them.
  auto evento = [&](const char* tipo, int botones) {
    return Comando{"Input.dispatchMouseEvent",
                   {{"type", tipo},
                    {"x", x},
                    {"y", y},
                    {"button", botones >= 0 ? "left" : "none"},
                    {"buttons", std::max(botones, 0)},
                    {"clickCount", botones >= 0 ? 1 : 0}},
                   ""};
  };
  // Sent as one batch in this order. With 300 ms left of the action, the events still get 5000.
  p.llamar_varios({evento("mouseMoved", -1), evento("mousePressed", 1), evento("mouseReleased", 0)},
                  plazo.resta(kTiempoEntrada));
}

// `nombre` serves as both key and code, so this suits only keys where the two are equal, such as
// Delete; for a letter they differ ("a" and "KeyA").
void tecla(PaginaImpl& p, const char* nombre, int codigo, const Plazo& plazo) {
  auto evento = [&](const char* tipo) {
    return Comando{"Input.dispatchKeyEvent",
                   {{"type", tipo},
                    {"key", nombre},
                    {"code", nombre},
                    {"windowsVirtualKeyCode", codigo},
                    {"nativeVirtualKeyCode", codigo}},
                   ""};
  };
  p.llamar_varios({evento("rawKeyDown"), evento("keyUp")}, plazo.resta(kTiempoEntrada));
}

// The inverse of the short keys the page script answers with. Whatever was not asked for is absent
// and leaves its field empty or false.
Lectura a_lectura(const Json& j) {
  Lectura l;
  l.texto = texto_de(j, "t");
  l.visible = j.value("v", false);
  if (const auto a = j.find("a"); a != j.end()) {
    for (const auto& [nombre, valor] : a->items()) {
      // An attribute the element lacks arrives as null and becomes nullopt, which keeps it apart
      // from one that is present but empty.
      l.atributos[nombre] = valor.is_string() ? std::optional<std::string>(valor.get<std::string>()) : std::nullopt;
    }
  }
  if (const auto p = j.find("p"); p != j.end()) {
    for (const auto& [nombre, valor] : p->items()) l.propiedades[nombre] = valor;
  }
  if (const auto h = j.find("h"); h != j.end()) {
    // Children have the same shape as their parent, so the same function reads them.
    for (const auto& hijo : *h) l.hijos.push_back(a_lectura(hijo));
  }
  return l;
}

}  // namespace
}  // namespace detalle

// ---- Page: where chains begin ----------------------------------------------

Localizador Pagina::localizar(const std::string& css) {
  // Nothing is asked of the page here or in the other builders; a bad selector shows up only when
  // an action runs.
  return Localizador(impl_, {detalle::paso(detalle::Paso::Tipo::css, css)});
}

Localizador Pagina::por_texto(const Texto& texto) {
  return Localizador(impl_, {detalle::paso(detalle::Paso::Tipo::texto, "", texto)});
}

Localizador Pagina::por_etiqueta(const Texto& texto) {
  return Localizador(impl_, {detalle::paso(detalle::Paso::Tipo::etiqueta, "", texto)});
}

Localizador Pagina::por_placeholder(const Texto& texto) {
  return Localizador(impl_, {detalle::paso(detalle::Paso::Tipo::placeholder, "", texto)});
}

// The role goes in `valor` and the accessible name in `texto`. This step has to open the chain, as
// una_vez handles a role only in front.
Localizador Pagina::por_rol(const std::string& rol, const std::optional<Texto>& nombre) {
  return Localizador(impl_, {detalle::paso(detalle::Paso::Tipo::rol, rol, nombre)});
}

void Pagina::click_texto(const std::string& texto, Milisegundos tiempo) {
  // Filters by visibility before taking the first: if match 0 is hidden and match 1 is seen, match
  // 1 is clicked. Ending in nth 0 also keeps several matches from failing as a strict error.
  Localizador(impl_, {detalle::paso(detalle::Paso::Tipo::texto, "", Texto(texto)),
                      detalle::paso(detalle::Paso::Tipo::visibles), detalle::paso(detalle::Paso::Tipo::nth, "", {}, 0)})
      .click({false, tiempo});
}

// ---- Locator ---------------------------------------------------------------

Localizador::Localizador(std::shared_ptr<detalle::PaginaImpl> pagina,
                         std::vector<std::shared_ptr<const detalle::Paso>> pasos)
    : pagina_(std::move(pagina)), pasos_(std::move(pasos)) {}

// Works on a copy of the chain, so the locator it is called on stays as it was and can be the
// start of several others.
Localizador Localizador::con_paso(std::shared_ptr<const detalle::Paso> paso) const {
  auto pasos = pasos_;
  pasos.push_back(std::move(paso));
  return Localizador(pagina_, std::move(pasos));
}

Localizador Localizador::localizar(const std::string& css) const {
  return con_paso(detalle::paso(detalle::Paso::Tipo::css, css));
}

Localizador Localizador::por_texto(const Texto& texto) const {
  return con_paso(detalle::paso(detalle::Paso::Tipo::texto, "", texto));
}

Localizador Localizador::con_texto(const Texto& texto) const {
  return con_paso(detalle::paso(detalle::Paso::Tipo::con_texto, "", texto));
}

Localizador Localizador::primero() const { return nth(0); }

Localizador Localizador::ultimo() const { return nth(-1); }

Localizador Localizador::nth(int indice) const {
  return con_paso(detalle::paso(detalle::Paso::Tipo::nth, "", std::nullopt, indice));
}

std::string Localizador::descripcion() const { return detalle::descripcion_de(pasos_); }

// The count is read from `v`, not `n`: an `n` above 1 would make hasta_lograrlo throw the strict
// error.
int Localizador::contar() const {
  const detalle::Plazo plazo(kTiempoAccion);
  return detalle::hasta_lograrlo(*pagina_, pasos_, "Q.contar", Json::array(), plazo, "para contar").at("v").get<int>();
}

// The number is fixed now, but each locator is resolved anew when used. If the page adds or
// removes elements meanwhile, nth(2) may be another element or none.
std::vector<Localizador> Localizador::todos() const {
  const int n = contar();
  std::vector<Localizador> lista;
  for (int i = 0; i < n; ++i) lista.push_back(nth(i));
  return lista;
}

std::vector<Lectura> Localizador::leer_todos(const EspecLectura& espec) const {
  const Json e = {{"t", espec.texto},
                  {"v", espec.visible},
                  {"a", espec.atributos},
                  {"p", espec.propiedades},
                  {"h", espec.css_hijos},
                  {"ht", espec.texto_hijos},
                  {"ha", espec.atributos_hijos},
                  {"hp", espec.propiedades_hijos}};
  const detalle::Plazo plazo(kTiempoAccion);
  const Json r = detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leerTodos", Json::array({e}), plazo, "para leer");
  std::vector<Lectura> lecturas;
  for (const auto& j : r.at("v")) lecturas.push_back(detalle::a_lectura(j));
  return lecturas;
}

std::string Localizador::texto_interno(Milisegundos tiempo) const {
  return detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leer", Json::array({"texto"}), detalle::Plazo(tiempo),
                                 "esperando")
      .at("v")
      .get<std::string>();
}

// nullopt means the element is there without the attribute. An element that does not appear ends
// in TiempoAgotado instead.
std::optional<std::string> Localizador::atributo(const std::string& nombre, Milisegundos tiempo) const {
  const Json v = detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leer", Json::array({"atributo", nombre}),
                                         detalle::Plazo(tiempo), "esperando")
                     .at("v");
  return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
}

std::string Localizador::valor(Milisegundos tiempo) const {
  return detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leer", Json::array({"valor"}), detalle::Plazo(tiempo),
                                 "esperando")
      .at("v")
      .get<std::string>();
}

// Answers about this moment, so it calls una_vez directly instead of hasta_lograrlo: no match is
// false at once, not a reason to wait. Several matches still throw.
bool Localizador::es_visible() const {
  const detalle::Plazo plazo(kTiempoAccion);
  for (;;) {
    try {
      const Json r = detalle::una_vez(*pagina_, pasos_, "Q.leer", Json::array({"visible"}), plazo.resta());
      const int n = r.value("n", 1);
      if (n > 1) throw detalle::estricto(pasos_, n);
      return n == 1 && r.value("v", false);
    } catch (const ErrorCdp& e) {
      // Only a navigation race is tried again, and past the deadline that error itself is what the
      // caller gets.
      if (!detalle::es_carrera_de_navegacion(e) || plazo.vencido()) throw;
    }
  }
}

bool Localizador::esta_marcado(Milisegundos tiempo) const {
  return detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leer", Json::array({"marcado"}), detalle::Plazo(tiempo),
                                 "esperando")
      .at("v")
      .get<bool>();
}

void Localizador::esperar_visible(Milisegundos tiempo) const {
  detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leer", Json::array({"esperar_visible"}), detalle::Plazo(tiempo),
                          "esperando que se vea");
}

// The retries cover only the preparation. The input events are sent once, after it succeeds, so a
// retry cannot click twice. Both parts share one deadline.
void Localizador::click(const OpcionesClick& opciones) const {
  const detalle::Plazo plazo(opciones.tiempo);
  const Json punto = detalle::hasta_lograrlo(*pagina_, pasos_, "Q.prepararClick", Json::array({opciones.forzado}),
                                             plazo, "para hacer click en");
  detalle::click_en_punto(*pagina_, punto, plazo);
}

// The click is made by the page script, with no mouse events sent from here, so it needs no point
// on the screen.
void Localizador::click_en_pagina(Milisegundos tiempo) const {
  detalle::hasta_lograrlo(*pagina_, pasos_, "Q.clickPropio", Json::array(), detalle::Plazo(tiempo),
                          "para hacer click en");
}

// Q.prepararLlenado gets the field ready and tells which of three ways applies: a value assigned
// by script, a Delete key for an empty text, or text typed over the selection. `porValor` is
// looked at first, so such fields are emptied by assignment too.
void Localizador::llenar(const std::string& texto, Milisegundos tiempo) const {
  const detalle::Plazo plazo(tiempo);
  const Json r =
      detalle::hasta_lograrlo(*pagina_, pasos_, "Q.prepararLlenado", Json::array(), plazo, "para escribir en");
  if (r.value("porValor", false)) {
    detalle::hasta_lograrlo(*pagina_, pasos_, "Q.asignarValor", Json::array({texto}), plazo, "para escribir en");
  } else if (texto.empty()) {
    // Deletes the selected text as a user would.
    detalle::tecla(*pagina_, "Delete", 46, plazo);  // 46: the Delete key's virtual-key code
  } else {
    // The whole text goes in as one insertion, not key by key. `secreto`, false when the page does
    // not say, travels with the command.
    pagina_->llamar_varios({detalle::Comando("Input.insertText", {{"text", texto}}, "", r.value("secreto", false))},
                           plazo.resta(detalle::kTiempoEntrada));
  }
}

void Localizador::marcar(const OpcionesClick& opciones) const {
  const detalle::Plazo plazo(opciones.tiempo);
  auto marcado = [&] {
    return detalle::hasta_lograrlo(*pagina_, pasos_, "Q.leer", Json::array({"marcado"}), plazo, "esperando")
        .at("v")
        .get<bool>();
  };
  // A click toggles a checkbox, so clicking one already checked would clear it.
  if (marcado()) return;
  const Json punto = detalle::hasta_lograrlo(*pagina_, pasos_, "Q.prepararClick", Json::array({opciones.forzado}),
                                             plazo, "para hacer click en");
  detalle::click_en_punto(*pagina_, punto, plazo);
  // Delivering the input does not prove that the page took it, so the state is read back from the
  // element.
  if (!marcado()) throw Error("El click no marcó la casilla " + descripcion());
}

void Localizador::seleccionar_opcion(const std::string& valor, Milisegundos tiempo) const {
  detalle::hasta_lograrlo(*pagina_, pasos_, "Q.seleccionar", Json::array({valor}), detalle::Plazo(tiempo),
                          "para elegir en");
}

void Localizador::desplazar_a_la_vista(Milisegundos tiempo) const {
  detalle::hasta_lograrlo(*pagina_, pasos_, "Q.desplazarALaVista", Json::array(), detalle::Plazo(tiempo),
                          "para desplazar hasta");
}

// The function may run more than once: a navigation during the call makes hasta_lograrlo start
// again in the new document.
Json Localizador::evaluar(const std::string& funcion, const Json& argumentos, Milisegundos tiempo) const {
  // A lone value becomes a single argument: 5 is passed as [5]. An array is spread over the
  // parameters, so to pass one array it must be wrapped, as in [[1, 2]].
  const Json lista = argumentos.is_array() ? argumentos : Json::array({argumentos});
  // Builds the answer hasta_lograrlo expects. The caller's function runs only when exactly one
  // element matches; for 0 or several, only `n` goes back, to wait or to fail. The await lets it
  // return a promise.
  const std::string envuelta =
      "(async (l, ...a) => l.length !== 1 ? {n: l.length}"
      " : {n: 1, estado: 'ok', v: await (" +
      funcion + ")(l[0], ...a)})";
  const Json r = detalle::hasta_lograrlo(*pagina_, pasos_, envuelta, lista, detalle::Plazo(tiempo), "esperando");
  // An answer without `v` gives a null Json instead of an exception.
  return r.contains("v") ? r["v"] : Json();
}

}  // namespace navegador
