// The actions that run the engine's checks and its manual add through its
// prompts: check the whole watch list, check the selected cause, check the
// notices, add a cause. Each task answers the engine's prompts from the
// fields read at the press and ends with a summary for the pop-up.
#include <QMessageBox>

#include <functional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/campos.h"

namespace interfaz_tramelio {
namespace {

const char* const kSinResumen = "Finalizó correctamente, pero no se pudo leer el resumen.";

// A member of the task's summary and the report counter it comes from.
struct Cuenta {
  const char* resumen;
  const char* reporte;
};

// How a check's summary is made from its newest report.
struct Chequeo {
  const char* tipo;
  std::vector<Cuenta> cuentas;
  const char* titulo_sin_resumen;
};

const Chequeo kCausas{"chequeo",
                      {{"causas_revisadas", "causas_revisadas"},
                       {"novedades", "novedades_totales_detectadas"},
                       {"archivos", "archivos_descargados"},
                       {"errores", "causas_con_error"}},
                      "Chequear causas en seguimiento"};
const Chequeo kCausaSeleccionada{"chequeo", kCausas.cuentas, "Chequear causa seleccionada"};
const Chequeo kCedulas{
    "cedulas",
    {{"cedulas_revisadas", "cedulas_revisadas"}, {"nuevas", "cedulas_nuevas_descargadas"}, {"errores", "errores"}},
    "Chequear cédulas"};

comun::Registro mensaje_simple(const std::string& titulo, const std::string& texto) {
  return {{"tipo", "mensaje_simple"}, {"titulo", titulo}, {"texto", texto}};
}

// The check's counts from the newest report of the task's kind; the plain
// message when there is no report or it has no counters.
comun::Registro resumen_del_chequeo(const Chequeo& chequeo, const std::string& nombre_accion,
                                    const EnlaceTarea& enlace) {
  const std::optional<ReporteLeido> reporte = tramelio::obtener_ultimo_reporte(
      nombre_accion, [bitacora = enlace.bitacora](std::string_view linea) { bitacora->log(linea); });
  if (!reporte || reporte->resumen.empty()) return mensaje_simple(chequeo.titulo_sin_resumen, kSinResumen);
  comun::Registro resumen{{"tipo", chequeo.tipo}};
  for (const Cuenta& c : chequeo.cuentas) resumen[c.resumen] = comun::entero_de(reporte->resumen, c.reporte);
  return resumen;
}

// A check's task: the engine entry under the prepared answers (the user;
// the password for the hidden prompt), then its summary.
Tarea tarea_de_chequeo(const Chequeo& chequeo, const std::string& nombre, const tramelio::Credenciales& c,
                       std::function<void()> entrada) {
  return
      [&chequeo, nombre, c, entrada = std::move(entrada)](const EnlaceTarea& enlace) -> std::optional<comun::Registro> {
        ejecutar_con_inputs_simulados({c.usuario}, entrada, c.contrasena, enlace);
        return resumen_del_chequeo(chequeo, nombre, enlace);
      };
}

}  // namespace

tramelio::Credenciales AppTramelio::leer_credenciales() {
  tramelio::Credenciales credenciales{recortado(var_usuario), var_contrasena.valor().toStdString()};
  // Before anything the task does could show it.
  cola_logs_->ocultar(credenciales.contrasena);
  return credenciales;
}

bool AppTramelio::accion_chequear_causas() {
  if (!validar_credenciales()) return false;
  const std::string nombre = "Chequear causas en seguimiento";
  return ejecutar_en_hilo(tarea_de_chequeo(kCausas, nombre, leer_credenciales(), motor_.chequear_causas), nombre);
}

bool AppTramelio::accion_chequear_causa_seleccionada() {
  if (!validar_credenciales()) return false;
  const std::optional<EntradaSeguimiento> seleccionada = obtener_causa_seleccionada();
  if (!seleccionada) {
    QMessageBox::warning(this, "Sin selección", "Primero seleccioná una causa de la lista.");
    return false;
  }
  const std::string texto = texto_causa(seleccionada->causa);
  const std::string nombre = "Chequear causa seleccionada: " + texto;
  const Tarea chequeo =
      tarea_de_chequeo(kCausaSeleccionada, nombre, leer_credenciales(),
                       [chequear = motor_.chequear_una_causa, entrada = *seleccionada] { chequear(entrada); });
  return ejecutar_en_hilo(
      [chequeo, texto, carpeta = seleccionada->carpeta_causa](const EnlaceTarea& enlace) {
        enlace.bitacora->log("Se revisará solo la causa seleccionada: " + texto);
        std::optional<comun::Registro> resumen = chequeo(enlace);
        if (comun::texto_de(*resumen, "tipo") == "chequeo") (*resumen)["carpeta_causa"] = carpeta;
        return resumen;
      },
      nombre);
}

bool AppTramelio::accion_chequear_cedulas() {
  if (!validar_credenciales()) return false;
  const std::string nombre = "Chequear cédulas";
  return ejecutar_en_hilo(tarea_de_chequeo(kCedulas, nombre, leer_credenciales(), motor_.chequear_cedulas), nombre);
}

bool AppTramelio::accion_agregar_causa() {
  if (!validar_credenciales() || !validar_datos_causa()) return false;
  const tramelio::Credenciales c = leer_credenciales();
  const std::vector<std::string> respuestas{c.usuario, comun::a_mayusculas(recortado(var_jurisdiccion)),
                                            recortado(var_numero), recortado(var_anio), recortado(var_referencia)};
  const std::string nombre = "Agregar causa a seguimiento";
  return ejecutar_en_hilo(
      [c, respuestas, nombre,
       agregar = motor_.agregar_causa](const EnlaceTarea& enlace) -> std::optional<comun::Registro> {
        const tramelio::AltaManual alta =
            ejecutar_con_inputs_simulados_con_resultado(respuestas, agregar, c.contrasena, enlace);
        return mensaje_simple(nombre, alta.ok ? "La causa fue agregada correctamente a la lista de seguimiento."
                                              : "La causa ya está en la lista de seguimiento.");
      },
      nombre);
}

}  // namespace interfaz_tramelio
