// The buttons' actions: each checks the fields and the selection, reads them,
// and either does a short job here (removing a cause, opening its folder) or
// starts its task (tareas/cuerpos_tarea.h); and what follows a download, a
// folder check and an interrupted download.
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <filesystem>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/dialogos/cajas.h"
#include "interfaz_tramelio/dialogos/dialogo_recuperacion.h"
#include "interfaz_tramelio/tareas/cuerpos_tarea.h"
#include "interfaz_tramelio/textos.h"
#include "interfaz_tramelio/ventana/app_tramelio.h"
#include "interfaz_tramelio/ventana/vista_seguimiento.h"

namespace interfaz_tramelio {
namespace {

// The selected cause as the file holds it now. Without a row selected, or
// with its cause gone from the file (which the view says), nothing.
std::optional<EntradaSeguimiento> causa_seleccionada(QWidget* ventana, VistaSeguimiento& vista) {
  if (!vista.hay_seleccion()) {
    QMessageBox::warning(ventana, "Sin selección", "Primero seleccioná una causa de la lista.");
    return std::nullopt;
  }
  return vista.seleccionada();
}

}  // namespace

void AppTramelio::actualizar_lista_seguimiento() { vista_seguimiento_->actualizar(); }

bool AppTramelio::accion_descargar_expediente() {
  if (!formulario_->validar_credenciales(this) || !formulario_->validar_datos_causa(this)) return false;
  PedidoDescarga pedido{.credenciales = leer_credenciales(),
                        .causa = formulario_->causa(),
                        .excluir_cedulas = formulario_->excluir_cedulas()};
  return ejecutar_en_hilo(tarea_descarga(std::move(pedido), motor_.descargar_expediente), "Descargar expediente");
}

bool AppTramelio::accion_chequear_causas() { return chequear_causas(std::nullopt); }

bool AppTramelio::accion_chequear_cedulas() { return chequear_cedulas(std::nullopt); }

bool AppTramelio::chequear_causas(const std::optional<std::string>& motivo) {
  if (!formulario_->validar_credenciales(this)) return false;
  return ejecutar_en_hilo(tarea_chequeo_causas(leer_credenciales(), motor_.chequear_causas),
                          "Chequear causas en seguimiento", motivo);
}

bool AppTramelio::chequear_cedulas(const std::optional<std::string>& motivo) {
  if (!formulario_->validar_credenciales(this)) return false;
  return ejecutar_en_hilo(tarea_chequeo_cedulas(leer_credenciales(), motor_.chequear_cedulas), "Chequear cédulas",
                          motivo);
}

bool AppTramelio::iniciar_chequeo(automation_manager::ChequeoAutomatico chequeo,
                                  const std::optional<std::string>& motivo) {
  return chequeo == automation_manager::ChequeoAutomatico::cedulas ? chequear_cedulas(motivo)
                                                                   : chequear_causas(motivo);
}

bool AppTramelio::accion_chequear_causa_seleccionada() {
  if (!formulario_->validar_credenciales(this)) return false;
  std::optional<EntradaSeguimiento> seleccionada = causa_seleccionada(this, *vista_seguimiento_);
  if (!seleccionada) return false;
  const std::string nombre = "Chequear causa seleccionada: " + texto_causa(seleccionada->causa);
  return ejecutar_en_hilo(
      tarea_chequeo_causa(leer_credenciales(), std::move(*seleccionada), motor_.chequear_una_causa), nombre);
}

bool AppTramelio::accion_agregar_causa() {
  if (!formulario_->validar_credenciales(this) || !formulario_->validar_datos_causa(this)) return false;
  return ejecutar_en_hilo(tarea_alta(leer_credenciales(), formulario_->causa(), motor_.agregar_causa),
                          "Agregar causa a seguimiento");
}

// The cause is the one downloaded, whatever the fields say now: the entry
// gets that case file's folder, result and newest proceeding, which belong to
// no other cause. Only the reference is the lawyer's to change while the
// download runs; it is read when the answer comes.
void AppTramelio::ofrecer_agregar_a_seguimiento(const DescargaTerminada& descarga, std::function<void()> despues) {
  const std::string nombre = sin_referencia(descarga.causa);
  preguntar(
      this, "Agregar a seguimiento",
      q("Terminó la descarga de " + nombre + ".\n\n¿Querés agregar esta causa a la lista de seguimiento?"),
      [this, descarga, nombre, despues = std::move(despues)](bool si) {
        if (!si) {
          log("El usuario eligió no agregar la causa a seguimiento.");
          despues();
          return;
        }
        try {
          const tramelio::Causa a_seguir{descarga.causa.jurisdiccion, descarga.causa.numero, descarga.causa.anio,
                                         formulario_->causa().referencia};
          const MetadatosDescarga& m = descarga.metadata;
          const bool agregada = tramelio::agregar_causa_lista_seguimiento(
              {.causa = a_seguir,
               .modo_alta = "descarga_completa",
               .ultima_actuacion = m.ultima_actuacion,
               .resultado = m.resultado,
               .expediente_pendiente_seleccion = false,
               .carpeta_causa = m.carpeta_causa,
               .seguimiento_inicializado = !m.ultima_actuacion.firma.value_or("").empty()});
          if (agregada) log("Causa agregada a seguimiento desde la interfaz: " + nombre);
          actualizar_lista_seguimiento();
        } catch (const std::exception& e) {
          QMessageBox::critical(this, "Error", QString("No pude agregar la causa a seguimiento:\n%1").arg(e.what()));
        }
        despues();
      });
}

void AppTramelio::accion_quitar_causa() {
  const std::optional<EntradaSeguimiento> seleccionada = causa_seleccionada(this, *vista_seguimiento_);
  if (!seleccionada) return;
  const std::string texto = texto_causa(seleccionada->causa);
  // Enter alone does not remove a cause.
  if (QMessageBox::question(this, "Confirmar", q("¿Querés quitar esta causa?\n\n" + texto),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  try {
    // The entry confirmed, found again and removed in one step under the
    // list's lock: a check that updates the list meanwhile loses nothing,
    // and a list changed by another program never loses another cause.
    if (!tramelio::quitar_causa_de_lista(*seleccionada)) {
      throw std::runtime_error("la causa ya no está en la lista de seguimiento.");
    }
    log("Causa quitada: " + texto);
    actualizar_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, "Error", QString("No pude quitar la causa:\n%1").arg(e.what()));
    actualizar_lista_seguimiento();
  }
}

std::optional<std::string> AppTramelio::carpeta_de_la_causa_seleccionada() {
  const std::optional<EntradaSeguimiento> seleccionada = causa_seleccionada(this, *vista_seguimiento_);
  if (!seleccionada) return std::nullopt;
  const std::string carpeta = comun::recortar(seleccionada->carpeta_causa);
  if (carpeta.empty()) {
    QMessageBox::critical(this, "Sin carpeta", "La causa seleccionada no tiene carpeta asociada.");
    return std::nullopt;
  }
  // Only a folder is opened: the list is a file anyone with the profile can
  // edit, and the system's shell runs a program it is asked to open.
  std::error_code ec;
  if (!std::filesystem::is_directory(comun::ruta(carpeta), ec)) {
    QMessageBox::critical(this, "No existe", q("La carpeta no existe:\n" + carpeta));
    return std::nullopt;
  }
  return carpeta;
}

void AppTramelio::accion_abrir_carpeta_causa() {
  const std::optional<std::string> carpeta = carpeta_de_la_causa_seleccionada();
  if (!carpeta) return;
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(q(*carpeta)))) {
    QMessageBox::critical(this, "Error",
                          q("No pude abrir la carpeta:\nel sistema no tiene un programa para abrir carpetas."));
  }
}

// Every file of the folder is read and hashed: a folder with hearing videos
// takes seconds, so it is a task like any other.
bool AppTramelio::accion_revisar_carpeta_causa() {
  std::optional<std::string> carpeta = carpeta_de_la_causa_seleccionada();
  if (!carpeta) return false;
  return ejecutar_en_hilo(tarea_revision_carpeta(std::move(*carpeta), motor_.revisar_carpeta),
                          "Revisar carpeta de causa");
}

void AppTramelio::mostrar_revision_carpeta(const CarpetaRevisada& c) {
  if (c.error) {
    avisar(this, QMessageBox::Critical, "Error", q("No pude revisar la carpeta:\n" + *c.error));
    return;
  }
  const QString texto = q(comun::unir(tramelio::lineas_de_revision(c.revision), "\n"));
  if (c.revision.integra()) {
    avisar(this, QMessageBox::Information, "Carpeta completa", texto);
  } else {
    avisar(this, QMessageBox::Warning, "Carpeta con diferencias", texto);
  }
}

// ---- The interrupted download --------------------------------------------------------

void AppTramelio::reanudar_descarga(const Checkpoint& checkpoint) {
  const tramelio::Causa& c = checkpoint.causa;
  formulario_->poner_causa(c, checkpoint.excluir_cedulas);
  log("Reanudando descarga pendiente: " + sin_referencia(c) + " desde página " + pagina_de(checkpoint) +
      " | excluir cédulas: " + (checkpoint.excluir_cedulas ? "sí" : "no"));
  opcion_expediente_reanudacion_ = checkpoint.resultado_opcion;
  accion_descargar_expediente();
  // A download that started took it; one refused (a missing field, another
  // task running) must not leave it for someone else's choice.
  opcion_expediente_reanudacion_.reset();
}

void AppTramelio::descartar_recuperacion() {
  const std::string& archivo = comun::rutas().CHECKPOINT_FILE;
  try {
    // The engine's delete never fails: it says why on a line of its own and
    // leaves the file. Only a file that is gone is a discarded download.
    tramelio::limpiar_checkpoint();
    if (comun::existe(archivo)) throw std::runtime_error("sigue en " + archivo + ".");
    log("Se descartó la descarga pendiente.");
  } catch (const std::exception& e) {
    log(std::string("No pude limpiar el checkpoint: ") + e.what());
  }
}

}  // namespace interfaz_tramelio
