// Documents behind the session cookie: their headers, their bytes and the
// ways a transfer can fail, over HTTP.
#include <gtest/gtest.h>

#include "portal_simulado/documentos.h"
#include "portal_simulado/portal.h"
#include "visitante.h"

namespace {

using portal_simulado::Portal;
using pruebas::Respuesta;
using pruebas::Visitante;

// Each test builds one of these with its scenario's name and has a running portal and a signed-on
// visitor from the first line. The helpers serve tests that need a bare httplib client, for
// streaming callbacks or timeouts that Visitante does not offer, while still using the visitor's
// session.
struct Sesion : pruebas::PortalConSesion {
  using PortalConSesion::PortalConSesion;
  // A bare client has no cookies of its own, so the session travels as an explicit header. at()
  // throws when the sign-on left no JSESSIONID, which stops the test there instead of sending an
  // empty session.
  httplib::Headers cookie() const { return {{"Cookie", "JSESSIONID=" + v.cookies.at("JSESSIONID")}}; }
  // A path without a host, so the same value suits both v.get() and a client built on url_base().
  std::string ruta(const std::string& id) const { return "/scw/" + Portal::href_descarga(id); }
  // Expected bytes are generated from the scenario the portal itself is running, so the tests need
  // no sample files.
  portal_simulado::Documento documento(const std::string& id) const { return portal.escenario().documento(id); }
};

TEST(Visor, ConLaCookieDaLosBytesDelDocumento) {
  Sesion s("demo");
  const Respuesta r = s.v.get(s.portal.url_descarga("4810231"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.cabecera("Content-Type"), "application/pdf");
  EXPECT_EQ(r.cabecera("Content-Disposition"), "attachment; filename=\"despacho_4810231.pdf\"");
  EXPECT_EQ(r.cuerpo, portal_simulado::contenido_documento(s.documento("4810231")));
  // The count is one here and must still be one after the viewer request below, which returns the
  // same bytes through another address.
  EXPECT_EQ(s.portal.descargas_de("4810231"), 1);
  // "Ver" shows the same document in the page.
  const Respuesta ver = s.v.get("/scw/viewer.seam?id=4810231&tipoDoc=actuacion");
  EXPECT_EQ(ver.cabecera("Content-Disposition"), "inline; filename=\"despacho_4810231.pdf\"");
  EXPECT_EQ(ver.cuerpo, r.cuerpo);
  EXPECT_EQ(s.portal.descargas_de("4810231"), 1) << "Ver no cuenta como descarga";
}

TEST(Visor, SinCookieVuelveAlIngresoComoElPortal) {
  Sesion s("demo");
  // Shares the running portal with s but starts with its own cookies, so the session of s does not
  // cover its request.
  Visitante extrano(s.portal);
  const Respuesta r = extrano.get(s.portal.url_descarga("4810231"));
  EXPECT_EQ(r.url, pruebas::decodificado(s.portal.url_login()));
  EXPECT_EQ(r.cabecera("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(s.portal.descargas_de("4810231"), 1) << "el pedido se registra aunque no se sirva";
  const auto pedidos = s.portal.solicitudes();
  // The download is looked up by its flag, not by position, because the visitor also makes other
  // requests. The entry holds the answer to that one hop, 302, while r describes the page where
  // the redirects ended.
  const auto it = std::find_if(pedidos.begin(), pedidos.end(), [](const auto& p) { return p.descarga; });
  ASSERT_NE(it, pedidos.end());
  EXPECT_FALSE(it->con_sesion);
  EXPECT_EQ(it->status, 302);
}

TEST(Visor, CabecerasYEstadosDeCadaDocumento) {
  struct Caso {
    const char* id;
    int status;
    const char* tipo;
    const char* disposicion;
    const char* rango;
  };
  // The partial row can share the full-body check below: bytes 0-8191 of 8192 are the whole
  // document, so a 206 answer still carries everything contenido_documento() generates.
  const Caso casos[] = {
      {"7000404", 404, "text/html; charset=utf-8", "", ""},
      {"7000500", 500, "text/html; charset=utf-8", "", ""},
      {"7000206", 206, "application/pdf", "attachment; filename=\"parcial.pdf\"", "bytes 0-8191/8192"},
      {"7000101", 200, "application/pdf", "attachment", ""},
      // httplib's client decodes header values; the wire form is checked in crudo_test.cpp.
      {"7000102", 200, "application/pdf", "attachment; filename*=UTF-8''resolución n° 5.pdf", ""},
      {"7000103", 200, "application/pdf", "", ""},
      {"7000104", 200, "application/pdf", "inline; filename=\"en_linea.pdf\"", ""},
      {"7100001", 200, "audio/mpeg", "attachment; filename=\"prueba_1.mp3\"", ""},
      {"7100002", 200, "audio/wav", "attachment; filename=\"prueba_2.wav\"", ""},
      {"7100003", 200, "video/mp4", "attachment; filename=\"prueba_3.mp4\"", ""},
      {"7100004", 200, "video/x-msvideo", "attachment; filename=\"prueba_4.avi\"", ""},
      {"7100005", 200, "video/quicktime", "attachment; filename=\"prueba_5.mov\"", ""},
      {"7100006", 200, "image/jpeg", "attachment; filename=\"prueba_6.jpg\"", ""},
      {"7100007", 200, "image/png", "attachment; filename=\"prueba_7.png\"", ""},
      {"7100008", 200, "application/octet-stream", "attachment; filename=\"prueba_8.bin\"", ""},
      {"7100100", 200, "video/mp4", "attachment", ""},
  };
  Sesion s("documentos_estados");
  for (const Caso& c : casos) {
    // Adds the document's id to the failure messages of this round, since every row runs through
    // the same assertions.
    SCOPED_TRACE(c.id);
    const Respuesta r = s.v.get(s.ruta(c.id));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.cabecera("Content-Type"), c.tipo);
    EXPECT_EQ(r.cabecera("Content-Disposition"), c.disposicion);
    EXPECT_EQ(r.cabecera("Content-Range"), c.rango);
    // The 404 and 500 rows answer with an HTML page, so their body is not compared with the
    // document.
    if (c.status < 400) {
      EXPECT_EQ(r.cuerpo, portal_simulado::contenido_documento(s.documento(c.id)));
    }
  }
  // An id that the scenario does not define gets the same status as the row defined as 404.
  EXPECT_EQ(s.v.get(s.ruta("no-existe")).status, 404);
}

TEST(Visor, UnaTransferenciaCortadaDeclaraMasDeLoQueEntrega) {
  Sesion s("documentos_estados");
  httplib::Client cliente(s.portal.url_base());
  std::string recibido;
  // The declared length has to be caught in the header callback: a failed transfer leaves res
  // without a response to read it from.
  std::string largo_declarado;
  const auto res = cliente.Get(
      s.ruta("7000050"), s.cookie(),
      [&](const httplib::Response& cabeceras) {
        largo_declarado = cabeceras.get_header_value("Content-Length");
        // Returning false from either callback would cancel the transfer on the client's side, and
        // the failure expected below would no longer prove that the portal cut it.
        return true;
      },
      [&](const char* datos, std::size_t n) {
        recibido.append(datos, n);
        return true;
      });
  EXPECT_FALSE(res) << "la conexión se corta antes del final";
  EXPECT_EQ(largo_declarado, std::to_string(512 * 1024));
  // Half of what was announced: 262144 bytes of 524288.
  EXPECT_EQ(recibido.size(), 256u * 1024);
  EXPECT_EQ(recibido, portal_simulado::contenido_documento(s.documento("7000050")).substr(0, 256 * 1024))
      << "lo que llega es el principio correcto";
}

TEST(Visor, UnDocumentoLentoAgotaUnaEsperaCorta) {
  Sesion s("documentos_estados");
  httplib::Client impaciente(s.portal.url_base());
  impaciente.set_read_timeout(0, 300 * 1000);  // 300 ms, well under the document's 3 s
  const auto corta = impaciente.Get(s.ruta("7000003"), s.cookie());
  EXPECT_FALSE(corta);
  // The kind of error matters: Read means the connection was made and the wait for data ran out,
  // unlike a failure to connect.
  EXPECT_EQ(corta.error(), httplib::Error::Read);
  httplib::Client paciente(s.portal.url_base());
  // Twenty seconds leave ample room over the document's delay, so the same request now completes.
  paciente.set_read_timeout(20, 0);
  const auto larga = paciente.Get(s.ruta("7000003"), s.cookie());
  ASSERT_TRUE(larga);
  EXPECT_EQ(larga->status, 200);
  EXPECT_EQ(larga->body, portal_simulado::contenido_documento(s.documento("7000003")));
}

TEST(Visor, UnDocumentoQueGoteaLlegaEnterYEnMuchasPiezas) {
  Sesion s("documentos_estados");
  httplib::Client cliente(s.portal.url_base());
  std::string recibido;
  int piezas = 0;
  const auto res = cliente.Get(s.ruta("7000064"), s.cookie(), [&](const char* datos, std::size_t n) {
    recibido.append(datos, n);
    ++piezas;
    return true;
  });
  ASSERT_TRUE(res);
  EXPECT_EQ(recibido, portal_simulado::contenido_documento(s.documento("7000064")));
  // A lower bound and not an exact count, because the network may join or split what the portal
  // writes.
  EXPECT_GE(piezas, 10) << "el cuerpo llega de a poco, no de una vez";
}

TEST(Visor, UnCuerpoSinFinRepiteElDocumentoSinDeclararLargo) {
  Sesion s("documentos_sin_limite");
  const std::string una_vez = portal_simulado::contenido_documento(s.documento("6200002"));
  httplib::Client cliente(s.portal.url_base());
  std::string recibido;
  // Starts as true so that the check below fails if the header callback never runs.
  bool con_largo = true;
  cliente.Get(
      s.ruta("6200002"), s.cookie(),
      [&](const httplib::Response& cabeceras) {
        con_largo = cabeceras.has_header("Content-Length");
        return true;
      },
      [&](const char* datos, std::size_t n) {
        recibido.append(datos, n);
        // Stops at the first piece that completes three copies. That piece may run past them,
        // which is why the size check is a minimum and the comparison takes only the first three
        // lengths. The result of Get is not checked, since leaving early makes it a failure.
        return recibido.size() < 3 * una_vez.size();  // the client leaves; the portal would go on
      });
  EXPECT_FALSE(con_largo);
  ASSERT_GE(recibido.size(), 3 * una_vez.size());
  EXPECT_EQ(recibido.substr(0, 3 * una_vez.size()), una_vez + una_vez + una_vez);
}

TEST(Visor, RespuestaVaciaYRedireccionesAOtraDireccion) {
  Sesion s("documentos_sin_limite");
  const Respuesta vacia = s.v.get(s.ruta("6200006"));
  EXPECT_EQ(vacia.status, 200);
  EXPECT_EQ(vacia.cabecera("Content-Type"), "application/pdf");
  EXPECT_EQ(vacia.cabecera("Content-Length"), "0");
  EXPECT_EQ(vacia.cuerpo, "");
  // Headers that trickle are served by a listener of their own.
  const Respuesta goteo = s.v.get(s.ruta("6200004"), false);
  EXPECT_EQ(goteo.status, 302);
  // rfind with position 0 matches only at the start, so this is a prefix test that leaves the port
  // open.
  EXPECT_EQ(goteo.cabecera("Location").rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_NE(goteo.cabecera("Location").find("/goteo?ms=200"), std::string::npos);
  Sesion otro("documentos_otro_host");
  const Respuesta redirigida = otro.v.get(otro.ruta("6400002"), false);
  EXPECT_EQ(redirigida.status, 302);
  EXPECT_EQ(redirigida.cabecera("Location"), "http://127.0.0.2:9/espia/redirigido.pdf");
}

TEST(Visor, UnDocumentoGrandeSeGeneraEnFlujo) {
  // 200 MB checked piece by piece against the generator, never held whole.
  Sesion s("documentos_grandes");
  const portal_simulado::ContenidoDocumento esperado(s.documento("8000001"));
  ASSERT_EQ(esperado.tamano(), 200u << 20);
  httplib::Client cliente(s.portal.url_base());
  std::uint64_t recibidos = 0;
  bool iguales = true;
  // Reused for every piece, so memory stays near the size of the largest one.
  std::string referencia;
  const auto res = cliente.Get(s.ruta("8000001"), s.cookie(), [&](const char* datos, std::size_t n) {
    referencia.resize(n);
    // recibidos is still the offset where this piece begins; it must grow only after the
    // comparison. If the first piece has 4096 bytes, the second is compared from offset 4096.
    esperado.copiar(recibidos, referencia.data(), n);
    iguales = iguales && referencia.compare(0, n, datos, n) == 0;
    recibidos += n;
    return true;
  });
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(200u << 20));
  EXPECT_EQ(recibidos, 200u << 20);
  EXPECT_TRUE(iguales);
}

TEST(Visor, CambiarUnDocumentoEnMarcha) {
  Sesion s("demo");
  // The session stays valid, so the 404 comes from the changed document; a lost session would lead
  // to the sign-on page instead.
  s.portal.modificar_escenario([](portal_simulado::Escenario& e) { e.documentos.at("4810231").status = 404; });
  EXPECT_EQ(s.v.get(s.ruta("4810231")).status, 404);
}

TEST(Visor, EsperarSolicitudes) {
  Sesion s("demo");
  // The request may be recorded before or after the wait begins. The predicate receives the list
  // of requests, so either order must satisfy it.
  std::thread t([&] { s.v.get(s.ruta("4810187")); });
  // EXPECT and not ASSERT: returning early would destroy a thread that is still joinable, which
  // ends the process.
  EXPECT_TRUE(s.portal.esperar_solicitudes(
      [](const auto& todas) {
        return std::any_of(todas.begin(), todas.end(), [](const auto& p) { return p.documento == "4810187"; });
      },
      std::chrono::seconds(10)));
  t.join();
  // A condition that is never met must give false once its 50 ms are over.
  EXPECT_FALSE(s.portal.esperar_solicitudes([](const auto&) { return false; }, std::chrono::milliseconds(50)));
}

}  // namespace
