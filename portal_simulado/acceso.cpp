// Single sign-on, its callback, the start page and leaving.
#include <chrono>
#include <thread>

#include "comun/texto.h"
#include "portal_simulado/html.h"
#include "portal_simulado/rutas.h"

namespace portal_simulado::detalle {
namespace {

// One input of the sign-on form and how the scenario names it.
struct CampoLogin {
  const char* nombre;  // id and name: "username", "password"
  const char* tipo;    // "text", "password"
  const char* nombre_visible;  // "Usuario", "Contraseña"
  const char* sin_acento;      // "usuario", "contrasena"
};

constexpr CampoLogin kUsuario{"username", "text", "Usuario", "usuario"};
constexpr CampoLogin kContrasena{"password", "password", "Contraseña", "contrasena"};

// The input tag is left open here and closed by each return, so the placeholder case can still add
// an attribute to it. A label's "for" and the input's "id" both come from c.nombre, which ties the
// two together in the forms that have a label.
std::string campo_login(const CampoLogin& c, CamposLogin forma, const std::string& valor) {
  std::string entrada = std::string("<input id=\"") + c.nombre + "\" name=\"" + c.nombre + "\" type=\"" + c.tipo +
                        "\" autocomplete=\"off\"";
  // An empty value writes no attribute at all. The password field is called with an empty string,
  // so a rejected password never goes back to the browser.
  if (!valor.empty()) entrada += " value=\"" + escapar(valor) + "\"";
  const std::string etiqueta = std::string("<label for=\"") + c.nombre + "\">";
  switch (forma) {
    case CamposLogin::etiquetas:
      return etiqueta + c.nombre_visible + "</label>" + entrada + ">";
    case CamposLogin::etiquetas_sin_acento:
      return etiqueta + c.sin_acento + "</label>" + entrada + ">";
    case CamposLogin::placeholder:
      return entrada + " placeholder=\"" + c.nombre_visible + "\">";
    // This form gives the input no label or placeholder, leaving its id, name and type as the only
    // hints. The final return closes the tag.
    case CamposLogin::sin_etiquetas:
      break;
  }
  return entrada + ">";
}

// The three variants share the id "kc-login", so they differ in tag and text but can be found the
// same way. The link is no submit control: its script looks the form up as "kc-form-login", the id
// that pagina_login writes, and the two must change together.
std::string boton_login(BotonLogin boton) {
  switch (boton) {
    // Without a value attribute, the browser shows its own default caption, which depends on its
    // language.
    case BotonLogin::submit_sin_texto:
      return "<input type=\"submit\" id=\"kc-login\" name=\"login\" class=\"btn btn-primario\">";
    case BotonLogin::enlace_ingresar:
      return "<a href=\"#\" id=\"kc-login\" class=\"btn btn-primario\" "
             "onclick=\"document.getElementById('kc-form-login').submit(); return false;\">INGRESAR</a>";
    case BotonLogin::ingresar:
      break;
  }
  return "<button type=\"submit\" id=\"kc-login\" name=\"login\" class=\"btn btn-primario\">INGRESAR</button>";
}

std::string aviso_error(AvisoLogin forma, const std::string& error) {
  switch (forma) {
    case AvisoLogin::aria_live:
      return "<div class=\"campo\"><span id=\"input-error\" aria-live=\"polite\">" + escapar(error) + "</span></div>\n";
    case AvisoLogin::clase:
      return "<div class=\"form-feedback\"><strong>No pudimos iniciar tu sesión</strong><br><span "
             "class=\"feedback-texto\">" +
             escapar(error) + "</span></div>\n";
    case AvisoLogin::ninguno:
      return "";
    case AvisoLogin::alerta:
      break;
  }
  return "<div class=\"alert alert-error\" role=\"alert\"><span class=\"kc-feedback-text\">" + escapar(error) +
         "</span></div>\n";
}

struct DatosLogin {
  std::string redirect_uri;
  std::string state;
  std::string usuario;  // what the visitor typed, shown again after an error
  std::string error;
};

std::string pagina_login(const Login& login, const DatosLogin& d, Sesiones& sesiones) {
  // The form's own address carries the codes of the sign-on attempt, as the real one does (its
  // tab ids are 11 characters long).
  const std::string accion = std::string(kRutaAutenticar) + "?session_code=" + sesiones.nueva_clave() +
                             "&execution=" + sesiones.nueva_clave() + "&client_id=" + kCliente +
                             "&tab_id=" + sesiones.nueva_clave().substr(0, 11);
  std::string cuerpo =
      "<div class=\"barra\"><span>PODER JUDICIAL DE LA NACIÓN</span><span>Autenticación única</span></div>\n"
      "<div class=\"contenido\"><div class=\"caja\" id=\"kc-content\" style=\"max-width:420px;margin:40px auto\">\n"
      "<h1 id=\"kc-page-title\">Iniciá sesión con tu cuenta</h1>\n";
  if (!login.aviso_previo.empty()) {
    cuerpo += "<div class=\"alert alert-info\" role=\"alert\">" + escapar(login.aviso_previo) + "</div>\n";
  }
  if (!d.error.empty()) cuerpo += aviso_error(login.aviso, d.error);
  cuerpo += "<form id=\"kc-form-login\" method=\"post\" action=\"" + escapar(accion) + "\">\n";
  cuerpo += "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + escapar(d.redirect_uri) + "\">\n";
  cuerpo += "<input type=\"hidden\" name=\"state\" value=\"" + escapar(d.state) + "\">\n";
  cuerpo += "<div class=\"campo\">" + campo_login(kUsuario, login.campos, d.usuario) + "</div>\n";
  if (login.texto_extra) cuerpo += "<div class=\"campo\"><input type=\"text\" name=\"dominio\"></div>\n";
  cuerpo += "<div class=\"campo\">" + campo_login(kContrasena, login.campos, "") + "</div>\n";
  cuerpo += "<div class=\"campo\"><a href=\"#\" onclick=\"return false;\">¿Olvidaste tu contraseña?</a></div>\n";
  cuerpo += "<div class=\"campo\">" + boton_login(login.boton) + "</div>\n</form>\n</div></div>";
  return pagina_html("Poder Judicial de la Nación - Iniciar sesión", cuerpo);
}

// Only addresses of this portal are followed after the sign-on; anything
// else falls back to the portal's own callback (no open redirect).
std::string destino_callback(const Estado& estado, const std::string& redirect_uri) {
  // The added slash closes the host and port. With a base ending in port 8080, an address on port
  // 80801 would pass a bare prefix test but fails this one. An empty redirect_uri fails too and
  // gets the callback.
  if (comun::empieza_con(redirect_uri, estado.base() + "/")) return redirect_uri;
  return estado.base() + kRutaCallback;
}

void mostrar_login(Peticion& p) {
  // A sign-on address with another client, or with none, gets a 400 page and no form.
  if (p.parametro("client_id") != kCliente) {
    p.html(pagina_html("Error", "<div class=\"contenido\"><div class=\"caja\"><h3>Cliente no válido</h3></div></div>"), 400);
    return;
  }
  const Login login = p.estado.con_escenario([](const Escenario& e) { return e.login; });
  DatosLogin d{p.parametro("redirect_uri"), p.parametro("state"), "", ""};
  p.html(pagina_login(login, d, p.estado.sesiones()));
}

// The portal's own sign-on page: the same form, back to the portal's callback.
void mostrar_reingreso(Peticion& p) {
  const Login login = p.estado.con_escenario([](const Escenario& e) { return e.login; });
  DatosLogin d{p.estado.base() + kRutaCallback, "", "", ""};
  p.html(pagina_login(login, d, p.estado.sesiones()));
}

void autenticar(Peticion& p) {
  const auto [login, credenciales] =
      p.estado.con_escenario([](const Escenario& e) { return std::make_pair(e.login, e.credenciales); });
  if (login.demora_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(login.demora_ms));
  const std::string usuario = p.parametro("username");
  if (usuario != credenciales.usuario || p.parametro("password") != credenciales.contrasena) {
    DatosLogin d{p.parametro("redirect_uri"), p.parametro("state"), usuario, "Usuario o contraseña incorrectos."};
    p.html(pagina_login(login, d, p.estado.sesiones()));
    return;
  }
  const std::string destino = destino_callback(p.estado, p.parametro("redirect_uri"));
  const std::string codigo = p.estado.sesiones().emitir_codigo(usuario);
  p.res.set_header("Set-Cookie", "KEYCLOAK_SESSION=pjn/" + p.estado.sesiones().nueva_clave() +
                                     "; Path=/auth/realms/pjn/; HttpOnly");
  p.redirigir(destino + (destino.find('?') == std::string::npos ? "?" : "&") +
              "state=" + codificar_url(p.parametro("state")) + "&session_state=" + p.estado.sesiones().nueva_clave() +
              "&code=" + codigo);
}

void callback(Peticion& p) {
  // The result is empty when the code cannot be exchanged. In that case the visitor returns to the
  // sign-on and no session is opened.
  const auto usuario = p.estado.sesiones().canjear_codigo(p.parametro("code"));
  if (!usuario) {
    p.al_login();
    return;
  }
  // The session has to exist before the cookie can carry its key. Path=/ makes the browser send it
  // to the start page and to the pages under /scw alike, whereas the sign-on cookie set in
  // autenticar is limited to its own realm path.
  const std::string clave = p.estado.sesiones().abrir(*usuario);
  p.res.set_header("Set-Cookie", std::string(kCookieSesion) + "=" + clave + "; Path=/; HttpOnly");
  p.redirigir("/inicio");
}

std::string enlace_consultas(AperturaConsultas forma) {
  // This variant has no href to read or follow: the address is only in the click script, and the
  // new tab appears only when that script runs.
  if (forma == AperturaConsultas::window_open) {
    return "<button type=\"button\" class=\"modulo\" onclick=\"window.open('/scw/home.seam', '_blank');\">"
           "Consultas</button>";
  }
  return "<a class=\"modulo\" href=\"/scw/home.seam\" target=\"_blank\">Consultas</a>";
}

std::string enlace_notificaciones(bool misma_pestana) {
  return std::string("<a class=\"modulo\" href=\"/notificaciones\"") + (misma_pestana ? "" : " target=\"_blank\"") +
         ">Notificaciones</a>";
}

void inicio(Peticion& p) {
  if (!p.con_sesion()) return p.al_login();
  const auto [consultas, misma_pestana] = p.estado.con_escenario(
      [](const Escenario& e) { return std::make_pair(e.inicio.consultas, e.notificaciones.misma_pestana); });
  // The name is put in capitals first and escaped last, so that the change of case touches the
  // name and not the entities that escaping produces.
  const std::string cuerpo =
      "<div class=\"barra\"><span>PORTAL DEL PODER JUDICIAL DE LA NACIÓN</span><span>Usuario: " +
      escapar(comun::a_mayusculas(p.usuario())) + " <a href=\"/salir\">Cerrar sesión</a></span></div>\n" +
      "<div class=\"contenido\">\n<h2>Bienvenido/a</h2>\n<p>Elegí un servicio del portal.</p>\n<div class=\"modulos\">\n" +
      enlace_consultas(consultas) + "\n" + enlace_notificaciones(misma_pestana) + "\n</div>\n</div>";
  p.html(pagina_html("Portal PJN", cuerpo));
}

void salir(Peticion& p) {
  // Uses the key that came with the request, so it must run before the answer sends the visitor to
  // the sign-on. No session is required to reach this point.
  p.estado.sesiones().cerrar(p.clave_sesion);
  p.al_login();
}

}  // namespace

void registrar_acceso(Rutas& rutas) {
  rutas.get(kRutaLogin, mostrar_login);
  rutas.get(kRutaReingreso, mostrar_reingreso);
  rutas.post(kRutaAutenticar, autenticar);
  rutas.get(kRutaCallback, callback);
  rutas.get("/", [](Peticion& p) { p.con_sesion() ? p.redirigir("/inicio") : p.al_login(); });
  rutas.get("/inicio", inicio);
  rutas.get("/salir", salir);
}

}  // namespace portal_simulado::detalle
