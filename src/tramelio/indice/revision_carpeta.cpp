// The check of a cause folder against its manifest: every listed document
// read again and hashed, and every document the manifest does not know.
// It only reads: a folder checked is a folder left as it was.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "comun/detencion.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"
#include "tramelio/indice.h"
#include "tramelio/progreso.h"

namespace fs = std::filesystem;

namespace tramelio {
namespace {

// What Quelvo itself keeps in a cause folder beside the documents.
bool es_archivo_de_quelvo(const std::string& nombre) {
  // Any name that starts with a dot is passed over too, so a hidden file is not reported as
  // unknown. The other names must match exactly, case included.
  return nombre.empty() || nombre[0] == '.' || nombre == kManifiestoExpediente || nombre == kIndiceExpedienteHtml ||
         nombre == kPendientesMultimedia || nombre == kPendientesSeguimiento;
}

std::set<std::string> documentos_de_la_carpeta(const std::string& carpeta) {
  std::set<std::string> nombres;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(comun::ruta(carpeta), ec)) {
    std::error_code ec_tipo;
    if (!e.is_regular_file(ec_tipo)) continue;
    const std::string nombre = comun::texto_de_ruta(e.path().filename());
    if (!es_archivo_de_quelvo(nombre)) nombres.insert(nombre);
  }
  return nombres;
}

// A link in the folder is followed only when it stays in the folder: the
// check reads what the folder holds, never what a link elsewhere shows.
bool sale_de_la_carpeta(const std::string& carpeta, const std::string& ruta) {
  const fs::path p = comun::ruta(ruta);
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(p, ec))) return false;
  const fs::path destino = fs::weakly_canonical(p, ec);
  if (ec) return true;
  // The same folder however it is written (a link to it, a final separator,
  // another case of its letters on Windows).
  const bool en_la_carpeta = fs::equivalent(destino.parent_path(), comun::ruta(carpeta), ec);
  return ec || !en_la_carpeta;
}

// True when the document is as it was saved.
bool revisar_documento(RevisionCarpeta& r, const std::string& carpeta, const EntradaIndice& e) {
  const std::string ruta = comun::unir_ruta(carpeta, e.archivo);
  if (!es_nombre_en_la_carpeta(e.archivo) || sale_de_la_carpeta(carpeta, ruta)) {
    r.invalidos.push_back(e.archivo);
    return false;
  }
  ++r.archivos_revisados;
  // Only a file is read: a pipe or a device under the document's name would
  // hold the check until someone writes to it, and is no document anyway.
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(comun::ruta(ruta), ec))) {
    r.faltantes.push_back(e.archivo);
    return false;
  }
  std::uint64_t leidos = 0;
  std::string sha;
  try {
    sha = comun::sha256_hex_de_archivo(ruta, &leidos);
  } catch (const comun::ErrorArchivo&) {
    r.faltantes.push_back(e.archivo);
    return false;
  }
  r.bytes_leidos += leidos;
  if (sha == e.sha256 && leidos == e.tamano) return true;
  r.cambiados.push_back(e.archivo);
  return false;
}

// Each document the manifest lists as saved, once (two rows can share one: the same link twice).
std::vector<const EntradaIndice*> documentos_listados(const ManifiestoExpediente& m) {
  std::vector<const EntradaIndice*> listados;
  std::set<std::string> vistos;
  for (const EntradaIndice& e : m.actuaciones) {
    if (e.estado == EstadoActuacion::guardada && vistos.insert(e.archivo).second) listados.push_back(&e);
  }
  return listados;
}

RevisionCarpeta revisar(const std::string& carpeta, progreso::TareaEnCurso& tarea) {
  RevisionCarpeta r;
  r.hay_manifiesto = comun::existe(comun::unir_ruta(carpeta, kManifiestoExpediente));
  const ManifiestoExpediente m = leer_manifiesto(carpeta);
  const std::vector<const EntradaIndice*> listados = documentos_listados(m);
  progreso::CuentaDocumentos& cuenta = tarea.documentos();
  for (std::size_t i = 0; i < listados.size(); ++i) cuenta.encolado();
  std::set<std::string> nombres;
  for (const EntradaIndice* e : listados) {
    // Between two documents: a hearing's video takes seconds to read.
    comun::detener_si_se_pidio();
    nombres.insert(e->archivo);
    const bool intacto = revisar_documento(r, carpeta, *e);
    cuenta.terminado(intacto ? progreso::EstadoDocumento::guardado : progreso::EstadoDocumento::fallido, e->archivo);
  }
  for (const std::string& nombre : documentos_de_la_carpeta(carpeta)) {
    if (!nombres.count(nombre)) r.desconocidos.push_back(nombre);
  }
  const int problemas = static_cast<int>(r.faltantes.size() + r.cambiados.size() + r.invalidos.size());
  tarea.terminar({.guardados = cuenta.guardados(),
                  .fallidos = problemas,
                  .con_error = static_cast<int>(r.desconocidos.size())});
  return r;
}

std::vector<std::string> carpetas_de_causas() {
  std::vector<std::string> carpetas;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(comun::ruta(comun::rutas().SEGUIMIENTO_DIR), ec)) {
    std::error_code ec_tipo;
    if (e.is_directory(ec_tipo)) carpetas.push_back(comun::texto_de_ruta(e.path()));
  }
  std::sort(carpetas.begin(), carpetas.end());
  return carpetas;
}

// Nothing is returned when there are no folders, when the user cancels and when the number is
// wrong. Each case has already printed its message, so the caller just leaves.
std::optional<std::string> elegir_carpeta() {
  const std::vector<std::string> carpetas = carpetas_de_causas();
  if (carpetas.empty()) {
    comun::imprimir("\nTodavía no hay carpetas de causas descargadas.");
    return std::nullopt;
  }
  comun::imprimir("\n=== REVISAR LA CARPETA DE UNA CAUSA ===");
  for (std::size_t i = 0; i < carpetas.size(); ++i) {
    comun::imprimir(std::to_string(i + 1) + ". " + comun::texto_de_ruta(comun::ruta(carpetas[i]).filename()));
  }
  const std::string respuesta = comun::recortar(comun::pedir_linea("\nIngresá el número de la carpeta, o ENTER para cancelar: "));
  if (respuesta.empty()) {
    comun::imprimir("Operación cancelada.");
    return std::nullopt;
  }
  std::size_t n = 0;
  const bool numero = std::all_of(respuesta.begin(), respuesta.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
  // Fewer than ten digits means at most 999999999, which fits even a 32-bit unsigned long, so
  // stoul cannot throw. Other text leaves n at 0, which the range test turns down: "3" picks
  // carpetas[2], while "0" and "2a" are invalid.
  if (numero && respuesta.size() < 10) n = std::stoul(respuesta);
  if (n < 1 || n > carpetas.size()) {
    comun::imprimir("Opción inválida.");
    return std::nullopt;
  }
  return carpetas[n - 1];
}

void listar(std::vector<std::string>& lineas, const char* titulo, const std::vector<std::string>& nombres) {
  for (const std::string& n : nombres) lineas.push_back(std::string("  ") + titulo + comun::texto_visible(n));
}

}  // namespace

RevisionCarpeta revisar_carpeta_causa(const std::string& carpeta) {
  return progreso::correr_como_tarea(
      {.tipo = progreso::TipoTarea::revision_carpeta, .descripcion = comun::texto_de_ruta(comun::ruta(carpeta).filename())},
      [&](progreso::TareaEnCurso& tarea) { return revisar(carpeta, tarea); });
}

std::vector<std::string> lineas_de_revision(const RevisionCarpeta& r) {
  std::vector<std::string> lineas{"Documentos del índice revisados: " + std::to_string(r.archivos_revisados)};
  if (!r.hay_manifiesto) {
    lineas.push_back("Esta carpeta no tiene índice todavía: se arma en la próxima descarga o chequeo de la causa.");
  }
  listar(lineas, "Falta: ", r.faltantes);
  listar(lineas, "Cambió (no es el que se guardó): ", r.cambiados);
  listar(lineas, "No figura en el índice: ", r.desconocidos);
  listar(lineas, "Nombre inválido en el índice (no lo abrí): ", r.invalidos);
  if (r.integra()) {
    lineas.push_back("La carpeta está completa: cada documento es exactamente el que se guardó.");
  } else if (r.hay_manifiesto) {
    lineas.push_back("Revisá los documentos de arriba: la carpeta no coincide con su índice.");
  }
  return lineas;
}

void revisar_carpeta_consola() {
  const std::optional<std::string> carpeta = elegir_carpeta();
  if (!carpeta) return;
  comun::imprimir("Revisando " + *carpeta + " ...");
  const auto inicio = std::chrono::steady_clock::now();
  const RevisionCarpeta r = revisar_carpeta_causa(*carpeta);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  char leido[64];
  // Megabytes of a million bytes here: 2500000 bytes read show as 2.5 MB.
  std::snprintf(leido, sizeof leido, " (%.1f MB en %.1f s)", static_cast<double>(r.bytes_leidos) / 1e6, s);
  const std::vector<std::string> lineas = lineas_de_revision(r);
  for (std::size_t i = 0; i < lineas.size(); ++i) comun::imprimir(lineas[i] + (i == 0 ? leido : ""));
}

}  // namespace tramelio
