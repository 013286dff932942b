/*
 * Checks what the console program leaves on disk for a profile and what it says when something
 * there cannot be used. Most tests make a temporary profile, run the program on it through
 * iniciar_consola, and then judge exit code, output and files, so setup has to come before the run
 * and comparisons after it. The path rules and the unreadable state files are tested inside the
 * test process instead. The latter test works on the process's own shared paths and has to leave
 * usable files there when it ends.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "soporte/guion.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"

namespace fs = std::filesystem;

namespace {

// Two roots feed the paths: data hangs from the local one and documents from the home folder. With
// no local root, home plus /AppData/Local takes its place, so /home/ana gives
// /home/ana/AppData/Local/Quelvo/data.
TEST(Rutas, ReglasDeLasDosRaices) {
  const auto sin_local = comun::calcular_rutas(std::nullopt, "/home/ana");
  EXPECT_EQ(sin_local.DATA_DIR, "/home/ana/AppData/Local/Quelvo/data");
  EXPECT_EQ(sin_local.DOCUMENTS_DIR, "/home/ana/Documents");
  EXPECT_EQ(sin_local.SEGUIMIENTO_DIR, "/home/ana/Documents/Quelvo/descargas/seguimiento");
  EXPECT_EQ(sin_local.REPORTES_CEDULAS_DIR, "/home/ana/Documents/Quelvo/reportes/cedulas");
  EXPECT_EQ(sin_local.CREDENCIALES_GUI_FILE, "/home/ana/AppData/Local/Quelvo/data/.cred_cache");

  // A given local root moves the data files alone: the list goes under /datos/local while
  // CEDULAS_DIR stays under /home/ana.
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
    // Named as undefined, not just left out of entorno: a value in the tests' own environment must
    // not decide this run.
    o.sin_definir.push_back("LOCALAPPDATA");
  }
  return pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, "0\n", o);
}

// Relative to a profile started with LOCALAPPDATA set to its Local folder, which is why the first
// one lacks AppData.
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
  // Stops here on a failed start and prints the program's output, which explains more than a row
  // of absent folders would.
  ASSERT_EQ(e.codigo, 0) << e.salida;
  for (const char* c : kCarpetas) EXPECT_TRUE(fs::is_directory(perfil + "/" + c)) << c;
  EXPECT_EQ(comun::leer_archivo(perfil + "/Local/Quelvo/data/lista_seguimiento.json"), "[]");
  EXPECT_EQ(comun::leer_archivo(perfil + "/Local/Quelvo/data/cedulas_descargadas.json"),
            "{\n  \"ultima_cedula_id\": null,\n  \"cedulas\": {}\n}");
  // Counts what the data folder holds. Two is the watch list plus the registry, so a leftover
  // temporary file or an extra state file makes this fail.
  int en_datos = 0;
  for ([[maybe_unused]] const auto& x : fs::directory_iterator(perfil + "/Local/Quelvo/data")) ++en_datos;
  EXPECT_EQ(en_datos, 2);
}

TEST(Estructura, SinLocalAppDataUsaLaCarpetaPersonal) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("sinlocal");
  ASSERT_EQ(iniciar_consola(perfil, false).codigo, 0);
  EXPECT_TRUE(fs::exists(perfil + "/AppData/Local/Quelvo/data/lista_seguimiento.json"));
}

// The first start creates both files, which are then replaced by valid JSON in a form the program
// did not write. A start that parsed and rewrote the list would turn "[ \n ]" into other bytes.
TEST(Estructura, UnSegundoInicioNoCambiaNingunByte) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("segundo");
  ASSERT_EQ(iniciar_consola(perfil).codigo, 0);
  const std::string lista = perfil + "/Local/Quelvo/data/lista_seguimiento.json";
  const std::string registro = perfil + "/Local/Quelvo/data/cedulas_descargadas.json";
  // Files the owners wrote, including a registry held as a list, stay as they are.
  comun::escribir_archivo_atomico(lista, "[ \n ]");
  comun::escribir_archivo_atomico(registro, "[]");
  // Taken after the replacement and before the second start. Equal bytes alone would not reveal a
  // file rewritten with the same text; the modification time does.
  const auto antes_lista = fs::last_write_time(lista);
  const auto antes_registro = fs::last_write_time(registro);

  ASSERT_EQ(iniciar_consola(perfil).codigo, 0);
  EXPECT_EQ(comun::leer_archivo(lista), "[ \n ]");
  EXPECT_EQ(comun::leer_archivo(registro), "[]");
  EXPECT_EQ(fs::last_write_time(lista), antes_lista);
  EXPECT_EQ(fs::last_write_time(registro), antes_registro);
}

// A plain file occupies Documents/Quelvo, so descargas cannot be made beneath it. The message
// names the folder that was being created, not the file in the way.
TEST(Estructura, UnArchivoEnLugarDeUnaCarpetaTerminaConElError) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("bloqueado");
  comun::crear_carpetas(perfil + "/Documents");
  comun::escribir_archivo_atomico(perfil + "/Documents/Quelvo", "no soy una carpeta");
  const auto e = iniciar_consola(perfil);
  EXPECT_NE(e.codigo, 0);
  EXPECT_NE(e.salida.find("Error: No pude crear la carpeta " + perfil +
                          "/Documents/Quelvo/descargas: una parte de la ruta no es una carpeta."),
            std::string::npos)
      << e.salida;
}

// A watch list broken by hand does not lock the lawyer out: the console says
// which file it is and how to recover, shows its menu, and leaves the file
// as it was.
TEST(Estructura, UnaListaRotaSeAnunciaYElMenuSigue) {
  const std::string perfil = pruebas::carpeta_temporal_nueva("lista-rota");
  const std::string lista = perfil + "/Local/Quelvo/data/lista_seguimiento.json";
  comun::crear_carpetas(perfil + "/Local/Quelvo/data");
  // The comma after 16351 is missing. The stray "anio" takes columns 42 to 47, and the error is
  // placed at the last character of that token, hence column 47 in the message.
  const std::string rota = "[{\"jurisdiccion\": \"CCC\", \"numero\": 16351 \"anio\": \"2025\"}]";
  comun::escribir_archivo_atomico(lista, rota);
  const auto e = iniciar_consola(perfil);
  EXPECT_EQ(e.codigo, 0) << e.salida;
  EXPECT_NE(e.salida.find("No pude leer la lista de seguimiento (" + lista +
                          "): no es JSON válido (línea 1, columna 47). La dejé como estaba. Corregila, o movela a "
                          "otra carpeta y Quelvo arma una lista nueva, vacía, la próxima vez que arranque.\n"),
            std::string::npos)
      << e.salida;
  EXPECT_NE(e.salida.find("1. Descargar expediente"), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Saliendo de Quelvo."), std::string::npos) << e.salida;
  EXPECT_EQ(comun::leer_archivo(lista), rota);
}

// Each state file read back names itself when it is broken, and says what
// becomes of it; the parser's text, which repeats the file's bytes, never shows.
TEST(Estructura, UnArchivoDeEstadoIlegibleDiceCualEsYQueHacer) {
  // These are the test process's own paths, not a profile made for this test, so whatever is
  // written here outlasts it unless undone below.
  const comun::RutasQuelvo& r = comun::rutas();
  comun::crear_carpetas(r.DATA_DIR);
  const struct {
    tramelio::ArchivoEstado archivo;
    std::string ruta;
    std::string mensaje;
  } kCasos[] = {
      {tramelio::ArchivoEstado::lista_seguimiento, r.LISTA_SEGUIMIENTO_FILE,
       "No pude leer la lista de seguimiento (" + r.LISTA_SEGUIMIENTO_FILE +
           "): no es JSON válido (línea 1, columna 2). La dejé como estaba. Corregila, o movela a otra carpeta y "
           "Quelvo arma una lista nueva, vacía, la próxima vez que arranque."},
      {tramelio::ArchivoEstado::checkpoint, r.CHECKPOINT_FILE,
       "No pude leer el punto de control de la descarga (" + r.CHECKPOINT_FILE +
           "): no es JSON válido (línea 1, columna 2). No se puede retomar desde ahí: la próxima descarga empieza "
           "en la primera página y lo reemplaza."},
      {tramelio::ArchivoEstado::cedulas_descargadas, r.CEDULAS_DESCARGADAS_FILE,
       "No pude leer el registro de cédulas descargadas (" + r.CEDULAS_DESCARGADAS_FILE +
           "): no es JSON válido (línea 1, columna 2). Lo dejé como estaba y no chequeo cédulas hasta que lo "
           "corrijas, o lo muevas a otra carpeta y Quelvo arme un registro nuevo, vacío, la próxima vez que arranque."},
      {tramelio::ArchivoEstado::cedulas_pendientes, r.CEDULAS_PENDIENTES_FILE,
       "No pude leer la lista de cédulas para reintentar (" + r.CEDULAS_PENDIENTES_FILE +
           "): no es JSON válido (línea 1, columna 2). La dejé como estaba y no chequeo cédulas hasta que la "
           "corrijas, o la muevas a otra carpeta y Quelvo arme una nueva cuando haga falta."},
  };
  for (const auto& c : kCasos) {
    // The brace is column 1 and the c after it, which cannot start a key, is column 2: the
    // position in the four messages.
    comun::escribir_archivo_atomico(c.ruta, "{contenido-privado");
    try {
      tramelio::leer_archivo_estado(c.archivo);
      ADD_FAILURE() << c.ruta << ": debía fallar";
    } catch (const tramelio::ArchivoEstadoIlegible& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
    // Reading leaves the bytes alone even for the checkpoint, whose message announces a
    // replacement: that belongs to the next download.
    EXPECT_EQ(comun::leer_archivo(c.ruta), "{contenido-privado");
  }
  // The walk's reading of its checkpoint says the same, on its own line.
  pruebas::Guion guion({});
  // The loop left the checkpoint broken, and this relies on it. The failure comes back as a false
  // result plus a printed line, not as an exception; kCasos[1] is the checkpoint's row, so the
  // table's order matters.
  EXPECT_FALSE(tramelio::cargar_checkpoint());
  EXPECT_EQ(guion.lineas(), std::vector<std::string>{"Error leyendo checkpoint: " + kCasos[1].mensaje});
  // Puts the shared paths back in a readable state: the two lists become empty and valid, the
  // other two files go away. Otherwise a later test in this process could meet the broken text.
  comun::borrar_archivo(r.CHECKPOINT_FILE);
  comun::escribir_archivo_atomico(r.LISTA_SEGUIMIENTO_FILE, "[]");
  comun::escribir_archivo_atomico(r.CEDULAS_DESCARGADAS_FILE, R"({"ultima_cedula_id": null, "cedulas": {}})");
  comun::borrar_archivo(r.CEDULAS_PENDIENTES_FILE);
}

}  // namespace
