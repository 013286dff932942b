// The window's start with each stored file it reads replaced in turn by what
// would take it down or show the JSON library's English: it opens, names the
// file in Spanish (a box for the watch list, a console line for the others),
// and leaves every byte of it, also when it closes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "soporte/contenidos_rotos.h"
#include "tramelio/acceso.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::RespondedorDeCajas;

// How the window names the file at `ruta` with that problem (null: JSON of
// another shape): a box's text, or a line of its console.
struct Archivo {
  const std::string& ruta;
  bool en_una_caja;
  std::function<std::string(const char* problema)> aviso;
};

std::string no_pude_leer(const char* nombre, const std::string& ruta, const std::string& problema,
                         const char* que_sigue) {
  return std::string("No pude leer ") + nombre + " (" + ruta + "): " + problema + ". " + que_sigue;
}

std::vector<Archivo> archivos() {
  const comun::RutasQuelvo& r = comun::rutas();
  return {
      {r.LISTA_SEGUIMIENTO_FILE, true,
       [&r](const char* problema) -> std::string {
         if (!problema) {
           return "No pude leer la entrada 1 de la lista de seguimiento (" + r.LISTA_SEGUIMIENTO_FILE +
                  "): es un número, no una causa. La dejé como estaba y la salteo; corregila o quitala a mano.";
         }
         return "No pude cargar la lista de seguimiento:\n" +
                no_pude_leer("la lista de seguimiento", r.LISTA_SEGUIMIENTO_FILE, problema,
                             "La dejé como estaba. Corregila, o movela a otra carpeta y Quelvo arma una lista "
                             "nueva, vacía, la próxima vez que arranque.");
       }},
      {r.CHECKPOINT_FILE, false,
       [&r](const char* problema) {
         return "Error leyendo checkpoint: " +
                no_pude_leer("el punto de control de la descarga", r.CHECKPOINT_FILE,
                             problema ? problema : "no contiene un punto de control",
                             "No se puede retomar desde ahí: la próxima descarga empieza en la primera página y lo "
                             "reemplaza.");
       }},
      {r.CONFIG_PATH, false,
       [&r](const char* problema) {
         return no_pude_leer("la configuración de automatización", r.CONFIG_PATH,
                             problema ? problema : "no contiene una configuración (un objeto JSON)",
                             "La dejé como estaba y, mientras tanto, la automatización queda desactivada. Se "
                             "reemplaza cuando guardes la ventana Automatización.");
       }},
      {r.STATE_PATH, false,
       [&r](const char* problema) {
         return no_pude_leer("el estado de la automatización", r.STATE_PATH,
                             problema ? problema : "no contiene un estado (un objeto JSON)",
                             "Lo dejé como estaba y, mientras tanto, no inicio chequeos automáticos. Se reemplaza "
                             "cuando guardes la ventana Automatización.");
       }},
      {r.CREDENCIALES_GUI_FILE, false, [](const char*) { return tramelio::aviso_credenciales_ilegibles(); }},
  };
}

class ArchivosIlegibles : public pruebas_ventana::VentanaConMotorFalso {};

TEST_F(ArchivosIlegibles, LaVentanaAbreLosNombraYNoLosToca) {
  for (const Archivo& archivo : archivos()) {
    const bool existia = comun::existe(archivo.ruta);
    const std::string anterior = existia ? comun::leer_archivo(archivo.ruta) : "";
    for (const pruebas::ContenidoRoto& contenido : pruebas::contenidos_rotos()) {
      SCOPED_TRACE(archivo.ruta + ", " + contenido.etiqueta);
      comun::escribir_archivo_atomico(archivo.ruta, contenido.bytes);
      RespondedorDeCajas cajas;
      abrir();
      const std::string aviso = archivo.aviso(contenido.problema);
      if (archivo.en_una_caja && contenido.problema) {
        ASSERT_EQ(cajas.vistas().size(), 1u);
        EXPECT_EQ(cajas.vistas()[0].titulo, "Error");
        EXPECT_EQ(cajas.vistas()[0].texto.toStdString(), aviso);
      } else {
        EXPECT_TRUE(cajas.vistas().empty());
        EXPECT_NE(consola().find(aviso + "\n"), std::string::npos) << consola();
      }
      // Said once: the next review of the automation does not repeat it.
      ventana->automatizacion().revisar_automatizacion_modo_informativo();
      const std::string texto = consola();
      EXPECT_EQ(texto.find(aviso, texto.find(aviso) + 1), std::string::npos) << texto;
      cerrar();
      EXPECT_EQ(comun::leer_archivo(archivo.ruta), contenido.bytes);
    }
    if (existia) {
      comun::escribir_archivo_atomico(archivo.ruta, anterior);
    } else {
      comun::borrar_archivo(archivo.ruta);
    }
  }
}

}  // namespace
