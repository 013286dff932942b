// The once-a-day update check: asks the published version feed whether a
// newer build exists for this kind of distribution (installed or portable)
// and hands an update record to the window, which offers the download.
//
// Threads: `chequear_actualizacion` returns at once; the check runs on a
// background thread of its own that does not keep the process alive, and
// the record reaches the caller's function on that thread (the window moves
// it to its UI thread). Every failure of the check is silent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "comun/json.h"
#include "comun/tiempo.h"

namespace update_manager {

using comun::Registro;

// The running version (the project's version in CMakeLists.txt).
inline constexpr std::string_view APP_VERSION = QUELVO_VERSION;

// ---- Versions ------------------------------------------------------------

// Three numbers, most significant first: each "."-separated piece gives the
// digits at its start (none counts 0), padded with zeros to three pieces and
// cut to three. "2.0-beta" is 2.0.0, "1.2.3.4" is 1.2.3, "v1.4" is 0.4.0.
using Version = std::array<std::uint64_t, 3>;
Version parse_version(std::string_view texto);
bool hay_version_mayor(std::string_view online, std::string_view actual);

// ---- Distribution --------------------------------------------------------

// "installer" or "portable", from `distribution.json` in the folder (the
// running executable's folder by default): its `distribution`, trimmed and
// lower-cased; a missing, unreadable or other value means "portable".
std::string detectar_distribucion();
std::string detectar_distribucion(const std::string& carpeta);

// ---- The network check ---------------------------------------------------

// Where and for whom to ask.
struct OrigenActualizacion {
  std::string version_url;       // the feed
  std::string carpeta_programa;  // where distribution.json may stand
  std::string version_actual;    // the version to compare with
};

// The feed of the settings (QUELVO_VERSION_URL), the running program's
// folder and APP_VERSION.
OrigenActualizacion origen_predeterminado();

// Whether the feed's download address may be opened in the user's browser:
// only http:// and https:// addresses (never file:, javascript: or others).
bool es_direccion_web(std::string_view url);

// GETs the feed (8 seconds and 256 KiB at most) and answers the update record
// (`distribution`, `current_version`, `latest_version`, `download_url`,
// `changelog`, `mandatory`), or nothing when the feed offers no newer build
// for this distribution, or none with a usable address. Throws on a network
// failure, an error status, a body past the size or one that is not JSON.
std::optional<Registro> obtener_info_actualizacion();
std::optional<Registro> obtener_info_actualizacion(const OrigenActualizacion& origen);

// ---- Once a day ----------------------------------------------------------

// Whether the stored date of the last check is today; a missing or damaged
// file counts as no check made today.
bool ya_chequeo_hoy(comun::Instante ahora = comun::Reloj::now());
// Stores today's date and time (`fecha`, `hora`), replacing the file atomically.
void registrar_chequeo_hoy(comun::Instante ahora = comun::Reloj::now());
// The line that names a memory file that is there but cannot be taken (not
// JSON, or no object), which the check leaves as it is and then makes at
// every start; nothing when the file reads or is missing.
std::optional<std::string> memoria_de_chequeo_ilegible();

// ---- The background check ------------------------------------------------

using EntregarActualizacion = std::function<void(const Registro& actualizacion)>;

// The check itself: asks the feed, stores today's date whatever the result
// (unless the memory file cannot be taken: it is not written over), and
// hands a record, if one came back, to `entregar`. Never throws.
void ejecutar_chequeo_actualizacion(const EntregarActualizacion& entregar, const OrigenActualizacion& origen);

// Does nothing (false) when today's check was already made; otherwise runs
// the check on a detached thread and answers true at once.
bool chequear_actualizacion(EntregarActualizacion entregar);
bool chequear_actualizacion(EntregarActualizacion entregar, OrigenActualizacion origen);

// ---- The dialog ------------------------------------------------------------

// What the window's yes/no question over the main window says for an update
// record: "Actualización disponible" or, when mandatory, "Actualización
// obligatoria"; the kind word and the sentence of the distribution; the
// "Mejoras:" block only with a changelog. The sentence of what comes after
// the download is the system's: Windows replaces its EXE or runs its
// installer; Linux installs the Debian package "quelvo" over the old one.
enum class Sistema { windows, gnu_linux };
#ifdef _WIN32
inline constexpr Sistema kSistemaActual = Sistema::windows;
#else
inline constexpr Sistema kSistemaActual = Sistema::gnu_linux;
#endif
struct DialogoActualizacion {
  std::string titulo;
  std::string mensaje;
  bool obligatoria = false;
  std::string download_url;
};
DialogoActualizacion dialogo_actualizacion(const Registro& actualizacion, Sistema sistema = kSistemaActual);

// The warning shown before the application closes on a declined mandatory update.
inline constexpr std::string_view kTituloActualizacionRequerida = "Actualización requerida";
inline constexpr std::string_view kTextoActualizacionRequerida =
    "Esta versión quedó desactualizada. Para continuar usando Quelvo, instalá la última versión.";

}  // namespace update_manager
