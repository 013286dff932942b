#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace fs = std::filesystem;

namespace {

TEST(Rutas, ReglasDeLasDosRaices) {
  const auto sin_local = comun::calcular_rutas(std::nullopt, "/home/ana");
  EXPECT_EQ(sin_local.DATA_DIR, "/home/ana/AppData/Local/Quelvo/data");
  EXPECT_EQ(sin_local.DOCUMENTS_DIR, "/home/ana/Documents");
  EXPECT_EQ(sin_local.SEGUIMIENTO_DIR, "/home/ana/Documents/Quelvo/descargas/seguimiento");
  EXPECT_EQ(sin_local.REPORTES_CEDULAS_DIR, "/home/ana/Documents/Quelvo/reportes/cedulas");
  EXPECT_EQ(sin_local.CREDENCIALES_GUI_FILE, "/home/ana/AppData/Local/Quelvo/data/.cred_cache");

  const auto con_local = comun::calcular_rutas(std::string("/datos/local"), "/home/ana");
  EXPECT_EQ(con_local.LISTA_SEGUIMIENTO_FILE, "/datos/local/Quelvo/data/lista_seguimiento.json");
  EXPECT_EQ(con_local.UPDATE_STATE_FILE, "/datos/local/Quelvo/data/ultimo_chequeo_update.json");
  EXPECT_EQ(con_local.CEDULAS_DIR, "/home/ana/Documents/Quelvo/descargas/cedulas");
}

// The console program started by a user on a given profile, leaving at once.
pruebas::Ejecucion iniciar_consola(const std::string& perfil, bool con_localappdata = true) {
  pruebas::OpcionesEjecucion o;
  o.entorno["HOME"] = perfil;
  if (con_localappdata) {
    o.entorno["LOCALAPPDATA"] = perfil + "/Local";
  } else {
    o.sin_definir.push_back("LOCALAPPDATA");
  }
  return pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, "0\n", o);
}

const char* const kCarpetas[] = {
    "Local/Quelvo/data",
    "Documents/Quelvo/descargas",
    "Documents/Quelvo/descargas/seguimiento",
    "Documents/Quelvo/descargas/cedulas",
    "Documents/Quelvo/reportes",
    "Documents/Quelvo/reportes/seguimiento",
    "Documents/Quelvo/reportes/cedulas",
};

TEST(Estructura, PrimerInicioEnPerfilVacio) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("vacio");
  const auto e = iniciar_consola(perfil);
  ASSERT_EQ(e.codigo, 0) << e.salida;
  for (const char* c : kCarpetas) EXPECT_TRUE(fs::is_directory(perfil + "/" + c)) << c;
  EXPECT_EQ(comun::leer_archivo(perfil + "/Local/Quelvo/data/lista_seguimiento.json"), "[]");
  EXPECT_EQ(comun::leer_archivo(perfil + "/Local/Quelvo/data/cedulas_descargadas.json"),
            "{\n  \"ultima_cedula_id\": null,\n  \"cedulas\": {}\n}");
  int en_datos = 0;
  for ([[maybe_unused]] const auto& x : fs::directory_iterator(perfil + "/Local/Quelvo/data")) ++en_datos;
  EXPECT_EQ(en_datos, 2);
}

TEST(Estructura, SinLocalAppDataUsaLaCarpetaPersonal) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("sinlocal");
  ASSERT_EQ(iniciar_consola(perfil, false).codigo, 0);
  EXPECT_TRUE(fs::exists(perfil + "/AppData/Local/Quelvo/data/lista_seguimiento.json"));
}

TEST(Estructura, UnSegundoInicioNoCambiaNingunByte) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("segundo");
  ASSERT_EQ(iniciar_consola(perfil).codigo, 0);
  const std::string lista = perfil + "/Local/Quelvo/data/lista_seguimiento.json";
  const std::string registro = perfil + "/Local/Quelvo/data/cedulas_descargadas.json";
  // Files the owners wrote, including a registry held as a list, stay as they are.
  comun::escribir_archivo_atomico(lista, "[ \n ]");
  comun::escribir_archivo_atomico(registro, "[]");
  const auto antes_lista = fs::last_write_time(lista);
  const auto antes_registro = fs::last_write_time(registro);

  ASSERT_EQ(iniciar_consola(perfil).codigo, 0);
  EXPECT_EQ(comun::leer_archivo(lista), "[ \n ]");
  EXPECT_EQ(comun::leer_archivo(registro), "[]");
  EXPECT_EQ(fs::last_write_time(lista), antes_lista);
  EXPECT_EQ(fs::last_write_time(registro), antes_registro);
}

TEST(Estructura, UnArchivoEnLugarDeUnaCarpetaTerminaConElError) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("bloqueado");
  comun::crear_carpetas(perfil + "/Documents");
  comun::escribir_archivo_atomico(perfil + "/Documents/Quelvo", "no soy una carpeta");
  const auto e = iniciar_consola(perfil);
  EXPECT_NE(e.codigo, 0);
  EXPECT_NE(e.salida.find("Error: "), std::string::npos) << e.salida;
}

}  // namespace
