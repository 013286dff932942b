// The download pool of a whole case-file download: a fixed number of threads
// that run document fetches while the walk goes on.
//
// Results are taken in the order the jobs finish. A pool that is dropped
// without being closed (the walk failed) does not wait: its jobs finish in the
// background, and `esperar_descargas_en_segundo_plano` (called by the programs
// before they exit normally) waits for them, so no thread outlives the process.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tramelio {

namespace detalle_pool {
struct Nucleo;
struct EstadoTrabajo;
}  // namespace detalle_pool

class TrabajoDescarga {
 public:
  bool terminado() const;
  // The job's result; rethrows what the job threw. Waits when not finished.
  bool resultado() const;

 private:
  friend class PoolDescargas;
  friend void esperar_en_orden_de_fin(const std::vector<TrabajoDescarga>&,
                                      const std::function<void(const TrabajoDescarga&)>&);
  explicit TrabajoDescarga(std::shared_ptr<detalle_pool::EstadoTrabajo> estado);
  std::shared_ptr<detalle_pool::EstadoTrabajo> estado_;
};

class PoolDescargas {
 public:
  explicit PoolDescargas(int hilos);
  ~PoolDescargas();
  PoolDescargas(const PoolDescargas&) = delete;
  PoolDescargas& operator=(const PoolDescargas&) = delete;

  TrabajoDescarga enviar(std::function<bool()> trabajo);

  // Lets the queued jobs finish and waits for the threads.
  void cerrar();

 private:
  std::shared_ptr<detalle_pool::Nucleo> nucleo_;
};

// Calls `al_terminar` once per job, in the order the jobs finish.
void esperar_en_orden_de_fin(const std::vector<TrabajoDescarga>& trabajos,
                             const std::function<void(const TrabajoDescarga&)>& al_terminar);

// Waits for the jobs of every pool dropped without closing.
void esperar_descargas_en_segundo_plano();

}  // namespace tramelio
