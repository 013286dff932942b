// The window's one way to write text, from any thread: its console (through
// the log queue), the log file and the status rules of its own lines.
//
// The Lex password never reaches the console, the log file or a failure
// report: every text is cleaned of each password a task of this window was
// given before it goes anywhere, whoever wrote it (the engine, a library the
// engine calls, an error message that quotes what it was sent).
//
// Threads: shared by the UI thread, the task's thread, the download pool's
// threads and the keep-awake thread. Only the UI thread takes from the queue.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "comun/salida.h"
#include "interfaz_tramelio/consola/cola_logs.h"
#include "interfaz_tramelio/consola/frases_estado.h"
#include "interfaz_tramelio/tareas/entrega_ui.h"

namespace interfaz_tramelio {

// What a password turns into wherever it would show.
inline constexpr std::string_view kContrasenaOculta = "[contraseña oculta]";

class Bitacora : public std::enable_shared_from_this<Bitacora> {
 public:
  // `al_estado` runs on the UI thread with the status one of the window's
  // own lines sets.
  Bitacora(std::shared_ptr<EntregaUi> ui, std::function<void(const EstadoTarea&)> al_estado);

  // One line of the window: the console, the log file, the status rules.
  void log(std::string_view mensaje);
  // A line about something else than the running task (automation): the
  // console and the log file, never the task's status.
  void anotar(std::string_view mensaje);
  // The console only, as written.
  void poner_en_cola(std::string_view texto);
  // One record of the log file: "{fecha y hora} | {mensaje}" and a line end.
  // A failure to write it is ignored; the line still reaches the console.
  void log_archivo(std::string_view mensaje);

  std::vector<std::string> tomar_todo();

  // From now on this text is hidden wherever it would show.
  void ocultar(const std::string& secreto);
  std::string sin_secretos(std::string_view texto) const;

  // The sink of the engine's output channel for a task (ColaWriter): a
  // non-empty write goes to the queue exactly as written; an empty one does nothing.
  comun::Sumidero cola_writer();

 private:
  std::shared_ptr<EntregaUi> ui_;
  std::function<void(const EstadoTarea&)> al_estado_;
  ColaLogs cola_;
  mutable std::mutex m_secretos_;
  std::vector<std::string> secretos_;
  std::mutex m_archivo_;
};

// The log file, log_app.txt in the reports folder.
std::string ruta_log_app();

}  // namespace interfaz_tramelio
