// The progress channel, the stop request, and a task's start and end.
#include <mutex>

#include "tramelio/progreso.h"

namespace tramelio::progreso {
namespace {

std::mutex& mutex_receptor() {
  static std::mutex m;
  return m;
}

Receptor& receptor_actual() {
  static Receptor r;
  return r;
}

// The running task's documents. One task runs at a time; one started while
// another runs (a folder check beside a download) tells its own events but
// leaves the first one's documents and stop request alone.
struct TareaActual {
  std::mutex m;
  int en_curso = 0;
  std::shared_ptr<CuentaDocumentos> documentos;
};

TareaActual& tarea_actual() {
  static TareaActual t;
  return t;
}

}  // namespace

Receptor instalar_receptor(Receptor receptor) {
  std::lock_guard<std::mutex> bloqueo(mutex_receptor());
  std::swap(receptor_actual(), receptor);
  return receptor;
}

void emitir(const Evento& evento) {
  std::lock_guard<std::mutex> bloqueo(mutex_receptor());
  if (receptor_actual()) receptor_actual()(evento);
}

void pedir_detencion() { comun::pedir_detencion(); }

void olvidar_detencion() { comun::olvidar_detencion(); }

bool detencion_pedida() { return comun::detencion_pedida(); }

void detener_si_se_pidio() { comun::detener_si_se_pidio(); }

void CuentaDocumentos::encolado() {
  std::lock_guard<std::mutex> bloqueo(m_);
  ++encolados_;
}

void CuentaDocumentos::terminado(EstadoDocumento estado, const std::string& nombre) {
  // Told under the lock, so the counts of two threads reach the receiver in order.
  std::lock_guard<std::mutex> bloqueo(m_);
  ++(estado == EstadoDocumento::fallido ? fallidos_ : guardados_);
  if (abierta_) emitir(DocumentoTerminado{estado, nombre, guardados_, fallidos_, encolados_});
}

int CuentaDocumentos::guardados() const {
  std::lock_guard<std::mutex> bloqueo(m_);
  return guardados_;
}

int CuentaDocumentos::fallidos() const {
  std::lock_guard<std::mutex> bloqueo(m_);
  return fallidos_;
}

void CuentaDocumentos::cerrar() {
  std::lock_guard<std::mutex> bloqueo(m_);
  abierta_ = false;
}

std::shared_ptr<CuentaDocumentos> documentos_de_la_tarea() {
  TareaActual& t = tarea_actual();
  std::lock_guard<std::mutex> bloqueo(t.m);
  return t.documentos ? t.documentos : std::make_shared<CuentaDocumentos>();
}

TareaEnCurso::TareaEnCurso(TareaIniciada inicio)
    : tipo_(inicio.tipo), documentos_(std::make_shared<CuentaDocumentos>()) {
  {
    TareaActual& t = tarea_actual();
    std::lock_guard<std::mutex> bloqueo(t.m);
    if (t.en_curso++ == 0) {
      olvidar_detencion();
      t.documentos = documentos_;
    }
  }
  emitir(inicio);
}

TareaEnCurso::~TareaEnCurso() {
  documentos_->cerrar();
  TareaTerminada fin = fin_.value_or(TareaTerminada{.fin = FinTarea::fallida});
  fin.tipo = tipo_;
  try {
    emitir(fin);
  } catch (...) {
    // A receiver that fails must not end the process on the task's way out.
  }
  TareaActual& t = tarea_actual();
  std::lock_guard<std::mutex> bloqueo(t.m);
  if (--t.en_curso == 0) {
    t.documentos.reset();
    olvidar_detencion();
  }
}

void TareaEnCurso::terminar(TareaTerminada fin) { fin_ = std::move(fin); }

void TareaEnCurso::fallo(const std::exception& e) {
  const bool detenida = dynamic_cast<const TareaDetenida*>(&e) != nullptr || detencion_pedida();
  fin_ = TareaTerminada{.fin = detenida ? FinTarea::detenida : FinTarea::fallida,
                        .guardados = documentos_->guardados(),
                        .fallidos = documentos_->fallidos(),
                        .mensaje = detenida ? TareaDetenida().what() : e.what()};
}

}  // namespace tramelio::progreso
