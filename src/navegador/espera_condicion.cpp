// Waiting for a condition of the page inside the page: the predicate is
// looked at on every change of the document, so the wait ends when the page
// does, not at the next look of a caller that asks every so often.
#include <string>
#include <thread>

#include "navegador/internos.h"

namespace navegador {
namespace {

// A look now and then beside the changes of the document, for what changes
// without touching it (a field's value, the address, the time that passes).
constexpr Milisegundos kLatido{100};
// What the call to Chrome gets beyond the page's own deadline: the page
// answers "not yet" at its deadline, and this is the way for that answer.
constexpr Milisegundos kMargenRespuesta{1000};

// Runs in the layer's world. The observer of changes stays in the document
// (one per document): how long it has been quiet is known across waits, and
// a document it has just met counts as changed now.
const char* const kEspera = R"js(((predicado, basta, args, quietud, plazo, latido) => {
  let cambios = globalThis.__quelvoCambios;
  if (!cambios) {
    cambios = {ultimo: performance.now(), atentos: new Set()};
    new MutationObserver(() => {
      cambios.ultimo = performance.now();
      for (const mirar of [...cambios.atentos]) mirar();
    }).observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
    Object.defineProperty(globalThis, '__quelvoCambios', {value: cambios});
  }
  return new Promise((resolver, rechazar) => {
    let reintento = null;
    const relojes = [];
    const terminar = (fin) => {
      cambios.atentos.delete(mirar);
      clearTimeout(reintento);
      relojes.forEach(clearTimeout);
      relojes.forEach(clearInterval);
      fin();
    };
    const mirar = () => {
      let cumple, alcanza;
      try {
        cumple = predicado(...args);
        alcanza = basta !== null && basta(...args);
      } catch (e) {
        terminar(() => rechazar(e));
        return;
      }
      if (alcanza) {
        terminar(() => resolver(true));
        return;
      }
      if (!cumple) return;
      const quieto = performance.now() - cambios.ultimo;
      if (quieto >= quietud) {
        terminar(() => resolver(true));
        return;
      }
      clearTimeout(reintento);
      reintento = setTimeout(mirar, quietud - quieto);
    };
    cambios.atentos.add(mirar);
    relojes.push(setInterval(mirar, latido), setTimeout(() => terminar(() => resolver(false)), plazo));
    mirar();
  });
}))js";

std::string llamada(const Condicion& c, Milisegundos resta) {
  const Json argumentos = c.argumentos.is_array() ? c.argumentos : Json::array({c.argumentos});
  const std::string basta = c.basta.empty() ? "null" : "(" + c.basta + ")";
  return std::string(kEspera) + "((" + c.predicado + "), " + basta + ", " + argumentos.dump() + ", " +
         std::to_string(c.quietud.count()) + ", " + std::to_string(resta.count()) + ", " +
         std::to_string(kLatido.count()) + ")";
}

}  // namespace

Espera Pagina::esperar_condicion(const Condicion& condicion, Milisegundos plazo) {
  const detalle::Plazo limite(plazo);
  for (;;) {
    const Milisegundos resta = limite.resta(Milisegundos(0));
    if (resta.count() <= 0) return Espera::vencida;
    try {
      const Json r = detalle::evaluar_con_script(*impl_, llamada(condicion, resta), true, "", resta + kMargenRespuesta);
      return r.value("value", false) ? Espera::cumplida : Espera::vencida;
    } catch (const TiempoAgotado&) {
      // Chrome held the call for a document on its way past the deadline.
      if (limite.vencido()) return Espera::vencida;
      throw;
    } catch (const ErrorCdp& e) {
      // The document went away under the wait: it goes on in the new one.
      if (!detalle::es_carrera_de_navegacion(e)) throw;
    }
    // The new document needs a moment before it can run anything.
    std::this_thread::sleep_for(Milisegundos(10));
  }
}

}  // namespace navegador
