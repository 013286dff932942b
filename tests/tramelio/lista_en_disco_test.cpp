// The process's copy of the watch list: the bytes it writes are those of
// writing the whole list anew, and whatever another writer left in the file
// is what the next operation sees, even with the same size and date.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "soporte/guion.h"
#include "tramelio/seguimiento.h"
#include "tramelio/seguimiento/lista_en_disco.h"

namespace {

using comun::Registro;

TEST(TextoDeLaLista, UnirLosTextosDeLasEntradasEsEscribirLaListaEntera) {
  const struct {
    const char* etiqueta;
    const char* lista;
  } kListas[] = {
      {"vacía", "[]"},
      {"una entrada", R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "activa": true}])"},
      {"anidados y vacíos", R"([{"a": {"b": [1, {"c": null}], "d": {}, "e": []}}, {}, [], [[]]])"},
      {"textos con saltos, comillas y acentos", R"([{"t": "uno\ndos \"tres\"\t\u0001 Pérez ñ €"}, "suelto\n"])"},
      {"números y valores sueltos", R"([1, -2, 2.5, 1e300, 12.0, true, false, null, 18446744073709551615])"},
  };
  for (const auto& c : kListas) {
    SCOPED_TRACE(c.etiqueta);
    const Registro lista = comun::desde_texto_json(c.lista);
    std::vector<std::string> textos;
    for (const Registro& entrada : lista) textos.push_back(tramelio::texto_en_la_lista(entrada));
    EXPECT_EQ(tramelio::texto_de_la_lista(textos), comun::a_texto_json(lista));
    for (std::size_t i = 0; i < textos.size(); ++i) EXPECT_EQ(comun::desde_texto_json(textos[i]), lista[i]);
  }
}

class ListaEnDisco : public ::testing::Test {
 protected:
  void SetUp() override {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    escribir("[]");
  }
  static const std::string& ruta() { return comun::rutas().LISTA_SEGUIMIENTO_FILE; }
  static void escribir(const std::string& texto) { comun::escribir_archivo_atomico(ruta(), texto); }
  static std::string leer() { return comun::leer_archivo(ruta()); }
  static Registro guardada() { return comun::leer_json(ruta()); }
  static bool agregar(const std::string& numero) {
    return tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", numero, "2025"}, .carpeta_causa = "/x"});
  }
  static std::vector<std::string> numeros() {
    std::vector<std::string> n;
    for (const Registro& e : guardada()) n.push_back(e.value("numero", ""));
    return n;
  }
  pruebas::Guion silencio_{{}};
};

// A list laid out by hand is written, at the next change, as the whole list
// always was: every entry in the state files' layout, not only the new one.
TEST_F(ListaEnDisco, UnaListaEscritaAManoSeReescribeEnteraAlCambiar) {
  const std::string a_mano = R"([{"jurisdiccion":"CCC","numero":"1","anio":"2025","carpeta_causa":"/x",)"
                             R"("referencia":"P\u00e9rez","extra":[1,2.50]}])";
  escribir(a_mano);
  tramelio::normalizar_lista_seguimiento();  // completes the entry: written anew
  Registro esperada = comun::desde_texto_json(a_mano);
  tramelio::completar_entrada(esperada[0]);
  EXPECT_EQ(leer(), comun::a_texto_json(esperada));
  ASSERT_TRUE(agregar("2"));
  esperada.push_back(guardada()[1]);
  EXPECT_EQ(leer(), comun::a_texto_json(esperada));
}

// Another process adds and removes between two operations of this one.
TEST_F(ListaEnDisco, LoQueOtroProcesoEscribioEntreDosOperacionesSeVe) {
  ASSERT_TRUE(agregar("1"));
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    const bool ok = agregar("2") && tramelio::quitar_causa_de_lista(tramelio::cargar_lista_seguimiento()[0]);
    ::_exit(ok ? 0 : 1);
  }
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  ASSERT_EQ(WEXITSTATUS(estado), 0);
  ASSERT_TRUE(agregar("3"));
  EXPECT_EQ(numeros(), (std::vector<std::string>{"2", "3"}));
  EXPECT_TRUE(agregar("1"));  // gone from the file: it may come in again
}

// The file rewritten in place, with the same size and the same date, holds
// another cause: the entry this process loaded is no longer there.
TEST_F(ListaEnDisco, MismoTamanoYFechaConOtroContenidoSeVe) {
  ASSERT_TRUE(agregar("11111"));
  tramelio::EntradaSeguimiento cargada = tramelio::cargar_lista_seguimiento()[0];
  struct stat antes {};
  ASSERT_EQ(::stat(ruta().c_str(), &antes), 0);
  std::string otro = leer();
  otro.replace(otro.find("11111"), 5, "22222");
  const int fd = ::open(ruta().c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, otro.data(), otro.size(), 0), static_cast<ssize_t>(otro.size()));
  const struct timespec fechas[2] = {antes.st_atim, antes.st_mtim};
  ASSERT_EQ(::futimens(fd, fechas), 0);
  ::close(fd);
  struct stat despues {};
  ASSERT_EQ(::stat(ruta().c_str(), &despues), 0);
  ASSERT_EQ(despues.st_size, antes.st_size);
  ASSERT_EQ(despues.st_ino, antes.st_ino);

  cargada.ultimo_chequeo = "ahora";
  EXPECT_FALSE(tramelio::actualizar_causa_en_lista(cargada));
  EXPECT_EQ(leer(), otro);
  EXPECT_TRUE(agregar("11111"));
  EXPECT_EQ(numeros(), (std::vector<std::string>{"22222", "11111"}));
}

// A check's update of an entry removed meanwhile by another writer neither
// brings it back nor keeps it in the next write of the list.
TEST_F(ListaEnDisco, UnaEntradaQuitadaPorOtroNoVuelve) {
  ASSERT_TRUE(agregar("1"));
  ASSERT_TRUE(agregar("2"));
  const std::vector<tramelio::EntradaSeguimiento> cargadas = tramelio::cargar_lista_seguimiento();
  tramelio::EntradaSeguimiento primera = cargadas[0];
  tramelio::EntradaSeguimiento segunda = cargadas[1];
  Registro sin_la_primera = guardada();
  sin_la_primera.erase(0);
  escribir(comun::a_texto_json(sin_la_primera));

  primera.ultimo_chequeo = "ahora";
  EXPECT_FALSE(tramelio::actualizar_causa_en_lista(primera));
  segunda.ultimo_chequeo = "ahora";
  EXPECT_TRUE(tramelio::actualizar_causa_en_lista(segunda));
  const Registro lista = guardada();
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0]["numero"], "2");
  EXPECT_EQ(lista[0]["ultimo_chequeo"], "ahora");
}

}  // namespace
