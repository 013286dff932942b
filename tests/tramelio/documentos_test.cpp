#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "soporte/guion.h"
#include "soporte/perfil_temporal.h"
#include "soporte/servidor_http.h"
#include "tramelio/descarga.h"

namespace fs = std::filesystem;

namespace {

const std::string kFila = "05/03/2025\nDetalle:\nAUTOS A SENTENCIA";
const std::string kNombrePdf = "2025-03-05 Autos A Sentencia.pdf";
const std::string kCuerpo(3 * 1024 * 1024 + 17, 'p');  // more than one 1 MiB piece

// A document server that, like the portal, wants its session cookie and
// otherwise sends the client back to the sign-on page.
class Documentos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servidor_ = new pruebas::ServidorHttp();
    auto& r = servidor_->rutas();
    r.Get("/auth/realms/pjn/protocol/openid-connect/auth",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("<h1>Ingreso</h1>", "text/html"); });
    r.Get("/scw/viewer.seam", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Cookie").find("JSESSIONID=abc") == std::string::npos) {
        res.set_redirect("/auth/realms/pjn/protocol/openid-connect/auth?x=1");
        return;
      }
      const std::string id = req.get_param_value("id");
      if (id == "404") {
        res.status = 404;
      } else if (id == "206") {
        res.status = 206;
        res.set_content("parte", "application/pdf");
      } else if (id == "roto") {
        res.set_content_provider(1000, "application/pdf", [](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;  // breaks off after the first piece
          sink.write("0123456789", 10);
          return true;
        });
      } else if (id == "cd") {
        res.set_header("Content-Disposition", "attachment; filename=\"Escrito.MP4\"");
        res.set_content("video", "application/octet-stream");
      } else if (id == "malo") {
        res.set_header("Content-Disposition", "attachment; filename=\"x.p/../../../../evil\"");
        res.set_content("pdf", "application/pdf");
      } else {
        res.set_content(kCuerpo, "application/pdf");
      }
    });
    servidor_->iniciar();
  }
  static void TearDownTestSuite() { delete servidor_; }

  void SetUp() override {
    carpeta_ = pruebas::carpeta_temporal_nueva("causa");
    pendientes_ = comun::unir_ruta(carpeta_, tramelio::kPendientesMultimedia);
  }

  bool bajar(const std::string& id, const std::string& fila = kFila,
             const tramelio::MapaCookies& cookies = {{"JSESSIONID", "abc"}}) {
    return tramelio::descargar_archivo_http(url(id), fila, carpeta_, pendientes_, cookies, 7, 5);
  }
  static std::string url(const std::string& id) { return servidor_->url("/scw/viewer.seam?id=" + id + "&download=true"); }
  std::vector<std::string> archivos() const {
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(carpeta_)) nombres.push_back(e.path().filename().string());
    std::sort(nombres.begin(), nombres.end());
    return nombres;
  }
  std::string pendientes() const { return comun::existe(pendientes_) ? comun::leer_archivo(pendientes_) : ""; }

  static pruebas::ServidorHttp* servidor_;
  std::string carpeta_;
  std::string pendientes_;
};

pruebas::ServidorHttp* Documentos::servidor_ = nullptr;

TEST_F(Documentos, GuardaCompletoYNoVuelveADescargar) {
  pruebas::Guion guion({});
  EXPECT_TRUE(bajar("pdf"));
  EXPECT_EQ(archivos(), std::vector<std::string>{kNombrePdf});
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta_, kNombrePdf)), kCuerpo);
  EXPECT_TRUE(bajar("pdf"));
  const auto lineas = guion.lineas();
  EXPECT_EQ(lineas.front(), "  → Descarga paralela: " + url("pdf"));
  EXPECT_EQ(lineas[1], "  ✅ Guardado en: " + comun::unir_ruta(carpeta_, kNombrePdf));
  EXPECT_EQ(lineas.back(), "  ↷ Ya existía, no lo vuelvo a descargar: " + comun::unir_ruta(carpeta_, kNombrePdf));
  EXPECT_EQ(pendientes(), "");
}

struct CasoFalla {
  const char* etiqueta;
  const char* id;
  bool con_cookie;
  const char* motivo;
};

const CasoFalla kFallas[] = {
    {"404", "404", true, "Motivo: Status HTTP 404\n"},
    {"206 no se acepta en el cliente HTTP", "206", true, "Motivo: Status HTTP 206\n"},
    {"transferencia cortada", "roto", true, "Motivo: Error al descargar en paralelo: "},
    {"sin sesión el portal manda al ingreso", "pdf", false, "Motivo: Error al descargar en paralelo: "},
};

TEST_F(Documentos, UnaFallaDejaPendienteYNingunArchivoConNombreFinal) {
  for (const auto& c : kFallas) {
    SCOPED_TRACE(c.etiqueta);
    SetUp();
    pruebas::Guion guion({});
    EXPECT_FALSE(bajar(c.id, kFila, c.con_cookie ? tramelio::MapaCookies{{"JSESSIONID", "abc"}} : tramelio::MapaCookies{}));
    const std::string log = pendientes();
    EXPECT_NE(log.find(std::string(80, '=') + "\nFila: 7\n" + c.motivo), std::string::npos) << log;
    EXPECT_NE(log.find("Texto fila: " + kFila + "\nLink descarga: " + url(c.id) + "\n\n"), std::string::npos) << log;
    EXPECT_EQ(archivos(), std::vector<std::string>{tramelio::kPendientesMultimedia});
  }
}

TEST_F(Documentos, NombreDelServidorSoloAportaUnaExtensionSimple) {
  pruebas::Guion guion({});
  EXPECT_TRUE(bajar("cd"));
  EXPECT_TRUE(bajar("malo", "01/01/2024\nDetalle:\nOtro"));
  EXPECT_EQ(archivos(), (std::vector<std::string>{"2024-01-01 Otro.pdf", "2025-03-05 Autos A Sentencia.MP4"}));
}

// Two jobs that compute one name: one file, written once, and both succeed.
TEST_F(Documentos, DosTrabajosConElMismoNombreNoSePisan) {
  pruebas::Guion guion({});
  bool a = false;
  bool b = false;
  std::thread t1([&] { a = bajar("pdf"); });
  std::thread t2([&] { b = bajar("pdf"); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a && b);
  EXPECT_EQ(archivos(), std::vector<std::string>{kNombrePdf});
  EXPECT_EQ(comun::leer_archivo(comun::unir_ruta(carpeta_, kNombrePdf)), kCuerpo);
}

TEST_F(Documentos, PendientesSinFilaYEnParaleloNoSeMezclan) {
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&, h] {
      for (int i = 0; i < 30; ++i) {
        tramelio::registrar_pendiente(pendientes_, std::nullopt, "línea 1\nlínea 2 de " + std::to_string(h),
                                      "http://x/" + std::to_string(h), "Motivo " + std::to_string(h));
      }
    });
  }
  for (auto& t : hilos) t.join();
  const std::string log = pendientes();
  for (int h = 0; h < 4; ++h) {
    const std::string entrada = std::string(80, '=') + "\nFila: N/D\nMotivo: Motivo " + std::to_string(h) +
                                "\nTexto fila: línea 1\nlínea 2 de " + std::to_string(h) + "\nLink descarga: http://x/" +
                                std::to_string(h) + "\n\n";
    std::size_t veces = 0;
    for (std::size_t pos = 0; (pos = log.find(entrada, pos)) != std::string::npos; pos += entrada.size()) ++veces;
    EXPECT_EQ(veces, 30u) << h;
  }
}

}  // namespace
