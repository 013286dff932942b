// Chrome's environment, as both platform halves build it from ours, and the
// temporary area it is given.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "navegador/cdp/lanzamiento.h"
#include "navegador/cdp/proceso.h"

namespace {

using V = std::vector<std::string>;
using navegador::cdp::CambiosEntorno;

// Runs one parent environment through entorno_del_hijo twice, with the flag for names without case
// off and on, and compares the whole result, order included.
TEST(EntornoDeChrome, SinLasVariablesQuitadasYConLasDefinidas) {
  // MI_LEX_ and LEXICO look like the prefix LEX_ but do not begin with it, so both stay. The last
  // entry has nothing before its first '=' and must pass through untouched.
  const V nuestro = {"PATH=/usr/bin", "LEX_PASSWORD=x", "LEX_USUARIO=y", "MI_LEX_=queda", "LEXICO=queda",
                     "lex_password=x", "XDG_CONFIG_HOME=/home/ana/.config", "=C:=C:\\Expedientes"};
  const CambiosEntorno cambios{{"LEX_"}, {{"XDG_CONFIG_HOME", "/perfil/config"}}};
  const struct {
    const char* etiqueta;
    bool sin_mayusculas;
    // The replaced XDG_CONFIG_HOME leaves its inherited place and comes back at the end.
    V esperado;
  } kCasos[] = {
      {"nombres con mayúsculas distintas (POSIX)", false,
       {"PATH=/usr/bin", "MI_LEX_=queda", "LEXICO=queda", "lex_password=x", "=C:=C:\\Expedientes",
        "XDG_CONFIG_HOME=/perfil/config"}},
      {"nombres sin distinción de mayúsculas (Windows)", true,
       {"PATH=/usr/bin", "MI_LEX_=queda", "LEXICO=queda", "=C:=C:\\Expedientes", "XDG_CONFIG_HOME=/perfil/config"}},
  };
  for (const auto& c : kCasos) {
    EXPECT_EQ(navegador::cdp::entorno_del_hijo(nuestro, cambios, c.sin_mayusculas), c.esperado) << c.etiqueta;
  }
}

// Chrome's temporary files live in its profile, so that they go with it even
// when Chrome is killed; but Chrome aborts at start when the socket it makes
// there, "{area}/org.chromium.Chromium.XXXXXX/SingletonSocket", does not fit
// 107 bytes: under a deeper temporary area it keeps the one it inherits.
TEST(EntornoDeChrome, SuAreaTemporalEstaEnElPerfilSiElSocketCabe) {
  const std::string corto = "/tmp/quelvo-chrome-4194304-abcdefghijkl";
  // 58 bytes: with "/tmp", 62, the longest area whose socket fits.
  const std::string justo = "/tmp/" + std::string(53, 'p');
  const std::string largo = justo + "p";
  const struct {
    const char* etiqueta;
    std::string perfil;
    std::optional<std::string> area;
  } kCasos[] = {
      {"perfil en /tmp", corto, corto + "/tmp"},
      {"el área más larga que entra", justo, justo + "/tmp"},
      {"un byte más", largo, std::nullopt},
  };
  for (const auto& c : kCasos) {
    const navegador::cdp::CambiosEntorno cambios = navegador::cdp::entorno_chrome({}, c.perfil);
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
      std::optional<std::string> definida;
      for (const auto& [nombre, valor] : cambios.a_definir) {
        if (nombre == variable) definida = valor;
      }
      EXPECT_EQ(definida, c.area) << c.etiqueta << ": " << variable;
    }
  }
}

}  // namespace
