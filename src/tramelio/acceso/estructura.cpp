#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "tramelio/acceso.h"

namespace tramelio {

void asegurar_estructura() {
  const comun::RutasQuelvo& r = comun::rutas();
  for (const std::string* carpeta : {&r.DATA_DIR, &r.DESCARGAS_DIR, &r.SEGUIMIENTO_DIR, &r.CEDULAS_DIR,
                                     &r.REPORTES_DIR, &r.REPORTES_SEGUIMIENTO_DIR, &r.REPORTES_CEDULAS_DIR}) {
    comun::crear_carpetas(*carpeta);
  }
  // Created only when absent, in one exclusive create: a file that exists,
  // whatever it holds, is the owner's business and stays byte for byte.
  comun::crear_archivo_si_no_existe(r.LISTA_SEGUIMIENTO_FILE, "[]");
  const comun::Registro registro_vacio{{"ultima_cedula_id", nullptr}, {"cedulas", comun::Registro::object()}};
  comun::crear_archivo_si_no_existe(r.CEDULAS_DESCARGADAS_FILE, comun::a_texto_json(registro_vacio));
}

}  // namespace tramelio
