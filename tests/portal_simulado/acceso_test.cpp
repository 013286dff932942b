// Sign-on, start page and case query of the simulated portal, over HTTP.
#include <gtest/gtest.h>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::Portal;
using pruebas::Respuesta;
using pruebas::Visitante;

// The match is byte for byte and case-sensitive, so an expected fragment must copy the page's
// accents, spacing and attribute order exactly; an empty fragment counts as found.
bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The constructor loads the named scenario and starts the portal at once, so a test can ask for
// its port and addresses on the next line. Tests declare it before their visitor, which is
// therefore destroyed first.
struct PortalEnMarcha {
  explicit PortalEnMarcha(const std::string& escenario) : portal(portal_simulado::cargar_escenario(escenario)) {
    portal.iniciar();
  }
  Portal portal;
};

TEST(Acceso, LaDireccionDeIngresoTieneLaFormaDeLaDelPortal) {
  PortalEnMarcha p("demo");
  const std::string url = p.portal.url_login();
  const std::string base = p.portal.url_base();
  // rfind with position 0 can match only at the very start, so this is a prefix test that yields 0
  // or npos. The callback address is expected percent-encoded, with %3A for the colon and %2F for
  // the slash, and the prefix stops at "state=" because the value after it is not fixed here.
  EXPECT_EQ(url.rfind(base + "/auth/realms/pjn/protocol/openid-connect/auth?client_id=pjn-portal&redirect_uri=" +
                          "http%3A%2F%2F127.0.0.1%3A" + std::to_string(p.portal.puerto()) +
                          "%2Fauth%2Fcallback&response_type=code&scope=openid&state=",
                      0),
            0u)
      << url;
  EXPECT_TRUE(contiene(url, "&code_challenge_method=S256"));
}

TEST(Acceso, CredencialesCorrectasDanCookieDeSesionYPaginaPrincipal) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  const Respuesta r = v.ingresar("demo", "demo");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.url, p.portal.url_base() + "/inicio");
  // Signing on takes two redirects: the posted form leads to the callback with its code, and the
  // callback leads to /inicio. The assertion stops the test here if there were none, since
  // saltos[0] is read next.
  ASSERT_EQ(r.saltos.size(), 2u);
  EXPECT_TRUE(contiene(r.saltos[0], "/auth/callback?state=")) << r.saltos[0];
  EXPECT_TRUE(v.cookies.count("JSESSIONID"));
  EXPECT_TRUE(contiene(r.cuerpo, "<a class=\"modulo\" href=\"/scw/home.seam\" target=\"_blank\">Consultas</a>"));
  EXPECT_TRUE(contiene(r.cuerpo, ">Notificaciones</a>"));
  EXPECT_EQ(p.portal.sesiones_activas(), 1);
  // No ordinary page of a session has an address the engine reads as the sign-on.
  for (const std::string& salto : {r.url, p.portal.url_consulta()}) {
    for (const char* marca : {"login", "openid-connect", "auth/realms", "consultapublica"}) {
      EXPECT_FALSE(contiene(salto, marca)) << salto;
    }
  }
}

TEST(Acceso, CredencialesIncorrectasMuestranElFormularioConError) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  const Respuesta r = v.ingresar("demo", "otra");
  // A rejected login also answers 200, so the status cannot tell it from a good one. What differs
  // is the final address, which stays at authenticate, the error text, and the lack of a
  // JSESSIONID cookie.
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(contiene(r.url, "/auth/realms/pjn/login-actions/authenticate"));
  EXPECT_TRUE(contiene(r.cuerpo, "Usuario o contraseña incorrectos."));
  EXPECT_TRUE(contiene(r.cuerpo, "value=\"demo\"")) << "el usuario escrito se conserva";
  EXPECT_FALSE(v.cookies.count("JSESSIONID"));
  // This request follows its redirect, so the body examined is that of the sign-on form and not an
  // empty 302.
  EXPECT_FALSE(contiene(v.get("/inicio").cuerpo, "Consultas")) << "sin sesión no hay página principal";
}

// How each scenario tells a rejected login; a notice shown before any attempt
// stays the same afterwards.
TEST(Acceso, FormasDeDecirQueElIngresoFueRechazado) {
  // Each text in presentes must appear in the page and none in ausentes may. The absences are
  // looked for in the whole page, so "role=" rules out that attribute on any element, not just on
  // the message.
  struct Caso {
    const char* escenario;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
  };
  const std::string kMensaje = "Usuario o contraseña incorrectos.";
  // The cases run from a full alert down to login_rechazo_mudo, where nothing on the page speaks
  // of a failure and the form shown again is the only sign. In login_aviso_previo the maintenance
  // notice and the rejection message are both expected.
  const Caso casos[] = {
      {"demo", {"<div class=\"alert alert-error\" role=\"alert\"><span class=\"kc-feedback-text\">" + kMensaje}, {}},
      {"login_rechazo_aria_live", {"<span id=\"input-error\" aria-live=\"polite\">" + kMensaje}, {"role=", "alert"}},
      {"login_rechazo_clase",
       {"<div class=\"form-feedback\"><strong>No pudimos iniciar tu sesión</strong><br><span "
        "class=\"feedback-texto\">" +
        kMensaje},
       {"role=", "aria-live"}},
      {"login_rechazo_mudo", {}, {kMensaje, "role=", "aria-live", "feedback"}},
      {"login_aviso_previo",
       {"<div class=\"alert alert-info\" role=\"alert\">Por tareas de mantenimiento el sistema puede demorar en "
        "responder.</div>",
        kMensaje},
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escenario);
    PortalEnMarcha p(c.escenario);
    Visitante v(p.portal);
    const Respuesta r = v.ingresar("demo", "otra");
    EXPECT_TRUE(contiene(r.url, "/auth/realms/pjn/login-actions/authenticate"));
    EXPECT_TRUE(contiene(r.cuerpo, "id=\"kc-form-login\"")) << "el formulario otra vez";
    for (const std::string& t : c.presentes) EXPECT_TRUE(contiene(r.cuerpo, t)) << t << "\n" << r.cuerpo;
    for (const std::string& t : c.ausentes) EXPECT_FALSE(contiene(r.cuerpo, t)) << t << "\n" << r.cuerpo;
  }
  // Here the sign-on page is fetched with no credentials posted, and it already carries the alert:
  // an element with role="alert" does not by itself mean that a login was rejected.
  PortalEnMarcha previo("login_aviso_previo");
  Visitante v(previo.portal);
  EXPECT_TRUE(contiene(v.get(previo.portal.url_login()).cuerpo, "role=\"alert\">Por tareas de mantenimiento"));
}

TEST(Acceso, SinSesionTodaPaginaVuelveAlIngreso) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  for (const char* ruta : {"/", "/inicio", "/scw/home.seam", "/scw/expediente.seam?id=principal", "/notificaciones",
                           "/scw/viewer.seam?id=4810231&tipoDoc=actuacion&download=true"}) {
    // Passing false keeps the visitor from following the redirect, so the 302 and its Location can
    // be read. The whole address is compared, state included, which requires url_login() to give
    // the same state as the redirect does.
    const Respuesta r = v.get(ruta, false);
    EXPECT_EQ(r.status, 302) << ruta;
    EXPECT_EQ(r.cabecera("Location"), pruebas::decodificado(p.portal.url_login())) << ruta;
  }
}

// A portal that sends visitors without a session to a sign-on page of its
// own, at "/login": the same form, which signs on as the other does.
TEST(Acceso, SinSesionAlIngresoPropioDelPortal) {
  PortalEnMarcha p("sesion_perdida_reingreso_propio");
  Visitante v(p.portal);
  for (const char* ruta : {"/inicio", "/scw/expediente.seam?id=principal",
                           "/scw/viewer.seam?id=4810231&tipoDoc=actuacion&download=true"}) {
    EXPECT_EQ(v.get(ruta, false).cabecera("Location"), p.portal.url_base() + "/login") << ruta;
  }
  const Respuesta ingreso = v.get("/login");
  EXPECT_EQ(ingreso.status, 200);
  EXPECT_TRUE(contiene(ingreso.cuerpo, "id=\"kc-form-login\""));
  // The form is posted to the same authenticate address as in the other scenarios, with the
  // portal's own callback as redirect_uri. The visitor follows the redirects, so r.url is where
  // the sign-on ends.
  const Respuesta r =
      v.post("/auth/realms/pjn/login-actions/authenticate",
             {{"username", "demo"}, {"password", "demo"}, {"redirect_uri", p.portal.url_base() + "/auth/callback"}});
  EXPECT_EQ(r.url, p.portal.url_base() + "/inicio");
}

TEST(Acceso, UnRedirectUriAjenoNoSeSigue) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  v.get(p.portal.url_login());
  const Respuesta r = v.post("/auth/realms/pjn/login-actions/authenticate",
                             {{"username", "demo"}, {"password", "demo"}, {"redirect_uri", "https://otro.example/robar"}},
                             false);
  EXPECT_EQ(r.status, 302);
  // The login itself succeeds; only the destination is replaced. The prefix includes the scheme,
  // host, port and callback path up to the "?", so an address on another host could not pass.
  EXPECT_EQ(r.cabecera("Location").rfind(p.portal.url_base() + "/auth/callback?", 0), 0u) << r.cabecera("Location");
}

TEST(Acceso, UnCodigoDeIngresoSirveUnaSolaVez) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  v.get(p.portal.url_login());
  // The redirect is not followed, which leaves the code in the callback address unused until the
  // next step spends it. No redirect_uri is sent, and the portal still answers with a callback.
  const Respuesta r = v.post("/auth/realms/pjn/login-actions/authenticate",
                             {{"username", "demo"}, {"password", "demo"}}, false);
  const std::string callback = r.cabecera("Location");
  EXPECT_EQ(v.get(callback, false).cabecera("Location"), "/inicio");
  // The second use comes from another visitor, with no cookies of the first. If v repeated the
  // request, the session it has just opened could account for a redirect to /inicio, and the test
  // would say nothing about the code.
  Visitante otro(p.portal);
  EXPECT_EQ(otro.get(callback, false).cabecera("Location"), pruebas::decodificado(p.portal.url_login()));
}

TEST(Acceso, VariantesDelFormularioDeIngreso) {
  struct Caso {
    const char* escenario;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
  };
  // Each variant takes away or changes a clue to the fields or the button. In login_sin_etiquetas
  // there is neither label nor placeholder, and a second text input, "dominio", is present besides
  // the user name; in login_submit_sin_texto the button has no caption at all.
  const Caso casos[] = {
      {"demo",
       {"<label for=\"username\">Usuario</label>", "<label for=\"password\">Contraseña</label>",
        "<button type=\"submit\" id=\"kc-login\" name=\"login\" class=\"btn btn-primario\">INGRESAR</button>"},
       {"placeholder="}},
      {"login_etiquetas_sin_acento", {">usuario</label>", ">contrasena</label>"}, {">Usuario<", "Contraseña</label>"}},
      {"login_placeholder", {"placeholder=\"Usuario\"", "placeholder=\"Contraseña\""}, {"<label"}},
      {"login_sin_etiquetas",
       {"<input id=\"username\" name=\"username\" type=\"text\"", "<input type=\"text\" name=\"dominio\">"},
       {"<label", "placeholder="}},
      {"login_submit_sin_texto", {"<input type=\"submit\" id=\"kc-login\" name=\"login\" class=\"btn btn-primario\">"},
       {"INGRESAR"}},
      {"login_enlace_ingresar", {"<a href=\"#\" id=\"kc-login\"", ">INGRESAR</a>"}, {"<button"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escenario);
    PortalEnMarcha p(c.escenario);
    Visitante v(p.portal);
    const std::string html = v.get(p.portal.url_login()).cuerpo;
    for (const std::string& s : c.presentes) EXPECT_TRUE(contiene(html, s)) << s;
    for (const std::string& s : c.ausentes) EXPECT_FALSE(contiene(html, s)) << s;
    // The text input that comes first is always the user field.
    EXPECT_LT(html.find("type=\"text\""), html.find("type=\"password\""));
    // However the form looks, it must still sign on: the same visitor goes on to enter with good
    // credentials and has to end at the start page.
    EXPECT_EQ(v.ingresar("demo", "demo").url, p.portal.url_base() + "/inicio");
  }
}

TEST(Acceso, ConsultasPorWindowOpen) {
  PortalEnMarcha p("inicio_window_open");
  Visitante v(p.portal);
  const std::string html = v.ingresar("demo", "demo").cuerpo;
  // In this scenario the entry is a button with a script, where "demo" has a link with an href and
  // target="_blank"; there is no address to read from an href.
  EXPECT_TRUE(contiene(html, "onclick=\"window.open('/scw/home.seam', '_blank');\">Consultas</button>"));
}

TEST(Acceso, SalirCierraLaSesion) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  v.ingresar("demo", "demo");
  // The visitor follows the redirect from /salir to the sign-on page. Only the start of that
  // address is compared, leaving its query out.
  EXPECT_EQ(v.get("/salir").url.rfind(p.portal.url_base() + "/auth/realms/pjn/protocol/openid-connect/auth", 0), 0u);
  EXPECT_EQ(v.get("/inicio", false).status, 302);
  EXPECT_EQ(p.portal.sesiones_activas(), 0);
}

TEST(Acceso, ElRegistroGuardaLoPedidoSinLaContrasena) {
  PortalEnMarcha p("demo");
  Visitante v(p.portal);
  // The wrong password is a text found nowhere else, so it can be searched for in every recorded
  // value. "demo" would not serve, being the user name as well, which the record does keep.
  v.ingresar("demo", "clave-secreta");
  v.ingresar("demo", "demo");
  v.get("/scw/home.seam");
  // The checks inside the loop would pass on an empty record too. This flag proves that a posted
  // login was recorded, with its user name, while the password was left out.
  bool vio_ingreso = false;
  for (const auto& s : p.portal.solicitudes()) {
    EXPECT_FALSE(s.parametros.count("password")) << s.ruta;
    for (const auto& [k, valor] : s.parametros) EXPECT_NE(valor, "clave-secreta") << k;
    vio_ingreso |= s.metodo == "POST" && s.parametros.count("username");
  }
  EXPECT_TRUE(vio_ingreso);
  // This is a copy of the last request, so it does not depend on the temporary list it came from.
  // It must be the query page, because that was the visitor's last request.
  const auto ultima = p.portal.solicitudes().back();
  EXPECT_EQ(ultima.ruta, "/scw/home.seam");
  EXPECT_TRUE(ultima.con_sesion);
  EXPECT_EQ(ultima.cookies.at("JSESSIONID"), v.cookies.at("JSESSIONID"));
  p.portal.limpiar_solicitudes();
  EXPECT_TRUE(p.portal.solicitudes().empty());
}

}  // namespace

// Every page of the scenario opens with the script that breaks the page's
// built-ins; the documents and the pieces a redraw sends stay as they are.
TEST(Acceso, ConGlobalesRedefinidosCadaPaginaEmpiezaPorEseScript) {
  const std::string kScript = "<head>\n<script>\n(function () {\n  var original = Document.prototype.querySelectorAll;";
  // "demo" is the control: the same pages are requested there and must not contain the script,
  // which shows that the scenario is what adds it.
  for (const char* escenario : {"globales_redefinidos", "demo"}) {
    SCOPED_TRACE(escenario);
    const bool con_script = std::string(escenario) == "globales_redefinidos";
    pruebas::PortalConSesion p(escenario);
    Visitante anonimo(p.portal);
    // The sign-on page is requested by a visitor without a session, the other three by the one
    // already signed on. All four answers are collected before the loop body first runs.
    for (const Respuesta& r : {anonimo.get(p.portal.url_login()), p.v.get("/inicio"), p.v.get("/scw/home.seam"),
                               p.v.get(p.portal.url_expediente("principal", 2))}) {
      EXPECT_EQ(contiene(r.cuerpo, kScript), con_script) << r.url;
      EXPECT_TRUE(contiene(r.cuerpo, "</html>")) << r.url;
    }
    const Respuesta documento = p.v.get(p.portal.url_descarga("4810231"));
    // A PDF must begin with its signature at byte 0, so anything inserted ahead of it would show
    // here.
    EXPECT_EQ(documento.cuerpo.rfind("%PDF-", 0), 0u);
    EXPECT_FALSE(contiene(documento.cuerpo, "querySelectorAll"));
  }
}
