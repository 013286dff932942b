/*
 * Checks the document bodies that the simulated portal makes up from an id, a type and a size.
 * Most tests build a small Documento, generate its bytes and read them back as a consumer of that
 * format would: signature, PDF cross-reference table, WAV header. The others hold the generator to
 * its promises: the same document gives the same bytes, a piece equals the same stretch of the
 * whole, and a size too small for the format is raised. The comparison with a file on disk relies
 * on that repeatability, since the expected bytes are generated again and not stored.
 */
#include "portal_simulado/documentos.h"

#include <random>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"

namespace {

using portal_simulado::ContenidoDocumento;
using portal_simulado::Documento;

Documento documento(const std::string& id, const std::string& tipo, std::uint64_t tamano) {
  Documento d;
  d.id = id;
  d.tipo = tipo;
  d.tamano = tamano;
  return d;
}

// Reads four bytes as a little-endian number, starting from the most significant one at en + 3: 40
// 1F 00 00 gives 0x1F40, which is 8000. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended and spoiling the higher bits. The string must have at least en + 4 bytes.
std::uint32_t le32(const std::string& s, std::size_t en) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[en + static_cast<std::size_t>(i)]);
  return v;
}

// What a file of the type starts with, as programs recognise it.
struct Tipo {
  const char* tipo;
  std::string firma;
};

const std::vector<Tipo>& tipos() {
  using namespace std::string_literals;
  // The two signatures that begin with zero bytes need the `s` suffix, since a conversion from
  // const char* would stop at the first zero. Their literals are split before "ftyp" because `f`
  // is a hexadecimal digit and would be taken into the \x escape. The empty signature matches any
  // content, so that type is checked for its size alone.
  static const std::vector<Tipo> lista = {
      {"application/pdf", "%PDF-1.4\n"},
      {"audio/mpeg", "ID3"},
      {"audio/wav", "RIFF"},
      {"video/mp4", "\x00\x00\x00\x18" "ftypisom"s},
      {"video/x-msvideo", "RIFF"},
      {"video/quicktime", "\x00\x00\x00\x14" "ftypqt"s},
      {"image/jpeg", "\xFF\xD8\xFF"},
      {"image/png", "\x89PNG\r\n\x1A\n"},
      {"application/octet-stream", ""},
  };
  return lista;
}

TEST(Documentos, CadaTipoEmpiezaConSuFirmaYTieneElTamanoPedido) {
  for (const Tipo& t : tipos()) {
    SCOPED_TRACE(t.tipo);
    const std::string bytes = portal_simulado::contenido_documento(documento("4810231", t.tipo, 100000));
    // The size comes out exact because 100000 is above the minimum of each type in the list.
    EXPECT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes.substr(0, t.firma.size()), t.firma);
  }
}

TEST(Documentos, CualquierTrozoCoincideConElContenidoEntero) {
  // The server writes bodies piece by piece from arbitrary offsets: every
  // piece must be the same bytes as the whole, across region boundaries.
  std::mt19937 azar(7);
  // The generator has a fixed seed, so a failing offset comes up again on the next run.
  for (const Tipo& t : tipos()) {
    SCOPED_TRACE(t.tipo);
    const Documento d = documento("doc-" + std::string(t.tipo), t.tipo, 5000);
    const ContenidoDocumento contenido(d);
    const std::string entero = portal_simulado::contenido_documento(d);
    for (int i = 0; i < 200; ++i) {
      const std::size_t desde = azar() % entero.size();
      // The length goes from 1 to what is left after `desde`, so a piece is never empty and never
      // runs past the end: with 5000 bytes and desde 4990 it is between 1 and 10.
      const std::size_t n = 1 + azar() % (entero.size() - desde);
      ASSERT_EQ(contenido.bytes(desde, n), entero.substr(desde, n)) << "desde " << desde << " n " << n;
    }
  }
}

TEST(Documentos, ElMismoIdDaLosMismosBytesYOtroIdOtros) {
  const std::string a = portal_simulado::contenido_documento(documento("1", "audio/mpeg", 4096));
  EXPECT_EQ(a, portal_simulado::contenido_documento(documento("1", "audio/mpeg", 4096)));
  // Type and size are the same here, so the difference can come only from the id.
  EXPECT_NE(a, portal_simulado::contenido_documento(documento("2", "audio/mpeg", 4096)));
}

TEST(Documentos, ElPdfTieneSusReferenciasEnSuLugar) {
  const std::string pdf = portal_simulado::contenido_documento(documento("4810231", "application/pdf", 24576));
  ASSERT_EQ(pdf.size(), 24576u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  const auto startxref = pdf.rfind("startxref\n");
  // The ten characters skipped are "startxref\n"; stoull then stops at the newline after the
  // digits.
  const std::size_t xref = std::stoull(pdf.substr(startxref + 10, 10));
  EXPECT_EQ(pdf.substr(xref, 5), "xref\n");
  // Every object's entry points at "N 0 obj".
  for (int n = 1; n <= 5; ++n) {
    // Entry 0 is the head of the free list and is skipped: object 1 has its entry at xref + 29.
    const std::size_t entrada = xref + 5 + 4 + 20 * static_cast<std::size_t>(n);  // "xref\n" "0 6\n" then 20 bytes each
    // A cross-reference entry begins with the object's byte offset in ten digits.
    const std::size_t objeto = std::stoull(pdf.substr(entrada, 10));
    // The 6 is the length of " 0 obj", added to the digits of the object's number.
    EXPECT_EQ(pdf.substr(objeto, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
  EXPECT_NE(pdf.find("(Documento 4810231)"), std::string::npos);
  // The padding is made of comment lines, so no stray bytes reach the parser.
  const std::string relleno = pdf.substr(15, pdf.find("1 0 obj") - 15);
  // Comment lines take 64 bytes each, so every multiple of 64 must hold a '%'. The exception is a
  // last line of a single byte, which is just its newline: with 65 bytes of padding, position 64
  // holds '\n'.
  for (std::size_t i = 0; i < relleno.size(); i += 64) EXPECT_EQ(relleno[i], i + 1 == relleno.size() ? '\n' : '%');
  EXPECT_EQ(relleno.back(), '\n');
}

TEST(Documentos, ElTituloDelPdfVaEnLatin1) {
  Documento d = documento("4809870", "application/pdf", 4096);
  d.titulo = "DESPACHO - Téngase presente (n° 5) ✓";
  const std::string pdf = portal_simulado::contenido_documento(d);
  // The title goes in as UTF-8 and comes out with one byte per character: é is E9 and ° is B0.
  // Parentheses delimit strings in a PDF, so they carry a backslash, and ✓ has no place in the
  // encoding and turns into '?'.
  EXPECT_NE(pdf.find("(DESPACHO - T\xE9ngase presente \\(n\xB0 5\\) ?)"), std::string::npos)
      << "acentos en WinAnsi, paréntesis escapados, lo demás como ?";
  EXPECT_NE(pdf.find("/Encoding /WinAnsiEncoding"), std::string::npos);
}

TEST(Documentos, ElWavDeclaraSuTamanoYEsPcm) {
  const std::string wav = portal_simulado::contenido_documento(documento("4807110", "audio/wav", 160 * 1024));
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // The RIFF size leaves out its own first 8 bytes and the data size leaves out the 44 of the
  // header: for 163840 bytes they are 163832 and 163796. A player would read past the end, or stop
  // short, if they did not agree with the file.
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(le32(wav, 24), 8000u) << "muestras por segundo";
}

TEST(Documentos, UnTamanoChicoSubeAlMinimoDelTipo) {
  EXPECT_GT(ContenidoDocumento(documento("x", "application/pdf", 1)).tamano(), 500u);
  // 44 bytes is a WAV header with no samples after it. The plain binary type has no structure to
  // keep, so it may be empty.
  EXPECT_EQ(ContenidoDocumento(documento("x", "audio/wav", 1)).tamano(), 44u);
  EXPECT_EQ(ContenidoDocumento(documento("x", "application/octet-stream", 0)).tamano(), 0u);
}

TEST(Documentos, ArchivoCoincideSoloConLosMismosBytes) {
  const Documento d = documento("4809950", "audio/mpeg", 3 * 1024 * 1024 + 17);  // crosses the 1 MiB pieces
  const std::string carpeta = pruebas::carpeta_temporal_nueva("documentos");
  const std::string ruta = comun::unir_ruta(carpeta, "a.mp3");
  std::string bytes = portal_simulado::contenido_documento(d);
  comun::escribir_archivo_atomico(ruta, bytes);
  EXPECT_TRUE(portal_simulado::archivo_coincide(d, ruta));

  // One bit changes in the third MiB, which a comparison that looked only at the size or at the
  // first piece would miss.
  bytes[2 * 1024 * 1024 + 5] ^= 1;
  comun::escribir_archivo_atomico(ruta, bytes);
  EXPECT_FALSE(portal_simulado::archivo_coincide(d, ruta)) << "un bit distinto";

  // The content is generated again because `bytes` still carries the flipped bit; this way the
  // missing last byte is the only difference.
  comun::escribir_archivo_atomico(ruta, portal_simulado::contenido_documento(d).substr(0, bytes.size() - 1));
  EXPECT_FALSE(portal_simulado::archivo_coincide(d, ruta)) << "un byte de menos";
  EXPECT_FALSE(portal_simulado::archivo_coincide(d, comun::unir_ruta(carpeta, "no_existe")));
}

}  // namespace
