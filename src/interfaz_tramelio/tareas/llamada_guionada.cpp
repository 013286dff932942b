/*
 * Swaps process-wide engine state for one task's own and turns a captured exception into text. Two
 * scope guards keep the values they displaced as members and put them back on destruction, so
 * guards that overlap must end in reverse order of creation, or a stale value stays installed. The
 * installed prompt lambdas share ownership of what they answer from and log to.
 */
#include "interfaz_tramelio/tareas/llamada_guionada.h"

#include <mutex>

#include "comun/errores.h"
#include "comun/texto.h"
#include "interfaz_tramelio/consola/bitacora.h"
#include "interfaz_tramelio/tareas/motor_ventana.h"

namespace interfaz_tramelio {

// Each exchange installs the new value and yields the old one. The chooser hook holds its own
// share of `enlace.selector`, keeping it alive while installed.
GanchosDeInterfaz::GanchosDeInterfaz(const EnlaceTarea& enlace)
    : gui_anterior_(tramelio::_tramelio_gui.exchange(true)),
      selector_anterior_(std::exchange(tramelio::_tramelio_selector_resultados, selector_para_motor(enlace.selector))),
      ingreso_anterior_(std::exchange(tramelio::_tramelio_ingreso_aceptado, enlace.ingreso_aceptado)) {}

GanchosDeInterfaz::~GanchosDeInterfaz() {
  tramelio::_tramelio_ingreso_aceptado = std::move(ingreso_anterior_);
  tramelio::_tramelio_selector_resultados = std::move(selector_anterior_);
  tramelio::_tramelio_gui.store(gui_anterior_);
}

namespace {

// The prepared answers, shared by whatever thread asks.
struct Respuestas {
  std::mutex m;
  std::vector<std::string> pendientes;

  // Prepared {"a", "b"} gives "a", "b", then nullopt; an empty string still counts as an answer.
  std::optional<std::string> tomar() {
    std::lock_guard<std::mutex> bloqueo(m);
    if (pendientes.empty()) return std::nullopt;
    std::string primera = std::move(pendientes.front());
    pendientes.erase(pendientes.begin());
    return primera;
  }
};

}  // namespace

EntradasSimuladas::EntradasSimuladas(std::vector<std::string> respuestas, std::optional<std::string> password,
                                     std::shared_ptr<Bitacora> bitacora) {
  if (password) bitacora->ocultar(*password);
  auto lista = std::make_shared<Respuestas>();
  lista->pendientes = std::move(respuestas);
  visible_anterior_ = comun::instalar_entrada_visible([lista, bitacora](const std::string& prompt) {
    bitacora->log(comun::recortar(prompt));
    std::optional<std::string> valor = lista->tomar();
    if (!valor) throw tramelio::ErrorTramelio("La interfaz no tenía preparada respuesta para este prompt: " + prompt);
    bitacora->log("> " + *valor);
    return *valor;
  });
  // Without a password the hidden prompt gets an empty string, whereas a visible prompt with no
  // answer left throws.
  oculta_anterior_ =
      comun::instalar_entrada_oculta([password = password.value_or(""), bitacora](const std::string& prompt) {
        bitacora->log(comun::recortar(prompt));
        bitacora->log("> [contraseña cargada desde interfaz]");
        return password;
      });
}

EntradasSimuladas::~EntradasSimuladas() {
  comun::instalar_entrada_oculta(std::move(oculta_anterior_));
  comun::instalar_entrada_visible(std::move(visible_anterior_));
}

namespace {

// Recurses through nested exceptions, outermost first: C nested in B nested in A gives A, "Causado
// por " B, "Causado por " C, each cause on a new line. An exception with nothing nested ends it.
void agregar_traza(std::string& traza, const std::exception& e) {
  traza += comun::describir_error(e);
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& causa) {
    traza += "\nCausado por ";
    agregar_traza(traza, causa);
  } catch (...) {
    traza += "\nCausado por un error desconocido";
  }
}

}  // namespace

// `error` must hold an exception: rethrowing a null pointer is undefined.
std::string traza_de_error(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::string traza;
    agregar_traza(traza, e);
    return traza;
  } catch (...) {
    return "Error desconocido";
  }
}

std::string mensaje_de_error(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Error desconocido";
  }
}

}  // namespace interfaz_tramelio
