#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"
#include "tramelio/reportes.h"

namespace fs = std::filesystem;

namespace tramelio {
namespace {

using comun::Registro;

// The word is looked for with and without the accent, so both "Chequear cédulas" and "chequear
// cedulas" lead to the notices folder.
const std::string& carpeta_de_accion(std::string_view nombre_accion) {
  const std::string accion = comun::a_minusculas(nombre_accion);
  const comun::RutasQuelvo& r = comun::rutas();
  const bool de_cedulas = comun::contiene(accion, "cédulas") || comun::contiene(accion, "cedulas");
  return de_cedulas ? r.REPORTES_CEDULAS_DIR : r.REPORTES_SEGUIMIENTO_DIR;
}

// The JSON reports of the folder, by name, so that among files of the same
// modification time the choice does not depend on the listing's order.
std::vector<fs::path> reportes_json(const fs::path& carpeta) {
  std::vector<fs::path> archivos;
  for (const fs::directory_entry& e : fs::directory_iterator(carpeta)) {
    if (e.is_regular_file() && comun::termina_con(comun::texto_de_ruta(e.path().filename()), ".json")) {
      archivos.push_back(e.path());
    }
  }
  std::sort(archivos.begin(), archivos.end());
  return archivos;
}

// Two reports of one second can share their modification time (the file
// system's clock ticks coarser than a write): their names still tell which
// came last.
std::optional<fs::path> mas_reciente(const std::vector<fs::path>& archivos) {
  std::optional<fs::path> elegido;
  std::pair<fs::file_time_type, OrdenReporte> clave_elegida;
  for (const fs::path& a : archivos) {
    std::pair<fs::file_time_type, OrdenReporte> clave{fs::last_write_time(a), orden_de_reporte(comun::texto_de_ruta(a))};
    if (!elegido || clave > clave_elegida) {
      elegido = a;
      clave_elegida = std::move(clave);
    }
  }
  return elegido;
}

ReporteLeido leer_reporte(const fs::path& archivo) {
  const std::string ruta_json = comun::texto_de_ruta(archivo);
  const Registro data = comun::leer_json(ruta_json);
  // Valid JSON may still be a list or a number; throwing here sends that case to the same log line
  // as a file that does not parse.
  if (!data.is_object()) throw ErrorTramelio(ruta_json + " no contiene un reporte (un objeto JSON)");
  fs::path txt = archivo;
  txt.replace_extension(".txt");
  const std::string ruta_txt = comun::texto_de_ruta(txt);

  ReporteLeido r;
  r.ruta_json = ruta_json;
  // The text file is found by name alone: the same path with its extension changed, and set only
  // if it exists.
  if (comun::existe(ruta_txt)) r.ruta_txt = ruta_txt;
  r.data = data;
  r.tipo = comun::texto_opcional_de(data, "tipo");
  r.resumen = comun::objeto_de(data, "resumen");
  for (const Registro& detalle : comun::lista_de(data, "detalles")) r.detalles.push_back(detalle);
  for (const Registro& error : comun::lista_de(data, "errores")) r.errores.push_back(comun::texto_legible(error));
  return r;
}

// The read-back's soft failure: one log line, nothing read.
template <class Leer>
std::optional<ReporteLeido> leer_o_registrar(const RegistroLinea& registrar, Leer&& leer) {
  try {
    return leer();
  } catch (const std::exception& e) {
    registrar(std::string("No pude leer el último reporte: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<ReporteLeido> leer_reporte_de_corrida(const ReporteDeCorrida& corrida, const RegistroLinea& registrar) {
  if (!corrida.ruta_json) return std::nullopt;
  return leer_o_registrar(registrar, [&] { return std::optional(leer_reporte(comun::ruta(*corrida.ruta_json))); });
}

std::optional<ReporteLeido> obtener_ultimo_reporte(std::string_view nombre_accion, const RegistroLinea& registrar) {
  const fs::path carpeta = comun::ruta(carpeta_de_accion(nombre_accion));
  std::error_code ec;
  if (!fs::is_directory(carpeta, ec)) return std::nullopt;
  return leer_o_registrar(registrar, [&]() -> std::optional<ReporteLeido> {
    const std::optional<fs::path> archivo = mas_reciente(reportes_json(carpeta));
    if (!archivo) return std::nullopt;
    return leer_reporte(*archivo);
  });
}

}  // namespace tramelio
