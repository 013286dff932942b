// A visitor of the simulated portal over plain HTTP: keeps the cookies the
// portal sets, follows its redirects by hand (so every hop can be looked
// at) and can go through the sign-on exchange the way a browser does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <httplib.h>

#include "portal_simulado/portal.h"

namespace pruebas {

struct Respuesta {
  int status = 0;
  std::string url;  // where the last hop answered
  std::string cuerpo;
  httplib::Headers cabeceras;
  std::vector<std::string> saltos;  // the addresses of the redirects followed
  std::string cabecera(const std::string& nombre) const;
};

class Visitante {
 public:
  explicit Visitante(const portal_simulado::Portal& portal);

  // `destino` is a path ("/inicio") or a whole address of the portal.
  Respuesta get(const std::string& destino, bool seguir = true);
  Respuesta post(const std::string& destino, const httplib::Params& formulario, bool seguir = true);

  // Opens the sign-on address, posts the credentials to the form's address
  // and follows the answer to its end.
  Respuesta ingresar(const std::string& usuario, const std::string& contrasena);

  std::map<std::string, std::string> cookies;

 private:
  Respuesta pedir(const std::string& metodo, std::string destino, const httplib::Params& formulario, bool seguir);
  std::string ruta_de(const std::string& destino) const;

  std::string base_;
  std::string url_login_;
};

// A portal started for a scenario, with a visitor signed on as demo/demo.
struct PortalConSesion {
  explicit PortalConSesion(const std::string& escenario);
  portal_simulado::Portal portal;
  Visitante v;
};

// The value of attribute `atributo` of the first element whose tag starts with `apertura`.
std::string atributo_de(const std::string& html, const std::string& apertura, const std::string& atributo);

// The text with its %XX escapes decoded: httplib's client hands header values
// over decoded, so an address the portal sent is compared in this form.
std::string decodificado(const std::string& texto);

// How many times `parte` appears in `texto`.
int veces(const std::string& texto, const std::string& parte);

}  // namespace pruebas
