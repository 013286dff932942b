/*
 * Writes the pagination bar as an HTML string, with no state between calls: the result depends
 * only on the Paginacion settings, the reference and the two page numbers. The bar is a list whose
 * clickable items are first described as a Control, then turned into a button or an anchor by
 * dibujar, which asks accion for the click script where there is no direct link. The helpers rely
 * on barra_paginacion having ruled out bars of fewer than two pages.
 */
#include "portal_simulado/paginacion.h"

#include <algorithm>

#include "portal_simulado/html.h"

namespace portal_simulado::detalle {
namespace {

// The defaults describe an anchor that goes nowhere, since destino 0 makes accion cancel the
// click. Only titulo is escaped when drawn; interior, clases and aria are written as they stand,
// so they must already be valid HTML.
struct Control {
  std::string interior;  // inner HTML
  std::string clases;
  std::string aria;  // aria-label
  std::string titulo;  // title
  bool boton = false;
  bool solo_almohadilla = false;  // its href is "#" whatever the mechanics
  int destino = 0;                // the page it shows; 0 = none
  bool deshabilitado = false;
};

std::string accion(const Control& c, const Paginacion& p, const std::string& referencia) {
  // Tested before the mechanics, so a disabled control stays dead even when it carries a page, as
  // the last-page control does on the last page.
  if (c.destino <= 0 || c.deshabilitado) return "return false;";
  if (p.mecanica == Mecanica::js) return "return irAPaginaActuaciones(" + std::to_string(c.destino) + ");";
  // Returning false cancels the click's default action; otherwise the anchor's own "#" would be
  // followed as well.
  return "location.href='" + direccion_pagina(referencia, c.destino) + "'; return false;";
}

std::string dibujar(const Control& c, const Paginacion& p, const std::string& referencia) {
  // The list of attributes begins with a space so that it can be joined directly to the tag name
  // or to the href before it.
  std::string atributos = " class=\"" + c.clases + (c.deshabilitado ? " disabled" : "") + "\"";
  if (!c.aria.empty()) atributos += " aria-label=\"" + c.aria + "\"";
  if (!c.titulo.empty()) atributos += " title=\"" + escapar(c.titulo) + "\"";
  if (c.boton) {
    return "<button type=\"button\"" + atributos + (c.deshabilitado ? " disabled" : "") + " onclick=\"" +
           accion(c, p, referencia) + "\">" + c.interior + "</button>";
  }
  // Anchors have no disabled attribute, unlike the button above, so the state is given by the
  // class and this mark.
  if (c.deshabilitado) atributos += " aria-disabled=\"true\"";
  // A solo_almohadilla control under the link mechanics falls through to the "#" anchor, yet still
  // navigates, because accion then writes the location.href script.
  const bool enlace_directo = p.mecanica == Mecanica::enlaces && !c.solo_almohadilla && c.destino > 0 && !c.deshabilitado;
  if (enlace_directo) {
    return "<a href=\"" + escapar(direccion_pagina(referencia, c.destino)) + "\"" + atributos + ">" + c.interior + "</a>";
  }
  return "<a href=\"#\"" + atributos + " onclick=\"" + accion(c, p, referencia) + "\">" + c.interior + "</a>";
}

// The control that goes one page forward (adelante) or back, in the bar's style.
Control flecha(Flecha forma, bool adelante) {
  Control c;
  // Default classes, kept by the text arrows; the button and the two arrows without content
  // replace them below.
  c.clases = adelante ? "flecha flecha-adelante" : "flecha flecha-atras";
  switch (forma) {
    case Flecha::siguiente:
      c.interior = adelante ? "Siguiente" : "Anterior";
      break;
    case Flecha::next:
      c.boton = true;
      c.interior = "<span class=\"icono\"></span>";
      c.aria = adelante ? "Next page" : "Previous page";
      // The class is the same in both directions, so only the aria-label tells the two buttons
      // apart.
      c.clases = "btn-paginacion";
      break;
    case Flecha::mayor:
      c.interior = adelante ? "&gt;" : "&lt;";
      break;
    case Flecha::angulo:
      c.interior = adelante ? "›" : "‹";
      break;
    case Flecha::doble:
      c.interior = adelante ? "»" : "«";
      break;
    case Flecha::vacia:
      // The interior stays empty here and in the padding form, so the direction shows only in the
      // class.
      c.clases = adelante ? "pagination-arrow pagination-arrow-derecha" : "pagination-arrow pagination-arrow-izquierda";
      c.solo_almohadilla = true;
      break;
    case Flecha::padding:
      c.clases = adelante ? "padding-pagination padding-pagination-siguiente" : "padding-pagination padding-pagination-anterior";
      c.solo_almohadilla = true;
      break;
    case Flecha::ninguna:
      break;
  }
  return c;
}

// The arrow from page `actual` one page forward or back, when that page
// exists; otherwise the arrow the bar shows at its end (disabled, inert, one
// that shows page `actual` again) or nothing.
std::string flecha_hacia(const Paginacion& p, const std::string& referencia, bool adelante, int actual, int total) {
  if (p.flecha == Flecha::ninguna) return "";
  Control c = flecha(p.flecha, adelante);
  const int destino = adelante ? actual + 1 : actual - 1;
  // On page 5 of 5 the forward target is 6, and on page 1 the back target is 0; both count as the
  // end of the bar.
  if (destino < 1 || destino > total) {
    if (p.en_ultima == EnUltima::oculta) return "";
    // An inert arrow keeps destino 0: it goes nowhere, with no mark that says so.
    c.deshabilitado = p.en_ultima == EnUltima::deshabilitada;
    // On page 5 of 5 the forward arrow gets destino 5, so it is drawn as a working control that
    // asks for the current page again.
    if (p.en_ultima == EnUltima::recarga) c.destino = actual;
  } else {
    c.destino = destino;
  }
  return "<li>" + dibujar(c, p, referencia) + "</li>";
}

// The control to the last page, disabled on it.
std::string ultima(const Paginacion& p, const std::string& referencia, int actual, int total) {
  if (!p.ultima) return "";
  Control c;
  c.interior = "Última";
  c.clases = "flecha flecha-ultima";
  c.titulo = "Última página (" + std::to_string(total) + ")";
  c.destino = total;
  // The title and destino remain when disabled; accion and dibujar look at this flag before using
  // the page.
  c.deshabilitado = actual == total;
  return "<li>" + dibujar(c, p, referencia) + "</li>";
}

std::string numeros(const Paginacion& p, const std::string& referencia, int actual, int total) {
  if (!p.numeros) return "";
  int desde = 1;
  int hasta = total;
  // A window of 0, or one as wide as the total, shows all the pages. The test also keeps the upper
  // bound of the clamp at 2 or more, as std::clamp is undefined when its bounds cross.
  if (p.ventana > 0 && p.ventana < total) {
    // Centres the window and pushes it back inside at the ends. With ventana 5 and total 20, page
    // 10 gives 8 to 12, page 1 gives 1 to 5 and page 20 gives 16 to 20. An even width shows one
    // more page after the current one: width 4 on page 10 gives 9 to 12.
    desde = std::clamp(actual - (p.ventana - 1) / 2, 1, total - p.ventana + 1);
    hasta = desde + p.ventana - 1;
  }
  std::string html;
  for (int n = desde; n <= hasta; ++n) {
    if (n == actual) {
      html += "<li><span class=\"actual\" aria-current=\"page\">" + std::to_string(n) + "</span></li>";
      continue;
    }
    Control c;
    c.interior = std::to_string(n);
    c.clases = "numero";
    // Inert numbers take precedence over redrawing ones. Neither kind is marked as disabled: on
    // page 3, number 7 gets destino 0 in the first case and 3 in the second.
    c.destino = p.numeros_inertes ? 0 : p.numeros_redibujan ? actual : n;
    html += "<li>" + dibujar(c, p, referencia) + "</li>";
  }
  return html;
}

}  // namespace

std::string direccion_pagina(const std::string& referencia, int pagina) {
  // The ampersand is left raw, so a caller that puts the address in an href has to escape it, as
  // dibujar does. The reference "id=K" with page 3 gives "expediente.seam?id=K&pagina=3".
  return "expediente.seam?" + referencia + "&pagina=" + std::to_string(pagina);
}

std::string barra_paginacion(const Paginacion& p, const std::string& referencia, int actual, int total,
                             const char* lugar) {
  if (total <= 1) return "";
  std::string html = std::string("<div class=\"paginacion paginacion-") + lugar + "\"><ul>";
  // The anterior setting governs only the back arrow; the forward one depends on the arrow style
  // alone.
  if (p.anterior) html += flecha_hacia(p, referencia, false, actual, total);
  html += numeros(p, referencia, actual, total);
  html += flecha_hacia(p, referencia, true, actual, total);
  html += ultima(p, referencia, actual, total);
  return html + "</ul></div>\n";
}

}  // namespace portal_simulado::detalle
