// Launching Chrome, the sign-on and the case-query tab.
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

using navegador::Localizador;
using navegador::Milisegundos;
using navegador::Pagina;

// How long a login candidate may take to show before the next one is tried.
constexpr int kEsperaCandidatoMs = 2000;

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

void ingresar_al_portal(SesionPortal& sesion, const Credenciales& credenciales) {
  completar_login(sesion.pagina, credenciales.usuario, credenciales.contrasena);
  comun::imprimir("Login OK");
}

Pagina ingresar_y_abrir_consultas(SesionPortal& sesion, const Credenciales& credenciales) {
  ingresar_al_portal(sesion, credenciales);
  return abrir_consultas_en_nueva_pestana(sesion.pagina);
}

// The pause comes before the close, so the window stays up for as long as the caller asks. A
// session without a browser is accepted and just waits.
void cerrar_sesion_portal(SesionPortal& sesion, int espera_ms) {
  comun::esperar_ms(espera_ms);
  if (sesion.navegador) sesion.navegador->cerrar();
}

void completar_login(Pagina& page, const std::string& usuario, const std::string& contrasena) {
  page.esperar_carga(navegador::Carga::networkidle, tiempo_navegador(navegador::kTiempoNavegacion));
  comun::esperar_ms(2000);

  // From the most specific lookup to the most general. The first text input on the page could be
  // some other box, so it is tried after the label and the placeholder have failed.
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
  // Both fields are checked before anything is typed, so a missing password field does not leave
  // the form half filled.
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
  // Here the click is inside the try as well, unlike in primer_visible: a button that shows but
  // cannot be clicked gives way to the next candidate. The function returns at the first click
  // that succeeds, without looking at the page that follows.
  for (const Candidato& c : botones) {
    try {
      Localizador boton = c();
      boton.esperar_visible(Milisegundos(comun::tiempo_limite_navegador_ms(kEsperaCandidatoMs)));
      boton.click({.forzado = false, .tiempo = tiempo_navegador()});
      return;
    } catch (const navegador::Error&) {
    }
  }
  throw ErrorTramelio("No encontré el botón INGRESAR");
}

// Returns the tab that the click opens, and the case query goes on there. The page passed in is
// not closed.
Pagina abrir_consultas_en_nueva_pestana(Pagina& page) {
  comun::imprimir("Esperando pantalla principal...");
  comun::esperar_ms(5000);
  comun::imprimir("Intentando abrir Consultas...");
  // The click is handed over as a function so that the wait for a new page can be in place before
  // it happens. A tab opened at once by a click made beforehand could be missed.
  Pagina nueva = page.contexto().esperar_pagina_nueva(
      [&] {
        try {
          page.por_texto("Consultas").click({.forzado = false, .tiempo = tiempo_navegador()});
        } catch (const navegador::Error&) {
          // Second way to click the same text when the first fails. An error here leaves the
          // lambda and is not handled in this function.
          page.click_texto("Consultas", tiempo_navegador());
        }
      },
      tiempo_navegador());
  // This wait covers the document's markup, not what scripts draw later; the fixed pause after it
  // leaves time for that.
  nueva.esperar_carga(navegador::Carga::domcontentloaded, tiempo_navegador(navegador::kTiempoNavegacion));
  comun::esperar_ms(5000);
  comun::imprimir("Nueva pestaña detectada");
  comun::imprimir("URL nueva pestaña: " + nueva.url());
  return nueva;
}

}  // namespace tramelio
