// What the window shows of a running task's progress, read from the engine's
// typed events (tramelio/progreso.h): the progress note under the status
// ("Página 8 de 30 · 12 documentos guardados · 3 pendientes", "Causa 3 de 40 ·
// CCC 16351/2025", "Cédula 4 de 7"), the bar, determinate only where the
// engine knows the total, and what the task did once it ended. The status and
// its detail keep following the printed lines (consola/frases_estado.h).
//
// Threads: plain values, folded on the UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tramelio/progreso.h"

namespace interfaz_tramelio {

// The bar: a moving block while `maximo` is 0, else `valor` of `maximo`.
struct Barra {
  int maximo = 0;
  int valor = 0;
  bool operator==(const Barra&) const = default;
};

// A count with its noun in Spanish: "1 cédula nueva", "7 cédulas nuevas", "0 pendientes".
std::string cantidad(int n, std::string_view singular, std::string_view plural);

class AvanceTarea {
 public:
  void aplicar(const tramelio::progreso::Evento& evento);

  // Where the task is, as far as its events said; empty before the first figure.
  std::string linea() const;
  Barra barra() const;
  // What the task did, once it said it ended; empty before, and for a task
  // that counts nothing.
  std::string cierre() const;
  // The task said it ended because the lawyer stopped it.
  bool detenida() const;

 private:
  void aplicar(const tramelio::progreso::TareaIniciada& e);
  void aplicar(const tramelio::progreso::PaginaEnCurso& e) { pagina_ = e; }
  void aplicar(const tramelio::progreso::DocumentoTerminado& e) { documentos_ = e; }
  void aplicar(const tramelio::progreso::CausaEnCurso& e);
  void aplicar(const tramelio::progreso::CedulaEnCurso& e) { cedula_ = e; }
  void aplicar(const tramelio::progreso::TareaTerminada& e) { fin_ = e; }

  std::optional<int> retomada_desde_;
  std::optional<tramelio::progreso::PaginaEnCurso> pagina_;
  std::optional<tramelio::progreso::DocumentoTerminado> documentos_;
  std::optional<tramelio::progreso::CausaEnCurso> causa_;
  std::optional<tramelio::progreso::CedulaEnCurso> cedula_;
  std::optional<tramelio::progreso::TareaTerminada> fin_;
};

}  // namespace interfaz_tramelio
