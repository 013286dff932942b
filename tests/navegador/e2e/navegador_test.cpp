// The browser as a whole: a failed launch explains itself, no TCP port is
// ever opened, the temporary profile goes away, a Chrome killed under us
// ends every wait at once, contexts keep their cookies apart, and downloads
// are saved where asked.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <utility>
#include <sstream>
#include <thread>

#include "comun/ajustes.h"
#include "sitio.h"
#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/procesos_linux.h"

namespace {

namespace fs = std::filesystem;
using navegador::Milisegundos;

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool vivo(int pid) {
  const std::string stat = leer("/proc/" + std::to_string(pid) + "/stat");
  const auto cierre = stat.rfind(')');
  return cierre != std::string::npos && stat.substr(cierre + 2, 1) != "Z";
}

// Still running a while after it was killed: a killed process takes a moment
// to finish dying, longer on a loaded machine.
bool sigue_vivo(int pid) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (vivo(pid)) {
    if (std::chrono::steady_clock::now() >= limite) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::set<std::string> sockets_de(int pid) {
  std::set<std::string> inodos;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string destino = fs::read_symlink(e.path(), ec).string();
    if (destino.rfind("socket:[", 0) == 0) inodos.insert(destino.substr(8, destino.size() - 9));
  }
  return inodos;
}

std::set<std::string> inodos_escuchando() {
  std::set<std::string> inodos;
  for (const char* tabla : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lineas(leer(tabla));
    std::string linea;
    std::getline(lineas, linea);  // the heading
    while (std::getline(lineas, linea)) {
      std::istringstream campos(linea);
      std::string sl, local, remota, estado, colas, temporizador, reintentos, uid, espera, inodo;
      campos >> sl >> local >> remota >> estado >> colas >> temporizador >> reintentos >> uid >> espera >> inodo;
      if (estado == "0A") inodos.insert(inodo);  // 0A: LISTEN
    }
  }
  return inodos;
}

std::string perfil_de(int pid) {
  for (const auto& a : pruebas::argumentos_de_proceso(pid)) {
    if (a.rfind("--user-data-dir=", 0) == 0) return a.substr(16);
  }
  return "";
}

const char* const kPagina = R"html(<!doctype html><html><head><title>Inicio</title></head><body>
<a id="pdf" href="/doc.pdf">PDF</a>
<a id="adjunto" href="/adjunto">Adjunto</a>
<a id="cortado" href="/cortado">Cortado</a>
<a id="pdf-blank" href="/doc.pdf?nueva=1" target="_blank">PDF en pestaña nueva</a>
<button id="blob-pdf" onclick="window.open(window.URL.createObjectURL(new Blob(['%PDF-1.4 en memoria'], {type: 'application/pdf'})))">PDF en memoria</button>
<button id="blob-html" onclick="window.open(window.URL.createObjectURL(new Blob(['<p>cédula en memoria</p>'], {type: 'text/html'})))">HTML en memoria</button>
<button id="tarde" onclick="setTimeout(function () { window.open(window.URL.createObjectURL(new Blob(['<p>tarde</p>'], {type: 'text/html'}))); }, 1500)">Visor que tarda</button>
<script>document.cookie = "js=si; path=/";</script>
</body></html>)html";

const std::string kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
const std::string kBinario = std::string("binario\0con\0ceros\xff\xfe", 20);

std::unique_ptr<pruebas::Sitio> sitio_con_archivos() {
  return std::make_unique<pruebas::Sitio>(std::map<std::string, std::string>{{"/", kPagina}}, [](httplib::Server& s) {
    s.Get("/doc.pdf", [](const httplib::Request&, httplib::Response& r) { r.set_content(kPdf, "application/pdf"); });
    s.Get("/adjunto", [](const httplib::Request&, httplib::Response& r) {
      r.set_header("Content-Disposition", "attachment; filename=\"informe final.txt\"");
      r.set_content(kBinario, "application/octet-stream");
    });
    // Promises more than it sends: a first part, a pause (the download is
    // under way by then), and it hangs up.
    s.Get("/cortado", [](const httplib::Request&, httplib::Response& r) {
      r.set_header("Content-Disposition", "attachment; filename=\"cortado.bin\"");
      r.set_content_provider(1000000, "application/octet-stream",
                             [](std::size_t desde, std::size_t, httplib::DataSink& sumidero) {
                               if (desde > 0) {
                                 std::this_thread::sleep_for(Milisegundos(300));
                                 return false;
                               }
                               const std::string parte(100000, 'p');
                               return sumidero.write(parte.data(), parte.size());
                             });
    });
    s.Get("/poner", [](const httplib::Request&, httplib::Response& r) {
      r.set_header("Set-Cookie", "sesion=abc123; Path=/; HttpOnly");
      r.set_header("Set-Cookie", "recordar=1; Path=/; Max-Age=3600");
      r.set_content(kPagina, "text/html; charset=utf-8");
    });
    s.Get("/eco", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content("<p id='c'>" + q.get_header_value("Cookie") + "</p>", "text/html; charset=utf-8");
    });
  });
}

// ---- Launch ------------------------------------------------------------------

// An environment variable pointed at a fresh folder of this test alone,
// restored afterwards.
class CarpetaDePrueba {
 public:
  explicit CarpetaDePrueba(const char* variable, std::string ruta = "")
      : variable_(variable),
        ruta_(ruta.empty() ? pruebas::carpeta_temporal_nueva(variable) : std::move(ruta)),
        habia_(comun::variable_entorno_definida(variable)),
        anterior_(comun::variable_entorno(variable)) {
    comun::definir_variable_entorno(variable_, ruta_);
  }
  ~CarpetaDePrueba() {
    if (habia_) {
      comun::definir_variable_entorno(variable_, anterior_);
    } else {
      ::unsetenv(variable_);
    }
  }
  CarpetaDePrueba(const CarpetaDePrueba&) = delete;
  CarpetaDePrueba& operator=(const CarpetaDePrueba&) = delete;
  const std::string& ruta() const { return ruta_; }
  // Everything inside, as paths relative to the folder.
  std::vector<std::string> contenido() const {
    std::vector<std::string> dentro;
    for (const auto& e : fs::recursive_directory_iterator(ruta_))
      dentro.push_back(fs::relative(e.path(), ruta_).string());
    return dentro;
  }

 private:
  const char* variable_;
  std::string ruta_;
  bool habia_;
  std::string anterior_;
};

// The temporary area of this test alone, so that leftovers can be counted;
// short, as a user's is, so that Chrome's own temporary files can live in
// its profile.
class AreaTemporal : public CarpetaDePrueba {
 public:
  AreaTemporal() : CarpetaDePrueba("TMPDIR", pruebas::carpeta_temporal_corta()) {}
  std::size_t perfiles() const { return contenido().size(); }
  // What is directly inside, by name.
  std::set<std::string> nombres() const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(ruta())) n.insert(e.path().filename().string());
    return n;
  }
};

std::string hijos_de_este_proceso() {
  std::string hijos;
  for (const auto& t : fs::directory_iterator("/proc/self/task")) hijos += leer(t.path() / "children");
  return hijos;
}

TEST(Lanzamiento, UnChromeQueNoArrancaSeExplicaYNoDejaRastros) {
  AreaTemporal area;
  const std::string guiones = pruebas::carpeta_temporal_nueva("guiones");
  auto guion = [&](const std::string& nombre, const std::string& texto, bool ejecutable = true) {
    const std::string ruta = guiones + "/" + nombre;
    std::ofstream(ruta) << texto;
    ::chmod(ruta.c_str(), ejecutable ? 0755 : 0644);
    return ruta;
  };
  struct Caso {
    const char* nombre;
    std::string ejecutable;
    std::string dice;  // besides the setting's name
  };
  const std::vector<Caso> casos = {
      {"no_existe", "/no/existe/chrome", "/no/existe/chrome"},
      {"no_es_ejecutable", guion("sin-permiso", "#!/bin/sh\n", false), "No pude ejecutar Chrome"},
      {"sale_enseguida", guion("falla", "#!/bin/sh\necho 'falla simulada de arranque' >&2\nexit 3\n"),
       "falla simulada de arranque"},
      {"no_contesta", guion("mudo", "#!/bin/sh\necho 'me quedo callado' >&2\nexec sleep 60\n"), "me quedo callado"},
  };
  // The caller's words for its setting, when it gives them, close the message.
  for (const std::string ajuste : {"la variable CHROME_DE_ESTA_PRUEBA", ""}) {
    for (const auto& caso : casos) {
      SCOPED_TRACE(std::string(caso.nombre) + (ajuste.empty() ? " sin ajuste" : " con ajuste"));
      navegador::OpcionesLanzamiento opciones;
      opciones.ejecutable = caso.ejecutable;
      opciones.ajuste_chrome = ajuste;
      opciones.tiempo_arranque = Milisegundos(1500);
      try {
        pruebas::lanzar_sin_ventana(opciones);
        FAIL() << "no debió arrancar";
      } catch (const navegador::ErrorLanzamiento& e) {
        const std::string mensaje = e.what();
        EXPECT_NE(mensaje.find(caso.dice), std::string::npos) << mensaje;
        if (ajuste.empty()) {
          EXPECT_EQ(mensaje.find("variable"), std::string::npos) << mensaje;
        } else {
          EXPECT_NE(mensaje.find(ajuste + "."), std::string::npos) << mensaje;
        }
      }
      EXPECT_EQ(area.perfiles(), 0u) << "el perfil temporal se borra también cuando falla";
      EXPECT_EQ(hijos_de_este_proceso(), "") << "ningún proceso queda vivo ni sin recoger";
    }
  }
}

// Which Chrome to start is the caller's to say: the program's own settings
// never reach the layer from the environment.
TEST(Lanzamiento, ElAjusteDelProgramaNoCambiaQueChromeArranca) {
  const char* const kAjuste = "QUELVO_CHROME";
  comun::definir_variable_entorno(kAjuste, "/no/existe/chrome");
  std::unique_ptr<navegador::Navegador> navegador;
  EXPECT_NO_THROW(navegador = pruebas::lanzar_sin_ventana());
  ::unsetenv(kAjuste);
}

TEST(Lanzamiento, SinPuertoTcpConPerfilTemporalQueSeBorraAlCerrar) {
  AreaTemporal area;
  const auto sitio = sitio_con_archivos();
  auto navegador = pruebas::lanzar_sin_ventana();
  const int pid = navegador->pid();
  auto pagina = navegador->nuevo_contexto().nueva_pagina();
  pagina.ir_a(sitio->url("/"));

  const auto args = pruebas::argumentos_de_proceso(pid);
  EXPECT_NE(std::find(args.begin(), args.end(), "--remote-debugging-pipe"), args.end());
  for (const auto& a : args) EXPECT_EQ(a.find("--remote-debugging-port"), std::string::npos) << a;

  const auto escuchando = inodos_escuchando();
  const auto arbol = pruebas::arbol_de_procesos(pid);
  EXPECT_GT(arbol.size(), 1u) << "Chrome y sus procesos hijos";
  for (const int p : arbol) {
    for (const auto& inodo : sockets_de(p)) {
      EXPECT_EQ(escuchando.count(inodo), 0u) << "el proceso " << p << " de Chrome escucha en un puerto TCP";
    }
  }

  const std::string perfil = perfil_de(pid);
  ASSERT_FALSE(perfil.empty());
  EXPECT_EQ(fs::path(perfil).parent_path(), fs::path(area.ruta()));
  EXPECT_NE(leer(fs::path(perfil) / "Default" / "Preferences").find("always_open_pdf_externally"), std::string::npos);

  navegador->cerrar();
  EXPECT_FALSE(fs::exists(perfil));
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "Chrome terminó y fue recogido";
  // Helpers that outlived the browser are orphans whose reaping belongs to
  // the system; they must be dead, not still running.
  for (const int p : arbol) EXPECT_FALSE(sigue_vivo(p)) << "el proceso " << p << " de Chrome sigue vivo";
  EXPECT_FALSE(navegador->conectado());
  EXPECT_NO_THROW(navegador->cerrar()) << "cerrar dos veces no es un error";
}

// Chrome keeps crash reports, settings, caches, its certificate store and
// temporary folders outside its profile unless told otherwise: with the
// session gone, nothing of it may stay in the user's home or temporary area.
TEST(Lanzamiento, NadaQuedaEnLaCarpetaPersonalNiEnLaTemporal) {
  AreaTemporal area;
  const CarpetaDePrueba personal("HOME");
  const auto sitio = sitio_con_archivos();
  auto navegador = pruebas::lanzar_sin_ventana();
  auto contexto = navegador->nuevo_contexto(true);
  auto pagina = contexto.nueva_pagina();
  pagina.ir_a(sitio->url("/poner"));
  contexto.esperar_descarga([&] { pagina.localizar("#adjunto").click(); }).guardar_como(
      pruebas::carpeta_temporal_nueva("guardada") + "/informe.txt");
  navegador->cerrar();
  EXPECT_EQ(personal.contenido(), std::vector<std::string>{});
  EXPECT_EQ(area.contenido(), std::vector<std::string>{});
}

// A process killed while it drove Chrome could not remove its profile, with
// the session's cookies in it: the next launch does; a live owner's stays.
TEST(Lanzamiento, LosPerfilesDeProcesosMuertosSeBorranAlLanzar) {
  AreaTemporal area;
  const pid_t muerto = ::fork();
  if (muerto == 0) ::_exit(0);
  ::waitpid(muerto, nullptr, 0);
  navegador::OpcionesLanzamiento opciones;
  opciones.prefijo_perfil = "perfil-de-prueba-";
  const fs::path abandonado = fs::path(area.ruta()) / ("perfil-de-prueba-" + std::to_string(muerto) + "-abandonado");
  const fs::path en_uso = fs::path(area.ruta()) / ("perfil-de-prueba-" + std::to_string(::getppid()) + "-en-uso");
  const fs::path ajeno = fs::path(area.ruta()) / "perfil-de-prueba-sin-dueno";
  // No process can have this id; reading it must not stop the launch.
  const fs::path id_imposible = fs::path(area.ruta()) / "perfil-de-prueba-99999999999999999999-largo";
  // Another program's, by its name.
  const fs::path otro_prefijo = fs::path(area.ruta()) / ("otro-perfil-" + std::to_string(muerto) + "-abandonado");
  for (const auto& carpeta : {abandonado, en_uso, ajeno, id_imposible, otro_prefijo}) {
    fs::create_directories(carpeta / "Default");
    comun::escribir_archivo_atomico((carpeta / "Default" / "Cookies").string(), "sesión");
  }
  auto navegador = pruebas::lanzar_sin_ventana(opciones);
  EXPECT_FALSE(fs::exists(abandonado));
  EXPECT_TRUE(fs::exists(en_uso));
  EXPECT_TRUE(fs::exists(ajeno));
  EXPECT_TRUE(fs::exists(id_imposible));
  EXPECT_TRUE(fs::exists(otro_prefijo));
  EXPECT_EQ(fs::path(perfil_de(navegador->pid())).filename().string().rfind("perfil-de-prueba-", 0), 0u);
  const std::string propio = perfil_de(navegador->pid());
  EXPECT_EQ(fs::status(propio).permissions() & fs::perms::all, fs::perms::owner_all);
  navegador->cerrar();
}

// Killed, Chrome cannot clear its own temporary files (its
// org.chromium.Chromium.* folder, with the socket of its single instance):
// they go with the profile, and what else is in the temporary area, even
// under a name like Chrome's, stays.
TEST(Lanzamiento, SiChromeMuereLoQueEsperabaFallaEnseguida) {
  AreaTemporal area;
  const std::set<std::string> ajenas = {"org.chromium.Chromium.ajena", "otra-carpeta"};
  for (const auto& nombre : ajenas) fs::create_directories(fs::path(area.ruta()) / nombre / "adentro");
  auto navegador = pruebas::lanzar_sin_ventana();
  auto contexto = navegador->nuevo_contexto();
  auto pagina = contexto.nueva_pagina();
  const std::string perfil = perfil_de(navegador->pid());
  // Only the browser's death can end this wait before its 30 seconds.
  auto espera = std::async(std::launch::async, [&] { pagina.evaluar("new Promise(() => {})"); });
  std::this_thread::sleep_for(Milisegundos(200));
  ::kill(navegador->pid(), SIGKILL);
  ASSERT_EQ(espera.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW(espera.get(), navegador::NavegadorCerrado);
  EXPECT_FALSE(navegador->conectado());
  EXPECT_THROW(contexto.nueva_pagina(), navegador::NavegadorCerrado);
  EXPECT_THROW(pagina.titulo(), navegador::NavegadorCerrado);
  EXPECT_TRUE(pagina.cerrada());
  navegador->cerrar();
  EXPECT_FALSE(fs::exists(perfil));
  EXPECT_EQ(area.nombres(), ajenas);
  for (const auto& nombre : ajenas) EXPECT_TRUE(fs::exists(fs::path(area.ruta()) / nombre / "adentro")) << nombre;
}

// ---- Contexts: cookies and downloads -----------------------------------------

class Contextos : public pruebas::ConNavegador {
 protected:
  static void SetUpTestSuite() { abrir(sitio_con_archivos()); }
};

TEST_F(Contextos, CadaContextoTieneSusCookies) {
  pagina().ir_a(sitio().url("/poner"));
  pagina().ir_a(sitio().url("/eco"));
  EXPECT_NE(pagina().localizar("#c").texto_interno().find("sesion=abc123"), std::string::npos);

  auto otro = navegador().nuevo_contexto();
  auto ajena = otro.nueva_pagina();
  ajena.ir_a(sitio().url("/eco"));
  EXPECT_EQ(ajena.localizar("#c").texto_interno(), "");
  EXPECT_TRUE(otro.cookies().empty());

  std::map<std::string, navegador::Cookie> por_nombre;
  for (const auto& c : contexto().cookies()) por_nombre[c.nombre] = c;
  ASSERT_EQ(por_nombre.size(), 3u);
  const auto& sesion = por_nombre.at("sesion");
  EXPECT_EQ(sesion.valor, "abc123");
  EXPECT_EQ(sesion.dominio, "127.0.0.1");
  EXPECT_EQ(sesion.ruta, "/");
  EXPECT_TRUE(sesion.solo_http);
  EXPECT_FALSE(sesion.segura);
  EXPECT_EQ(sesion.expira, -1);
  EXPECT_GT(por_nombre.at("recordar").expira, static_cast<double>(std::time(nullptr)));
  EXPECT_FALSE(por_nombre.at("js").solo_http) << "también las que pone la página";
  otro.cerrar();
}

TEST_F(Contextos, UnaDescargaSeGuardaDondeSePide) {
  pagina().ir_a(sitio().url("/"));
  const std::string carpeta = pruebas::carpeta_temporal_nueva("guardadas");
  struct Caso {
    const char* enlace;
    std::string url;
    std::string nombre;
    std::string bytes;
  };
  const std::vector<Caso> casos = {
      {"#pdf", sitio().url("/doc.pdf"), "doc.pdf", kPdf},
      {"#adjunto", sitio().url("/adjunto"), "informe final.txt", kBinario},
      {"#pdf-blank", sitio().url("/doc.pdf?nueva=1"), "doc.pdf", kPdf},
      {"#blob-pdf", "blob:" + sitio().url(""), ".pdf", "%PDF-1.4 en memoria"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.enlace);
    auto descarga = contexto().esperar_descarga([&] { pagina().localizar(caso.enlace).click(); });
    EXPECT_EQ(descarga.url().rfind(caso.url, 0), 0u) << descarga.url();
    EXPECT_TRUE(descarga.nombre_sugerido().size() >= caso.nombre.size() &&
                descarga.nombre_sugerido().compare(descarga.nombre_sugerido().size() - caso.nombre.size(),
                                                   caso.nombre.size(), caso.nombre) == 0)
        << descarga.nombre_sugerido();
    const std::string destino = carpeta + "/" + std::string(caso.enlace + 1) + ".bin";
    std::ofstream(destino) << "lo que había antes";
    descarga.guardar_como(destino);
    EXPECT_EQ(leer(destino), caso.bytes);
    const std::string copia = carpeta + "/copia-" + std::string(caso.enlace + 1);
    descarga.guardar_como(copia);
    EXPECT_EQ(leer(copia), caso.bytes) << "guardarla otra vez la copia";
    EXPECT_EQ(leer(destino), caso.bytes);
  }
  EXPECT_THROW(navegador().nuevo_contexto().esperar_descarga([] {}, Milisegundos(100)), navegador::Error);

  // A transfer that breaks is an error, and leaves nothing under the name;
  // and the context just made, which refuses downloads, leaves this one
  // receiving them.
  auto cortada = contexto().esperar_descarga([&] { pagina().localizar("#cortado").click(); });
  const std::string destino = carpeta + "/cortado.bin";
  try {
    cortada.guardar_como(destino);
    FAIL() << "una descarga cortada no se guarda";
  } catch (const navegador::TiempoAgotado& e) {
    FAIL() << e.what();
  } catch (const navegador::Error& e) {
    EXPECT_NE(std::string(e.what()).find("se canceló"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(destino));
}

// A blob: address can be read only by the page that holds it: from inside.
TEST_F(Contextos, UnBlobSeLeeDesdeSuPropiaPaginaYUnPdfEnMemoriaSeDescarga) {
  pagina().ir_a(sitio().url("/"));
  auto visor = contexto().esperar_pagina_nueva([&] { pagina().localizar("#blob-html").click(); });
  visor.esperar_carga(navegador::Carga::load);
  EXPECT_EQ(visor.url().rfind("blob:", 0), 0u) << visor.url();
  const navegador::Json base64 = visor.evaluar(
      "fetch(location.href).then(r => r.blob()).then(b => new Promise((listo) => {"
      " const f = new FileReader(); f.onload = () => listo(f.result.split(',')[1]); f.readAsDataURL(b); }))");
  EXPECT_EQ(base64, "PHA+Y8OpZHVsYSBlbiBtZW1vcmlhPC9wPg==");  // "<p>cédula en memoria</p>"
  // The tab a PDF opens in becomes a download, and Chrome closes that tab:
  // waiting for its document must not wait for one that never comes.
  std::optional<navegador::Pagina> pestana;
  auto descarga = contexto().esperar_descarga(
      [&] { pestana = contexto().esperar_pagina_nueva([&] { pagina().localizar("#blob-pdf").click(); }); });
  try {
    pestana->esperar_carga(navegador::Carga::domcontentloaded, Milisegundos(10000));
  } catch (const navegador::TiempoAgotado& e) {
    FAIL() << e.what();
  } catch (const navegador::Error&) {
    // Closed before the wait: as good.
  }
  const std::string destino = pruebas::carpeta_temporal_nueva("blob") + "/cedula.pdf";
  descarga.guardar_como(destino);
  EXPECT_EQ(leer(destino), "%PDF-1.4 en memoria");
}

// One wait for whichever comes first: a control that starts a download, one
// that opens a page, one whose page comes late; nothing, or a context that
// takes no downloads, is an error.
TEST_F(Contextos, UnaAperturaEsLaPaginaOLaDescargaQueLlegaPrimero) {
  pagina().ir_a(sitio().url("/"));
  struct Caso {
    const char* control;
    bool es_descarga;
  };
  for (const Caso& caso : {Caso{"#adjunto", true}, Caso{"#blob-html", false}, Caso{"#tarde", false}}) {
    SCOPED_TRACE(caso.control);
    navegador::Apertura a =
        contexto().esperar_apertura([&] { pagina().localizar(caso.control).click(); }, Milisegundos(10000));
    EXPECT_EQ(a.descarga.has_value(), caso.es_descarga);
    EXPECT_EQ(a.pagina.has_value(), !caso.es_descarga);
    if (a.pagina) a.pagina->cerrar();
  }
  EXPECT_THROW(contexto().esperar_apertura([] {}, Milisegundos(300)), navegador::TiempoAgotado);
  EXPECT_THROW(navegador().nuevo_contexto().esperar_apertura([] {}, Milisegundos(100)), navegador::Error);
}

// In steps: what opened before the mark is never handed for what follows
// it, and what follows is found, a download before a page.
TEST_F(Contextos, LoQueSeAbrioAntesDeLaMarcaNoEsDeLoQueSigue) {
  pagina().ir_a(sitio().url("/"));
  navegador::Apertura previa =
      contexto().esperar_apertura([&] { pagina().localizar("#blob-html").click(); }, Milisegundos(10000));
  ASSERT_TRUE(previa.pagina);
  contexto().esperar_descarga([&] { pagina().localizar("#adjunto").click(); });
  const auto marca = contexto().marcar_aperturas();
  EXPECT_FALSE(contexto().apertura_tras(marca));
  EXPECT_FALSE(contexto().descarga_tras(marca, Milisegundos(300)));

  pagina().localizar("#blob-html").click();
  auto pagina_nueva = contexto().apertura_tras(marca, Milisegundos(10000));
  ASSERT_TRUE(pagina_nueva && pagina_nueva->pagina);
  // A tab opens on about:blank and is at its address only once it has loaded.
  pagina_nueva->pagina->esperar_carga(navegador::Carga::load);
  EXPECT_EQ(pagina_nueva->pagina->url().rfind("blob:", 0), 0u) << pagina_nueva->pagina->url();
  EXPECT_FALSE(contexto().descarga_tras(marca));
  pagina().localizar("#adjunto").click();
  auto descarga = contexto().descarga_tras(marca, Milisegundos(10000));
  ASSERT_TRUE(descarga);
  EXPECT_EQ(descarga->url(), sitio().url("/adjunto"));
  const auto primera = contexto().apertura_tras(marca);
  ASSERT_TRUE(primera);
  EXPECT_TRUE(primera->descarga && !primera->pagina) << "una descarga antes que una página";
  pagina_nueva->pagina->cerrar();
  previa.pagina->cerrar();
}

TEST_F(Contextos, SinDescargaQueEmpieceSeAgotaElTiempo) {
  pagina().ir_a(sitio().url("/"));
  EXPECT_THROW(contexto().esperar_descarga([] {}, Milisegundos(300)), navegador::TiempoAgotado);
}

}  // namespace
