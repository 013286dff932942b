#include "comun/texto.h"

#include <QRegularExpression>
#include <QString>

namespace comun {
namespace {

QString q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

std::string s(const QString& texto) { return texto.toStdString(); }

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

std::u32string a_ucs4(std::string_view texto) {
  const QList<uint> lista = q(texto).toUcs4();
  return std::u32string(lista.begin(), lista.end());
}

}  // namespace

std::string a_mayusculas(std::string_view texto) { return s(q(texto).toUpper()); }
std::string a_minusculas(std::string_view texto) { return s(q(texto).toLower()); }
std::string recortar(std::string_view texto) { return s(q(texto).trimmed()); }

std::string colapsar_espacios(std::string_view texto) {
  static const Expresion espacios(R"(\s+)");
  return espacios.reemplazar(texto, " ");
}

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
    if (cps[i] == U'\r' && i + 1 < cps.size() && cps[i + 1] == U'\n') ++i;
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
    if (es_letra) c = anterior_es_letra ? QChar::toLower(c) : QChar::toTitleCase(c);
    anterior_es_letra = es_letra;
  }
  return s(desde_ucs4(cps));
}

bool contiene(std::string_view texto, std::string_view parte) {
  return texto.find(parte) != std::string_view::npos;
}
bool empieza_con(std::string_view texto, std::string_view prefijo) {
  return texto.substr(0, prefijo.size()) == prefijo;
}
bool termina_con(std::string_view texto, std::string_view sufijo) {
  return texto.size() >= sufijo.size() && texto.substr(texto.size() - sufijo.size()) == sufijo;
}

std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
  std::string resultado;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) resultado += separador;
    resultado += partes[i];
  }
  return resultado;
}

struct Expresion::Impl {
  QRegularExpression re;
};

Expresion::Expresion(std::string_view patron, bool sin_mayusculas) : impl_(std::make_unique<Impl>()) {
  QRegularExpression::PatternOptions opciones = QRegularExpression::UseUnicodePropertiesOption;
  if (sin_mayusculas) opciones |= QRegularExpression::CaseInsensitiveOption;
  impl_->re = QRegularExpression(q(patron), opciones);
}
Expresion::~Expresion() = default;
Expresion::Expresion(Expresion&&) noexcept = default;
Expresion& Expresion::operator=(Expresion&&) noexcept = default;

std::optional<Expresion::Coincidencia> Expresion::buscar(std::string_view texto) const {
  const QRegularExpressionMatch m = impl_->re.match(q(texto));
  if (!m.hasMatch()) return std::nullopt;
  Coincidencia c;
  for (int i = 0; i <= m.lastCapturedIndex(); ++i) {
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

std::string Expresion::reemplazar(std::string_view texto, std::string_view reemplazo) const {
  QString resultado = q(texto);
  resultado.replace(impl_->re, q(reemplazo));
  return s(resultado);
}

}  // namespace comun
