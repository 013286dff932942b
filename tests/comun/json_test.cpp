#include "comun/json.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"

namespace {

using comun::Registro;

Registro ejemplo() {
  // The keys go in out of alphabetical order, so a map that sorted them would put alfa first and
  // fail the text comparisons.
  Registro r = Registro::object();
  r["zeta"] = "Peña";
  r["alfa"] = nullptr;
  r["lista"] = Registro::array({1, true});
  r["vacio"] = Registro::object();
  return r;
}

TEST(Json, TextoDeArchivoDeEstado) {
  // Key order kept, 2 spaces, non-ASCII as it is, no final line end.
  EXPECT_EQ(comun::a_texto_json(ejemplo()),
            "{\n  \"zeta\": \"Peña\",\n  \"alfa\": null,\n  \"lista\": [\n    1,\n    true\n  ],\n"
            "  \"vacio\": {}\n}");
  EXPECT_EQ(comun::a_texto_json(Registro::array()), "[]");
}

TEST(Json, TextoEnUnaLineaConSeparadoresConBlanco) {
  EXPECT_EQ(comun::a_texto_json_linea(ejemplo()),
            R"({"zeta": "Peña", "alfa": null, "lista": [1, true], "vacio": {}})");
  // A line end inside a string is written as an escape, which is what keeps the result on one
  // line.
  EXPECT_EQ(comun::a_texto_json_linea(Registro("a\"b\n")), R"("a\"b\n")");
}

TEST(Json, TextoLegibleDeCadaClaseDeValor) {
  // Strings lose their quotes and escapes, null and booleans take Python's spelling, and a list
  // stays as one-line JSON. A decimal keeps its point, so 12.0 does not shrink to 12.
  const struct {
    const char* json;
    const char* legible;
  } casos[] = {
      {R"("línea 1\nlínea 2")", "línea 1\nlínea 2"},
      {"null", "None"},
      {"true", "True"},
      {"false", "False"},
      {"-42", "-42"},
      {"158.43", "158.43"},
      {"12.5", "12.5"},
      {"12.0", "12.0"},
      {"0.1", "0.1"},
      {R"(["a", 1])", R"(["a", 1])"},
  };
  for (const auto& c : casos) EXPECT_EQ(comun::texto_legible(comun::desde_texto_json(c.json)), c.legible) << c.json;
}

TEST(Json, AccesoresTolerantes) {
  const Registro r = comun::desde_texto_json(R"({"t": "x", "n": 3, "b": true, "nulo": null})");
  EXPECT_EQ(comun::texto_de(r, "t"), "x");
  EXPECT_EQ(comun::texto_de(r, "falta"), "");
  EXPECT_EQ(comun::texto_de(r, "n"), "");  // another type reads as the default
  EXPECT_EQ(comun::entero_de(r, "n"), 3);
  // A null member yields the default just as a missing one does; tiene_clave, checked below, is
  // what tells the two apart.
  EXPECT_EQ(comun::entero_de(r, "nulo", 7), 7);
  EXPECT_TRUE(comun::booleano_de(r, "b"));
  EXPECT_FALSE(comun::booleano_de(r, "falta"));
  // A list where a map was expected counts as having no members, so it also gives the default.
  EXPECT_FALSE(comun::booleano_de(Registro::array(), "b"));
  EXPECT_TRUE(comun::tiene_clave(r, "nulo"));
}

// Members that may hold null, a map or a list, read from a stored record
// whatever they hold: the value when it has the type, nothing (or empty) otherwise.
TEST(Json, AccesoresDeMiembrosQuePuedenFaltarOSerNulos) {
  const Registro r = comun::desde_texto_json(R"({"texto": "x", "vacio": "", "nulo": null, "entero": 7,
      "decimal": 2.5, "enorme": 1e300, "mapa": {"a": 1}, "lista": [1], "falso": false})");
  // Each row states what every accessor must give for one member. An empty string is still a text,
  // though it is not true, and neither 2.5 nor 1e300 may be rounded or cut into an integer.
  const struct {
    const char* clave;
    std::optional<std::string> texto;
    std::optional<std::int64_t> entero;
    bool es_mapa;
    bool es_lista;
    bool verdadero;
  } casos[] = {
      {"texto", "x", std::nullopt, false, false, true},
      {"vacio", "", std::nullopt, false, false, false},
      {"nulo", std::nullopt, std::nullopt, false, false, false},
      {"entero", std::nullopt, 7, false, false, true},
      {"decimal", std::nullopt, std::nullopt, false, false, true},
      {"enorme", std::nullopt, std::nullopt, false, false, true},
      {"mapa", std::nullopt, std::nullopt, true, false, true},
      {"lista", std::nullopt, std::nullopt, false, true, true},
      {"falso", std::nullopt, std::nullopt, false, false, false},
      {"falta", std::nullopt, std::nullopt, false, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.clave);
    EXPECT_EQ(comun::texto_opcional_de(r, c.clave), c.texto);
    EXPECT_EQ(comun::entero_opcional_de(r, c.clave), c.entero);
    // The member is looked up only in the row that expects it, since the conditional evaluates a
    // single branch; the other rows must get an empty map.
    EXPECT_EQ(comun::objeto_de(r, c.clave), c.es_mapa ? r["mapa"] : Registro::object());
    EXPECT_EQ(comun::lista_de(r, c.clave), c.es_lista ? r["lista"] : Registro::array());
    EXPECT_EQ(comun::verdadero_de(r, c.clave), c.verdadero);
  }
  // Not a map at all: every member is missing.
  EXPECT_EQ(comun::texto_opcional_de(Registro::array({"x"}), "0"), std::nullopt);
  EXPECT_EQ(comun::objeto_de(Registro("texto"), "a"), Registro::object());
}

// Numbers in stored files are outside input: none may overflow or be cast unchecked.
TEST(Json, EnterosDeArchivosGuardados) {
  struct Caso {
    const char* json;
    std::optional<std::int64_t> esperado;
  };
  // The limit itself, 9223372036854775807, is accepted and one more gives nothing instead of
  // wrapping to a negative. A decimal counts only when it is whole and in range: 4.0 gives 4,
  // while 9.3e18 lies just above the limit of about 9.22e18. Texts and booleans are not converted.
  const Caso casos[] = {
      {"5", 5},
      {"-3", -3},
      {"2147483648", 2147483648LL},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"4.0", 4},
      {"2.5", std::nullopt},
      {"1e300", std::nullopt},
      {"-1e300", std::nullopt},
      {"9.3e18", std::nullopt},
      {"\"7\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
  };
  for (const Caso& c : casos) {
    const Registro v = comun::desde_texto_json(c.json);
    EXPECT_EQ(comun::entero_exacto(v), c.esperado) << c.json;
    // The default -99 is no row's expected value, so a fallback cannot pass for a real reading:
    // 2.5 must give -99 and 4.0 must give 4.
    EXPECT_EQ(comun::entero_de(Registro{{"n", v}}, "n", -99), c.esperado.value_or(-99)) << c.json;
  }
}

TEST(Json, VerdadComoLaDeLosDatosGuardados) {
  for (const char* falso : {"null", "false", "0", "\"\"", "[]", "{}"}) {
    EXPECT_FALSE(comun::es_verdadero(comun::desde_texto_json(falso))) << falso;
  }
  // A list or map is true when it has members, whatever they hold: [0] is true although 0 alone is
  // false.
  for (const char* verdadero : {"true", "1", "\"x\"", "[0]", "{\"a\":0}"}) {
    EXPECT_TRUE(comun::es_verdadero(comun::desde_texto_json(verdadero))) << verdadero;
  }
}

TEST(Json, GuardarReemplazaEnteroYNoDejaTemporales) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("json");
  const std::string archivo = comun::unir_ruta(carpeta, "estado.json");
  comun::guardar_json(archivo, ejemplo());
  // The second text is shorter than the first, so leftovers of the earlier content would show in
  // the comparison.
  comun::guardar_json(archivo, Registro::array({"ñ"}));
  EXPECT_EQ(comun::leer_archivo(archivo), "[\n  \"ñ\"\n]");
  int archivos = 0;
  // The iterator also lists names that begin with a dot, so a hidden temporary left beside the
  // file would raise the count above 1.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(carpeta)) ++archivos;
  EXPECT_EQ(archivos, 1);
  EXPECT_THROW(comun::leer_json(comun::unir_ruta(carpeta, "no-existe.json")), std::exception);
}

// A text that is no UTF-8 (a folder's path in Latin-1) is written with
// U+FFFD in place of each bad byte, by every writer: the save never throws
// and nothing else of the record is lost.
TEST(Json, UnTextoQueNoEsUtf8SeEscribeConElCaracterDeReemplazo) {
  const std::string latin1 = "/home/ana/Pe\xF1" "a \xE9xito\xFF";
  const std::string reemplazado = "/home/ana/Pe\uFFFD" "a \uFFFDxito\uFFFD";
  const Registro r{{"carpeta_causa", latin1}, {"clave \xF1", Registro::array({latin1})}, {"numero", 7}};
  const std::string archivo = comun::unir_ruta(pruebas::carpeta_temporal_nueva("json-latin1"), "estado.json");
  const struct {
    const char* etiqueta;
    std::function<std::string()> escribir;
  } casos[] = {
      {"texto de archivo", [&] { return comun::a_texto_json(r); }},
      {"texto en una línea", [&] { return comun::a_texto_json_linea(r); }},
      {"texto legible", [&] { return comun::texto_legible(r); }},
      {"archivo", [&] {
         comun::guardar_json(archivo, r);
         return comun::leer_archivo(archivo);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    std::string texto;
    ASSERT_NO_THROW(texto = c.escribir());
    const Registro leido = comun::desde_texto_json(texto);
    EXPECT_EQ(leido["carpeta_causa"], reemplazado);
    EXPECT_EQ(leido["clave \uFFFD"], Registro::array({reemplazado}));
    EXPECT_EQ(leido["numero"], 7);
  }
  EXPECT_EQ(comun::texto_legible(Registro(latin1)), latin1);  // a text alone is shown as it is
}

// A broken state file is reported by its name and the place where its text
// breaks; the parser's own message, which repeats the file's bytes, never
// reaches the lawyer.
TEST(Json, UnArchivoQueNoEsJsonSeNombraSinRepetirSuContenido) {
  const std::string carpeta = pruebas::carpeta_temporal_nueva("json-roto");
  const struct {
    const char* etiqueta;
    std::string contenido;
    std::string detalle;
  } kCasos[] = {
      {"basura en la segunda línea", "[\n  {\"clave\": secreto-del-archivo}\n]",
       "no es JSON válido (línea 2, columna 13)"},
      {"cortado a la mitad", "[{\"numero\": \"16351\"", "no es JSON válido (línea 1, columna 20)"},
      {"acentos antes del error", "[\"Peña\", x]", "no es JSON válido (línea 1, columna 10)"},
      {"vacío", "", "está vacío"},
      {"sólo blancos", "  \n ", "está vacío"},
      {"bytes que no son texto", "\xff\xfe\xff", "no es JSON válido (línea 1, columna 1)"},
      {"un número que no cabe en un double", "1e400", "tiene un número demasiado grande (línea 1, columna 1)"},
      {"un número negativo que no cabe, adentro", "[\n  {\"n\": -1e400}]",
       "tiene un número demasiado grande (línea 2, columna 9)"},
      {"cien mil listas anidadas", std::string(100000, '[') + std::string(100000, ']'),
       "tiene listas u objetos anidados a más de 64 niveles"},
      {"cien mil listas sin cerrar", std::string(100000, '['), "tiene listas u objetos anidados a más de 64 niveles"},
      {"objetos anidados de a uno", [] {
         std::string t;
         for (int i = 0; i < 65; ++i) t += "{\"a\":";
         return t + "1" + std::string(65, '}');
       }(),
       "tiene listas u objetos anidados a más de 64 niveles"},
  };
  for (const auto& c : kCasos) {
    const std::string ruta = comun::unir_ruta(carpeta, std::string(c.etiqueta) + ".json");
    comun::escribir_archivo_atomico(ruta, c.contenido);
    try {
      comun::leer_json(ruta);
      ADD_FAILURE() << c.etiqueta << ": debía fallar";
    } catch (const comun::JsonInvalido& e) {
      EXPECT_EQ(e.detalle(), c.detalle) << c.etiqueta;
      EXPECT_EQ(std::string(e.what()), "El archivo " + ruta + " " + c.detalle + ".") << c.etiqueta;
      EXPECT_EQ(std::string(e.what()).find("secreto"), std::string::npos);
    }
  }
}

// The limits leave room for everything Quelvo writes: 64 levels read, and
// so does a file of exactly the largest size.
TEST(Json, LosLimitesDejanLeerLoQueLlegaJustoHastaEllos) {
  EXPECT_NO_THROW(comun::desde_texto_json(std::string(64, '[') + std::string(64, ']')));
  EXPECT_THROW(comun::desde_texto_json(std::string(65, '[') + std::string(65, ']')), comun::JsonInvalido);
  // A text from no file says so instead of naming one.
  try {
    comun::desde_texto_json("1e400");
    ADD_FAILURE() << "debía fallar";
  } catch (const comun::JsonInvalido& e) {
    EXPECT_EQ(std::string(e.what()), "El texto recibido tiene un número demasiado grande (línea 1, columna 1).");
  }

  const std::string carpeta = pruebas::carpeta_temporal_nueva("json-grande");
  const std::string justo = comun::unir_ruta(carpeta, "justo.json");
  const std::string pasado = comun::unir_ruta(carpeta, "pasado.json");
  // A list of blanks: "[" at the start and "]" at the end of the size given.
  const auto lista_de = [](std::size_t tamano) { return "[" + std::string(tamano - 2, ' ') + "]"; };
  comun::escribir_archivo_atomico(justo, lista_de(comun::kTamanoMaximoArchivoJson));
  comun::escribir_archivo_atomico(pasado, lista_de(comun::kTamanoMaximoArchivoJson + 1));
  EXPECT_EQ(comun::leer_json(justo), Registro::array());
  try {
    comun::leer_json(pasado);
    ADD_FAILURE() << "debía fallar";
  } catch (const comun::JsonInvalido& e) {
    EXPECT_EQ(e.detalle(), "pesa más de 64 MiB, mucho más de lo que Quelvo guarda ahí");
  }
  // What is read of the larger file stops not far past the limit.
  EXPECT_LT(comun::leer_texto_json(pasado).size(), comun::kTamanoMaximoArchivoJson + 1024 * 1024);
}

}  // namespace
