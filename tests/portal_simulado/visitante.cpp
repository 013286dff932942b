/*
 * A small browser for the tests: it sends requests to a running portal, keeps the cookies it is
 * given and follows redirects. Both get and post go through pedir, which sends the stored cookies
 * on each hop and updates them from each answer. Signing in is built on those two and on
 * atributo_de, which picks the form's values out of the login page. PortalConSesion joins a
 * started portal with a visitor already signed in, so the portal has to be running before the
 * visitor is made.
 */
#include "visitante.h"

namespace pruebas {
namespace {

// More hops than any exchange of the portal takes: a loop, not a long road.
constexpr int kMaxSaltos = 10;

std::string sin_entidades(std::string texto) {
  // One char, not the literal "&": GCC 12 at -O3 takes a short literal replacing a longer piece for an
  // overlapping copy (-Wrestrict).
  for (std::size_t i; (i = texto.find("&amp;")) != std::string::npos;) texto.replace(i, 5, 1, '&');
  return texto;
}

}  // namespace

std::string Respuesta::cabecera(const std::string& nombre) const {
  const auto it = cabeceras.find(nombre);
  // A header that is missing and one that is empty both give "".
  return it == cabeceras.end() ? "" : it->second;
}

Visitante::Visitante(const portal_simulado::Portal& portal) : base_(portal.url_base()), url_login_(portal.url_login()) {}

// The client is tied to the portal's base address and takes paths, so a full address of the portal
// loses its front part; anything else passes unchanged.
std::string Visitante::ruta_de(const std::string& destino) const {
  if (destino.rfind(base_, 0) == 0) return destino.substr(base_.size());
  return destino;
}

Respuesta Visitante::pedir(const std::string& metodo, std::string destino, const httplib::Params& formulario,
                           bool seguir) {
  Respuesta r;
  httplib::Client cliente(base_);
  for (int salto = 0; salto < kMaxSaltos; ++salto) {
    httplib::Headers cabeceras;
    std::string linea;
    for (const auto& [nombre, valor] : cookies) linea += (linea.empty() ? "" : "; ") + nombre + "=" + valor;
    if (!linea.empty()) cabeceras.emplace("Cookie", linea);
    const std::string ruta = ruta_de(destino);
    // Only the first hop can be a POST. Redirects are followed with GET, so the form is not sent
    // twice.
    auto res = metodo == "POST" && salto == 0 ? cliente.Post(ruta, cabeceras, formulario) : cliente.Get(ruta, cabeceras);
    if (!res) throw std::runtime_error("Sin respuesta de " + ruta + ": " + httplib::to_string(res.error()));
    for (const auto& [nombre, valor] : res->headers) {
      if (nombre != "Set-Cookie") continue;
      // From "JSESSIONID=abc; Path=/" it keeps "abc" under JSESSIONID. The cut is at the first
      // '=', so a value may contain others, and a later cookie with the same name replaces the
      // earlier one.
      const std::string par = valor.substr(0, valor.find(';'));
      cookies[par.substr(0, par.find('='))] = par.substr(par.find('=') + 1);
    }
    r.status = res->status;
    r.url = base_ + ruta;
    r.cuerpo = res->body;
    r.cabeceras = res->headers;
    const std::string proxima = res->get_header_value("Location");
    // A relative Location such as "b.seam", answered by "/scw/a.seam", becomes "/scw/b.seam" for
    // the next hop.
    if (!seguir || res->status / 100 != 3 || proxima.empty()) return r;
    // A relative address is resolved against the folder of the page that answered, as a browser does.
    destino = proxima[0] == '/' || proxima.rfind("http", 0) == 0 ? proxima : ruta.substr(0, ruta.rfind('/') + 1) + proxima;
    r.saltos.push_back(destino);
  }
  throw std::runtime_error("Demasiadas redirecciones desde " + destino);
}

Respuesta Visitante::get(const std::string& destino, bool seguir) { return pedir("GET", destino, {}, seguir); }

Respuesta Visitante::post(const std::string& destino, const httplib::Params& formulario, bool seguir) {
  return pedir("POST", destino, formulario, seguir);
}

// Goes through the real login form, so the action and redirect_uri are those the page gave; the
// session cookies stay in cookies on the way.
Respuesta Visitante::ingresar(const std::string& usuario, const std::string& contrasena) {
  const Respuesta login = get(url_login_);
  const std::string accion = sin_entidades(atributo_de(login.cuerpo, "<form", "action"));
  const std::string redirect_uri = sin_entidades(atributo_de(login.cuerpo, "<input type=\"hidden\" name=\"redirect_uri\"", "value"));
  return post(accion, {{"username", usuario}, {"password", contrasena}, {"redirect_uri", redirect_uri}, {"state", "x"}});
}

namespace {

portal_simulado::Portal& iniciado(portal_simulado::Portal& p) {
  p.iniciar();
  return p;
}

}  // namespace

// iniciado starts the portal inside the initializer list because the constructor of v already
// reads the portal's addresses. This needs portal to be declared before v.
PortalConSesion::PortalConSesion(const std::string& escenario)
    : portal(portal_simulado::cargar_escenario(escenario)), v(iniciado(portal)) {
  v.ingresar("demo", "demo");
}

std::string atributo_de(const std::string& html, const std::string& apertura, const std::string& atributo) {
  const auto inicio = html.find(apertura);
  if (inicio == std::string::npos) return "";
  const auto fin = html.find('>', inicio);
  const std::string etiqueta = html.substr(inicio, fin - inicio);
  const auto a = etiqueta.find(" " + atributo + "=\"");
  if (a == std::string::npos) return "";
  // The 3 covers the space, the '=' and the opening quote: in <form action="/x"> the space is at
  // 5, so the value begins at 5 + 6 + 3 = 14.
  const auto desde = a + atributo.size() + 3;
  return etiqueta.substr(desde, etiqueta.find('"', desde) - desde);
}

std::string decodificado(const std::string& texto) {
  std::string s;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // A '%' without two characters after it is copied as it is; otherwise both must be
    // hexadecimal, as in %2F for '/'.
    if (texto[i] == '%' && i + 2 < texto.size()) {
      s += static_cast<char>(std::stoi(texto.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      s += texto[i];
    }
  }
  return s;
}

// Matches do not overlap: "aa" is found twice in "aaaa". parte must not be empty, or the search
// would never move forward.
int veces(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto i = texto.find(parte); i != std::string::npos; i = texto.find(parte, i + parte.size())) ++n;
  return n;
}

}  // namespace pruebas
