// Answers as they travel, read from a plain socket: httplib's client decodes
// %XX escapes in the header values it hands over, which would hide an address
// or a file name sent unencoded, and it cannot show headers that trickle.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

// Opens a blocking TCP connection to the loopback address and hands the descriptor to the caller,
// who has to close it. Both port and address go through the host-to-network conversions because
// sockaddr_in holds them in big-endian order.
int conectar(int puerto) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(static_cast<std::uint16_t>(puerto));
  destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) throw std::runtime_error("connect");
  return s;
}

// Returns the status line and the headers exactly as they came, with no decoding. `ruta` is pasted
// into the request line untouched, so it has to be in its encoded form already.
std::string cabeceras_en_crudo(int puerto, const std::string& ruta, const std::string& cookie) {
  const int s = conectar(puerto);
  const std::string pedido = "GET " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                             (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
  if (::send(s, pedido.data(), pedido.size(), 0) < 0) throw std::runtime_error("send");
  std::string respuesta;
  char pieza[4096];
  // The whole text gathered so far is searched before each read, so a blank line split between two
  // pieces is still found. A closed connection (0) or an error (-1) ends the loop too.
  for (ssize_t n; respuesta.find("\r\n\r\n") == std::string::npos && (n = ::recv(s, pieza, sizeof pieza, 0)) > 0;) {
    respuesta.append(pieza, static_cast<std::size_t>(n));
  }
  ::close(s);
  // The last header loses its line ending with this cut, so callers search for the "\r\n" before a
  // header's name and not for one after its value. If the blank line never came, find gives npos
  // and everything received is returned.
  return respuesta.substr(0, respuesta.find("\r\n\r\n"));
}

// The port of an address "http://127.0.0.1:PORT/...".
int puerto_de(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

// What arrives on the connection within `tiempo`, and in how many pieces.
std::pair<std::string, int> recibir_durante(int s, std::chrono::milliseconds tiempo) {
  // With a 50 ms timeout a silent connection makes recv return -1 instead of blocking, so the loop
  // can look at the deadline again.
  timeval espera{0, 50 * 1000};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
  std::string recibido;
  int piezas = 0;
  char pieza[4096];
  const auto fin = std::chrono::steady_clock::now() + tiempo;
  while (std::chrono::steady_clock::now() < fin) {
    const ssize_t n = ::recv(s, pieza, sizeof pieza, 0);
    // Zero means that the other end closed. A negative result, usually the timeout, falls through
    // and the loop tries again until the deadline.
    if (n == 0) break;
    if (n > 0) {
      recibido.append(pieza, static_cast<std::size_t>(n));
      // This counts reads that brought data, not writes by the server: TCP may join several writes
      // into one read.
      ++piezas;
    }
  }
  return {recibido, piezas};
}

TEST(EnCrudo, LasCabecerasQueGoteanLleganDeAUnByteYNoTerminan) {
  pruebas::PortalConSesion s("documentos_sin_limite");
  const pruebas::Respuesta r = s.v.get("/scw/" + portal_simulado::Portal::href_descarga("6200004"), false);
  const std::string destino = r.cabecera("Location");
  const int conexion = conectar(puerto_de(destino.substr(0, destino.find("/goteo"))));
  const std::string pedido = "GET /goteo?ms=20 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_GT(::send(conexion, pedido.data(), pedido.size(), 0), 0);
  const auto [recibido, piezas] = recibir_durante(conexion, std::chrono::milliseconds(500));
  ::close(conexion);
  EXPECT_GE(piezas, 3) << "llega de a poco";
  const std::string comienzo = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nX-Goteo: ";
  // How much arrives in half a second depends on the machine, so both texts are cut to the shorter
  // length. The check on `piezas` above keeps this from passing with nothing received.
  const std::size_t n = std::min(recibido.size(), comienzo.size());
  EXPECT_EQ(recibido.substr(0, n), comienzo.substr(0, n));
  EXPECT_EQ(recibido.find("\r\n\r\n"), std::string::npos) << "las cabeceras no terminan";
}

TEST(EnCrudo, LaRedireccionAlIngresoVaCodificada) {
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("demo"));
  portal.iniciar();
  const std::string cabeceras = cabeceras_en_crudo(portal.puerto(), "/inicio", "");
  EXPECT_NE(cabeceras.find("\r\nLocation: " + portal.url_login()), std::string::npos) << cabeceras;
  // Without this check the comparison above could hold with both sides unencoded.
  EXPECT_NE(portal.url_login().find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
}

TEST(EnCrudo, ElNombreExtendidoVaCodificado) {
  portal_simulado::Portal portal(portal_simulado::cargar_escenario("documentos_estados"));
  portal.iniciar();
  pruebas::Visitante v(portal);
  v.ingresar("demo", "demo");
  // The raw request has no cookie store, so it borrows the session that the visitor obtained by
  // signing on.
  const std::string cabeceras = cabeceras_en_crudo(portal.puerto(), "/scw/" + portal_simulado::Portal::href_descarga("7000102"),
                                                   "JSESSIONID=" + v.cookies.at("JSESSIONID"));
  // The extended form is charset, language (empty here) and the UTF-8 bytes in %XX: ó is C3 B3,
  // the space 20 and ° C2 B0, which gives "resolución n° 5.pdf".
  EXPECT_NE(cabeceras.find("\r\nContent-Disposition: attachment; filename*=UTF-8''resoluci%C3%B3n%20n%C2%B0%205.pdf"),
            std::string::npos)
      << cabeceras;
}

}  // namespace
