/*
 * Lets many threads share one transport. A call gets an id and a pending entry in registrar, goes
 * out through escribir and blocks in esperar, until leer_mensajes, on the reader thread, fills the
 * entry and wakes it. The entry is registered before the write because the answer can arrive
 * before the writing thread runs again. One mutex guards the pending map, its entries, the id
 * counter and the open flag, and one condition variable serves every waiter.
 */
#include "navegador/cdp/conexion.h"

namespace navegador::cdp {
namespace {

const char* const kMensajeCerrado = "Chrome se cerró o se cortó la conexión con él";

std::string con_metodo(const std::string& metodo, const std::string& texto) {
  return "Chrome rechazó " + metodo + ": " + texto;
}

}  // namespace

ErrorCdp::ErrorCdp(const std::string& metodo, int codigo, std::string mensaje_chrome)
    : Error(con_metodo(metodo, mensaje_chrome)), codigo_(codigo), mensaje_chrome_(std::move(mensaje_chrome)) {}

Conexion::Conexion(std::unique_ptr<Transporte> transporte, ManejadorEventos eventos, AlCerrar al_cerrar,
                   std::unique_ptr<Traza> traza)
    : transporte_(std::move(transporte)),
      traza_(std::move(traza)),
      eventos_(std::move(eventos)),
      al_cerrar_(std::move(al_cerrar)) {
  // Started in the body, once every member is initialised, because the reader uses them straight
  // away.
  lector_ = std::thread([this] { leer_mensajes(); });
}

Conexion::~Conexion() { cerrar(); }

bool Conexion::abierta() const {
  std::lock_guard<std::mutex> bloqueo(m_);
  return abierta_;
}

// The join counts on the closed transport ending the reader's loop. The once-flag lets the
// destructor follow an explicit call without joining the same thread twice.
void Conexion::cerrar() {
  transporte_->cerrar();
  // Never from the reader itself (an event handler): it would wait for itself.
  if (std::this_thread::get_id() != lector_.get_id()) std::call_once(unido_, [this] { lector_.join(); });
}

// The open check and the insertion share one lock, so a call either sees the closed flag here or
// is already pending when terminar wakes the waiters. Without `esperar` the entry is null, and the
// answer to that id is later dropped.
std::pair<int, Conexion::Entrada> Conexion::registrar(bool esperar, const std::string& sesion) {
  std::lock_guard<std::mutex> bloqueo(m_);
  if (!abierta_) throw NavegadorCerrado(kMensajeCerrado);
  const int id = ++ultimo_id_;
  Entrada entrada;
  if (esperar) {
    entrada = std::make_shared<Pendiente>();
    entrada->sesion = sesion;
    pendientes_.emplace(id, entrada);
  }
  return {id, entrada};
}

bool Conexion::escribir(int id, const Comando& comando) {
  Json mensaje = {{"id", id}, {"method", comando.metodo}, {"params", comando.parametros}};
  if (!comando.sesion.empty()) mensaje["sessionId"] = comando.sesion;
  // Invalid UTF-8 is replaced; the default handler would throw on it.
  const std::string texto = mensaje.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (traza_) traza_->enviado(texto, mensaje, comando.secreto);
  return transporte_->escribir(texto);
}

Json Conexion::esperar(int id, const Entrada& entrada, const std::string& metodo,
                       std::chrono::steady_clock::time_point limite) {
  std::unique_lock<std::mutex> bloqueo(m_);
  // Any answer wakes every waiter, so the predicate looks at this call's own entry.
  cv_.wait_until(bloqueo, limite, [&] { return entrada->listo || !abierta_; });
  // Erased whatever the outcome: an answer arriving after the deadline finds no entry and is
  // ignored.
  pendientes_.erase(id);
  if (!entrada->abandonada.empty()) throw Error(entrada->abandonada);
  // An answer that arrived before the connection ended is still returned, because the open flag is
  // looked at only when there is none.
  if (!entrada->listo) {
    if (!abierta_) throw NavegadorCerrado(kMensajeCerrado);
    throw TiempoAgotado("Chrome no respondió a " + metodo + " a tiempo");
  }
  const Json& respuesta = entrada->respuesta;
  if (const auto error = respuesta.find("error"); error != respuesta.end()) {
    throw ErrorCdp(metodo, error->value("code", 0), error->value("message", std::string("error sin detalle")));
  }
  const auto resultado = respuesta.find("result");
  return resultado != respuesta.end() ? *resultado : Json::object();
}

Json Conexion::llamar(const Comando& comando, Milisegundos tiempo) { return llamar_varios({comando}, tiempo).front(); }

std::vector<Json> Conexion::llamar_varios(const std::vector<Comando>& comandos, Milisegundos tiempo) {
  // One deadline for the whole batch: three commands with 5 s share those 5 s, not 15.
  const auto limite = std::chrono::steady_clock::now() + tiempo;
  std::vector<std::pair<int, Entrada>> enviados;
  enviados.reserve(comandos.size());
  for (const auto& comando : comandos) {
    enviados.push_back(registrar(true, comando.sesion));
    if (!escribir(enviados.back().first, comando)) {
      std::lock_guard<std::mutex> bloqueo(m_);
      for (const auto& [id, entrada] : enviados) pendientes_.erase(id);
      throw NavegadorCerrado(kMensajeCerrado);
    }
  }
  std::vector<Json> resultados;
  resultados.reserve(comandos.size());
  std::exception_ptr primer_error;
  for (std::size_t i = 0; i < comandos.size(); ++i) {
    try {
      resultados.push_back(esperar(enviados[i].first, enviados[i].second, comandos[i].metodo, limite));
    } catch (...) {
      // The loop goes on after a failure so that each remaining call is waited for and its entry
      // erased. The error kept is the first in command order, not in time.
      if (!primer_error) primer_error = std::current_exception();
      resultados.emplace_back();
    }
  }
  if (primer_error) std::rethrow_exception(primer_error);
  return resultados;
}

void Conexion::enviar(const Comando& comando) {
  try {
    escribir(registrar(false, comando.sesion).first, comando);
  } catch (const NavegadorCerrado&) {
    // Nobody waits for this answer, so there is nobody to tell.
  }
}

// Entries are only marked here; each waiter erases its own. An empty session matches the calls
// sent to the browser itself.
void Conexion::abandonar_sesion(const std::string& sesion, const std::string& motivo) {
  std::lock_guard<std::mutex> bloqueo(m_);
  for (auto& [id, entrada] : pendientes_) {
    if (entrada->sesion == sesion && !entrada->listo) {
      entrada->abandonada = motivo;
      entrada->listo = true;
    }
  }
  cv_.notify_all();
}

void Conexion::leer_mensajes() {
  while (auto texto = transporte_->leer()) {
    Json mensaje = Json::parse(*texto, nullptr, false);
    if (traza_) traza_->recibido(*texto, mensaje);
    if (!mensaje.is_object()) continue;  // Chrome sends only objects; anything else is noise
    const auto id = mensaje.find("id");
    if (id == mensaje.end() || !id->is_number_integer()) {
      // Runs without the mutex, so the handler can use enviar or abandonar_sesion, which lock it.
      entregar_evento(mensaje);
      continue;
    }
    std::lock_guard<std::mutex> bloqueo(m_);
    if (const auto p = pendientes_.find(id->get<int>()); p != pendientes_.end()) {
      p->second->respuesta = std::move(mensaje);
      p->second->listo = true;
      cv_.notify_all();
    }
  }
  terminar();
}

void Conexion::entregar_evento(const Json& evento) {
  std::string motivo;
  try {
    eventos_(evento);
    return;
  } catch (const std::exception& e) {
    motivo = e.what();
  } catch (...) {
    motivo = "error desconocido";
  }
  // Uncaught here it would end the whole program. What the handler keeps for
  // that session may be half updated: whoever waits on the session learns
  // why at once instead of at its deadline, and the other sessions go on.
  const auto sesion = evento.find("sessionId");
  abandonar_sesion(sesion != evento.end() && sesion->is_string() ? sesion->get<std::string>() : std::string(),
                   "No pude procesar el aviso " + evento.value("method", std::string("sin nombre")) +
                       " de Chrome: " + motivo);
}

void Conexion::terminar() {
  // The owner hears first: whoever learns from a failed call that Chrome is
  // gone finds the owner's state (its pages, its flag) saying so already.
  if (al_cerrar_) al_cerrar_();
  std::lock_guard<std::mutex> bloqueo(m_);
  abierta_ = false;
  cv_.notify_all();
}

}  // namespace navegador::cdp
