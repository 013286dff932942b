// Opening a notice's viewer from its row and saving its PDF.
//
// The row is the one that holds the notice's identifier, never merely the one
// at the position the list was read at: the list may have been redrawn with
// other notices above since. It is marked in the page (an attribute on the
// row's element) so that every later action finds that very row; a redraw
// drops the mark and the row is looked for again.
//
// With the profile's PDF preference (navegador/lanzamiento.h) a tab opened
// on a PDF, a "blob:" one too, becomes a download and closes at once, so
// every click that may open a viewer also waits for a download. Chrome's own
// viewer keeps its download control in a frame no page selector reaches:
// when none of the viewer's controls works, the PDF is asked for at the
// viewer's address with the browser's cookies.
//
// A PDF belongs to the click that brought it: what opens is taken only after
// that click, and waited for while the portal still answers it, up to the
// network deadline. Given up at a pause, a PDF that came late would open
// under the next row's click and be saved with that notice's name; for the
// same reason a click waits until the answers to the clicks before it have
// arrived. A document that names another notice of the list, and not this
// one, is discarded whatever way it came.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/detencion.h"
#include "comun/errores.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/cedulas/internos.h"
#include "tramelio/cedulas/pdf_en_curso.h"

namespace tramelio {
namespace {

using navegador::Json;
using navegador::Localizador;
using navegador::Milisegundos;
using navegador::Pagina;

constexpr const char* kClickeables = "a, button, [role='button'], div[title], span[title]";
constexpr const char* kMarca = "data-quelvo-cedula";
// Times the row is looked for again when the list is redrawn under a try.
constexpr int kIntentosFila = 3;
// A notice's PDF is a few pages; the viewer's address is read whole into
// memory, so anything far larger is not one.
constexpr std::uint64_t kTamanoMaximoCedula = 256ull << 20;
// A tab that turns into a download closes this soon after its navigation ends.
constexpr int kCierreDeDescargaMs = 2000;
// How often a wait for the portal's answer looks again.
constexpr int kIntervaloRespuestaMs = 250;

const char* const kControlesDescarga[] = {"cr-icon-button#download", "button[aria-label*=\"Descargar\"]",
                                          "button[title*=\"Descargar\"]", "button[aria-label*=\"Download\"]",
                                          "#download"};

constexpr const char* kTextosFilas =
    "function () { return Array.from(document.querySelectorAll('tr'), function (tr) { return tr.innerText || ''; }); }";

constexpr const char* kMarcarFila = R"js(function (indice, texto, id, marca) {
  var fila = document.querySelectorAll('tr')[indice];
  if (!fila || (fila.innerText || '') !== texto) return false;
  document.querySelectorAll('tr[' + marca + '="' + CSS.escape(id) + '"]').forEach(function (otra) {
    otra.removeAttribute(marca);
  });
  fila.setAttribute(marca, id);
  return true;
})js";

constexpr const char* kTextoFilaMarcada = R"js(function (id, marca) {
  var fila = document.querySelector('tr[' + marca + '="' + CSS.escape(id) + '"]');
  return fila ? (fila.innerText || '') : null;
})js";

// The viewer's own address read inside the viewer (only that page may read a
// "blob:" address): the bytes as the text of a data: address, after its comma.
constexpr const char* kLeerBlob = R"js(async function () {
  const respuesta = await fetch(location.href);
  const contenido = await respuesta.blob();
  const direccion = await new Promise(function (listo, fallo) {
    const lector = new FileReader();
    lector.onload = function () { listo(String(lector.result)); };
    lector.onerror = function () { fallo(lector.error); };
    lector.readAsDataURL(contenido);
  });
  const partes = direccion.split(',');
  return partes.length > 1 ? partes[1] : '';
})js";

std::string selector_marcada(const std::string& id) { return std::string("tr[") + kMarca + "=\"" + id + "\"]"; }

void cerrar_sin_fallar(std::optional<Pagina>& pagina) {
  if (!pagina) return;
  try {
    pagina->cerrar();
  } catch (const std::exception&) {
    // Already gone, or the browser with it.
  }
  pagina.reset();
}

// The row that holds the notice, marked; throws when none does. `otras`
// gets the numbers of the other notices the list shows.
Localizador marcar_fila(Pagina& page, const Cedula& cedula, std::vector<std::string>& otras) {
  for (int intento = 1;; ++intento) {
    const auto textos = page.leer_con_funcion(kTextosFilas).get<std::vector<std::string>>();
    std::vector<int> con_id;
    otras.clear();
    for (std::size_t i = 0; i < textos.size(); ++i) {
      const std::string id = id_cedula_en_texto(comun::normalizar_espacios(textos[i]));
      if (id == cedula.id_cedula) con_id.push_back(static_cast<int>(i));
      if (!id.empty() && id != cedula.id_cedula) otras.push_back(id);
    }
    if (con_id.empty()) {
      throw ErrorTramelio("La cédula " + cedula.id_cedula + " ya no está en ninguna fila de la lista");
    }
    const bool en_su_lugar = std::find(con_id.begin(), con_id.end(), cedula.fila_index) != con_id.end();
    const int indice = en_su_lugar ? cedula.fila_index : con_id.front();
    const Json args = {indice, textos[static_cast<std::size_t>(indice)], cedula.id_cedula, kMarca};
    if (page.evaluar_funcion(kMarcarFila, args).get<bool>()) return page.localizar(selector_marcada(cedula.id_cedula));
    if (intento == kIntentosFila) throw ErrorTramelio("La lista cambia sin parar: no pude fijar la fila de la cédula");
  }
}

// Whether the marked row now shows another notice (a page that reuses its
// rows for other data): what was opened from it may not be this notice's.
bool fila_cambio_de_cedula(Pagina& page, const Cedula& cedula) {
  const Json texto = page.evaluar_funcion(kTextoFilaMarcada, {cedula.id_cedula, kMarca});
  return texto.is_string() &&
         id_cedula_en_texto(comun::normalizar_espacios(texto.get<std::string>())) != cedula.id_cedula;
}

// The control could not be clicked at all, so nothing was opened: when the
// list was redrawn meanwhile (the mark went with the old row) the row is
// simply looked for again.
struct ClickFallido : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether a tab left empty closes (it became a download) within a short while.
bool se_cierra_pronto(Pagina& pagina) {
  const auto limite =
      std::chrono::steady_clock::now() + Milisegundos(comun::tiempo_limite_navegador_ms(kCierreDeDescargaMs));
  while (!pagina.cerrada()) {
    if (std::chrono::steady_clock::now() >= limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A tab that shows a document of its own is a viewer. One whose navigation
// brought no document (it is still the empty page it started as) and that
// closes, or that is gone already, became a download.
bool queda_como_visor(Pagina& pagina) {
  try {
    if (pagina.cerrada()) return false;
    return pagina.url() != "about:blank" || !se_cierra_pronto(pagina);
  } catch (const navegador::Error&) {
    return false;  // closed while being looked at
  }
}

// What a click on `page` brought (`hallar` looks, waiting at most the time
// it is given): looked for as long as the browser's own wait, then for as
// long as the page still waits for the portal's answer to the click, up to
// the network deadline counted from `desde`.
template <class Hallar>
auto lo_que_trajo(Pagina& page, std::chrono::steady_clock::time_point desde, Milisegundos espera, Hallar hallar) {
  auto hallado = hallar(espera);
  if (hallado) return hallado;
  const auto pasado = std::chrono::duration_cast<Milisegundos>(std::chrono::steady_clock::now() - desde);
  const int resta = std::max(0, plazo_red_ms() - static_cast<int>(pasado.count()));
  try {
    esperar_respuesta_del_portal(
        page, [&] { return static_cast<bool>(hallado = hallar(Milisegundos(0))); }, kIntervaloRespuestaMs, 0, resta);
  } catch (const navegador::Error&) {
    hallado = hallar(Milisegundos(0));  // the page went away (a tab that became a download): what it left
  }
  return hallado;
}

// Before a row is looked for and clicked: the answers to the clicks made
// before arrive first (the list they redraw, the PDF they bring late), so
// that the row is found as the page will stay, and what an earlier click
// brings opens before this click's mark and is never taken for its own.
void esperar_respuestas_anteriores(Pagina& page) {
  if (page.red_tras_marca().en_vuelo == 0) return;
  esperar_respuesta_del_portal(page, [] { return false; }, kIntervaloRespuestaMs, 0);
}

// Clicks the control and takes what it opened after the click: a page that
// stays, or the download it started, directly or through a tab opened on a
// PDF. A loaded machine may open the tab late, and a slow portal may bring
// the PDF late: each is waited for (see lo_que_trajo).
AperturaCedula abrir_con_click(Pagina& page, const Localizador& control) {
  navegador::Contexto contexto = page.contexto();
  const Milisegundos espera_apertura(comun::tiempo_limite_navegador_ms(18000));
  const auto desde = std::chrono::steady_clock::now();
  const navegador::Contexto::MarcaAperturas marca = contexto.marcar_aperturas();
  marcar_pedido_de_pagina(page);
  try {
    control.click({.forzado = true, .tiempo = tiempo_navegador()});
  } catch (const navegador::Error& e) {
    throw ClickFallido(comun::describir_error(e));
  }
  auto abierto = lo_que_trajo(page, desde, espera_apertura,
                              [&](Milisegundos t) { return contexto.apertura_tras(marca, t); });
  if (!abierto) throw ErrorTramelio("No se abrió ninguna página nueva ni empezó una descarga");
  AperturaCedula a;
  if (abierto->descarga) {
    a.url = abierto->descarga->url();
    a.descarga = std::move(abierto->descarga);
    return a;
  }
  a.pagina = std::move(abierto->pagina);
  // A tab on a PDF shows nothing until the PDF's answer comes, and then becomes a download.
  try {
    a.pagina->esperar_carga(navegador::Carga::domcontentloaded,
                            std::max(tiempo_navegador(navegador::kTiempoNavegacion), Milisegundos(plazo_red_ms())));
  } catch (const navegador::Error&) {
    // Closed before it showed anything: it became a download.
  }
  if (queda_como_visor(*a.pagina)) {
    a.url = a.pagina->url();
    return a;
  }
  cerrar_sin_fallar(a.pagina);
  // The download began before its tab closed.
  auto descarga = contexto.descarga_tras(marca, Milisegundos(comun::tiempo_limite_navegador_ms(10000)));
  if (!descarga) throw ErrorTramelio("La pestaña que abrió se cerró sin dejar ninguna descarga");
  a.url = descarga->url();
  a.descarga = std::move(descarga);
  return a;
}

// A download stands for the notice when its address or name says so, as a
// viewer's address does.
bool descarga_parece_cedula(navegador::Descarga& descarga) {
  const std::string url = comun::a_minusculas(descarga.url());
  const std::string nombre = comun::a_minusculas(descarga.nombre_sugerido());
  return comun::empieza_con(url, "blob:") || comun::contiene(url, "cedula") || comun::contiene(url, "notif") ||
         comun::contiene(nombre, "cedula");
}

// What an opening says of itself, for the notice it must be: its address
// (a "blob:" one says nothing), its title or its download's name.
std::string otra_cedula_en_apertura(AperturaCedula& a, const IdentidadCedula& identidad) {
  std::string dice = comun::empieza_con(a.url, "blob:") ? "" : a.url;
  // Chars, not " ": GCC 12 at -O3 takes a one-letter literal before a
  // temporary string for an overlapping copy (-Wrestrict).
  if (a.descarga) dice += ' ' + a.descarga->nombre_sugerido();
  if (a.pagina) {
    try {
      dice += ' ' + a.pagina->titulo();
    } catch (const navegador::Error&) {
      // Unreadable says nothing.
    }
  }
  return otra_cedula_nombrada(dice, identidad);
}

struct Intento {
  std::optional<AperturaCedula> apertura;
  bool fila_cambio = false;  // the row showed another notice meanwhile: look for it again
};

Intento probar_elementos(Pagina& page, const Cedula& cedula, const IdentidadCedula& identidad, const Localizador& fila,
                         const std::vector<navegador::Lectura>& elementos) {
  for (std::size_t idx = 0; idx < elementos.size(); ++idx) {
    comun::detener_si_se_pidio();
    const navegador::Lectura& e = elementos[idx];
    const std::string i = std::to_string(idx);
    const std::string texto = comun::recortar(e.texto);
    const std::string href = e.atributo("href"), title = e.atributo("title"), aria = e.atributo("aria-label"),
                      clase = e.atributo("class"), onclick = e.atributo("onclick");
    comun::imprimir(cedulas_internos::visible("  Elemento " + i + ": texto='" + texto + "' href='" + href +
                                              "' title='" + title + "' aria='" + aria + "' class='" + clase + "'"));
    const std::string d = comun::a_minusculas(comun::unir({texto, href, title, aria, clase, onclick}, " "));
    const auto contiene_alguna = [&](std::initializer_list<const char*> palabras) {
      for (const char* p : palabras) {
        if (comun::contiene(d, p)) return true;
      }
      return false;
    };
    if (contiene_alguna({"abrir expediente", "consulta web", "consultanovedad.seam", "expediente.seam"})) {
      comun::imprimir("    ↷ Lo salteo: claramente es el botón de expediente.");
      continue;
    }
    if (!contiene_alguna({"cedula", "cédula", "pdf", "document", "archivo", "notificacion", "notificación"}) &&
        href.empty() && onclick.empty()) {
      comun::imprimir("    ↷ Lo salteo: no parece botón útil.");
      continue;
    }
    std::optional<AperturaCedula> a;
    try {
      a = abrir_con_click(page, fila.localizar(kClickeables).nth(static_cast<int>(idx)));
      a->identidad = identidad;
      if (const std::string otra = otra_cedula_en_apertura(*a, identidad); !otra.empty()) {
        comun::imprimir("    ↷ Lo que se abrió es de la cédula " + otra + ", no de esta: lo descarto.");
        cerrar_sin_fallar(a->pagina);
        continue;
      }
      bool es_cedula = false;
      if (a->pagina) {
        comun::esperar_ms(2500);
        comun::imprimir("    → Se abrió popup con URL: " + a->pagina->url());
        es_cedula = popup_parece_cedula(*a->pagina);
      } else {
        comun::imprimir("    → Se abrió popup con URL: " + a->url);
        comun::imprimir("    → El navegador la recibió como descarga: " + a->descarga->nombre_sugerido());
        es_cedula = descarga_parece_cedula(*a->descarga);
      }
      if (fila_cambio_de_cedula(page, cedula)) {
        comun::imprimir("    ↷ La fila pasó a mostrar otra cédula mientras la abría: descarto lo que abrió.");
        cerrar_sin_fallar(a->pagina);
        return {std::nullopt, true};
      }
      if (es_cedula) {
        comun::imprimir("    ✅ El elemento " + i + " abrió la cédula correcta.");
        return {a, false};
      }
      comun::imprimir("    ↷ No abrió cédula. Lo cierro.");
      cerrar_sin_fallar(a->pagina);
    } catch (const ClickFallido& error) {
      comun::imprimir("    ❌ Elemento " + i + " no sirvió: " + error.what());
      if (fila.contar() == 0) {
        comun::imprimir("    ↷ La lista se volvió a dibujar mientras la abría: busco la fila de nuevo.");
        return {std::nullopt, true};
      }
    } catch (const std::exception& error) {
      comun::imprimir("    ❌ Elemento " + i + " no sirvió: " + comun::describir_error(error));
      if (a) cerrar_sin_fallar(a->pagina);
    }
  }
  return {};
}

std::string guardar_descarga(navegador::Descarga& descarga, const std::string& ruta,
                             const IdentidadCedula& identidad) {
  try {
    PdfEnCurso pdf(ruta, identidad);
    descarga.guardar_como(pdf.temporal(), Milisegundos(comun::tiempo_limite_navegador_ms(300000)));
    return pdf.ubicar();
  } catch (const std::exception& e) {
    throw ErrorTramelio(std::string("No pude guardar la cédula que el navegador recibió como descarga: ") + e.what());
  }
}

// The PDF at the viewer's address, waited for up to the network deadline.
std::string guardar_por_direccion(navegador::Contexto contexto, const std::string& url, const std::string& ruta,
                                  const IdentidadCedula& identidad) {
  const navegador::RespuestaHttp r = contexto.get(
      url, std::max(tiempo_navegador(navegador::kTiempoNavegacion), Milisegundos(plazo_red_ms())), kTamanoMaximoCedula);
  if (r.status != 200) throw ErrorTramelio("el portal respondió " + std::to_string(r.status));
  return guardar_pdf_cedula(ruta, r.cuerpo, identidad);
}

// The download a click on the viewer's control starts, waited for while the
// viewer still waits for the portal's answer.
navegador::Descarga descarga_del_control(Pagina& visor, const Localizador& control) {
  navegador::Contexto contexto = visor.contexto();
  const Milisegundos espera(comun::tiempo_limite_navegador_ms(10000));
  const auto desde = std::chrono::steady_clock::now();
  const navegador::Contexto::MarcaAperturas marca = contexto.marcar_aperturas();
  marcar_pedido_de_pagina(visor);
  control.primero().click({.forzado = false, .tiempo = espera});
  auto descarga =
      lo_que_trajo(visor, desde, espera, [&](Milisegundos t) { return contexto.descarga_tras(marca, t); });
  if (!descarga) throw navegador::TiempoAgotado("No empezó ninguna descarga");
  return *descarga;
}

// A viewer that is not a "blob:" page: its download control, or failing
// every one, its own address.
std::string guardar_desde_visor(Pagina& visor, navegador::Contexto contexto, const std::string& ruta,
                                const IdentidadCedula& identidad) {
  std::vector<std::string> fallas;
  for (const char* selector : kControlesDescarga) {
    try {
      const Localizador control = visor.localizar(selector);
      if (control.contar() == 0) throw ErrorTramelio("el visor no tiene ningún elemento así");
      navegador::Descarga d = descarga_del_control(visor, control);
      if (const std::string otra = otra_cedula_nombrada(d.url() + " " + d.nombre_sugerido(), identidad);
          !otra.empty()) {
        throw ErrorTramelio("lo que bajó es de la cédula " + otra + ", no de esta");
      }
      return guardar_descarga(d, ruta, identidad);
    } catch (const std::exception& e) {
      fallas.push_back(std::string(selector) + ": " + comun::describir_error(e));
    }
  }
  const std::string url = visor.url();
  comun::imprimir("Ningún control de descarga del visor respondió; pido el PDF a su dirección: " + url);
  try {
    return guardar_por_direccion(contexto, url, ruta, identidad);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("No pude obtener el PDF de la dirección del visor: ") + e.what());
  }
  fallas.resize(std::min<std::size_t>(fallas.size(), 3));
  throw ErrorTramelio("No pude descargar desde visor no-blob. Detalle: " + comun::unir(fallas, " | "));
}

}  // namespace

bool popup_parece_cedula(Pagina& popup) {
  try {
    comun::esperar_ms(2000);
    const std::string url = comun::a_minusculas(popup.url());
    if (comun::empieza_con(url, "blob:") || comun::contiene(url, "cedula") || comun::contiene(url, "notif")) {
      return true;
    }
    std::string cuerpo;
    std::string titulo;
    try {
      cuerpo = comun::a_minusculas(
          popup.localizar("body").texto_interno(Milisegundos(comun::tiempo_limite_navegador_ms(3000))));
    } catch (const std::exception&) {
      // Unreadable counts as empty.
    }
    try {
      titulo = comun::a_minusculas(popup.titulo());
    } catch (const std::exception&) {
      // Unreadable counts as empty.
    }
    return comun::contiene(cuerpo, "cédula de notificación") || comun::contiene(cuerpo, "cedula de notificacion") ||
           comun::contiene(titulo, "modelo - cedula") || comun::contiene(titulo, "cedula");
  } catch (const std::exception&) {
    return false;
  }
}

AperturaCedula abrir_popup_cedula_desde_fila(Pagina& page_notif, const Cedula& cedula) {
  for (int intento = 1;; ++intento) {
    esperar_respuestas_anteriores(page_notif);
    IdentidadCedula identidad{cedula.id_cedula, {}};
    const Localizador fila = marcar_fila(page_notif, cedula, identidad.otras);
    const auto elementos =
        fila.localizar(kClickeables)
            .leer_todos({.texto = true, .atributos = {"href", "title", "aria-label", "class", "onclick"}});
    if (elementos.empty()) {
      if (fila.contar() == 0 && intento < kIntentosFila) continue;  // redrawn under us
      throw ErrorTramelio("No encontré elementos clickeables en la fila");
    }
    comun::imprimir("Probando " + std::to_string(elementos.size()) + " elemento(s) clickeables en toda la fila...");
    Intento r = probar_elementos(page_notif, cedula, identidad, fila, elementos);
    if (r.apertura) return std::move(*r.apertura);
    if (!r.fila_cambio || intento == kIntentosFila) {
      throw ErrorTramelio("No encontré ningún elemento de la fila que abra la cédula");
    }
  }
}

std::string guardar_blob_pdf_desde_popup(Pagina& popup, const std::string& ruta_final,
                                         const IdentidadCedula& identidad) {
  try {
    const std::string url = popup.url();
    if (!comun::empieza_con(url, "blob:")) throw ErrorTramelio("La URL del popup no es blob: " + url);
    comun::esperar_ms(1500);
    const Json base64 = popup.evaluar_funcion(kLeerBlob);
    if (!base64.is_string() || base64.get<std::string>().empty()) {
      throw ErrorTramelio("No pude obtener el contenido base64 del blob PDF");
    }
    return guardar_pdf_cedula(ruta_final, comun::desde_base64(base64.get<std::string>()), identidad);
  } catch (const std::exception& e) {
    throw ErrorTramelio(std::string("No pude guardar el blob PDF: ") + e.what());
  }
}

std::string descargar_cedula_desde_visor_azul(Pagina& page_notif, const Cedula& cedula) {
  AperturaCedula visor = abrir_popup_cedula_desde_fila(page_notif, cedula);
  struct Cierre {
    std::optional<Pagina>& pagina;
    ~Cierre() { cerrar_sin_fallar(pagina); }
  } cierre{visor.pagina};
  const std::string ruta = comun::unir_ruta(obtener_carpeta_cedula(cedula.fecha_iso), construir_nombre_cedula(cedula));
  comun::imprimir("Intentando guardar cédula desde popup: " + visor.url);
  std::string guardada;
  if (visor.descarga) {
    guardada = guardar_descarga(*visor.descarga, ruta, visor.identidad);
  } else if (comun::empieza_con(visor.pagina->url(), "blob:")) {
    guardada = guardar_blob_pdf_desde_popup(*visor.pagina, ruta, visor.identidad);
  } else {
    guardada = guardar_desde_visor(*visor.pagina, page_notif.contexto(), ruta, visor.identidad);
  }
  comun::imprimir("✅ Cédula guardada en: " + guardada);
  return guardada;
}

}  // namespace tramelio
