/*
 * Text operations that decode UTF-8 into Qt strings or code points, work there and encode the
 * result again. Where byte patterns are enough, as in counting, cutting, escaping and searching,
 * the bytes are used directly. Decoding replaces invalid bytes with U+FFFD, so the
 * control-character functions give back the original bytes when they changed nothing. Regular
 * expressions are compiled once per Expresion, and each search decodes its text anew.
 */
#include "comun/texto.h"

#include <QRegularExpression>
#include <QString>

namespace comun {
namespace {

// The length is passed because a string_view need not end in a null byte.
QString q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

std::string s(const QString& texto) { return texto.toStdString(); }

// Continuation bytes have the form 10xxxxxx. In "ñ" (C3 B1), C3 counts as a start and B1 does not.
bool es_inicio_de_caracter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

bool es_fin_de_linea(char32_t c) {
  switch (c) {
    case U'\n': case U'\r': case U'\v': case U'\f':
    case U'\x1c': case U'\x1d': case U'\x1e':
    case U'\x85': case U'\u2028': case U'\u2029':
      return true;
    default:
      return false;
  }
}

QString desde_ucs4(const std::u32string& cps) {
  return QString::fromUcs4(cps.data(), static_cast<qsizetype>(cps.size()));
}

// Code points rather than UTF-16, so a character above U+FFFF is one element and not a surrogate
// pair.
std::u32string a_ucs4(std::string_view texto) {
  const QList<uint> lista = q(texto).toUcs4();
  return std::u32string(lista.begin(), lista.end());
}

// Where the control pictures block starts: U+2400 pictures NUL, U+2401 SOH...
constexpr char32_t kImagenesDeControl = 0x2400;
constexpr char32_t kImagenDeBorrar = 0x2421;  // DEL has its picture after the 32 of C0

bool es_direccional(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool es_control_o_direccional(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || es_direccional(c); }

// At least four hex digits: 0x85 gives "<U+0085>".
std::string codigo_visible(char32_t c) {
  return "<U+" + QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0').toStdString() + ">";
}

std::u32string visible(char32_t c) {
  // The pictures follow the order of the controls: ESC, 0x1B, gives U+241B.
  if (c < 0x20) return {kImagenesDeControl + c};
  if (c == 0x7F) return {kImagenDeBorrar};
  const std::string codigo = codigo_visible(c);
  return std::u32string(codigo.begin(), codigo.end());
}

}  // namespace

std::string a_mayusculas(std::string_view texto) { return s(q(texto).toUpper()); }
std::string a_minusculas(std::string_view texto) { return s(q(texto).toLower()); }

// Decomposing splits "é" into "e" and U+0301, a non-spacing mark that can then be dropped on its
// own. Composing again rejoins what was split but kept, such as Korean syllables.
std::string sin_acentos(std::string_view texto) {
  QString descompuesto = q(texto).normalized(QString::NormalizationForm_D);
  descompuesto.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
  return s(descompuesto.normalized(QString::NormalizationForm_C));
}
std::string recortar(std::string_view texto) { return s(q(texto).trimmed()); }

std::string colapsar_espacios(std::string_view texto) {
  static const Expresion espacios(R"(\s+)");
  return espacios.reemplazar(texto, " ");
}

// Collapsing leaves at most one blank at each end, which the trim takes off: " a \n b " becomes "
// a b ", then "a b".
std::string normalizar_espacios(std::string_view texto) {
  return recortar(colapsar_espacios(texto));
}

std::size_t cantidad_caracteres(std::string_view texto) {
  std::size_t n = 0;
  for (char c : texto) n += es_inicio_de_caracter(static_cast<unsigned char>(c)) ? 1 : 0;
  return n;
}

std::string primeros_caracteres(std::string_view texto, std::size_t n) {
  std::size_t vistos = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (es_inicio_de_caracter(static_cast<unsigned char>(texto[i]))) {
      // The cut falls where character n + 1 starts, so no character is split. For "año" with n =
      // 2, the "o" at byte 3 finds two characters seen and the first three bytes, "añ", are
      // returned. A text with no more than n characters comes back whole.
      if (vistos == n) return std::string(texto.substr(0, i));
      ++vistos;
    }
  }
  return std::string(texto);
}

std::vector<std::string> separar_lineas(std::string_view texto) {
  const std::u32string cps = a_ucs4(texto);
  std::vector<std::string> lineas;
  std::u32string actual;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (!es_fin_de_linea(cps[i])) {
      actual.push_back(cps[i]);
      continue;
    }
    // "\r\n" is one line end; without the skip it would add an empty line.
    if (cps[i] == U'\r' && i + 1 < cps.size() && cps[i + 1] == U'\n') ++i;
    // Also stores empty lines: "a\n\nb" gives "a", "" and "b".
    lineas.push_back(s(desde_ucs4(actual)));
    actual.clear();
  }
  if (!actual.empty()) lineas.push_back(s(desde_ucs4(actual)));
  return lineas;
}

std::string titulo(std::string_view texto) {
  std::u32string cps = a_ucs4(texto);
  bool anterior_es_letra = false;
  for (char32_t& c : cps) {
    const bool es_letra = QChar::isLetter(c);
    // Digits and punctuation count as non-letters, so "d'ávila 2a" becomes "D'Ávila 2A". Each code
    // point maps to exactly one, which lets the loop change them in place.
    if (es_letra) c = anterior_es_letra ? QChar::toLower(c) : QChar::toTitleCase(c);
    anterior_es_letra = es_letra;
  }
  return s(desde_ucs4(cps));
}

// Byte by byte, with no library's decoding: the five characters are ASCII,
// and UTF-8 never uses an ASCII byte inside another character, so an index
// page of thousands of rows is escaped without a conversion per text.
std::string escapar_html(std::string_view texto) {
  std::string escapado;
  escapado.reserve(texto.size() + texto.size() / 8);
  for (const char c : texto) {
    switch (c) {
      case '&':
        escapado += "&amp;";
        break;
      case '<':
        escapado += "&lt;";
        break;
      case '>':
        escapado += "&gt;";
        break;
      case '"':
        escapado += "&quot;";
        break;
      case '\'':
        escapado += "&#39;";
        break;
      default:
        escapado += c;
    }
  }
  return escapado;
}

std::string quitar_controles(std::string_view texto) {
  const std::u32string cps = a_ucs4(texto);
  std::u32string limpio;
  for (char32_t c : cps) {
    // Tab, line feed, vertical tab, form feed, carriage return and U+0085 pass as white space; the
    // other controls and the direction characters go.
    if (!es_control_o_direccional(c) || QChar::isSpace(c)) limpio.push_back(c);
  }
  // Characters are only ever dropped, so equal lengths mean nothing changed.
  return limpio.size() == cps.size() ? std::string(texto) : s(desde_ucs4(limpio));
}

namespace {

// Whether a byte can start one of the characters texto_visible shows: a C0
// control but line feed and tab, DEL, or the lead byte of a C1 control
// (0xC2), of U+061C (0xD8) or of the marks at U+200E-U+2069 (0xE2). A text
// without any such byte needs no decoding at all.
bool puede_tener_invisibles(std::string_view texto) {
  for (const char c : texto) {
    const auto b = static_cast<unsigned char>(c);
    // A hit can be a false alarm, since 0xC2 also leads "º" and 0xE2 leads "€". That only costs a
    // decoding; `texto_visible` then decides by code point.
    if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F || b == 0xC2 || b == 0xD8 || b == 0xE2) return true;
  }
  return false;
}

}  // namespace

std::string texto_visible(std::string_view texto) {
  if (!puede_tener_invisibles(texto)) return std::string(texto);
  const std::u32string cps = a_ucs4(texto);
  std::u32string resultado;
  bool cambio = false;
  for (char32_t c : cps) {
    // A carriage return is not spared: it would send the cursor back over the line already shown,
    // so it becomes U+240D.
    if (!es_control_o_direccional(c) || c == U'\n' || c == U'\t') {
      resultado.push_back(c);
      continue;
    }
    resultado += visible(c);
    cambio = true;
  }
  return cambio ? s(desde_ucs4(resultado)) : std::string(texto);
}

bool contiene(std::string_view texto, std::string_view parte) {
  // An empty `parte` is found in any text, just as an empty prefix or suffix matches.
  return texto.find(parte) != std::string_view::npos;
}
bool empieza_con(std::string_view texto, std::string_view prefijo) {
  return texto.substr(0, prefijo.size()) == prefijo;
}
bool termina_con(std::string_view texto, std::string_view sufijo) {
  // The size check comes first because the unsigned subtraction would wrap for a text shorter than
  // the suffix.
  return texto.size() >= sufijo.size() && texto.substr(texto.size() - sufijo.size()) == sufijo;
}

std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
  std::string resultado;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    // Empty parts keep their separators: "a", "" and "b" joined by "," give "a,,b".
    if (i > 0) resultado += separador;
    resultado += partes[i];
  }
  return resultado;
}

struct Expresion::Impl {
  QRegularExpression re;
};

// An invalid pattern does not throw here: searches then find nothing and replacements leave the
// text as it was.
Expresion::Expresion(std::string_view patron, bool sin_mayusculas) : impl_(std::make_unique<Impl>()) {
  QRegularExpression::PatternOptions opciones = QRegularExpression::UseUnicodePropertiesOption;
  if (sin_mayusculas) opciones |= QRegularExpression::CaseInsensitiveOption;
  impl_->re = QRegularExpression(q(patron), opciones);
}
// Defined here, where Impl is complete, as unique_ptr needs to delete it. A moved-from Expresion
// has no Impl and may only be assigned to or destroyed.
Expresion::~Expresion() = default;
Expresion::Expresion(Expresion&&) noexcept = default;
Expresion& Expresion::operator=(Expresion&&) noexcept = default;

std::optional<Expresion::Coincidencia> Expresion::buscar(std::string_view texto) const {
  const QRegularExpressionMatch m = impl_->re.match(q(texto));
  if (!m.hasMatch()) return std::nullopt;
  Coincidencia c;
  // Stops at the last group that took part, so `grupos` can be shorter than the pattern's group
  // count. With "(a)|(b)", the text "a" gives two entries, and `grupo(2)` throws
  // std::out_of_range.
  for (int i = 0; i <= m.lastCapturedIndex(); ++i) {
    // A group that took no part before the last one keeps its place as nullopt: "b" gives "b",
    // nullopt, "b". Check such an entry before calling `grupo`, which dereferences it. A group
    // that matched an empty text has a start and yields "".
    if (m.capturedStart(i) < 0) {
      c.grupos.emplace_back(std::nullopt);
    } else {
      c.grupos.emplace_back(s(m.captured(i)));
    }
  }
  return c;
}

bool Expresion::hay_coincidencia(std::string_view texto) const {
  return impl_->re.match(q(texto)).hasMatch();
}

// Replaces every match. In `reemplazo`, a backslash and a digit, such as \1, insert that captured
// group instead of standing for themselves.
std::string Expresion::reemplazar(std::string_view texto, std::string_view reemplazo) const {
  QString resultado = q(texto);
  resultado.replace(impl_->re, q(reemplazo));
  return s(resultado);
}

}  // namespace comun
