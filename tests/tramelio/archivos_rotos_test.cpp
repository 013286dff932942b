// Every stored file of the data folder (and a cause folder's index) replaced
// in turn by what would take a program down or print the JSON library's
// English: the console program starts, names the file in Spanish where a
// task reads it, goes back to its menu, and leaves the file byte for byte.
// The tasks are led to read the file and stop before any browser works: a
// Chrome that is not there, an empty jurisdiction.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/texto.h"
#include "soporte/contenidos_rotos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"
#include "tramelio/indice.h"

namespace {

// What the lawyer is told of the file at `ruta` with that problem, or of its
// other shape (problema null); "" when the console never reads the file.
using Aviso = std::function<std::string(const std::string& ruta, const char* problema)>;

Aviso de_estado(const char* nombre, const char* forma, const char* que_sigue, const char* antes = "") {
  return [=](const std::string& ruta, const char* problema) {
    return std::string(antes) + "No pude leer " + nombre + " (" + ruta + "): " + (problema ? problema : forma) +
           ". " + que_sigue;
  };
}

const Aviso kNoLoLee = [](const std::string&, const char*) { return std::string(); };

const Aviso kCredenciales = [](const std::string& ruta, const char*) {
  return "No pude abrir las credenciales guardadas (" + ruta +
         "): el archivo está dañado o se guardó con una clave que este equipo no tiene. Las dejé como estaban; se "
         "reemplazan la próxima vez que guardes tus credenciales.";
};

struct Archivo {
  const char* nombre;  // under the profile
  const char* entrada;  // the console's answers up to the menu, "0" after it
  Aviso aviso;
};

const std::string kDatos = "Local/Quelvo/data/";
const std::string kCarpetaCausa = "Documents/Quelvo/descargas/seguimiento/Ccc_1_2025/";

const std::vector<Archivo>& archivos() {
  static const std::vector<Archivo> a = {
      {"lista_seguimiento.json", "0\n",
       [](const std::string& ruta, const char* problema) {
         if (!problema) {
           return "No pude leer la entrada 1 de la lista de seguimiento (" + ruta +
                  "): es un número, no una causa. La dejé como estaba y la salteo; corregila o quitala a mano.";
         }
         return de_estado("la lista de seguimiento", "",
                          "La dejé como estaba. Corregila, o movela a otra carpeta y Quelvo arma una lista nueva, "
                          "vacía, la próxima vez que arranque.")(ruta, problema);
       }},
      {"cedulas_descargadas.json", "6\nana\nclave\nn\n0\n",
       de_estado("el registro de cédulas descargadas",
                 "no es un registro de cédulas de Quelvo (le falta la referencia o la lista de cédulas)",
                 "Lo dejé como estaba y no chequeo cédulas hasta que lo corrijas, o lo muevas a otra carpeta y Quelvo "
                 "arme un registro nuevo, vacío, la próxima vez que arranque.",
                 "Error: ")},
      {"cedulas_pendientes.json", "6\nana\nclave\nn\n0\n",
       de_estado("la lista de cédulas para reintentar", "no contiene una lista de cédulas",
                 "La dejé como estaba y no chequeo cédulas hasta que la corrijas, o la muevas a otra carpeta y Quelvo "
                 "arme una nueva cuando haga falta.",
                 "Error: ")},
      {".cred_cache", "3\nana\nclave\nn\n\n\n\n0\n", kCredenciales},
      {"checkpoint.json", "0\n", kNoLoLee},
      {"config_automatizacion.json", "0\n", kNoLoLee},
      {"estado_automatizacion.json", "0\n", kNoLoLee},
      {"ultimo_chequeo_update.json", "0\n", kNoLoLee},
  };
  return a;
}

TEST(ArchivosRotos, LaConsolaArrancaLosNombraEnCastellanoYNoLosToca) {
  std::vector<Archivo> todos = archivos();
  todos.push_back({"indice_expediente.json", "7\n1\n0\n",
                   de_estado("el índice de la carpeta", "no es un índice de Quelvo",
                             "Lo dejé como estaba: corregilo, o movelo a otra carpeta y Quelvo arma uno nuevo la "
                             "próxima vez que baje documentos de esta causa.",
                             "Error: ")});
  for (const Archivo& archivo : todos) {
    for (const pruebas::ContenidoRoto& contenido : pruebas::contenidos_rotos()) {
      SCOPED_TRACE(std::string(archivo.nombre) + ", " + contenido.etiqueta);
      const std::string perfil = pruebas::carpeta_temporal_nueva("archivo-roto");
      const bool es_indice = archivo.nombre == std::string(tramelio::kManifiestoExpediente);
      const std::string ruta = perfil + "/" + (es_indice ? kCarpetaCausa : kDatos) + archivo.nombre;
      comun::crear_carpetas(perfil + "/" + (es_indice ? kCarpetaCausa : kDatos));
      comun::escribir_archivo_atomico(ruta, contenido.bytes);

      pruebas::OpcionesEjecucion o;
      o.entorno = {{"HOME", perfil}, {"LOCALAPPDATA", perfil + "/Local"}, {"QUELVO_CHROME", perfil + "/sin-chrome"}};
      o.sin_definir = {"LEX_USUARIO", "LEX_PASSWORD"};
      o.directorio = perfil;
      const pruebas::Ejecucion e = pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, archivo.entrada, o);
      EXPECT_EQ(e.codigo, 0) << e.salida;
      const std::string aviso = archivo.aviso(ruta, contenido.problema);
      if (!aviso.empty()) {
        const std::size_t donde = e.salida.find(aviso + "\n");
        EXPECT_NE(donde, std::string::npos) << e.salida;
        EXPECT_NE(e.salida.find("1. Descargar expediente", donde), std::string::npos) << e.salida;
      }
      EXPECT_TRUE(comun::contiene(e.salida, "Saliendo de Quelvo.")) << e.salida;
      EXPECT_FALSE(comun::contiene(e.salida, "json.exception")) << e.salida;
      EXPECT_EQ(comun::leer_archivo(ruta), contenido.bytes);
    }
  }
}

}  // namespace
