// The dates the notifications list shows, as calendar dates, and the year of
// its filter that dates a day and month written without one.
#include <map>
#include <utility>

#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/cedulas.h"

namespace tramelio {
namespace {

// Keys are the first three letters of a month, lower case and without accents, so a word must be
// brought to that form before the lookup.
const std::map<std::string, std::string>& meses_abrev() {
  static const std::map<std::string, std::string> meses = {
      {"ene", "01"}, {"feb", "02"}, {"mar", "03"}, {"abr", "04"}, {"may", "05"}, {"jun", "06"},
      {"jul", "07"}, {"ago", "08"}, {"sep", "09"}, {"oct", "10"}, {"nov", "11"}, {"dic", "12"},
  };
  return meses;
}

// A month word's accented vowels as the table's keys write them.
std::string sin_tildes(std::string texto) {
  static const std::pair<const char*, const char*> tildes[] = {
      {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}};
  for (const auto& [con, sin] : tildes) {
    // An accented vowel takes more than one byte in UTF-8, so its whole length is replaced; the
    // loop ends because the replacement never contains the text searched for.
    for (std::size_t i; (i = texto.find(con)) != std::string::npos;)
      texto.replace(i, std::string_view(con).size(), sin);
  }
  return texto;
}

// Pads a single digit only: "7" gives "07", while "12" comes back unchanged.
std::string dos_digitos(const std::string& numero) { return numero.size() == 1 ? "0" + numero : numero; }

// `tm_year` counts from 1900, so 124 gives "2024".
std::string anio_actual() { return std::to_string(1900 + comun::tiempo_local(comun::Reloj::now()).tm_year); }

}  // namespace

std::string anio_de_filtro_notificaciones(std::string_view texto) {
  static const comun::Expresion hasta(R"(Hasta:\s*\d{2}/\d{2}/(\d{4}))");
  // "Hasta: 31/12/2024" gives "2024". Text without that date, including the empty text passed when
  // the page cannot be read, falls back to the current year.
  if (const auto m = hasta.buscar(texto)) return m->grupo(1);
  return anio_actual();
}

std::string normalizar_fecha_notificacion(const std::string& fecha_txt, const std::string& anio_base) {
  static const comun::Expresion hora(R"(^\d{1,2}:\d{2}$)");
  static const comun::Expresion dia_y_mes(R"(^(\d{1,2})\s+([a-záéíóú]+))");
  static const comun::Expresion dia_mes_anio(R"(^(\d{1,2})/(\d{1,2})/(\d{4}))");
  const std::string texto = comun::a_minusculas(comun::recortar(fecha_txt));
  // A time alone, such as "14:35", carries no date and takes the current local one; `anio_base`
  // plays no part.
  if (hora.hay_coincidencia(texto)) return comun::fecha_local();
  if (const auto m = dia_y_mes.buscar(texto)) {
    // Full names and abbreviations meet in the first three letters: with base "2024", "3
    // septiembre" looks up "sep" and gives "2024-09-03". An unknown word falls through to the next
    // pattern.
    const auto mes = meses_abrev().find(comun::primeros_caracteres(sin_tildes(m->grupo(2)), 3));
    if (mes != meses_abrev().end()) return anio_base + "-" + mes->second + "-" + dos_digitos(m->grupo(1));
  }
  if (const auto m = dia_mes_anio.buscar(texto)) {
    // Day comes first in the source, so "7/3/2024" gives "2024-03-07"; its own year wins over
    // `anio_base`.
    return m->grupo(3) + "-" + dos_digitos(m->grupo(2)) + "-" + dos_digitos(m->grupo(1));
  }
  return "SIN_FECHA";
}

}  // namespace tramelio
