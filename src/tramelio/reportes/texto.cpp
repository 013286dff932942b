#include <optional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/reportes.h"

namespace tramelio {
namespace {

using comun::Registro;

// The rules of the text report and the console summary are 80 characters wide.
const std::string kReglaDoble(80, '=');
const std::string kReglaSimple(80, '-');
constexpr const char* kMarcaMultimedia = " | ⚠️ multimedia omitido";

// One element of a list member: a map is its members "k=v" joined by " | ",
// the skipped-media flag shown as a mark instead of as a member.
std::string linea_de_elemento(const Registro& elemento) {
  // An element that is not a map, such as an observation, is shown as its bare text.
  if (!elemento.is_object()) return "  - " + comun::texto_legible(elemento);
  std::vector<std::string> partes;
  for (const auto& [clave, valor] : elemento.items()) {
    // The flag is left out of the parts whatever its value, so a false one leaves no trace in the
    // line.
    if (clave != "omitido_multimedia") partes.push_back(clave + "=" + comun::texto_legible(valor));
  }
  std::string linea = "  - " + comun::unir(partes, " | ");
  // The mark carries its own leading separator because it is added after the join.
  if (comun::verdadero_de(elemento, "omitido_multimedia")) linea += kMarcaMultimedia;
  return linea;
}

void agregar_detalle(std::vector<std::string>& lineas, std::size_t numero, const Registro& detalle) {
  // Chars, not "[" and "]": GCC 12 at -O3 takes a one-letter literal before a temporary string for an
  // overlapping copy (-Wrestrict).
  lineas.push_back('[' + std::to_string(numero) + ']');
  if (detalle.is_object()) {
    for (const auto& [clave, valor] : detalle.items()) {
      if (!valor.is_array()) {
        lineas.push_back(clave + ": " + comun::texto_legible(valor));
        continue;
      }
      lineas.push_back(clave + ":");
      for (const Registro& elemento : valor) lineas.push_back(linea_de_elemento(elemento));
    }
  }
  lineas.emplace_back();
}

void agregar_resumen(std::vector<std::string>& lineas, const Registro& resumen) {
  if (!resumen.is_object()) return;
  for (const auto& [clave, valor] : resumen.items()) lineas.push_back(clave + ": " + comun::texto_legible(valor));
}

// The causes a check left without an answer, each with why: its error, else
// the observation that calls its result uncertain. Entries of other kinds
// (notices, page markers) have no cause.
std::vector<std::string> causas_sin_respuesta(const Reporte& reporte) {
  std::vector<std::string> causas;
  for (const Registro& d : reporte.detalles) {
    std::string causa = comun::texto_de(d, "causa");
    if (causa.empty()) continue;
    if (const std::string referencia = comun::texto_de(d, "referencia"); !referencia.empty()) {
      causa += " | " + referencia;
    }
    std::string motivo = comun::texto_de(d, "error");
    for (const Registro& o : comun::lista_de(d, "observaciones")) {
      if (motivo.empty() && o.is_string() && comun::empieza_con(o.get<std::string>(), "Resultado incierto")) {
        motivo = o.get<std::string>();
      }
    }
    if (!motivo.empty()) causas.push_back(causa + ": " + motivo);
  }
  return causas;
}

// A missing value is written as the word None, as Python prints it, so the label never stands
// alone in an open report.
std::string legible(const std::optional<std::string>& texto) { return texto.value_or("None"); }

std::string legible(const std::optional<double>& numero) {
  return numero ? comun::texto_legible(Registro(*numero)) : "None";
}

}  // namespace

std::string texto_reporte_txt(const Reporte& reporte) {
  std::vector<std::string> lineas = {
      kReglaDoble,
      "REPORTE - " + comun::a_mayusculas(reporte.tipo),
      kReglaDoble,
      "Inicio: " + reporte.inicio,
      "Fin: " + legible(reporte.fin),
      "Duración (segundos): " + legible(reporte.duracion_segundos),
      "",
      "RESUMEN",
      kReglaSimple,
  };
  agregar_resumen(lineas, reporte.resumen);
  lineas.insert(lineas.end(), {"", "DETALLE", kReglaSimple});
  for (std::size_t i = 0; i < reporte.detalles.size(); ++i) agregar_detalle(lineas, i + 1, reporte.detalles[i]);
  if (!reporte.errores.empty()) {
    lineas.insert(lineas.end(), {"ERRORES GENERALES", kReglaSimple});
    for (const std::string& error : reporte.errores) lineas.push_back("- " + error);
    lineas.emplace_back();
  }
  if (!reporte.observaciones.empty()) {
    lineas.insert(lineas.end(), {"OBSERVACIONES GENERALES", kReglaSimple});
    for (const std::string& observacion : reporte.observaciones) lineas.push_back("- " + observacion);
    lineas.emplace_back();
  }
  return comun::unir(lineas, "\r\n");
}

void imprimir_resumen_reporte(const Reporte& reporte) {
  std::vector<std::string> lineas = {"", kReglaDoble, "RESUMEN FINAL DEL REPORTE: " + reporte.tipo, kReglaDoble};
  agregar_resumen(lineas, reporte.resumen);
  lineas.push_back(kReglaDoble);
  if (const std::vector<std::string> causas = causas_sin_respuesta(reporte); !causas.empty()) {
    lineas.emplace_back("Causas con error o resultado incierto (conviene revisarlas):");
    for (const std::string& causa : causas) lineas.push_back("  - " + causa);
  }
  for (const std::string& linea : lineas) comun::imprimir(linea);
}

}  // namespace tramelio
