// Whether the case file a tab shows is the one its cause asked for: the
// portal keeps its conversation per session, so a tab of one login may be
// shown what another tab of it looked up.
#include <optional>
#include <string>

#include "comun/texto.h"
#include "tramelio/seguimiento/revision_causa.h"

namespace tramelio {
namespace {

std::string sin_ceros(const std::string& numero) {
  const std::size_t i = numero.find_first_not_of('0');
  return i == std::string::npos ? std::string("0") : numero.substr(i);
}

bool es_la_causa(const Causa& leida, const Causa& pedida) {
  return leida.jurisdiccion == comun::a_mayusculas(comun::recortar(pedida.jurisdiccion)) &&
         leida.numero == sin_ceros(comun::recortar(pedida.numero)) &&
         leida.anio == comun::recortar(pedida.anio);
}

}  // namespace

std::optional<Causa> causa_del_encabezado(const std::string& texto) {
  const comun::Expresion patron(R"(\bexpediente\b\s*:?\s*([a-z]{2,5})\s+(\d{1,8})\s*/\s*(\d{4})\b)", true);
  const std::optional<comun::Expresion::Coincidencia> c = patron.buscar(texto);
  if (!c) return std::nullopt;
  return Causa{comun::a_mayusculas(c->grupo(1)), sin_ceros(c->grupo(2)), c->grupo(3), ""};
}

void comprobar_expediente_de_la_causa(navegador::Pagina& consulta, const Causa& causa) {
  std::vector<navegador::Lectura> encabezados;
  try {
    encabezados = consulta.localizar("h1, h2, h3").leer_todos();
  } catch (const navegador::Error&) {
    return;  // a page that cannot be read names no other case file; the cause's own steps say what went wrong
  }
  for (const navegador::Lectura& h : encabezados) {
    const std::optional<Causa> leida = causa_del_encabezado(h.texto);
    if (!leida) continue;
    if (es_la_causa(*leida, causa)) return;
    throw OtroExpedienteEnPestana("La pestaña mostró el expediente " + leida->texto() + " en lugar del de " +
                                  causa.texto() + ".");
  }
}

}  // namespace tramelio
