// Launching Chrome, the sign-on and the case-query tab.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

using navegador::Localizador;
using navegador::Milisegundos;
using navegador::Pagina;

// How long a login candidate may take to show before the next one is tried.
constexpr int kEsperaCandidatoMs = 2000;

// The portal's answer to the login is a page like any other: it is waited
// for up to the network deadline, whatever the pace scale, and looked at this
// often meanwhile.
constexpr std::chrono::milliseconds kIntervaloRespuestaIngreso{200};

// Where a sign-on page shows its own message: alerts, live regions, and
// whatever its class calls an alert, an error or a feedback.
constexpr const char* kAvisosIngreso =
    "[role='alert'], [aria-live], [class*='alert' i], [class*='error' i], [class*='feedback' i]";

using Candidato = std::function<Localizador()>;

// The first candidate whose element shows within the wait; a candidate that
// is absent, hidden, ambiguous or fails otherwise is passed over.
std::optional<Localizador> primer_visible(const std::vector<Candidato>& candidatos) {
  // The order of the list is the order of preference. Each failed candidate can use up its whole
  // wait: with the limit left at 2000 ms, four absent ones take about 8 seconds.
  for (const Candidato& c : candidatos) {
    try {
      Localizador l = c();
      l.esperar_visible(Milisegundos(comun::tiempo_limite_navegador_ms(kEsperaCandidatoMs)));
      return l;
    } catch (const navegador::Error&) {
    }
  }
  return std::nullopt;
}

void llenar_campo(Localizador& campo, const std::string& texto) {
  campo.click({.forzado = false, .tiempo = tiempo_navegador()});
  campo.llenar(texto, tiempo_navegador());
}

// A fresh file in the reports folder for this launch's trace of the dialogue
// with Chrome; a launch in the same second as another gets "_1", "_2"...
std::string ruta_traza_navegador() {
  const std::string carpeta = comun::rutas().REPORTES_DIR;
  try {
    comun::crear_carpetas(carpeta);
  } catch (const comun::ErrorArchivo&) {
    // Opening the file fails in the same way, and says so in its line.
  }
  // If base.txt exists the loop tries base_1.txt, then base_2.txt, and stops at the first name not
  // in use.
  const std::string base = comun::unir_ruta(carpeta, "traza_navegador_" + comun::marca_archivo());
  std::string ruta = base + ".txt";
  for (int n = 1; comun::existe(ruta); ++n) ruta = base + "_" + std::to_string(n) + ".txt";
  return ruta;
}

// The texts of the sign-on page's messages that show now, in page order.
std::vector<std::string> avisos_visibles(Pagina& page) {
  std::vector<std::string> textos;
  for (const navegador::Lectura& l : page.localizar(kAvisosIngreso).leer_todos({.texto = true, .visible = true})) {
    std::string texto = comun::normalizar_espacios(l.texto);
    if (l.visible && !texto.empty()) textos.push_back(std::move(texto));
  }
  return textos;
}

bool entre(const std::vector<std::string>& textos, const std::string& texto) {
  return std::find(textos.begin(), textos.end(), texto) != textos.end();
}

// The first message that was not there before the login was sent; of a box
// and the line inside it, the line (the box's text also holds its title or
// the field it frames).
std::optional<std::string> aviso_nuevo(const std::vector<std::string>& ahora, const std::vector<std::string>& antes) {
  std::vector<std::string> nuevos;
  for (const std::string& t : ahora) {
    if (!entre(antes, t)) nuevos.push_back(t);
  }
  for (const std::string& t : nuevos) {
    const bool enmarca_otro = std::any_of(nuevos.begin(), nuevos.end(), [&](const std::string& otro) {
      return otro.size() < t.size() && comun::contiene(t, otro);
    });
    if (!enmarca_otro) return t;
  }
  return std::nullopt;
}

std::string con_punto_final(std::string texto) {
  if (!texto.empty() && std::string(".!?").find(texto.back()) == std::string::npos) texto += '.';
  return texto;
}

// Waits for whichever comes first: the page leaves the sign-on (the login was
// accepted), or a message of its own shows (it was not). A browser that went
// away is said at once, as everywhere.
void esperar_respuesta_al_ingreso(Pagina& page, const std::string& direccion_formulario,
                                  const std::vector<std::string>& avisos_previos) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(plazo_red_ms());
  for (;;) {
    try {
      const std::string url = page.url();
      if (url != direccion_formulario && !es_direccion_de_ingreso(url)) return;
      if (const std::optional<std::string> aviso = aviso_nuevo(avisos_visibles(page), avisos_previos)) {
        throw IngresoNoAceptado("El portal no aceptó el ingreso: " + con_punto_final(*aviso) +
                                " Revisá el usuario y la contraseña de Lex.");
      }
    } catch (const navegador::NavegadorCerrado&) {
      throw;
    } catch (const navegador::PaginaCaida&) {
      throw;
    } catch (const navegador::Error&) {
      // Between the sign-on page and the next one: look again.
    }
    if (std::chrono::steady_clock::now() >= limite) {
      throw IngresoNoAceptado("El portal no respondió al ingreso en " +
                              std::to_string(plazo_red_ms() / 1000) +
                              " segundos (seguía en la página de ingreso): no sé si aceptó el usuario y la "
                              "contraseña. Probá de nuevo en un rato.");
    }
    std::this_thread::sleep_for(kIntervaloRespuestaIngreso);
  }
}

// What the pause after the sign-on page loads guards: a user field and a
// password field show.
Guarda campos_de_ingreso_a_la_vista() {
  return {.condicion = {.predicado = R"js(() => {
    const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const campos = [...document.querySelectorAll('input')].filter(visible);
    return campos.some((e) => e.type === 'password') && campos.some((e) => ['text', 'email', ''].includes(e.type));
  })js",
                        .quietud = kQuietudPagina}};
}

// What the pause after the login guards: the main screen, the portal's
// answer, shows its "Consultas" (in any case, as the click finds it) and has
// settled.
Guarda consultas_a_la_vista() {
  return {.condicion = {.predicado = R"js(() => {
    if (document.readyState !== 'complete' || !document.body) return false;
    const textos = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let t = textos.nextNode(); t; t = textos.nextNode()) {
      const e = t.parentElement;
      if (t.data.toLowerCase().includes('consultas') && e && e.getClientRects().length > 0 &&
          getComputedStyle(e).visibility !== 'hidden') return true;
    }
    return false;
  })js",
                        .quietud = kQuietudPagina},
          .respuesta_del_portal = true};
}

// What the pause after the case-query tab opens guards: the tab has loaded
// and settled, with its search form or the toggle that unfolds it.
Guarda formulario_de_consultas() {
  return {.condicion = {.predicado = R"js(() => {
    if (document.readyState !== 'complete' || !document.body) return false;
    const texto = document.body.innerText;
    return /personalizar\s+resultados/i.test(texto) || texto.toLowerCase().includes('número/año');
  })js",
                        .quietud = kQuietudPagina},
          .respuesta_del_portal = true};
}

void avisar_traza_fallida(const std::string& ruta, const std::error_code& codigo) {
  comun::imprimir("No pude escribir la traza del navegador: " + ruta + ": " + comun::explicar_error_sistema(codigo) +
                  ".");
}

}  // namespace

// Browser waits in these files take their limit from here or straight from
// comun::tiempo_limite_navegador_ms, which has the last word on its length. A new wait should do
// the same.
navegador::Milisegundos tiempo_navegador(navegador::Milisegundos tiempo) {
  return Milisegundos(comun::tiempo_limite_navegador_ms(static_cast<int>(tiempo.count())));
}

std::unique_ptr<navegador::Navegador> abrir_chrome_quelvo() {
  navegador::OpcionesLanzamiento o;
  o.argumentos = {"--window-size=1400,900", "--window-position=50,50", "--start-maximized"};
  o.ejecutable = comun::ajustes().chrome;
  o.ajuste_chrome = "la variable QUELVO_CHROME";
  o.prefijo_perfil = "quelvo-chrome-";
  o.headless = comun::ajustes().headless;
  // Path and failure callback are set together, so a launch that asks for a trace also has a way
  // to report that it could not be written.
  if (comun::ajustes().traza_navegador) {
    o.traza = ruta_traza_navegador();
    o.al_fallar_traza = avisar_traza_fallida;
  }
  // The lawyer's Lex login (LEX_USUARIO, LEX_PASSWORD, from the environment
  // or from .env) stays with us: any process can read the environment of the
  // browser and of every helper it starts.
  o.sin_variables_con_prefijo = {"LEX_"};
  return navegador::Navegador::lanzar(o);
}

SesionPortal abrir_portal(bool acepta_descargas) {
  std::unique_ptr<navegador::Navegador> nav = abrir_chrome_quelvo();
  navegador::Contexto contexto = nav->nuevo_contexto(acepta_descargas);
  navegador::Pagina pagina = contexto.nueva_pagina();
  // Moving the pointer hands over ownership but leaves the browser object at the same address. If
  // the navigation below throws, the session is destroyed on the way out and releases the browser
  // it owns.
  SesionPortal sesion{std::move(nav), contexto, pagina};
  comun::imprimir("Abriendo sistema...");
  sesion.pagina.ir_a(comun::ajustes().lex_url, navegador::Carga::load, tiempo_navegador(navegador::kTiempoNavegacion));
  return sesion;
}

bool es_direccion_de_ingreso(const std::string& url) {
  const std::string u = comun::a_minusculas(url);
  return comun::contiene(u, "openid-connect") || comun::contiene(u, "auth/realms") || comun::contiene(u, "login");
}

void ingresar_al_portal(SesionPortal& sesion, const Credenciales& credenciales) {
  try {
    completar_login(sesion.pagina, credenciales.usuario, credenciales.contrasena);
  } catch (const IngresoNoAceptado& e) {
    if (!credenciales.recordar) throw;
    throw IngresoNoAceptado(std::string(e.what()) + " No guardé las credenciales.");
  }
  comun::imprimir("Login OK");
  if (credenciales.recordar) {
    guardar_credenciales_en_env(credenciales.usuario, credenciales.contrasena);
    comun::imprimir("Credenciales guardadas de forma cifrada para la próxima vez.");
  }
  if (_tramelio_ingreso_aceptado) _tramelio_ingreso_aceptado(credenciales);
}

Pagina ingresar_y_abrir_consultas(SesionPortal& sesion, const Credenciales& credenciales) {
  ingresar_al_portal(sesion, credenciales);
  return abrir_consultas_en_nueva_pestana(sesion.pagina);
}

void cerrar_sesion_portal(SesionPortal& sesion, int espera_ms) {
  // A task asked to stop closes its browser at once; so does one in the
  // agile mode: the pause only holds the last screen in view, as every
  // document has been waited for already (or goes on outside the browser).
  if (!modo_agil()) comun::esperar_ms_salvo_detencion(espera_ms);
  if (sesion.navegador) sesion.navegador->cerrar();
}

void completar_login(Pagina& page, const std::string& usuario, const std::string& contrasena) {
  page.esperar_carga(navegador::Carga::networkidle, tiempo_navegador(navegador::kTiempoNavegacion));
  pausa_o_condicion(page, 2000, campos_de_ingreso_a_la_vista());

  std::optional<Localizador> campo_usuario = primer_visible({
      [&] { return page.por_etiqueta("Usuario"); },
      [&] { return page.por_etiqueta("usuario"); },
      [&] { return page.por_placeholder("Usuario"); },
      [&] { return page.localizar("input[type='text']").primero(); },
  });
  std::optional<Localizador> campo_contrasena = primer_visible({
      [&] { return page.por_etiqueta("Contraseña"); },
      [&] { return page.por_etiqueta("contrasena"); },
      [&] { return page.por_placeholder("Contraseña"); },
      [&] { return page.localizar("input[type='password']").primero(); },
  });
  if (!campo_usuario) throw ErrorTramelio("No encontré el campo de usuario");
  if (!campo_contrasena) throw ErrorTramelio("No encontré el campo de contraseña");

  llenar_campo(*campo_usuario, usuario);
  llenar_campo(*campo_contrasena, contrasena);

  const std::vector<Candidato> botones = {
      [&] { return page.por_rol("button", navegador::Texto("INGRESAR")); },
      [&] { return page.por_texto("INGRESAR"); },
      [&] { return page.localizar("button").con_texto("INGRESAR").primero(); },
      [&] { return page.localizar("input[type='submit']").primero(); },
  };
  const std::string direccion_formulario = page.url();
  const std::vector<std::string> avisos_previos = avisos_visibles(page);
  for (const Candidato& c : botones) {
    try {
      Localizador boton = c();
      boton.esperar_visible(Milisegundos(comun::tiempo_limite_navegador_ms(kEsperaCandidatoMs)));
      boton.click({.forzado = false, .tiempo = tiempo_navegador()});
    } catch (const navegador::Error&) {
      continue;
    }
    esperar_respuesta_al_ingreso(page, direccion_formulario, avisos_previos);
    return;
  }
  throw ErrorTramelio("No encontré el botón INGRESAR");
}

Pagina abrir_consultas_en_nueva_pestana(Pagina& page) {
  comun::imprimir("Esperando pantalla principal...");
  pausa_o_condicion(page, 5000, consultas_a_la_vista());
  comun::imprimir("Intentando abrir Consultas...");
  Pagina nueva = page.contexto().esperar_pagina_nueva(
      [&] {
        try {
          page.por_texto("Consultas").click({.forzado = false, .tiempo = tiempo_navegador()});
        } catch (const navegador::Error&) {
          page.click_texto("Consultas", tiempo_navegador());
        }
      },
      tiempo_navegador());
  nueva.esperar_carga(navegador::Carga::domcontentloaded, tiempo_navegador(navegador::kTiempoNavegacion));
  pausa_o_condicion(nueva, 5000, formulario_de_consultas());
  comun::imprimir("Nueva pestaña detectada");
  comun::imprimir("URL nueva pestaña: " + nueva.url());
  return nueva;
}

}  // namespace tramelio
