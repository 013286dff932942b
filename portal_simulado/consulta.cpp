// The case query: the search form (at once, or folded on the list screen
// behind "Personalizar Resultados"), the search and its results table.
#include <algorithm>
#include <cctype>

#include "comun/texto.h"
#include "portal_simulado/html.h"
#include "portal_simulado/rutas.h"

namespace portal_simulado::detalle {
namespace {

// The address is relative, so from /scw/home.seam it resolves to /scw/expediente.seam. The
// redirect in consultar has to add the "/scw/" prefix itself.
std::string enlace_expediente(const std::string& clave) { return "expediente.seam?id=" + codificar_url(clave); }

std::string controles_resultado(const Resultado& r) {
  // A result without a case key has nothing to open, so its last cell stays empty whatever its
  // opening style is.
  if (r.expediente.empty()) return "";
  // The key is encoded for the address first, and the whole address is then escaped for the
  // attribute. The two steps protect different layers and cannot be swapped.
  const std::string href = escapar(enlace_expediente(r.expediente));
  const std::string ojo = "<a href=\"" + href + "\" class=\"fa fa-eye\" title=\"Visualizar\"></a>";
  switch (r.apertura) {
    case Apertura::ojo:
      return ojo;
    // The download link comes before the eye, so the first link of the row is not the one that
    // opens the case.
    case Apertura::ojo_y_descargar:
      return "<a href=\"descargarCaratula.seam?id=" + escapar(codificar_url(r.expediente)) + "\">Descargar</a> " + ojo;
    case Apertura::ver:
      return "<a href=\"" + href + "\">Ver</a>";
    case Apertura::abrir:
      return "<button type=\"button\" class=\"btn\" onclick=\"location.href='" + href + "';\">Abrir expediente</button>";
    // Neither text nor title says what this link does; only its address tells that it opens the
    // case.
    case Apertura::sin_pistas:
      return "<a href=\"" + href + "\" class=\"btn-icono\"><span class=\"icono\"></span></a>";
    case Apertura::ninguna:
      break;
  }
  return "";
}

// The parties go in a table nested inside the cell. A result with two parties therefore adds two
// more rows under the results table, and only the outer row has the class "fila-resultado" to tell
// them apart.
std::string celda_caratula(const Resultado& r) {
  std::string celda = escapar(r.caratula);
  if (r.partes.empty()) return celda;
  celda += "<table class=\"partes\">";
  for (const Parte& parte : r.partes) {
    celda += "<tr><td>" + escapar(parte.rol) + ":</td><td>" + escapar(parte.nombre) + "</td></tr>";
  }
  return celda + "</table>";
}

// The six cells follow the order of the headings in tabla_resultados, so a column must be added or
// moved in both places.
std::string fila_resultado(const Resultado& r) {
  return "<tr class=\"fila-resultado\"><td>" + escapar(r.texto_expediente) + "</td><td>" + escapar(r.dependencia) +
         "</td><td>" + celda_caratula(r) + "</td><td>" + escapar(r.situacion) + "</td><td>" +
         escapar(r.ultima_actuacion) + "</td><td class=\"acciones\">" + controles_resultado(r) + "</td></tr>\n";
}

// Draws both the initial list and the results of a search. With no rows it still writes the
// headings and an empty body, and the notice above the table is what tells the visitor.
std::string tabla_resultados(const std::vector<Resultado>& filas, const std::string& titulo, const std::string& aviso) {
  std::string html = "<div class=\"caja\"><h3>" + escapar(titulo) + "</h3>\n<p>" + escapar(aviso) +
                     "</p>\n<table class=\"tabla\" id=\"tablaResultados\">\n<thead><tr><th>Expediente</th>"
                     "<th>Dependencia</th><th>Carátula</th><th>Situación</th><th>Últ. act.</th><th></th></tr></thead>\n"
                     "<tbody>\n";
  for (const Resultado& r : filas) html += fila_resultado(r);
  return html + "</tbody>\n</table>\n</div>";
}

// ---- The form ---------------------------------------------------------------------

struct Busqueda {
  std::string jurisdiccion;  // the option's value
  std::string numero;
  std::string anio;
  bool ver_todos = false;
  std::string error;
  bool hecha = false;  // a search was submitted (the list screen shows its form unfolded)
};

// The first option has an empty value, which leer_busqueda reports as a missing jurisdiction.
// After a search, the option whose value was sent is marked again, so the form keeps the visitor's
// choice.
std::string select_jurisdicciones(const Consulta& c, const std::string& id, const std::string& elegida) {
  std::string html = "<div class=\"campo\"><label for=\"" + id + "\">Jurisdicción</label><select id=\"" + id +
                     "\" name=\"jurisdiccion\">\n<option value=\"\">Seleccione una jurisdicción</option>\n";
  for (const Jurisdiccion& j : c.jurisdicciones) {
    html += "<option value=\"" + escapar(j.valor) + "\"" + (j.valor == elegida ? " selected" : "") + ">" +
            escapar(j.texto) + "</option>\n";
  }
  return html + "</select></div>\n";
}

// Called twice for each form, once for the fields before the number and once for those after the
// year.
std::string campos_extra(const Consulta& c, bool antes) {
  std::string html;
  // The name uses the position in the whole list, not among the fields written by this call, so
  // names stay unique across both calls. With three fields of which only the middle one goes
  // after, the first call writes extra0 and extra2 and the second writes extra1.
  for (std::size_t i = 0; i < c.campos_extra.size(); ++i) {
    const CampoExtra& campo = c.campos_extra[i];
    if (campo.antes != antes) continue;
    html += "<div class=\"campo\"><label>" + escapar(campo.etiqueta) + "</label><input type=\"text\" name=\"extra" +
            std::to_string(i) + "\" value=\"" + escapar(campo.valor) + "\"></div>\n";
  }
  return html;
}

// The maximum length is enforced by the browser alone; leer_busqueda takes whatever length
// arrives.
std::string entrada(const std::string& id, const char* nombre, const std::string& valor, int largo) {
  return "<input type=\"text\" id=\"" + id + "\" name=\"" + nombre + "\" maxlength=\"" + std::to_string(largo) +
         "\" value=\"" + escapar(valor) + "\">";
}

// The fields every form shares; the list screen writes "Número/Año" as one label.
std::string campos_busqueda(const Consulta& c, const Busqueda& b, const std::string& form, bool etiqueta_unica) {
  // Before a search the scenario's initial values are shown. After one, the form repeats what was
  // sent, even if it was blank, instead of bringing the initial values back.
  const std::string numero = b.hecha ? b.numero : c.numero_inicial;
  const std::string anio = b.hecha ? b.anio : c.anio_inicial;
  std::string html;
  // An extra select with a single option that comes before the jurisdiction, so the first select
  // of the form is not the one to fill. The search does not read it.
  if (c.select_previo_unica_opcion) {
    html += "<div class=\"campo\"><label>Tipo de búsqueda</label><select name=\"tipoBusqueda\">"
            "<option value=\"1\">Por número de expediente</option></select></div>\n";
  }
  // The ids carry the form's prefix, as in "formLista:camara", but the field names do not, so
  // leer_busqueda can read a post from either screen.
  html += select_jurisdicciones(c, form + ":camara", b.jurisdiccion) + campos_extra(c, true);
  // Number: up to 8 digits; year: 4.
  if (etiqueta_unica) {
    // The single label points to the number input only; the year input has no label of its own,
    // just the slash before it.
    html += "<div class=\"campo\"><label for=\"" + form + ":numero\">Número/Año</label>" +
            entrada(form + ":numero", "numero", numero, 8) + " / " + entrada(form + ":anio", "anio", anio, 4) +
            "</div>\n";
  } else {
    html += "<div class=\"campo\"><label for=\"" + form + ":numero\">Número</label>" +
            entrada(form + ":numero", "numero", numero, 8) + "</div>\n<div class=\"campo\"><label for=\"" + form +
            ":anio\">Año</label>" + entrada(form + ":anio", "anio", anio, 4) + "</div>\n";
  }
  html += campos_extra(c, false);
  html += "<button type=\"submit\" class=\"btn btn-primario\" id=\"" + form +
          ":buscarPorNumeroButton\">Consultar</button>\n";
  if (!b.error.empty()) html += "<div class=\"error\">" + escapar(b.error) + "</div>\n";
  return html;
}

// The toggle has no handler of its own: the page listens for clicks on the
// document. An <a> or a <div> with a handler would count as a link for the
// browser's accessibility tree, and each form must stay what it looks like.
std::string interruptor(Personalizar forma, bool despliega) {
  // Without this attribute the click listener finds no match and ignores the click, so the control
  // looks the same but the panel stays as it was drawn.
  const std::string accion = despliega ? " data-accion=\"personalizar\"" : "";
  const std::string texto = "Personalizar Resultados";
  switch (forma) {
    case Personalizar::enlace_rol:
      return "<span role=\"link\" tabindex=\"0\" class=\"enlace\"" + accion + ">" + texto + "</span>";
    // There is no href, so the browser does not treat this as a real link: it leads nowhere and is
    // not reached with the Tab key.
    case Personalizar::a:
      return "<a class=\"enlace\"" + accion + ">" + texto + "</a>";
    case Personalizar::button:
      return "<button type=\"button\" class=\"btn\"" + accion + ">" + texto + "</button>";
    case Personalizar::collapse:
      return "<div data-toggle=\"collapse\" data-target=\"#panelPersonalizar\" class=\"enlace\"" + accion + ">" + texto +
             "</div>";
    case Personalizar::btn_filter:
      break;
  }
  return "<div class=\"btn-filter\"" + accion + "><span class=\"icono\"></span> " + texto + "</div>";
}

// Searching upwards with closest lets a click on the icon inside the control count as a click on
// the control. The toggle reads the panel's inline display, which pantalla_lista always writes; if
// it came from a style sheet, it would read as empty and the first click would hide the panel. The
// check box only changes the sentence below the form, with no request and no new rows, and both
// sentences must match those in pantalla_lista.
constexpr const char* kScriptLista = R"js(
document.addEventListener('click', function (evento) {
  if (!evento.target.closest('[data-accion="personalizar"]')) return;
  var panel = document.getElementById('panelPersonalizar');
  panel.style.display = panel.style.display === 'none' ? 'block' : 'none';
  evento.preventDefault();
});
function cambiarAlcance(caja) {
  document.getElementById('alcanceLista').textContent =
      caja.checked ? 'Mostrando: todos los expedientes' : 'Mostrando: expedientes en los que intervenís';
}
)js";

std::string pantalla_formulario(const Consulta& c, const Busqueda& b) {
  return "<div class=\"caja\"><h2>Consulta de expedientes</h2>\n<form id=\"formPublica\" method=\"post\" "
         "action=\"home.seam\">\n" +
         campos_busqueda(c, b, "formPublica", false) + "</form>\n</div>\n";
}

std::string pantalla_lista(const Consulta& c, const Busqueda& b) {
  // After a search the panel stays open even if the scenario starts with it folded, so the values
  // sent and any error remain in view.
  const bool visible = c.desplegado || b.hecha;
  // Browsers send nothing for an unchecked box. After a search the value received must therefore
  // win, or a box the visitor had cleared would come back checked when the scenario starts with it
  // checked.
  const bool marcado = b.hecha ? b.ver_todos : c.ver_todos_marcado;
  // The check box is inside the form but outside the folding panel, so it can be seen and changed
  // while the search fields are hidden.
  return "<div class=\"caja\"><h2>Lista de expedientes relacionados</h2>\n<form id=\"formLista\" method=\"post\" "
         "action=\"home.seam\">\n<div class=\"filtros\">" +
         interruptor(c.personalizar, c.despliega) + "</div>\n<div id=\"panelPersonalizar\" class=\"collapse\" style=\"display:" +
         (visible ? "block" : "none") + "\">\n" + campos_busqueda(c, b, "formLista", true) +
         "</div>\n<div class=\"campo\"><label><input type=\"checkbox\" id=\"formLista:verTodos\" name=\"verTodos\" "
         "value=\"1\" onchange=\"cambiarAlcance(this)\"" +
         (marcado ? " checked" : "") + "> Ver todos los expedientes</label></div>\n</form>\n<p id=\"alcanceLista\">" +
         (marcado ? "Mostrando: todos los expedientes" : "Mostrando: expedientes en los que intervenís") +
         "</p>\n</div>\n";
}

std::string pagina_consulta(const Consulta& c, const Busqueda& b, const std::string& usuario,
                            const std::string& seccion_resultados) {
  const bool lista = c.pantalla == Pantalla::lista;
  std::string cuerpo = lista ? pantalla_lista(c, b) : pantalla_formulario(c, b);
  // Results take the place of the initial list and are never added to it. The plain form screen
  // has no list, so it shows no table until a search is made.
  if (!seccion_resultados.empty()) {
    cuerpo += seccion_resultados;
  } else if (lista) {
    cuerpo += tabla_resultados(c.lista_inicial, "Mis expedientes",
                               "Se muestran " + std::to_string(c.lista_inicial.size()) + " expedientes.");
  }
  std::string script = lista ? kScriptLista : "";
  // Calling submit() from script does not fire the submit event again, so the delayed send is not
  // caught by this same listener. A value of 1500 keeps the old page for a second and a half after
  // the click.
  if (c.demora_envio_ms > 0) {
    // As a portal that validates before it sends: the page stays as it was for a while after "Consultar".
    script += "document.querySelectorAll('form').forEach(function (f) { f.addEventListener('submit', function (e) { "
              "e.preventDefault(); setTimeout(function () { f.submit(); }, " +
              std::to_string(c.demora_envio_ms) + "); }); });";
  }
  // Only anchors whose address contains "expediente.seam" are delayed. The "Abrir expediente"
  // button navigates from its own onclick, and the download link has another address, so both act
  // at once.
  if (c.demora_apertura_ms > 0) {
    script += "document.querySelectorAll('a[href*=\"expediente.seam\"]').forEach(function (a) { "
              "a.addEventListener('click', function (e) { e.preventDefault(); setTimeout(function () { "
              "location.href = a.href; }, " +
              std::to_string(c.demora_apertura_ms) + "); }); });";
  }
  return pagina_html("Consulta de expedientes", marco_consultas(usuario, cuerpo), script);
}

// ---- The search ---------------------------------------------------------------------

bool solo_digitos(const std::string& t) {
  // The empty check is needed because all_of is true for an empty range. Taking the character as
  // unsigned char matters for accented text, since isdigit is undefined for negative values.
  return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char ch) { return std::isdigit(ch); });
}

// The same number whatever zeros it was written with.
bool mismo_numero(const std::string& a, const std::string& b) {
  // Text with anything other than digits matches nothing, not even an identical text.
  if (!solo_digitos(a) || !solo_digitos(b)) return false;
  const auto sin_ceros = [](const std::string& t) {
    const auto i = t.find_first_not_of('0');
    // "00123" becomes "123", and "000", which has no other digit to start from, becomes "0".
    // Comparing text instead of converting means a very long number cannot overflow.
    return i == std::string::npos ? std::string("0") : t.substr(i);
  };
  return sin_ceros(a) == sin_ceros(b);
}

// Returns a pointer into the scenario's own list, or null, so it must be used while the scenario
// is at hand, as consultar does inside its lambda. If several cases match, the first one wins.
const Causa* buscar_causa(const Escenario& e, const Busqueda& b) {
  // The form sends the option's value while cases store the jurisdiction's code, so one is
  // translated into the other here. A value that is not among the options finds no case.
  const auto j = std::find_if(e.consulta.jurisdicciones.begin(), e.consulta.jurisdicciones.end(),
                              [&](const Jurisdiccion& x) { return x.valor == b.jurisdiccion; });
  if (j == e.consulta.jurisdicciones.end()) return nullptr;
  for (const Causa& c : e.causas) {
    // Leading zeros are forgiven in the number but not in the year, which is compared as text:
    // "21" does not find a case of "2021".
    if (c.jurisdiccion == j->codigo && mismo_numero(c.numero, b.numero) && c.anio == comun::recortar(b.anio)) return &c;
  }
  return nullptr;
}

Busqueda leer_busqueda(const Peticion& p) {
  Busqueda b;
  // Set even when the input is incomplete, so the page shows the visitor's values and the error
  // instead of the initial state.
  b.hecha = true;
  b.jurisdiccion = p.parametro("jurisdiccion");
  b.numero = comun::recortar(p.parametro("numero"));
  b.anio = comun::recortar(p.parametro("anio"));
  b.ver_todos = !p.parametro("verTodos").empty();
  // One error at most is reported, with the jurisdiction first. Number and year were trimmed
  // above, so blanks alone count as missing.
  if (b.jurisdiccion.empty()) {
    b.error = "Debe seleccionar una jurisdicción.";
  } else if (b.numero.empty() || b.anio.empty()) {
    b.error = "Debe ingresar número y año del expediente.";
  }
  return b;
}

// What the portal answers when its search service fails for a cause.
std::string pagina_busqueda_fallida(const std::string& usuario) {
  return pagina_html("Error", marco_consultas(usuario, "<div class=\"caja\"><h3>Error 500</h3><p>No se pudo completar "
                                                       "la consulta. Intente nuevamente más tarde.</p></div>"));
}

void mostrar(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  // An untouched Busqueda and an empty results section make pagina_consulta draw the initial
  // state: the scenario's starting values and, on the list screen, its initial list.
  const std::string pagina = p.estado.con_escenario(
      [&](const Escenario& e) { return pagina_consulta(e.consulta, Busqueda{}, p.usuario(), ""); });
  p.html(pagina);
}

void consultar(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  const Busqueda b = leer_busqueda(p);
  std::string directo;
  std::string encontrado;  // the case file the search finds, for a slow answer
  int status = 200;
  const std::string pagina = p.estado.con_escenario([&](const Escenario& e) {
    const bool filtrada = e.consulta.pantalla == Pantalla::lista && e.consulta.requiere_ver_todos && !b.ver_todos;
    const Causa* causa = b.error.empty() && !filtrada ? buscar_causa(e, b) : nullptr;
    if (causa && causa->ingreso_directo.empty() && !causa->resultados.empty()) {
      encontrado = causa->resultados.front().expediente;
    } else if (causa) {
      encontrado = causa->ingreso_directo;
    }
    if (causa && causa->falla_busqueda) {
      status = 500;
      return pagina_busqueda_fallida(p.usuario());
    }
    if (causa && !causa->ingreso_directo.empty()) {
      directo = causa->ingreso_directo;
      return std::string();
    }
    const std::vector<Resultado> filas = causa ? causa->resultados : std::vector<Resultado>{};
    const std::string aviso = filas.empty() ? "No se encontraron expedientes para la búsqueda realizada."
                                            : "Se encontraron " + std::to_string(filas.size()) + " expedientes.";
    return pagina_consulta(e.consulta, b, p.usuario(), tabla_resultados(filas, "Resultado de la consulta", aviso));
  });
  if (!p.estado.dormir(p.estado.tomar_demora(RespuestaDe::busqueda, encontrado, 0))) return;
  if (!directo.empty()) return p.redirigir("/scw/" + enlace_expediente(directo));
  p.html(pagina, status);
}

}  // namespace

void registrar_consulta(Rutas& rutas) {
  // The dot is escaped because the path is written as a pattern, where a bare dot would match any
  // character. The same address shows the form with GET and runs the search with POST, which is
  // where the forms' relative action leads.
  rutas.get("/scw/home\\.seam", mostrar);
  rutas.post("/scw/home\\.seam", consultar);
}

}  // namespace portal_simulado::detalle
