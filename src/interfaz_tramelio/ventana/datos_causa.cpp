#include "interfaz_tramelio/ventana/datos_causa.h"

#include <algorithm>

namespace interfaz_tramelio {
namespace {

constexpr int kPrimerAnio = 1900;

bool solo_digitos(const std::string& texto) {
  return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool es_del_portal(const std::string& codigo) {
  const auto& lista = jurisdicciones_del_portal();
  return std::any_of(lista.begin(), lista.end(), [&](const JurisdiccionPortal& j) { return codigo == j.codigo; });
}

}  // namespace

const std::vector<JurisdiccionPortal>& jurisdicciones_del_portal() {
  static const std::vector<JurisdiccionPortal> lista = {
      {"CSJ", "Corte Suprema de Justicia de la Nación"},
      {"CIV", "Cámara Nacional de Apelaciones en lo Civil"},
      {"CAF", "Cámara Nacional de Apelaciones en lo Contencioso Administrativo Federal"},
      {"CCF", "Cámara Nacional de Apelaciones en lo Civil y Comercial Federal"},
      {"CNE", "Cámara Nacional Electoral"},
      {"CSS", "Cámara Federal de la Seguridad Social"},
      {"CPE", "Cámara Nacional de Apelaciones en lo Penal Económico"},
      {"CNT", "Cámara Nacional de Apelaciones del Trabajo"},
      {"CFP", "Cámara Criminal y Correccional Federal"},
      {"CCC", "Cámara Nacional de Apelaciones en lo Criminal y Correccional"},
      {"CC", "Cámara de Apelaciones en lo Civil y Comercial"},
      {"COM", "Cámara Nacional de Apelaciones en lo Comercial"},
      {"CPN", "Cámara Federal de Casación Penal"},
      {"FBB", "Justicia Federal de Bahía Blanca"},
      {"FCR", "Justicia Federal de Comodoro Rivadavia"},
      {"FCB", "Justicia Federal de Córdoba"},
      {"FCT", "Justicia Federal de Corrientes"},
      {"FGR", "Justicia Federal de General Roca"},
      {"FLP", "Justicia Federal de La Plata"},
      {"FMP", "Justicia Federal de Mar del Plata"},
      {"FMZ", "Justicia Federal de Mendoza"},
      {"FPO", "Justicia Federal de Posadas"},
      {"FPA", "Justicia Federal de Paraná"},
      {"FRE", "Justicia Federal de Resistencia"},
      {"FSA", "Justicia Federal de Salta"},
      {"FRO", "Justicia Federal de Rosario"},
      {"FSM", "Justicia Federal de San Martín"},
      {"FTU", "Justicia Federal de Tucumán"},
  };
  return lista;
}

std::optional<std::string> revisar_datos_causa(const tramelio::Causa& causa, int anio_actual) {
  if (!es_del_portal(causa.jurisdiccion)) {
    return "Revisá la jurisdicción: \"" + causa.jurisdiccion +
           "\" no es un código del portal. Elegila de la lista (por ejemplo CCC, CIV o COM).";
  }
  if (!solo_digitos(causa.numero)) {
    return "Revisá el número: \"" + causa.numero + "\" tiene que ser solo dígitos, sin la barra ni el año.";
  }
  const std::string rango = "entre " + std::to_string(kPrimerAnio) + " y " + std::to_string(anio_actual);
  if (!solo_digitos(causa.anio) || causa.anio.size() > 4 || std::stoi(causa.anio) < kPrimerAnio ||
      std::stoi(causa.anio) > anio_actual) {
    return "Revisá el año: \"" + causa.anio + "\" tiene que ser un año " + rango + ".";
  }
  return std::nullopt;
}

}  // namespace interfaz_tramelio
