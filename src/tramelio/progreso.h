// What a task tells of its progress beside its printed lines, as typed
// events, and how it is asked to stop.
//
// The printed lines stay the engine's protocol for the console and the
// technical log; these events are for whoever shows figures (the desktop's
// bar, its counts, its notifications): they say what the lines say, without
// a reader having to parse phrases. One process-wide channel, like the
// output's: the console installs nothing and the events go nowhere.
//
// Threads: events are emitted from the task's thread and, for documents, from
// the download pool's threads; the receiver is called on the emitting thread,
// one event at a time (under a lock), and must hand the event on quickly (the
// desktop queues it to the UI thread). The stop is asked from any thread and
// looked at by the task's thread and the pool's.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "comun/detencion.h"

namespace tramelio::progreso {

// ---- Events ----------------------------------------------------------------

enum class TipoTarea { descarga_expediente, chequeo_causas, chequeo_cedulas, alta_manual, revision_carpeta };

struct TareaIniciada {
  TipoTarea tipo = TipoTarea::descarga_expediente;
  std::string descripcion;  // "CCC 16351/2025", or empty when the task names nothing
  // A download with a checkpoint of its own cause (reference and notices
  // choice alike): the page it offers to resume at. The walk resumes there
  // unless the case file chosen is another one than the checkpoint's; the
  // end says which it was (TareaTerminada::retomada_desde).
  std::optional<int> retomada_desde;
};

// A page of the proceedings (in a download or in one cause of a check) or of
// the notices list is being read.
struct PaginaEnCurso {
  int numero = 1;
  // Set only when the portal showed that this page number is the last one (a
  // last-page control names it, or the numbers end there with no live next
  // control); never guessed.
  std::optional<int> total;
};

enum class EstadoDocumento { guardado, ya_estaba, fallido };

// One document of the case file settled (from the pool's threads). The
// counts are this task's so far, this one included. A document abandoned by
// a stop is no document settled: it is fetched again when the download
// resumes. In the folder check, each listed document read again: `guardados`
// the ones that are as saved, `fallidos` the missing or changed ones,
// `encolados` how many the index lists.
struct DocumentoTerminado {
  EstadoDocumento estado = EstadoDocumento::guardado;
  std::string nombre;  // the file's name in the cause folder, or the row's text when it failed
  int guardados = 0;   // saved, or already present with the same bytes
  int fallidos = 0;
  int encolados = 0;   // handed to the pool so far
};

// One cause of a watch-list check is taken up (indice from 1 of total).
struct CausaEnCurso {
  int indice = 1;
  int total = 1;
  std::string causa;  // "CCC 16351/2025 | referencia"
  int terminadas = 0;  // causes finished before this one
};

// One notice is taken up (indice from 1); total when the run knows how many
// new notices it has to save.
struct CedulaEnCurso {
  int indice = 1;
  std::optional<int> total;
  std::string id_cedula;
};

enum class FinTarea {
  completa,    // did all it set out to do
  incompleta,  // ended, but something was left to retry (a failed page, pending documents or notices)
  detenida,    // the lawyer stopped it
  fallida,     // ended with an error
};

struct TareaTerminada {
  TipoTarea tipo = TipoTarea::descarga_expediente;
  FinTarea fin = FinTarea::completa;
  // What the task did, for the summary: documents or notices saved and
  // failed, causes with news and with errors, as they apply to the task. The
  // folder check: the documents as saved, the ones missing, changed or listed
  // under a name that leads out of the folder (`fallidos`), and the files the
  // index does not list (`con_error`); its findings are no failure of the
  // task, which ends `completa`.
  int guardados = 0;
  int fallidos = 0;
  int con_novedades = 0;
  int con_error = 0;
  // In a resumed download: the documents of the pages walked before the
  // resume that are in the cause folder (counted once, at the end).
  int de_antes = 0;
  // A download that went on from a checkpoint: the page it resumed at.
  std::optional<int> retomada_desde;
  std::string mensaje;  // the failure's or the stop's text; empty when complete
};

using Evento = std::variant<TareaIniciada, PaginaEnCurso, DocumentoTerminado, CausaEnCurso, CedulaEnCurso,
                            TareaTerminada>;

using Receptor = std::function<void(const Evento&)>;

// Installs a receiver and returns the one it replaces (empty: events go nowhere).
Receptor instalar_receptor(Receptor receptor);

// Hands the event to the receiver, if there is one.
void emitir(const Evento& evento);

// ---- Stop ------------------------------------------------------------------
//
// The flag lives with the paced waits (comun/detencion.h), which it cuts short.

// Thrown at the next place a task looks (a pause, between pages, between
// causes, between notices, inside a document's transfer) once a stop was asked.
using TareaDetenida = comun::TareaDetenida;

// Asks the running task to stop; it ends within a couple of seconds, keeping
// what the next run needs (the checkpoint, the notices' reference and retry
// list) and deleting the temporaries of documents in flight.
void pedir_detencion();
// Cleared when a task starts (TareaIniciada) and after it ends.
void olvidar_detencion();
bool detencion_pedida();
// Throws TareaDetenida when a stop was asked.
void detener_si_se_pidio();

// ---- What the engine's tasks tell through ------------------------------------

// The documents of one task, counted as they settle, from whatever thread
// settles them. Each one is told as a DocumentoTerminado while its task runs;
// one that settles after its task ended (a job left running by a failed
// walk) is counted but not told.
class CuentaDocumentos {
 public:
  void encolado();
  // `nombre`: the file's name in the cause folder, or the row's text when it failed.
  void terminado(EstadoDocumento estado, const std::string& nombre);
  int guardados() const;
  int fallidos() const;
  // Its task ended: nothing more is told.
  void cerrar();

 private:
  mutable std::mutex m_;
  int guardados_ = 0;
  int fallidos_ = 0;
  int encolados_ = 0;
  bool abierta_ = true;
};

// The running task's count; when no task runs (a walk called by itself), a
// count of its own that tells all the same.
std::shared_ptr<CuentaDocumentos> documentos_de_la_tarea();

// One task from its start to its end, on the task's thread: TareaIniciada
// when made (a stop asked before is forgotten), TareaTerminada when it goes,
// on every way out: the end given to terminar(); else the failure given to
// fallo() (detenida when a stop was asked, fallida otherwise, with its
// message and the documents counted so far); else fallida. One made while
// another runs tells its own two events and touches neither the other's
// documents nor the stop request.
class TareaEnCurso {
 public:
  explicit TareaEnCurso(TareaIniciada inicio);
  ~TareaEnCurso();
  TareaEnCurso(const TareaEnCurso&) = delete;
  TareaEnCurso& operator=(const TareaEnCurso&) = delete;

  // `fin.tipo` is set to the task's.
  void terminar(TareaTerminada fin);
  void fallo(const std::exception& e);
  CuentaDocumentos& documentos() { return *documentos_; }

 private:
  TipoTarea tipo_;
  std::shared_ptr<CuentaDocumentos> documentos_;
  std::optional<TareaTerminada> fin_;
};

// Runs `cuerpo(tarea)` as one task: a failure it lets out is the task's
// (fallo), and goes on out. Returns what the body returns.
template <class Cuerpo>
auto correr_como_tarea(TareaIniciada inicio, Cuerpo&& cuerpo) {
  TareaEnCurso tarea(std::move(inicio));
  try {
    return cuerpo(tarea);
  } catch (const std::exception& e) {
    tarea.fallo(e);
    throw;
  }
}

}  // namespace tramelio::progreso
