// A capture of the process's standard output and standard error for a
// task's duration: whatever writes to them meanwhile (a library the engine
// calls, a stray diagnostic) reaches the log queue instead of a terminal the
// lawyer never sees. The engine's own lines do not pass here: they go through
// its output channel (comun/salida.h), which the task points at the queue.
//
// Text is handed over in whole lines (what is left without a line end when the
// capture stops comes last), so that a line is never cut in two on its way.
//
// Threads: made and destroyed on the task's thread; the capture reads on a
// thread of its own, which calls `destino`. A child process started meanwhile
// with the streams inherited writes there too until the capture stops.
// (captura_salida_posix.cpp, captura_salida_windows.cpp)
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace interfaz_tramelio {

class CapturaSalida {
 public:
  // Redirects both streams; when they cannot be redirected it captures
  // nothing and the streams stay as they were.
  explicit CapturaSalida(std::function<void(std::string_view)> destino);
  // Puts both streams back and hands over what was still on its way.
  ~CapturaSalida();
  CapturaSalida(const CapturaSalida&) = delete;
  CapturaSalida& operator=(const CapturaSalida&) = delete;

  bool activa() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace interfaz_tramelio
