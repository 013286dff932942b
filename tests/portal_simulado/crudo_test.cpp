// Header values as they travel, read from a plain socket: httplib's client
// decodes %XX escapes in the values it hands over, which would hide an
// address or a file name sent unencoded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

std::string cabeceras_en_crudo(int puerto, const std::string& ruta, const std::string& cookie) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(static_cast<std::uint16_t>(puerto));
  destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) throw std::runtime_error("connect");
  const std::string pedido = "GET " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                             (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
  if (::send(s, pedido.data(), pedido.size(), 0) < 0) throw std::runtime_error("send");
  std::string respuesta;
  char pieza[4096];
  for (ssize_t n; respuesta.find("\r\n\r\n") == std::string::npos && (n = ::recv(s, pieza, sizeof pieza, 0)) > 0;) {
    respuesta.append(pieza, static_cast<std::size_t>(n));
  }
  ::close(s);
  return respuesta.substr(0, respuesta.find("\r\n\r\n"));
}

TEST(EnCrudo, LaRedireccionAlIngresoVaCodificada) {
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("demo"));
  portal.iniciar();
  const std::string cabeceras = cabeceras_en_crudo(portal.puerto(), "/inicio", "");
  EXPECT_NE(cabeceras.find("\r\nLocation: " + portal.url_login()), std::string::npos) << cabeceras;
  EXPECT_NE(portal.url_login().find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
}

TEST(EnCrudo, ElNombreExtendidoVaCodificado) {
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("documentos_estados"));
  portal.iniciar();
  pruebas::Visitante v(portal);
  v.ingresar("demo", "demo");
  const std::string cabeceras = cabeceras_en_crudo(portal.puerto(), "/scw/" + portal_simulado::Portal::href_descarga("7000102"),
                                                   "JSESSIONID=" + v.cookies.at("JSESSIONID"));
  EXPECT_NE(cabeceras.find("\r\nContent-Disposition: attachment; filename*=UTF-8''resoluci%C3%B3n%20n%C2%B0%205.pdf"),
            std::string::npos)
      << cabeceras;
}

}  // namespace
