#include "interfaz_tramelio/tareas/cuerpos_tarea.h"

#include "comun/json.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/tareas/llamada_guionada.h"
#include "interfaz_tramelio/textos.h"

namespace interfaz_tramelio {
namespace {

const char* const kSinResumen = "Finalizó correctamente, pero no se pudo leer el resumen.";

// A member of the task's summary and the report counter it comes from.
struct Cuenta {
  const char* resumen;
  const char* reporte;
};

// How a check's summary is made from the report its run wrote.
struct Chequeo {
  const char* tipo;
  std::vector<Cuenta> cuentas;
  const char* titulo_sin_resumen;
  // What the pop-up says when the run wrote no report.
  const char* sin_reporte;
};

const Chequeo kCausas{"chequeo",
                      {{"causas_revisadas", "causas_revisadas"},
                       {"novedades", "novedades_totales_detectadas"},
                       {"archivos", "archivos_descargados"},
                       {"errores", "causas_con_error"}},
                      "Chequear causas en seguimiento",
                      "No hay causas activas en la lista de seguimiento: no se revisó ninguna."};
const Chequeo kCausaSeleccionada{"chequeo", kCausas.cuentas, "Chequear causa seleccionada",
                                 "El chequeo terminó sin escribir su reporte: no hay cifras que mostrar."};
const Chequeo kCedulas{
    "cedulas",
    {{"cedulas_revisadas", "cedulas_revisadas"}, {"nuevas", "cedulas_nuevas_descargadas"}, {"errores", "errores"}},
    "Chequear cédulas",
    "El chequeo terminó sin escribir su reporte: no hay cifras que mostrar."};

comun::Registro mensaje_simple(const std::string& titulo, const std::string& texto) {
  return {{"tipo", "mensaje_simple"}, {"titulo", titulo}, {"texto", texto}};
}

// The check's counts from the report of this run, never from an earlier
// run's: with none, the pop-up says so; with one that has no counters, the
// plain message.
SalidaTarea salida_del_chequeo(const Chequeo& chequeo, const ReporteDeLaCorrida& reporte) {
  SalidaTarea salida;
  if (!reporte) {
    salida.resumen = mensaje_simple(chequeo.titulo_sin_resumen, chequeo.sin_reporte);
    return salida;
  }
  salida.reporte = reporte;
  if (reporte->resumen.empty()) {
    salida.resumen = mensaje_simple(chequeo.titulo_sin_resumen, kSinResumen);
    return salida;
  }
  comun::Registro resumen{{"tipo", chequeo.tipo}};
  for (const Cuenta& c : chequeo.cuentas) resumen[c.resumen] = comun::entero_de(reporte->resumen, c.reporte);
  salida.resumen = std::move(resumen);
  return salida;
}

Tarea tarea_de_chequeo(const Chequeo& chequeo, const tramelio::Credenciales& c,
                       std::function<ReporteDeLaCorrida()> chequear) {
  return [&chequeo, c, chequear = std::move(chequear)](const EnlaceTarea& enlace) {
    const ReporteDeLaCorrida reporte =
        ejecutar_con_inputs_simulados_con_resultado({c.usuario}, chequear, c.contrasena, enlace);
    return salida_del_chequeo(chequeo, reporte);
  };
}

// What the download task returns for the report pop-up.
comun::Registro resumen_de_descarga(const MetadatosDescarga& metadata) {
  comun::Registro resumen{{"tipo", "descarga_expediente"}, {"carpeta_causa", metadata.carpeta_causa}};
  const comun::Registro cuentas = tramelio::a_registro(metadata.resumen_descarga);
  for (const auto& [clave, valor] : cuentas.items()) resumen[clave] = valor;
  // Whether every proceeding is accounted for, as the console's summary says it.
  resumen["completitud"] = tramelio::a_registro(metadata.resumen_descarga.completitud);
  return resumen;
}

}  // namespace

Tarea tarea_descarga(PedidoDescarga pedido, std::function<MetadatosDescarga(const PedidoDescarga&)> descargar) {
  return [pedido = std::move(pedido), descargar = std::move(descargar)](const EnlaceTarea& enlace) {
    MetadatosDescarga metadata;
    {
      const GanchosDeInterfaz ganchos(enlace);
      metadata = descargar(pedido);
    }
    SalidaTarea salida;
    salida.resumen = resumen_de_descarga(metadata);
    // A case-file download writes no report file: the pop-up's record is the summary itself.
    salida.reporte = ReporteLeido{};
    salida.reporte->resumen = *salida.resumen;
    salida.descarga = DescargaTerminada{pedido.causa, std::move(metadata)};
    return salida;
  };
}

Tarea tarea_chequeo_causas(tramelio::Credenciales credenciales, std::function<ReporteDeLaCorrida()> chequear) {
  return tarea_de_chequeo(kCausas, credenciales, std::move(chequear));
}

Tarea tarea_chequeo_causa(tramelio::Credenciales credenciales, EntradaSeguimiento entrada,
                          std::function<ReporteDeLaCorrida(const EntradaSeguimiento&)> chequear) {
  const std::string texto = texto_causa(entrada.causa);
  Tarea chequeo = tarea_de_chequeo(kCausaSeleccionada, credenciales,
                                   [chequear = std::move(chequear), entrada] { return chequear(entrada); });
  return [chequeo = std::move(chequeo), texto, carpeta = entrada.carpeta_causa](const EnlaceTarea& enlace) {
    enlace.bitacora->log("Se revisará solo la causa seleccionada: " + texto);
    SalidaTarea salida = chequeo(enlace);
    if (comun::texto_de(*salida.resumen, "tipo") == "chequeo") (*salida.resumen)["carpeta_causa"] = carpeta;
    return salida;
  };
}

Tarea tarea_chequeo_cedulas(tramelio::Credenciales credenciales, std::function<ReporteDeLaCorrida()> chequear) {
  return tarea_de_chequeo(kCedulas, credenciales, std::move(chequear));
}

Tarea tarea_alta(tramelio::Credenciales credenciales, tramelio::Causa causa,
                 std::function<tramelio::AltaManual()> agregar) {
  const std::vector<std::string> respuestas{credenciales.usuario, causa.jurisdiccion, causa.numero, causa.anio,
                                            causa.referencia};
  return [c = std::move(credenciales), respuestas, agregar = std::move(agregar)](const EnlaceTarea& enlace) {
    const tramelio::AltaManual alta =
        ejecutar_con_inputs_simulados_con_resultado(respuestas, agregar, c.contrasena, enlace);
    SalidaTarea salida;
    salida.resumen = mensaje_simple("Agregar causa a seguimiento",
                                    alta.ok ? "La causa fue agregada correctamente a la lista de seguimiento."
                                            : "La causa ya está en la lista de seguimiento.");
    return salida;
  };
}

// A folder whose index cannot be read is said in its own words, not as a
// failed task: nothing was left half done.
Tarea tarea_revision_carpeta(std::string carpeta,
                             std::function<tramelio::RevisionCarpeta(const std::string&)> revisar) {
  return [carpeta = std::move(carpeta), revisar = std::move(revisar)](const EnlaceTarea& enlace) {
    SalidaTarea salida;
    salida.carpeta = CarpetaRevisada{.carpeta = carpeta};
    try {
      salida.carpeta->revision = revisar(carpeta);
      enlace.bitacora->log("Carpeta revisada: " + carpeta);
    } catch (const std::exception& e) {
      salida.carpeta->error = e.what();
    }
    return salida;
  };
}

}  // namespace interfaz_tramelio
