/*
 * Checks how the text of an environment file becomes name and value pairs, and how those pairs
 * reach the process environment. The parsing cases work on strings alone; the loading tests write
 * a real file in a new temporary folder and read the variables back. Loading has two filters: the
 * name must be in the requested list, and it must not be defined already.
 */
#include "comun/archivo_entorno.h"

#include <gtest/gtest.h>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"

namespace {

using Pares = comun::ParesEntorno;

struct CasoEntorno {
  const char* etiqueta;
  const char* contenido;
  Pares esperado;
};

// A # starts a comment only after a blank or at the start of a line, so "a#b" stays whole. Single
// quotes keep \n as two characters, while double quotes turn it into a line break and may span
// lines.
const CasoEntorno kCasos[] = {
    {"simple", "A=1\nB=dos", {{"A", "1"}, {"B", "dos"}}},
    {"blancos alrededor", "  A =  valor con blancos  \n", {{"A", "valor con blancos"}}},
    {"comentario de línea y vacías", "# nada\n\nA=1\n   # otro\n", {{"A", "1"}}},
    {"comentario al final", "A=abc # comentario\nB=a#b", {{"A", "abc"}, {"B", "a#b"}}},
    {"prefijo export", "export A=1", {{"A", "1"}}},
    {"comillas simples literales", "A='x # y \\n'", {{"A", "x # y \\n"}}},
    {"comillas dobles con escapes", "A=\"l1\\nl2 \\\"q\\\"\" # c", {{"A", "l1\nl2 \"q\""}}},
    {"comillas dobles de varias líneas", "A=\"l1\nl2\"\nB=2", {{"A", "l1\nl2"}, {"B", "2"}}},
    {"sin igual no define", "SOLO\nA=1", {{"A", "1"}}},
    {"valor vacío", "A=\nB=\"\"", {{"A", ""}, {"B", ""}}},
    {"fines de línea de Windows", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
    {"signo pesos sin expandir", "P=a${HOME}b", {{"P", "a${HOME}b"}}},
    {"igual dentro del valor", "P=a=b", {{"P", "a=b"}}},
    // Windows' Notepad starts a UTF-8 file with a byte-order mark.
    {"marca de orden de bytes", "\xEF\xBB\xBFLEX_USUARIO=ana\r\nB=2", {{"LEX_USUARIO", "ana"}, {"B", "2"}}},
};

TEST(ArchivoEntorno, LecturaComoLosLectoresDotenv) {
  for (const auto& c : kCasos) {
    // All cases share one test, so the label is what tells which one failed.
    EXPECT_EQ(comun::leer_pares_entorno(c.contenido), c.esperado) << c.etiqueta;
  }
}

TEST(ArchivoEntorno, LasVariablesYaDefinidasGananYFaltarNoEsError) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("env");
  const std::string archivo = comun::unir_ruta(carpeta, ".env");
  comun::escribir_archivo_atomico(archivo, "QUELVO_T_YA=del_archivo\nQUELVO_T_NUEVA=nueva\nQUELVO_T_VACIA=x\n");
  comun::definir_variable_entorno("QUELVO_T_YA", "del_entorno");
  // Defined but empty still counts as defined, so the file's "x" must not replace it.
  comun::definir_variable_entorno("QUELVO_T_VACIA", "");
  comun::cargar_archivo_entorno(archivo, {"QUELVO_T_YA", "QUELVO_T_NUEVA", "QUELVO_T_VACIA"});
  EXPECT_EQ(comun::variable_entorno("QUELVO_T_YA"), "del_entorno");
  EXPECT_EQ(comun::variable_entorno("QUELVO_T_NUEVA"), "nueva");
  EXPECT_EQ(comun::variable_entorno("QUELVO_T_VACIA"), "");
  EXPECT_NO_THROW(comun::cargar_archivo_entorno(comun::unir_ruta(carpeta, "no-esta.env"), {"QUELVO_T_YA"}));
}

TEST(ArchivoEntorno, SoloCargaLasClavesPedidas) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("env");
  const std::string archivo = comun::unir_ruta(carpeta, ".env");
  // The third name differs from the requested one only in case and must be ignored, not overwrite
  // "si" with "otra".
  comun::escribir_archivo_atomico(archivo, "QUELVO_T_PEDIDA=si\nQUELVO_T_AJENA=no\nquelvo_t_pedida=otra\n");
  comun::cargar_archivo_entorno(archivo, {"QUELVO_T_PEDIDA"});
  EXPECT_EQ(comun::variable_entorno("QUELVO_T_PEDIDA"), "si");
  EXPECT_FALSE(comun::variable_entorno_definida("QUELVO_T_AJENA"));
  EXPECT_FALSE(comun::variable_entorno_definida("quelvo_t_pedida"));
}

}  // namespace
