/*
 * Checks the text helpers and the regular-expression wrapper on accented Spanish text. Functions
 * that turn one text into another share a table, so a new case there is just a new row; counting,
 * cutting, line splitting and matching have other signatures and get tests of their own. No test
 * changes shared state, so they can run in any order.
 */
#include "comun/texto.h"

#include <gtest/gtest.h>

namespace {

using comun::Expresion;

struct CasoTexto {
  const char* etiqueta;
  // A plain pointer carries no default arguments, so a row can only name a function with exactly
  // this signature.
  std::string (*funcion)(std::string_view);
  const char* entrada;
  const char* esperado;
};

const CasoTexto kCasos[] = {
    {"mayúsculas con acentos y eñe", comun::a_mayusculas, "cédula niño ü", "CÉDULA NIÑO Ü"},
    {"minúsculas con acentos", comun::a_minusculas, "ÁRBOL ÑANDÚ", "árbol ñandú"},
    {"recorta blancos y no separables", comun::recortar, "\u00a0 \t texto  \n\u00a0", "texto"},
    {"recortar deja el interior", comun::recortar, "  a  b  ", "a  b"},
    {"colapsa tabs, saltos y no separables", comun::colapsar_espacios, "a\t\n b\u00a0\u00a0c", "a b c"},
    {"colapsar no recorta", comun::colapsar_espacios, "  a  ", " a "},
    {"normalizar colapsa y recorta", comun::normalizar_espacios, " \u2003a \u00a0 b\n", "a b"},
    {"título de mayúsculas", comun::titulo, "AUTOS A SENTENCIA", "Autos A Sentencia"},
    {"título tras dígito", comun::titulo, "1er despacho", "1Er Despacho"},
    {"título tras guion bajo", comun::titulo, "SIN_FECHA", "Sin_Fecha"},
    {"título con acentos y barra", comun::titulo, "PÉREZ C/ GÓMEZ", "Pérez C/ Gómez"},
    {"sin acentos en minúscula", comun::sin_acentos, "miércoles y sábado", "miercoles y sabado"},
    {"sin acentos en mayúscula, eñe y diéresis", comun::sin_acentos, "MIÉRCOLES, AÑO, PINGÜINO", "MIERCOLES, ANO, PINGUINO"},
    {"sin acentos compuestos aparte", comun::sin_acentos, "mie\u0301rcoles", "miercoles"},
    {"sin acentos deja lo demás", comun::sin_acentos, "CCC 16351/2025 · 7", "CCC 16351/2025 · 7"},
};

TEST(Texto, OperacionesUnicode) {
  for (const auto& c : kCasos) {
    // The label tells which row failed, and EXPECT lets the remaining rows run.
    EXPECT_EQ(c.funcion(c.entrada), c.esperado) << c.etiqueta;
  }
}

TEST(Texto, CaracteresSeCuentanPorCodigoNoPorByte) {
  // In UTF-8 "ñ" and "ú" take two bytes each: 7 bytes, 5 characters.
  EXPECT_EQ(comun::cantidad_caracteres("ñandú"), 5u);
  // Two characters are three bytes here; cutting at two bytes would leave only "ñ".
  EXPECT_EQ(comun::primeros_caracteres("ñandú", 2), "ña");
  EXPECT_EQ(comun::primeros_caracteres("abc", 10), "abc");
  EXPECT_EQ(comun::primeros_caracteres("abc", 0), "");
}

TEST(Texto, SepararLineasComoLosLectoresDeTexto) {
  using V = std::vector<std::string>;
  // "\r\n" is one break; taken as two it would put an empty line between "b" and "c".
  EXPECT_EQ(comun::separar_lineas("a\nb\r\nc\rd"), (V{"a", "b", "c", "d"}));
  // A blank line in the middle is kept, but the final break opens no fourth line.
  EXPECT_EQ(comun::separar_lineas("a\n\nb\n"), (V{"a", "", "b"}));
  EXPECT_EQ(comun::separar_lineas("a\u2028b"), (V{"a", "b"}));
  EXPECT_EQ(comun::separar_lineas(""), V{});
}

TEST(Texto, ExpresionesConClasesUnicode) {
  // \b and \w treat accented letters as word characters: "ó" does not end a word.
  EXPECT_FALSE(Expresion(R"(\bcanci\b)").hay_coincidencia("canción"));
  EXPECT_TRUE(Expresion(R"(\w+)").buscar("ñandú!")->grupo(0) == "ñandú");
  // \s covers the non-breaking space.
  EXPECT_TRUE(Expresion(R"(a\sb)").hay_coincidencia("a\u00a0b"));
  // Case-insensitive over accented letters.
  EXPECT_TRUE(Expresion("CÉDULA", true).hay_coincidencia("cédula"));
  const auto m = Expresion(R"((\d{1,2})/(\d{1,2})/(\d{4}))").buscar("x 5/3/2025 y");
  // Stops the test here on no match, before `m` is dereferenced.
  ASSERT_TRUE(m);
  // Group 0 is the whole match, "5/3/2025", so the day is group 1.
  EXPECT_EQ(m->grupo(1), "5");
  EXPECT_EQ(m->grupo(3), "2025");
  EXPECT_EQ(Expresion(R"(\s+)").reemplazar("a \t b", "_"), "a_b");
}

}  // namespace
