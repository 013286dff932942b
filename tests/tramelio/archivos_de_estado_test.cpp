// Every state and report file the engine writes takes any text: one that is
// no UTF-8 (a folder's path in Latin-1, a portal text cut inside a character)
// is written with U+FFFD in place of each bad byte, the save never fails for
// it, and the rest of what was saved reads back.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "soporte/perfil_temporal.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/descarga.h"
#include "tramelio/indice.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace {

const std::string kLatin1 = "/home/ana/Documents/P\xE9rez \xF1" "and\xFA";
const std::string kReemplazado = "/home/ana/Documents/P\uFFFDrez \uFFFD" "and\uFFFD";

tramelio::Cedula cedula_latin1() {
  tramelio::Cedula c;
  c.id_cedula = "20250105000151";
  c.expediente = "CCC 1/2025 - IMPUTADO: " + kLatin1 + " s/ ROBO";
  c.fecha_iso = "2025-01-05";
  return c;
}

struct CasoEscritor {
  const char* etiqueta;
  // Saves a record holding kLatin1 and reads back, with the engine's own
  // reader, the text that held it.
  std::function<std::string()> guardar_y_leer;
};

TEST(ArchivosDeEstado, UnTextoQueNoEsUtf8SeGuardaConElCaracterDeReemplazo) {
  tramelio::asegurar_estructura();
  const std::string carpeta_causa = pruebas::carpeta_temporal_nueva("causa");
  const CasoEscritor casos[] = {
      {"lista de seguimiento",
       [] {
         tramelio::EntradaSeguimiento e;
         e.causa = {"CCC", "1", "2025", "ref"};
         e.carpeta_causa = kLatin1;
         tramelio::guardar_lista_seguimiento({e});
         return tramelio::cargar_lista_seguimiento().at(0).carpeta_causa;
       }},
      {"punto de control",
       [] {
         tramelio::Checkpoint c;
         c.causa = {"CCC", "1", "2025", kLatin1};
         tramelio::guardar_checkpoint(c);
         return tramelio::cargar_checkpoint().value().causa.referencia;
       }},
      {"reporte",
       [] {
         tramelio::Reporte r = tramelio::iniciar_reporte("seguimiento_causas");
         r.errores.push_back(kLatin1);
         tramelio::guardar_reporte_json(r);
         return tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento").value().errores.at(0);
       }},
      {"índice de la carpeta",
       [&] {
         tramelio::anotar_en_indice(carpeta_causa, kLatin1,
                                    {tramelio::entrada_de_fila("05/03/2025\nDetalle:\nAUTOS",
                                                               tramelio::EstadoActuacion::sin_documento)});
         return tramelio::leer_manifiesto(carpeta_causa).causa;
       }},
      {"registro de cédulas",
       [] {
         tramelio::anotar_cedula_descargada(cedula_latin1(), kLatin1);
         return comun::texto_de(tramelio::cargar_cedulas_descargadas()["cedulas"]["20250105000151"], "archivo");
       }},
      {"cédulas para reintentar",
       [] {
         tramelio::anotar_cedula_pendiente(cedula_latin1(), kLatin1);
         return tramelio::cargar_cedulas_pendientes().at(0).ultimo_error;
       }},
      {"credenciales recordadas",
       [] {
         const std::string token =
             tramelio::encriptar_credenciales(comun::Registro{{"usuario", kLatin1}, {"contrasena", "x"}});
         return comun::texto_de(tramelio::desencriptar_credenciales(token), "usuario");
       }},
  };
  for (const CasoEscritor& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    std::string leido;
    EXPECT_NO_THROW(leido = c.guardar_y_leer());
    EXPECT_EQ(leido, kReemplazado);
  }
}

}  // namespace
