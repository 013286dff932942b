// Reading the engine's state files back, and what the lawyer is told when
// one of them is broken: a file edited by hand, cut by a full disk or damaged
// must not lock the lawyer out, and must not be lost by being overwritten.
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

struct Descripcion {
  const char* nombre;       // as it reads inside a sentence
  const std::string* ruta;
  const char* que_sigue;    // what became of it and how to get going again
};

Descripcion descripcion(ArchivoEstado archivo) {
  const comun::RutasQuelvo& r = comun::rutas();
  switch (archivo) {
    case ArchivoEstado::lista_seguimiento:
      return {"la lista de seguimiento", &r.LISTA_SEGUIMIENTO_FILE,
              "La dejé como estaba. Corregila, o movela a otra carpeta y Quelvo arma una lista nueva, vacía, la "
              "próxima vez que arranque."};
    case ArchivoEstado::checkpoint:
      return {"el punto de control de la descarga", &r.CHECKPOINT_FILE,
              "No se puede retomar desde ahí: la próxima descarga empieza en la primera página y lo reemplaza."};
    case ArchivoEstado::cedulas_descargadas:
      return {"el registro de cédulas descargadas", &r.CEDULAS_DESCARGADAS_FILE,
              "Lo dejé como estaba y no chequeo cédulas hasta que lo corrijas, o lo muevas a otra carpeta y Quelvo "
              "arme un registro nuevo, vacío, la próxima vez que arranque."};
    case ArchivoEstado::cedulas_pendientes:
      return {"la lista de cédulas para reintentar", &r.CEDULAS_PENDIENTES_FILE,
              "La dejé como estaba y no chequeo cédulas hasta que la corrijas, o la muevas a otra carpeta y Quelvo "
              "arme una nueva cuando haga falta."};
  }
  throw ErrorTramelio("Archivo de estado desconocido");
}

}  // namespace

comun::Registro leer_archivo_estado(ArchivoEstado archivo) {
  return interpretar_archivo_estado(archivo, leer_texto_archivo_estado(archivo));
}

std::string leer_texto_archivo_estado(ArchivoEstado archivo) {
  try {
    return comun::leer_texto_json(*descripcion(archivo).ruta);
  } catch (const comun::ErrorArchivo& e) {
    rechazar_archivo_estado(archivo, e.causa());
  }
}

comun::Registro interpretar_archivo_estado(ArchivoEstado archivo, std::string_view texto) {
  try {
    return comun::json_del_archivo(*descripcion(archivo).ruta, texto);
  } catch (const comun::JsonInvalido& e) {
    rechazar_archivo_estado(archivo, e.detalle());
  }
}

void rechazar_archivo_estado(ArchivoEstado archivo, const std::string& problema) {
  const Descripcion d = descripcion(archivo);
  throw ArchivoEstadoIlegible(std::string("No pude leer ") + d.nombre + " (" + *d.ruta + "): " + problema + ". " +
                              d.que_sigue);
}

}  // namespace tramelio
