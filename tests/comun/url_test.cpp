// Addresses kept without their session: what a server's session or
// conversation rides on goes, what names the document stays.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "comun/url.h"

namespace {

struct CasoSesion {
  const char* etiqueta;
  const char* url;
  const char* esperada;
};

// Besides the part that is removed, the rows fix what surrounds it: the remaining parameters keep
// their order and separators, so `id=1&cid=4411&download=true` becomes `id=1&download=true`, and
// when no parameter is left the "?" goes too.
const CasoSesion kCasos[] = {
    {"sin nada de sesión queda igual", "https://scw.pjn.gov.ar/scw/viewer.seam?id=4810231&tipoDoc=actuacion&download=true",
     "https://scw.pjn.gov.ar/scw/viewer.seam?id=4810231&tipoDoc=actuacion&download=true"},
    {"jsessionid en la ruta", "https://scw.pjn.gov.ar/scw/viewer.seam;jsessionid=0A1B2C.nodo3?id=1&download=true",
     "https://scw.pjn.gov.ar/scw/viewer.seam?id=1&download=true"},
    {"la conversación de Seam", "https://scw.pjn.gov.ar/scw/viewer.seam?id=1&cid=4411&download=true",
     "https://scw.pjn.gov.ar/scw/viewer.seam?id=1&download=true"},
    {"nombres de sesión y token en cualquier caja",
     "http://127.0.0.1:8080/scw/viewer.seam?JSESSIONID=x&PHPSESSID=y&id=1&access_token=z&sessionKey=w&SID=v",
     "http://127.0.0.1:8080/scw/viewer.seam?id=1"},
    {"sólo de sesión: sin consulta", "https://h/a/b.seam?cid=9", "https://h/a/b.seam"},
    {"usuario y contraseña en la dirección", "https://abogado:clave@h/a/b.seam?id=2", "https://h/a/b.seam?id=2"},
    {"el fragmento", "https://h/a/b.seam?id=2#token=abc", "https://h/a/b.seam?id=2"},
    {"valores codificados quedan codificados", "https://h/a/b.seam?id=a%26b&nombre=P%C3%A9rez&cid=1",
     "https://h/a/b.seam?id=a%26b&nombre=P%C3%A9rez"},
    {"parámetros de ruta en un segmento intermedio", "https://h/scw;jsessionid=1/viewer.seam?id=3",
     "https://h/scw/viewer.seam?id=3"},
};

// GoogleTest finds this by argument-dependent lookup and shows the label; otherwise it would print
// the struct's raw bytes.
void PrintTo(const CasoSesion& c, std::ostream* os) { *os << c.etiqueta; }

class SinSesion : public ::testing::TestWithParam<CasoSesion> {};

TEST_P(SinSesion, QuitaLoQueLlevaLaSesion) {
  EXPECT_EQ(comun::sin_datos_de_sesion(GetParam().url), GetParam().esperada) << GetParam().etiqueta;
}

// Test names admit no spaces or accents, which the labels have, so each case is named by its
// index: caso0, caso1 and so on. The label appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(Url, SinSesion, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoSesion>& i) { return "caso" + std::to_string(i.index); });

TEST(Url, UnNombreComoComponenteRelativo) {
  // Escaping works byte by byte: "é" is C3 A9 in UTF-8 and becomes %C3%A9.
  EXPECT_EQ(comun::como_componente_de_url("2025-03-05 Cédula_1.pdf"), "2025-03-05%20C%C3%A9dula_1.pdf");
  // With "/", ":", "#" and "?" escaped, the name stays a single relative path component; "%" is
  // escaped as well, so decoding gives the same name back.
  EXPECT_EQ(comun::como_componente_de_url("a/b\\c:d#e?f%g"), "a%2Fb%5Cc%3Ad%23e%3Ff%25g");
}

}  // namespace
