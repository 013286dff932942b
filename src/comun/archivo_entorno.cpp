#include "comun/archivo_entorno.h"

#include <algorithm>

#include "comun/ajustes.h"
#include "comun/archivos.h"

namespace comun {
namespace {

// Keeps a view and not a copy, so the text must outlive the reader; the pairs it returns own their
// strings.
class Lector {
 public:
  explicit Lector(std::string_view texto) : t_(texto) {}

  ParesEntorno leer() {
    ParesEntorno pares;
    while (!fin()) {
      saltar_blancos_de_linea();
      if (fin()) break;
      if (actual() == '\n' || actual() == '\r' || actual() == '#') {
        saltar_linea();
        continue;
      }
      leer_asignacion(pares);
    }
    return pares;
  }

 private:
  bool fin() const { return i_ >= t_.size(); }
  char actual() const { return t_[i_]; }
  static bool es_blanco(char c) { return c == ' ' || c == '\t'; }

  void saltar_blancos_de_linea() {
    while (!fin() && es_blanco(actual())) ++i_;
  }

  void saltar_linea() {
    while (!fin() && actual() != '\n') ++i_;
    if (!fin()) ++i_;
  }

  void leer_asignacion(ParesEntorno& pares) {
    // The separator is part of the comparison, so "export=1" still defines a key named "export".
    // Near the end of the text substr gives fewer than 7 characters and the comparison fails.
    if (t_.substr(i_, 7) == "export " || t_.substr(i_, 7) == "export\t") {
      i_ += 7;
      saltar_blancos_de_linea();
    }
    std::string clave = leer_clave();
    saltar_blancos_de_linea();
    // "MI CLAVE=1" is dropped too: after the key "MI" the next character is "C", not "=".
    if (clave.empty() || fin() || actual() != '=') {  // a key without value sets nothing
      saltar_linea();
      return;
    }
    ++i_;
    // This does not cross a line end, so in "A=" followed by "B=2" A gets an empty value and B
    // keeps its line.
    saltar_blancos_de_linea();
    std::string valor = leer_valor();
    pares.emplace_back(std::move(clave), std::move(valor));
  }

  std::string leer_clave() {
    if (!fin() && actual() == '\'') return leer_entre_comillas_simples();
    const std::size_t inicio = i_;
    while (!fin() && actual() != '=' && actual() != '#' && actual() != '\n' && actual() != '\r' && !es_blanco(actual())) {
      ++i_;
    }
    return std::string(t_.substr(inicio, i_ - inicio));
  }

  std::string leer_valor() {
    if (fin()) return "";
    std::string valor;
    if (actual() == '\'') {
      valor = leer_entre_comillas_simples();
    } else if (actual() == '"') {
      valor = leer_entre_comillas_dobles();
    } else {
      return leer_sin_comillas();
    }
    saltar_linea();  // whatever follows the closing quote (a comment) is ignored
    return valor;
  }

  std::string leer_sin_comillas() {
    const std::size_t inicio = i_;
    while (!fin() && actual() != '\n') {
      // A "#" cuts the value only after a blank: "a#b" stays whole, "a #b" gives "a", and a value
      // that begins with "#" keeps it.
      if (actual() == '#' && i_ > inicio && es_blanco(t_[i_ - 1])) break;
      ++i_;
    }
    std::string valor(t_.substr(inicio, i_ - inicio));
    saltar_linea();
    while (!valor.empty() && (es_blanco(valor.back()) || valor.back() == '\r')) valor.pop_back();
    return valor;
  }

  std::string leer_entre_comillas_simples() {
    ++i_;
    std::string valor;
    while (!fin() && actual() != '\'') {
      if (actual() == '\\' && i_ + 1 < t_.size() && (t_[i_ + 1] == '\'' || t_[i_ + 1] == '\\')) ++i_;
      valor += actual();
      ++i_;
    }
    if (!fin()) ++i_;
    return valor;
  }

  std::string leer_entre_comillas_dobles() {
    ++i_;
    std::string valor;
    while (!fin() && actual() != '"') {
      // A backslash that ends the text has nothing to decode and is kept. Without a closing quote
      // the value runs to the end of the text.
      if (actual() == '\\' && i_ + 1 < t_.size()) {
        ++i_;
        valor += decodificar_escape(actual());
      } else {
        valor += actual();
      }
      ++i_;
    }
    if (!fin()) ++i_;
    return valor;
  }

  static std::string decodificar_escape(char c) {
    switch (c) {
      case 'n': return "\n";
      case 't': return "\t";
      case 'r': return "\r";
      case '"': return "\"";
      case '\\': return "\\";
      case '\'': return "'";
      case 'a': return "\a";
      case 'b': return "\b";
      case 'f': return "\f";
      case 'v': return "\v";
      // An unknown escape keeps its backslash, so "\d" stays two characters.
      default: return std::string("\\") + c;
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

ParesEntorno leer_pares_entorno(std::string_view contenido) {
  // A byte-order mark (Notepad writes one) is no part of the first key.
  constexpr std::string_view kMarcaUtf8 = "\xEF\xBB\xBF";
  if (contenido.substr(0, kMarcaUtf8.size()) == kMarcaUtf8) contenido.remove_prefix(kMarcaUtf8.size());
  return Lector(contenido).leer();
}

void cargar_archivo_entorno(std::string_view ruta_utf8, const std::vector<std::string>& claves) {
  if (!existe(ruta_utf8)) return;
  for (const auto& [clave, valor] : leer_pares_entorno(leer_archivo(ruta_utf8))) {
    if (std::find(claves.begin(), claves.end(), clave) == claves.end()) continue;
    if (!variable_entorno_definida(clave.c_str())) definir_variable_entorno(clave.c_str(), valor);
  }
}

}  // namespace comun
