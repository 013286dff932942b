// The scenario's notifications module: the inbox's notices, how the list
// pages and draws, the viewers, and the notices that arrive while it runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "comun/texto.h"
#include "portal_simulado/lector_json.h"

namespace portal_simulado {

using detalle::Lector;

namespace {

constexpr std::size_t kMinimoDigitosId = 10;
constexpr std::size_t kMaximoDigitosId = 20;

// The section's viewer and a notice's own viewer are both read through this table, so a name added
// here is accepted in both places.
VisorCedula leer_visor(Lector& l, const char* clave, VisorCedula defecto) {
  return l.opcion(clave, defecto,
                  {{"blob", VisorCedula::blob},
                   {"blob_pagina", VisorCedula::blob_pagina},
                   {"html_descarga", VisorCedula::html_descarga},
                   {"pdf", VisorCedula::pdf},
                   {"visor_chrome", VisorCedula::visor_chrome},
                   {"ninguno", VisorCedula::ninguno}});
}

// The PDF of a notice: a document of its own, seeded by the notice's id.
Documento documento_de(const std::string& id) {
  // Notices read one by one may override the size, status and title afterwards; generated notices
  // keep these values.
  Documento d;
  d.id = "cedula-" + id;
  d.tamano = 16 * 1024;
  d.nombre = "cedula_" + id + ".pdf";
  d.titulo = "CEDULA DE NOTIFICACION " + id;
  return d;
}

Cedula leer_cedula(Lector l) {
  Cedula x;
  x.id = l.texto_o_numero("id");
  // An empty id passes this digit test, since all_of is true for an empty range; the length check
  // below is what turns it down.
  const bool digitos = std::all_of(x.id.begin(), x.id.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
  if (!digitos || x.id.size() < kMinimoDigitosId || x.id.size() > kMaximoDigitosId) {
    l.fallar("id", "una cédula se identifica con 10 a 20 dígitos ('" + x.id + "')");
  }
  x.fecha = l.texto("fecha");
  x.expediente = l.texto("expediente");
  x.autor = l.texto("autor");
  x.celdas = static_cast<int>(l.entero("celdas", x.celdas));
  if (x.celdas != 7 && x.celdas != 5 && x.celdas != 3) l.fallar("celdas", "una fila tiene 7, 5 o 3 celdas");
  // The optional is filled only when the key is present. Reading it with a default every time
  // would pin each notice to blob and the section's viewer would no longer apply.
  if (l.valor("visor")) x.visor = leer_visor(l, "visor", VisorCedula::blob);
  x.enlace_expediente = l.booleano("enlace_expediente", x.enlace_expediente);
  x.responde_html = l.booleano("responde_html", x.responde_html);
  // Built once the id is checked and before the reads below, which take its values as their
  // defaults: a notice without "tamano" keeps 16384 bytes.
  x.documento = documento_de(x.id);
  x.documento.tamano = l.tamano("tamano", x.documento.tamano);
  x.documento.status = static_cast<int>(l.entero("status", x.documento.status));
  x.documento.titulo = l.texto("titulo", x.documento.titulo);
  l.terminar();
  return x;
}

// Keeps the fixture's order, which is the order in which the notices are listed.
std::vector<Cedula> leer_cedulas(Lector& l, const char* clave) {
  std::vector<Cedula> cedulas;
  for (Lector c : l.objetos(clave)) cedulas.push_back(leer_cedula(c));
  return cedulas;
}

// ---- Generated notices (long inboxes for benchmarks) --------------------------

std::chrono::sys_days dia_de(const Lector& l, const std::string& fecha) {
  unsigned d = 0, m = 0;
  int a = 0;
  if (std::sscanf(fecha.c_str(), "%u/%u/%d", &d, &m, &a) != 3) l.fallar("fecha_inicial", "se esperaba dd/mm/aaaa");
  const std::chrono::year_month_day ymd{std::chrono::year(a), std::chrono::month(m), std::chrono::day(d)};
  // The scan above checks only the shape. A date such as 31/2/2025 has three numbers but is no
  // real day, and converting it would silently give 3/3/2025.
  if (!ymd.ok()) l.fallar("fecha_inicial", "no es una fecha del calendario");
  return std::chrono::sys_days(ymd);
}

// Day and month are not zero-filled: 5 March 2025 gives "5/3/2025".
std::string texto_fecha(std::chrono::sys_days dia) {
  const std::chrono::year_month_day ymd(dia);
  char texto[16];
  std::snprintf(texto, sizeof texto, "%u/%u/%d", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                static_cast<int>(ymd.year()));
  return texto;
}

// Newest first, ids counting down from `id_inicial`, five notices a day.
void generar_cedulas(Lector g, std::vector<Cedula>& cedulas) {
  static const std::vector<std::string> kDelitos = {"ROBO", "ESTAFA", "LESIONES", "AMENAZAS", "DAÑO"};
  constexpr int kPorDia = 5;
  // With the default of 0 the loop adds nothing, yet the starting id and date are still parsed and
  // checked.
  const auto cantidad = g.entero("cantidad", 0);
  const std::string inicial = g.texto_o_numero("id_inicial", "25000000001000");
  const std::chrono::sys_days primer_dia = dia_de(g, g.texto("fecha_inicial", "19/12/2025"));
  g.terminar();
  long long id = 0;
  // Ids count down to id - cantidad + 1, so the start must be at least the count to keep them
  // positive: 1000 notices from id 1000 end at id 1.
  if (std::sscanf(inicial.c_str(), "%lld", &id) != 1 || id < cantidad) g.fallar("id_inicial", "se esperaba un número");
  for (std::int64_t i = 0; i < cantidad; ++i) {
    Cedula c;
    c.id = std::to_string(id - i);
    // Integer division groups the notices by day: i from 0 to 4 keep the first date, and i = 5
    // moves from 19/12/2025 to 18/12/2025.
    c.fecha = texto_fecha(primer_dia - std::chrono::days(i / kPorDia));
    // For i = 5 this gives "CCC 10005/2025 - IMPUTADO: APELLIDO6, NOMBRE s/ ROBO", the offence
    // list having wrapped round to its start.
    c.expediente = "CCC " + std::to_string(10000 + i) + "/2025 - IMPUTADO: APELLIDO" + std::to_string(i + 1) +
                   ", NOMBRE s/ " + kDelitos[static_cast<std::size_t>(i) % kDelitos.size()];
    c.autor = "JUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. " + std::to_string(1 + i % 50);
    c.documento = documento_de(c.id);
    cedulas.push_back(std::move(c));
  }
}

// Ids are what buscar looks notices up by, and arrivals later join the same list, so an id may
// appear once across the list and all pending arrivals together.
void exigir_ids_unicos(const Lector& l, const Notificaciones& n) {
  std::set<std::string> vistos;
  const auto anotar = [&](const Cedula& c) {
    if (!vistos.insert(c.id).second) l.fallar("cedulas", "la cédula " + c.id + " está dos veces");
  };
  for (const Cedula& c : n.cedulas) anotar(c);
  for (const LlegadaCedulas& ll : n.llegadas) {
    for (const Cedula& c : ll.cedulas) anotar(c);
  }
}

}  // namespace

void Notificaciones::abrir_una() {
  // Counted before the comparison, so a batch with tras_aperturas = 1 joins at the very first
  // opening.
  ++aperturas;
  for (auto it = llegadas.begin(); it != llegadas.end();) {
    if (aperturas < it->tras_aperturas) {
      ++it;
      continue;
    }
    // The batch keeps its own order at the top. When two batches fall due at the same opening, the
    // one later in llegadas ends up above the other.
    cedulas.insert(cedulas.begin(), it->cedulas.begin(), it->cedulas.end());
    // Removing the batch makes it arrive only once; erase returns the next element, so the loop
    // does not advance by itself here.
    it = llegadas.erase(it);
  }
}

// The pointer leads into this object's own vectors, so a later abrir_una can invalidate it. It is
// null when no notice has the id.
const Cedula* Notificaciones::buscar(const std::string& id) const {
  const auto en = [&](const std::vector<Cedula>& lista) -> const Cedula* {
    const auto it = std::find_if(lista.begin(), lista.end(), [&](const Cedula& c) { return c.id == id; });
    return it == lista.end() ? nullptr : &*it;
  };
  if (const Cedula* c = en(cedulas)) return c;
  for (const LlegadaCedulas& ll : llegadas) {
    if (const Cedula* c = en(ll.cedulas)) return c;
  }
  return nullptr;
}

namespace detalle {

// Most reads pass the member's current value as the default, so the defaults live in the struct
// alone.
Notificaciones leer_notificaciones(Lector l) {
  Notificaciones x;
  x.misma_pestana = l.booleano("misma_pestana", x.misma_pestana);
  x.hasta = l.texto("hasta");
  x.filas_por_pagina = static_cast<int>(l.entero("filas_por_pagina", x.filas_por_pagina));
  if (x.filas_por_pagina < 1) l.fallar("filas_por_pagina", "debe ser al menos 1");
  x.demora_ms = static_cast<int>(l.entero("demora_ms", x.demora_ms));
  x.encabezado = l.booleano("encabezado", x.encabezado);
  x.visor = leer_visor(l, "visor", x.visor);
  x.fin_paginador = l.opcion(
      "fin_paginador", x.fin_paginador,
      {{"deshabilitado", FinPaginador::deshabilitado}, {"aria", FinPaginador::aria}, {"clase", FinPaginador::clase}});
  x.recargar_al_abrir = l.booleano("recargar_al_abrir", x.recargar_al_abrir);
  x.redibujo_ms = static_cast<int>(l.entero("redibujo_ms", x.redibujo_ms));
  x.cedulas = leer_cedulas(l, "cedulas");
  // Generated notices are appended, so those written out in the fixture stay above them.
  if (auto g = l.objeto("generar")) generar_cedulas(*g, x.cedulas);
  for (Lector ll : l.objetos("llegadas")) {
    LlegadaCedulas llegada;
    llegada.tras_aperturas = static_cast<int>(ll.entero("tras_aperturas", llegada.tras_aperturas));
    llegada.cedulas = leer_cedulas(ll, "cedulas");
    ll.terminar();
    x.llegadas.push_back(std::move(llegada));
  }
  // Runs once the list, the generated notices and the arrivals are all in place, so a clash
  // between a written id and a generated one is caught too.
  exigir_ids_unicos(l, x);
  l.terminar();
  return x;
}

}  // namespace detalle
}  // namespace portal_simulado
