#include "portal_simulado/documentos.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "comun/archivos.h"
#include "comun/texto.h"

namespace portal_simulado {
namespace {

// A PDF's padding is a run of comment lines of this many bytes (the last one
// a line end), which every reader skips.
constexpr std::uint64_t kLineaPdf = 64;
// The tone of a WAV body: a triangle wave, 16-bit mono at this rate.
constexpr std::uint32_t kMuestrasPorSegundo = 8000;
constexpr int kAmplitud = 6000;  // about a fifth of the 16-bit range: audible, never clipped
constexpr std::uint32_t kLargoCabeceraWav = 44;
// Files are compared in pieces of this size, so any size fits in memory.
constexpr std::size_t kPiezaComparacion = 1 << 20;

// splitmix64's finaliser: well-spread bits from consecutive inputs.
std::uint64_t mezclar(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// FNV-1a, 64 bits: the same id gives the same bytes on every machine.
std::uint64_t semilla_de(const std::string& id) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : id) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

// The noise is made of 8-byte blocks, each a function of the seed and its index.
std::uint64_t bloque_de(std::uint64_t semilla, std::uint64_t indice) {
  return mezclar(semilla ^ (indice * 0xD1B54A32D192ED03ULL));
}

std::uint8_t byte_de_bloque(std::uint64_t semilla, std::uint64_t posicion) {
  return static_cast<std::uint8_t>(bloque_de(semilla, posicion / 8) >> (8 * (posicion % 8)));
}

std::string entero_le(std::uint64_t valor, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((valor >> (8 * i)) & 0xFF);
  return s;
}

std::string cabecera_wav(std::uint64_t tamano) {
  const std::uint64_t datos = tamano - kLargoCabeceraWav;
  return "RIFF" + entero_le(tamano - 8, 4) + "WAVE" + "fmt " + entero_le(16, 4) + entero_le(1, 2) /* PCM */ +
         entero_le(1, 2) /* mono */ + entero_le(kMuestrasPorSegundo, 4) + entero_le(kMuestrasPorSegundo * 2, 4) +
         entero_le(2, 2) /* bytes per frame */ + entero_le(16, 2) /* bits */ + "data" + entero_le(datos, 4);
}

// UTF-8 to Latin-1, the part of the fonts' WinAnsi encoding that Spanish
// uses (accents, "ñ", "°"); any other character becomes "?".
std::string a_latin1(const std::string& utf8) {
  std::string s;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      s += static_cast<char>(c);
      continue;
    }
    std::size_t fin = i + 1;
    while (fin < utf8.size() && (static_cast<unsigned char>(utf8[fin]) & 0xC0) == 0x80) ++fin;
    const bool latino = fin == i + 2 && (c == 0xC2 || c == 0xC3);
    s += latino ? static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)) : '?';
    i = fin - 1;
  }
  return s;
}

// A PDF string: Latin-1, string delimiters escaped, control characters out.
std::string texto_pdf(const std::string& texto) {
  std::string s;
  for (char c : a_latin1(texto)) {
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    s += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return s;
}

std::string decimal_fijo(std::uint64_t valor) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%010llu", static_cast<unsigned long long>(valor));
  return texto;
}

// Objects, cross-reference table and trailer of a one-page PDF whose objects
// start at `base`. The numbers are fixed-width, so the length does not
// depend on `base`.
std::string sufijo_pdf(const Documento& documento, std::uint64_t base) {
  const std::string titulo = documento.titulo.empty() ? "Documento " + documento.id : documento.titulo;
  const std::string contenido = "BT /F1 18 Tf 72 770 Td (" + texto_pdf(titulo) + ") Tj /F1 11 Tf 0 -28 Td (" +
                                texto_pdf("Documento " + documento.id + " - portal judicial simulado") + ") Tj ET";
  const std::vector<std::string> objetos = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(contenido.size()) + " >>\nstream\n" + contenido + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  std::string cuerpo;
  std::string xref = "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < objetos.size(); ++i) {
    xref += decimal_fijo(base + cuerpo.size()) + " 00000 n \n";
    cuerpo += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
  }
  return cuerpo + xref + "trailer\n<< /Size " + std::to_string(objetos.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + decimal_fijo(base + cuerpo.size()) + "\n%%EOF\n";
}

// The first bytes by which programs recognise a file of the type.
std::string firma_de_tipo(const std::string& tipo) {
  using namespace std::string_literals;
  if (comun::contiene(tipo, "mpeg") || comun::contiene(tipo, "mp3")) return "ID3\x03\x00\x00\x00\x00\x00\x00"s;
  if (comun::contiene(tipo, "mp4")) return "\x00\x00\x00\x18" "ftypisom\x00\x00\x02\x00" "isommp41"s;
  if (comun::contiene(tipo, "quicktime")) return "\x00\x00\x00\x14" "ftypqt  \x00\x00\x02\x00" "qt  "s;
  if (comun::contiene(tipo, "msvideo") || comun::contiene(tipo, "avi")) return "RIFF\x00\x00\x00\x00" "AVI "s;
  if (comun::contiene(tipo, "jpeg")) return "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s;
  if (comun::contiene(tipo, "png")) return "\x89PNG\r\n\x1A\n"s;
  return "";
}

}  // namespace

ContenidoDocumento::ContenidoDocumento(const Documento& documento) : semilla_(semilla_de(documento.id)) {
  const std::string tipo = comun::a_minusculas(documento.tipo);
  if (comun::contiene(tipo, "pdf")) {
    relleno_ = Relleno::lineas_pdf;
    prefijo_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const std::uint64_t largo_sufijo = sufijo_pdf(documento, 0).size();
    tamano_ = std::max<std::uint64_t>(documento.tamano, prefijo_.size() + largo_sufijo);
    sufijo_ = sufijo_pdf(documento, tamano_ - largo_sufijo);
  } else if (comun::contiene(tipo, "wav")) {
    relleno_ = Relleno::tono_wav;
    tamano_ = std::max<std::uint64_t>(documento.tamano, kLargoCabeceraWav);
    prefijo_ = cabecera_wav(tamano_);
  } else {
    prefijo_ = firma_de_tipo(tipo);
    if (comun::contiene(tipo, "jpeg")) sufijo_ = "\xFF\xD9";  // end of image
    tamano_ = std::max<std::uint64_t>(documento.tamano, prefijo_.size() + sufijo_.size());
    if (comun::contiene(tipo, "msvideo") || comun::contiene(tipo, "avi")) prefijo_.replace(4, 4, entero_le(tamano_ - 8, 4));
  }
  largo_relleno_ = tamano_ - prefijo_.size() - sufijo_.size();
}

char ContenidoDocumento::byte_relleno(std::uint64_t posicion) const {
  switch (relleno_) {
    case Relleno::lineas_pdf: {
      const std::uint64_t columna = posicion % kLineaPdf;
      if (posicion + 1 == largo_relleno_ || columna == kLineaPdf - 1) return '\n';
      if (columna == 0) return '%';
      return static_cast<char>('a' + byte_de_bloque(semilla_, posicion) % 26);
    }
    case Relleno::tono_wav: {
      // Period between 16 and 31 samples: a tone of 250 to 500 Hz, one per document.
      const auto periodo = static_cast<std::int64_t>(16 + semilla_ % 16);
      const std::int64_t mitad = periodo / 2;
      const std::int64_t fase = static_cast<std::int64_t>((posicion / 2) % static_cast<std::uint64_t>(periodo));
      const std::int64_t muestra = fase < mitad ? -kAmplitud + 2 * kAmplitud * fase / mitad
                                                : kAmplitud - 2 * kAmplitud * (fase - mitad) / (periodo - mitad);
      const auto sin_signo = static_cast<std::uint16_t>(static_cast<std::int16_t>(muestra));
      return static_cast<char>(posicion % 2 == 0 ? sin_signo & 0xFF : sin_signo >> 8);
    }
    case Relleno::ruido:
      break;
  }
  return static_cast<char>(byte_de_bloque(semilla_, posicion));
}

void ContenidoDocumento::copiar_relleno(std::uint64_t desde, char* destino, std::size_t cantidad) const {
  if (relleno_ != Relleno::ruido) {
    for (std::size_t i = 0; i < cantidad; ++i) destino[i] = byte_relleno(desde + i);
    return;
  }
  // Whole blocks are written at once.
  std::size_t i = 0;
  for (; i < cantidad && (desde + i) % 8 != 0; ++i) destino[i] = byte_relleno(desde + i);
  for (; i + 8 <= cantidad; i += 8) {
    const std::uint64_t bloque = bloque_de(semilla_, (desde + i) / 8);
    for (int b = 0; b < 8; ++b) destino[i + static_cast<std::size_t>(b)] = static_cast<char>(bloque >> (8 * b));
  }
  for (; i < cantidad; ++i) destino[i] = byte_relleno(desde + i);
}

void ContenidoDocumento::copiar(std::uint64_t desde, char* destino, std::size_t cantidad) const {
  const std::uint64_t fin_prefijo = prefijo_.size();
  const std::uint64_t fin_relleno = fin_prefijo + largo_relleno_;
  while (cantidad > 0) {
    std::size_t n = 0;
    if (desde < fin_prefijo) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(cantidad, fin_prefijo - desde));
      std::copy_n(prefijo_.data() + desde, n, destino);
    } else if (desde < fin_relleno) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(cantidad, fin_relleno - desde));
      copiar_relleno(desde - fin_prefijo, destino, n);
    } else {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(cantidad, tamano_ - desde));
      if (n == 0) return;  // past the end: nothing more to give
      std::copy_n(sufijo_.data() + (desde - fin_relleno), n, destino);
    }
    desde += n;
    destino += n;
    cantidad -= n;
  }
}

std::string ContenidoDocumento::bytes(std::uint64_t desde, std::size_t cantidad) const {
  std::string s(cantidad, '\0');
  copiar(desde, s.data(), cantidad);
  return s;
}

std::string contenido_documento(const Documento& documento) {
  const ContenidoDocumento contenido(documento);
  return contenido.bytes(0, static_cast<std::size_t>(contenido.tamano()));
}

bool archivo_coincide(const Documento& documento, const std::string& ruta) {
  const ContenidoDocumento contenido(documento);
  std::error_code error;
  if (std::filesystem::file_size(comun::ruta(ruta), error) != contenido.tamano() || error) return false;
  std::ifstream archivo(comun::ruta(ruta), std::ios::binary);
  std::string leido(kPiezaComparacion, '\0');
  for (std::uint64_t desde = 0; desde < contenido.tamano(); desde += kPiezaComparacion) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiezaComparacion, contenido.tamano() - desde));
    if (!archivo.read(leido.data(), static_cast<std::streamsize>(n))) return false;
    if (leido.compare(0, n, contenido.bytes(desde, n)) != 0) return false;
  }
  return true;
}

}  // namespace portal_simulado
