// The actions of the buttons that work on the UI thread or start the
// case-file download: the field checks, the watch-list view, the download
// and the question after it, removing a cause, opening its folder.
#include <QDesktopServices>
#include <QMessageBox>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>

#include "comun/archivos.h"
#include "comun/texto.h"
#include "interfaz_tramelio/app_tramelio.h"
#include "interfaz_tramelio/campos.h"
#include "tramelio/indice.h"

namespace interfaz_tramelio {
namespace {

// What the download task returns for the report pop-up.
comun::Registro resumen_de_descarga(const MetadatosDescarga& metadata) {
  comun::Registro resumen{{"tipo", "descarga_expediente"}, {"carpeta_causa", metadata.carpeta_causa}};
  const comun::Registro cuentas = tramelio::a_registro(metadata.resumen_descarga);
  for (const auto& [clave, valor] : cuentas.items()) resumen[clave] = valor;
  // Whether every proceeding is accounted for, as the console's summary says it.
  resumen["completitud"] = tramelio::a_registro(metadata.resumen_descarga.completitud);
  return resumen;
}

bool falta(QWidget* ventana, const std::string& valor, const char* mensaje) {
  if (!valor.empty()) return false;
  QMessageBox::critical(ventana, "Falta dato", mensaje);
  return true;
}

}  // namespace

bool AppTramelio::validar_credenciales() {
  return !falta(this, recortado(var_usuario), "Completá el usuario Lex.") &&
         !falta(this, recortado(var_contrasena), "Completá la contraseña Lex.");
}

bool AppTramelio::validar_datos_causa() {
  return !falta(this, recortado(var_jurisdiccion), "Completá la jurisdicción.") &&
         !falta(this, recortado(var_numero), "Completá el número de causa.") &&
         !falta(this, recortado(var_anio), "Completá el año de la causa.");
}

void AppTramelio::actualizar_lista_seguimiento() {
  std::vector<EntradaSeguimiento> lista;
  std::vector<tramelio::EntradaIlegible> ilegibles;
  try {
    tramelio::normalizar_lista_seguimiento();
    lista = tramelio::cargar_lista_seguimiento();
    ilegibles = tramelio::entradas_ilegibles_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, "Error", QString("No pude cargar la lista de seguimiento:\n%1").arg(e.what()));
    return;
  }
  tree->clear();
  for (const EntradaSeguimiento& entrada : lista) {
    auto* fila = new QTreeWidgetItem(tree, {q(sin_referencia(entrada.causa)), q(entrada.causa.referencia)});
    fila->setData(0, Qt::UserRole, QString::number(entrada.posicion.value_or(0)));
  }
  for (const tramelio::EntradaIlegible& e : ilegibles) log(tramelio::aviso_entrada_ilegible(e));
  log("Lista de seguimiento actualizada.");
}

std::optional<EntradaSeguimiento> AppTramelio::obtener_causa_seleccionada() {
  const QList<QTreeWidgetItem*> seleccionadas = tree->selectedItems();
  if (seleccionadas.isEmpty()) return std::nullopt;
  const std::size_t posicion = seleccionadas.first()->data(0, Qt::UserRole).toString().toULongLong();
  std::vector<EntradaSeguimiento> lista;
  try {
    lista = tramelio::cargar_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, "Error", QString("No pude cargar la lista de seguimiento:\n%1").arg(e.what()));
    return std::nullopt;
  }
  // The row keeps the entry's place in the file, which entries that are no causes take too.
  for (const EntradaSeguimiento& entrada : lista) {
    if (entrada.posicion == posicion) return entrada;
  }
  return std::nullopt;
}

bool AppTramelio::accion_descargar_expediente() {
  if (!validar_credenciales() || !validar_datos_causa()) return false;
  const PedidoDescarga pedido{
      .credenciales = leer_credenciales(),
      .causa = {comun::a_mayusculas(recortado(var_jurisdiccion)), recortado(var_numero), recortado(var_anio),
                recortado(var_referencia)},
      .excluir_cedulas = var_excluir_cedulas.valor()};
  const auto descargar = motor_.descargar_expediente;
  return ejecutar_en_hilo(
      [pedido, descargar](const EnlaceTarea& enlace) -> std::optional<comun::Registro> {
        MetadatosDescarga metadata;
        {
          const GanchosDeInterfaz ganchos(enlace);
          metadata = descargar(pedido);
        }
        enlace.ui->entregar_a<AppTramelio>([causa = pedido.causa, metadata](AppTramelio& ventana) {
          ventana.ofrecer_agregar_a_seguimiento_despues_descarga(causa, metadata);
        });
        return resumen_de_descarga(metadata);
      },
      "Descargar expediente");
}

void AppTramelio::ofrecer_agregar_a_seguimiento_despues_descarga(const tramelio::Causa& causa,
                                                                  const MetadatosDescarga& metadata) {
  try {
    // The cause is the one downloaded, whatever the fields say now: the entry
    // gets that case file's folder, result and newest proceeding, which
    // belong to no other cause. Only the reference is the lawyer's to change
    // while the download runs.
    const tramelio::Causa a_seguir{causa.jurisdiccion, causa.numero, causa.anio, recortado(var_referencia)};
    const std::string nombre = sin_referencia(a_seguir);
    const auto respuesta = QMessageBox::question(
        this, "Agregar a seguimiento",
        q("Terminó la descarga de " + nombre + ".\n\n¿Querés agregar esta causa a la lista de seguimiento?"));
    if (respuesta != QMessageBox::Yes) {
      log("El usuario eligió no agregar la causa a seguimiento.");
      return;
    }
    const bool agregada = tramelio::agregar_causa_lista_seguimiento(
        {.causa = a_seguir,
         .modo_alta = "descarga_completa",
         .ultima_actuacion = metadata.ultima_actuacion,
         .resultado = metadata.resultado,
         .expediente_pendiente_seleccion = false,
         .carpeta_causa = metadata.carpeta_causa,
         .seguimiento_inicializado = !metadata.ultima_actuacion.firma.value_or("").empty()});
    if (agregada) log("Causa agregada a seguimiento desde la interfaz: " + nombre);
    actualizar_lista_seguimiento();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, "Error", QString("No pude agregar la causa a seguimiento:\n%1").arg(e.what()));
  }
}

void AppTramelio::accion_quitar_causa() {
  const std::optional<EntradaSeguimiento> seleccionada = obtener_causa_seleccionada();
  if (!seleccionada) {
    QMessageBox::warning(this, "Sin selección", "Primero seleccioná una causa de la lista.");
    return;
  }
  const std::string texto = texto_causa(seleccionada->causa);
  if (QMessageBox::question(this, "Confirmar", q("¿Querés quitar esta causa?\n\n" + texto)) != QMessageBox::Yes) return;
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
  const std::optional<EntradaSeguimiento> seleccionada = obtener_causa_seleccionada();
  if (!seleccionada) {
    QMessageBox::warning(this, "Sin selección", "Primero seleccioná una causa de la lista.");
    return std::nullopt;
  }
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

void AppTramelio::accion_revisar_carpeta_causa() {
  const std::optional<std::string> carpeta = carpeta_de_la_causa_seleccionada();
  if (!carpeta) return;
  try {
    const tramelio::RevisionCarpeta r = tramelio::revisar_carpeta_causa(*carpeta);
    const QString texto = q(comun::unir(tramelio::lineas_de_revision(r), "\n"));
    log("Carpeta revisada: " + *carpeta);
    if (r.integra()) {
      QMessageBox::information(this, "Carpeta completa", texto);
    } else {
      QMessageBox::warning(this, "Carpeta con diferencias", texto);
    }
  } catch (const std::exception& e) {
    QMessageBox::critical(this, "Error", QString("No pude revisar la carpeta:\n%1").arg(e.what()));
  }
}

}  // namespace interfaz_tramelio
