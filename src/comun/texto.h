// Unicode-aware text operations on UTF-8 strings.
//
// Every case change, trim, white-space run and regular expression of the
// system goes through here, so that accented letters and "ñ" behave the same
// everywhere. The work is done by Qt Core (full Unicode tables); callers only
// ever see UTF-8 std::string.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace comun {

std::string a_mayusculas(std::string_view texto);
std::string a_minusculas(std::string_view texto);
// The letters without their accents and other combining marks ("miércoles"
// → "miercoles", "Ñ" → "N"); everything else as it is.
std::string sin_acentos(std::string_view texto);

// Removes white space at both ends (Unicode white space, non-breaking spaces included).
std::string recortar(std::string_view texto);

// Replaces every run of white space (blanks, tabs, line breaks, non-breaking
// spaces, any Unicode white space) by one blank. Does not trim.
std::string colapsar_espacios(std::string_view texto);

// Collapses white space and trims: the normal form used to compare visible texts.
std::string normalizar_espacios(std::string_view texto);

// Number of characters (code points), not bytes.
std::size_t cantidad_caracteres(std::string_view texto);

// The first `n` characters (code points) of the text.
std::string primeros_caracteres(std::string_view texto, std::size_t n);

// Splits into lines at every line boundary (\n, \r\n, \r, \v, \f, and the
// Unicode separators), without the line ends. A final line end yields no empty line.
std::vector<std::string> separar_lineas(std::string_view texto);

// Upper-cases a letter that starts the text or follows a non-letter, lower-cases the rest.
std::string titulo(std::string_view texto);

// Control characters (C0, DEL, C1) and the invisible direction marks,
// embeddings, overrides and isolates (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) come from outside in row texts and links: they are invalid
// in Windows file names, drive a terminal, or make a text show as something
// else (U+202E before "gpj.exe" shows it as "exe.jpg").
//
// Removes them, except those that are white space (tab, line ends, U+0085),
// which a caller's white-space rule turns into blanks.
std::string quitar_controles(std::string_view texto);

// Shows them harmlessly: line feeds and tabs stay; other C0 controls and DEL
// become their Unicode control pictures ("␛" for ESC); C1 controls and
// direction characters a visible code ("<U+202E>"). A text without any comes
// back byte for byte.
std::string texto_visible(std::string_view texto);

// The text safe inside an HTML element or a quoted attribute: "&", "<", ">",
// the double and the single quote written as character references.
std::string escapar_html(std::string_view texto);

bool contiene(std::string_view texto, std::string_view parte);
bool empieza_con(std::string_view texto, std::string_view prefijo);
bool termina_con(std::string_view texto, std::string_view sufijo);

std::string unir(const std::vector<std::string>& partes, std::string_view separador);

// A regular expression whose \b \s \d \w and case-insensitivity are Unicode-aware.
class Expresion {
 public:
  struct Coincidencia {
    std::vector<std::optional<std::string>> grupos;  // [0] is the whole match
    const std::string& grupo(std::size_t i) const { return *grupos.at(i); }
  };

  explicit Expresion(std::string_view patron, bool sin_mayusculas = false);
  ~Expresion();
  Expresion(Expresion&&) noexcept;
  Expresion& operator=(Expresion&&) noexcept;

  std::optional<Coincidencia> buscar(std::string_view texto) const;
  bool hay_coincidencia(std::string_view texto) const;
  std::string reemplazar(std::string_view texto, std::string_view reemplazo) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace comun
