#include "navegador/cdp/lanzamiento.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>

#include "navegador/cdp/proceso.h"

namespace navegador::cdp {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 text at this library's interface; on Windows a narrow
// string must not reach std::filesystem::path unconverted.
fs::path ruta_de(std::string_view texto) { return fs::path(std::u8string(texto.begin(), texto.end())); }

std::string texto_de(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string unir(std::string_view base, std::string_view componente) {
  return texto_de(ruta_de(base) / ruta_de(componente));
}

// A fresh profile asks nothing and does not slow down pages that are not in
// front.
const char* const kBanderasSilenciosas[] = {
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-client-side-phishing-detection",
    "--metrics-recording-only",
    "--disable-breakpad",
    "--password-store=basic",
    "--disable-dev-shm-usage",
    "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
    "--disable-renderer-backgrounding",
    "--disable-hang-monitor",
    "--disable-prompt-on-repost",
    "--disable-popup-blocking",
    "--no-startup-window",
};

// The browser holds the lawyer's session: it talks to the sites the work
// opens and to nobody else. Each of Chrome's own services below called
// Google during a whole download (or while idle a few seconds) on Chromium
// 156, as its network log (--log-net-log) shows, or is one the lawyer never
// uses in this browser.
//
// Two of them have no switch of their own: at every start Chrome lists the
// Google accounts in its cookies (and keeps retrying) whatever the sign-in
// settings say, and, with updates off, still asks on demand for the catalogue
// of its on-device language model. Their servers become an address of this
// computer at a port Chrome refuses to use (1), so those requests end inside
// Chrome, before any lookup or connection.
const char* const kSinLlamadasPropias[] = {
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-domain-reliability",
    "--disable-field-trial-config",
    "--gaia-url=https://127.0.0.1:1",
    "--component-updater=url-source=https://127.0.0.1:1",
    // The form-filling server (asked about every form, the sign-on's too),
    // the page hints and their models, the network clock, casting and
    // translation.
    "--disable-features=AutofillServerCommunication,OptimizationHints,NetworkTimeServiceQuerying,MediaRouter,"
    "DialMediaRouteProvider,Translate",
};

// PDFs are saved as downloads instead of being shown in the built-in viewer.
// No spelling dictionary is fetched from Google (the first field typed into
// asked for one), and a page that does not load is not followed by a lookup
// of google.com to tell whether the network works.
const char* const kPreferencias =
    R"({"plugins":{"always_open_pdf_externally":true},)"
    R"("spellcheck":{"dictionaries":[],"dictionary":""},"alternate_error_pages":{"enabled":false}})";

// Attempts at a free random folder name before giving up.
constexpr int kIntentosNombre = 16;
// Chrome's helpers may hold files of the profile for a moment after the
// browser exits (Windows refuses to delete open files): a few short retries.
constexpr int kIntentosBorrado = 20;
constexpr auto kPausaBorrado = std::chrono::milliseconds(50);

// "{prefix}{pid}-{random}": the owner's id tells a profile left behind by a
// process that died (it could not remove it) from one in use.
std::string nombre_al_azar(const std::string& prefijo) {
  static thread_local std::mt19937_64 generador{std::random_device{}()};
  static const char kLetras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> letra(0, sizeof kLetras - 2);
  std::string nombre = prefijo + std::to_string(id_de_este_proceso()) + "-";
  for (int i = 0; i < 12; ++i) nombre.push_back(kLetras[letra(generador)]);
  return nombre;
}

// A profile holds the cookies of the lawyer's session: one left by a process
// that was killed is removed at the next launch.
// The process id a profile's name carries: nothing when the text is not a
// plain decimal number in the range of this system's ids (a name not ours).
std::optional<unsigned long> id_en_nombre(std::string_view texto) {
  unsigned long long valor = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (texto.empty() || error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
  if (valor == 0 || valor > id_proceso_maximo()) return std::nullopt;
  return static_cast<unsigned long>(valor);
}

void borrar_perfiles_abandonados(const fs::path& base, const std::string& prefijo) {
  std::error_code ec;
  for (const auto& entrada : fs::directory_iterator(base, ec)) {
    const std::string nombre = texto_de(entrada.path().filename());
    if (nombre.rfind(prefijo, 0) != 0) continue;
    const std::string_view resto = std::string_view(nombre).substr(prefijo.size());
    const auto guion = resto.find('-');
    if (guion == std::string_view::npos) continue;
    const std::optional<unsigned long> duenio = id_en_nombre(resto.substr(0, guion));
    if (duenio && !proceso_vivo(*duenio)) borrar_perfil(texto_de(entrada.path()));
  }
}

bool es_archivo(const std::string& ruta) {
  std::error_code ec;
  return fs::is_regular_file(ruta_de(ruta), ec);
}

// Chrome's temporary area, inside the profile: what Chrome leaves there when
// it is killed (its org.chromium.Chromium.* folder with the socket of its
// single instance, its shared memory) goes away with the profile.
std::string temporales_de(const std::string& perfil) { return unir(perfil, "tmp"); }

#ifndef _WIN32
// Chrome puts the socket of its single instance in a folder of its temporary
// area, "{area}/org.chromium.Chromium.XXXXXX/SingletonSocket" (the longest
// such name in the Chrome family), and aborts at start when that path does
// not fit a socket address (108 bytes, the final NUL included).
constexpr std::size_t kLargoMaximoSocket = 107;
constexpr std::size_t kLargoSocketEnElArea =
    std::string_view("/org.chromium.Chromium.XXXXXX/SingletonSocket").size();

bool cabe_el_socket(const std::string& area) { return area.size() + kLargoSocketEnElArea <= kLargoMaximoSocket; }
#endif

void crear_carpetas(const std::string& ruta) {
  std::error_code ec;
  fs::create_directories(ruta_de(ruta), ec);
  if (ec) throw ErrorLanzamiento("No pude crear " + ruta + ": " + ec.message());
}

// The profile is brand new and Chrome not started yet: nobody else reads it,
// so a plain write is enough.
void escribir_archivo(const std::string& ruta, std::string_view contenido) {
  std::ofstream salida(ruta_de(ruta), std::ios::binary | std::ios::trunc);
  salida.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
  salida.close();
  if (!salida) throw ErrorLanzamiento("No pude escribir " + ruta);
}

char en_mayuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool empieza_con(std::string_view texto, std::string_view prefijo, bool sin_mayusculas) {
  if (texto.size() < prefijo.size()) return false;
  for (std::size_t i = 0; i < prefijo.size(); ++i) {
    const char a = sin_mayusculas ? en_mayuscula(texto[i]) : texto[i];
    const char b = sin_mayusculas ? en_mayuscula(prefijo[i]) : prefijo[i];
    if (a != b) return false;
  }
  return true;
}

std::string_view nombre_de(std::string_view entrada) {
  // Windows keeps per-drive folders in entries such as "=C:=C:\Expedientes": their
  // name starts after the leading "=".
  return entrada.substr(0, entrada.find('=', 1));
}

std::string buscada(const std::string& ruta, const std::string& ajuste) {
  if (es_archivo(ruta)) return ruta;
  if (ajuste.empty()) throw ErrorLanzamiento("No encontré Chrome en \"" + ruta + "\". Revisá la ruta.");
  throw ErrorLanzamiento("No encontré Chrome en \"" + ruta + "\" (" + ajuste +
                         "). Revisá la ruta o indicá otra con " + ajuste + ".");
}

}  // namespace

std::vector<std::string> entorno_del_hijo(const std::vector<std::string>& actual, const CambiosEntorno& cambios,
                                          bool sin_mayusculas) {
  const auto se_quita = [&](std::string_view nombre) {
    for (const auto& prefijo : cambios.prefijos_a_quitar) {
      if (empieza_con(nombre, prefijo, sin_mayusculas)) return true;
    }
    for (const auto& [definido, valor] : cambios.a_definir) {
      if (nombre.size() == definido.size() && empieza_con(nombre, definido, sin_mayusculas)) return true;
    }
    return false;
  };
  std::vector<std::string> entorno;
  for (const auto& entrada : actual) {
    if (!se_quita(nombre_de(entrada))) entorno.push_back(entrada);
  }
  for (const auto& [nombre, valor] : cambios.a_definir) entorno.push_back(nombre + "=" + valor);
  return entorno;
}

CambiosEntorno entorno_chrome(const OpcionesLanzamiento& opciones, const std::string& perfil) {
  CambiosEntorno cambios;
  cambios.prefijos_a_quitar = opciones.sin_variables_con_prefijo;
#ifndef _WIN32
  // Without these, Chrome keeps crash reports and settings under
  // ~/.config/chromium, caches under ~/.cache and its certificate store under
  // ~/.local/share/pki, outside the profile that is removed at close.
  cambios.a_definir = {{"XDG_CONFIG_HOME", unir(perfil, "config")},
                       {"XDG_CACHE_HOME", unir(perfil, "cache")},
                       {"XDG_DATA_HOME", unir(perfil, "datos")}};
#endif
  const std::string temporales = temporales_de(perfil);
#ifndef _WIN32
  // Under a temporary area too deep for the socket, Chrome keeps the one it
  // inherits (as it would on its own) rather than not start.
  if (!cabe_el_socket(temporales)) return cambios;
#endif
  for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) cambios.a_definir.emplace_back(variable, temporales);
  return cambios;
}

std::vector<std::string> argumentos_chrome(const OpcionesLanzamiento& opciones, const std::string& perfil,
                                           bool superusuario) {
  std::vector<std::string> argumentos{"--user-data-dir=" + perfil,
                                      "--crash-dumps-dir=" + unir(perfil, "informes")};
  argumentos.insert(argumentos.end(), std::begin(kBanderasSilenciosas), std::end(kBanderasSilenciosas));
  argumentos.insert(argumentos.end(), std::begin(kSinLlamadasPropias), std::end(kSinLlamadasPropias));
  if (opciones.headless) argumentos.emplace_back("--headless=new");
  // Chrome refuses to start as root with its sandbox on; users are never root.
  if (superusuario) argumentos.emplace_back("--no-sandbox");
  argumentos.insert(argumentos.end(), opciones.argumentos.begin(), opciones.argumentos.end());
  return argumentos;
}

PerfilTemporal::PerfilTemporal(const std::string& prefijo) {
  const fs::path base = fs::temp_directory_path();
  borrar_perfiles_abandonados(base, prefijo);
  for (int intento = 0; intento < kIntentosNombre && ruta_.empty(); ++intento) {
    const fs::path candidata = base / ruta_de(nombre_al_azar(prefijo));
    std::error_code ec;
    if (fs::create_directory(candidata, ec) && !ec) {
      // Readable by its owner only: it will hold the session's cookies.
      fs::permissions(candidata, fs::perms::owner_all, fs::perm_options::replace, ec);
      ruta_ = texto_de(candidata);
    }
  }
  if (ruta_.empty()) throw ErrorLanzamiento("No pude crear la carpeta temporal del perfil de Chrome");
  try {
    crear_carpetas(temporales_de(ruta_));
    crear_carpetas(unir(ruta_, "Default"));
    escribir_archivo(unir(unir(ruta_, "Default"), "Preferences"), kPreferencias);
  } catch (const std::exception& e) {
    borrar_perfil(ruta_);
    throw ErrorLanzamiento(std::string("No pude preparar el perfil temporal de Chrome: ") + e.what());
  }
}

PerfilTemporal::~PerfilTemporal() {
  if (!ruta_.empty()) borrar_perfil(ruta_);
}

std::string PerfilTemporal::soltar() { return std::exchange(ruta_, std::string()); }

bool borrar_perfil(const std::string& ruta) {
  const fs::path p = ruta_de(ruta);
  for (int intento = 0; intento < kIntentosBorrado; ++intento) {
    std::error_code ec;
    fs::remove_all(p, ec);
    if (!fs::exists(p, ec)) return true;
    std::this_thread::sleep_for(kPausaBorrado);
  }
  return false;
}

std::string encontrar_chrome(const OpcionesLanzamiento& opciones) {
  if (!opciones.ejecutable.empty()) return buscada(opciones.ejecutable, opciones.ajuste_chrome);
  const auto ubicaciones = ubicaciones_chrome();
  if (!ubicaciones.empty()) return ubicaciones.front();
  const std::string pista = pista_ajuste_chrome(opciones, " o indicá la ruta de chrome.exe (o de chromium) con");
  throw ErrorLanzamiento("No encontré Google Chrome en este equipo. Instalalo" + (pista.empty() ? "." : pista));
}

std::string pista_ajuste_chrome(const OpcionesLanzamiento& opciones, const std::string& pedido) {
  return opciones.ajuste_chrome.empty() ? std::string() : pedido + " " + opciones.ajuste_chrome + ".";
}

}  // namespace navegador::cdp
