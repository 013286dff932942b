/*
 * Worker threads take jobs first in, first out from a shared queue, and each job posts its value
 * or its exception where its handle can read it. One nucleus holds the queue, the threads and the
 * mutex that also guards every job's outcome; pool and handles share its ownership, so a handle
 * still works after the pool is gone. Closing a pool drains the queue and joins the threads; a
 * pool dropped unclosed hands its nucleus to a process-wide collector, which does the same later.
 */
#include "tramelio/descarga/pool_descargas.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tramelio {
namespace detalle_pool {

struct Nucleo {
  std::mutex m;
  std::condition_variable hay_trabajo;
  std::condition_variable termino_uno;
  std::deque<std::function<void()>> cola;
  std::vector<std::thread> hilos;
  bool cerrando = false;

  void correr() {
    while (true) {
      std::function<void()> tarea;
      {
        std::unique_lock<std::mutex> lock(m);
        hay_trabajo.wait(lock, [this] { return cerrando || !cola.empty(); });
        // Reached only with work or while closing, so an empty queue here means closing: jobs
        // still queued at that moment run first.
        if (cola.empty()) return;
        tarea = std::move(cola.front());
        cola.pop_front();
      }
      // Run with the mutex released: the job locks it again to post its outcome, and other threads
      // need it to take work.
      tarea();
    }
  }

  void cerrar() {
    {
      std::lock_guard<std::mutex> lock(m);
      cerrando = true;
    }
    hay_trabajo.notify_all();
    for (std::thread& h : hilos) {
      if (h.joinable()) h.join();
    }
    // Marks the nucleus as closed: a second call finds nothing to join, and the pool's destructor
    // does not hand it over.
    hilos.clear();
  }
};

struct EstadoTrabajo {
  std::shared_ptr<Nucleo> nucleo;
  bool listo = false;
  bool valor = false;
  std::exception_ptr error;
};

}  // namespace detalle_pool

namespace {

using detalle_pool::EstadoTrabajo;
using detalle_pool::Nucleo;

// Pools dropped while their jobs still run; waited for before a normal exit.
class Recolector {
 public:
  static Recolector& instancia() {
    static Recolector r;
    return r;
  }
  ~Recolector() { esperar_todos(); }

  void adoptar(std::shared_ptr<Nucleo> nucleo) {
    std::lock_guard<std::mutex> lock(m_);
    abandonados_.push_back(std::move(nucleo));
  }

  void esperar_todos() {
    std::vector<std::shared_ptr<Nucleo>> pendientes;
    {
      std::lock_guard<std::mutex> lock(m_);
      pendientes.swap(abandonados_);
    }
    // Joined outside the lock, so a pool dropped meanwhile can still be adopted.
    for (auto& n : pendientes) n->cerrar();
  }

 private:
  std::mutex m_;
  std::vector<std::shared_ptr<Nucleo>> abandonados_;
};

}  // namespace

TrabajoDescarga::TrabajoDescarga(std::shared_ptr<EstadoTrabajo> estado) : estado_(std::move(estado)) {}

bool TrabajoDescarga::terminado() const {
  std::lock_guard<std::mutex> lock(estado_->nucleo->m);
  return estado_->listo;
}

bool TrabajoDescarga::resultado() const {
  std::unique_lock<std::mutex> lock(estado_->nucleo->m);
  estado_->nucleo->termino_uno.wait(lock, [this] { return estado_->listo; });
  if (estado_->error) std::rethrow_exception(estado_->error);
  return estado_->valor;
}

PoolDescargas::PoolDescargas(int hilos) : nucleo_(std::make_shared<Nucleo>()) {
  // Created before the first job can use it, so it is there at exit.
  Recolector::instancia();
  // The threads hold a plain pointer, so the nucleus must stay owned until `cerrar` has joined
  // them; the pool, then the collector, sees to that.
  for (int i = 0; i < hilos; ++i) nucleo_->hilos.emplace_back([n = nucleo_.get()] { n->correr(); });
}

PoolDescargas::~PoolDescargas() {
  if (!nucleo_->hilos.empty()) Recolector::instancia().adoptar(nucleo_);
}

TrabajoDescarga PoolDescargas::enviar(std::function<bool()> trabajo) {
  auto estado = std::make_shared<EstadoTrabajo>();
  estado->nucleo = nucleo_;
  {
    std::lock_guard<std::mutex> lock(nucleo_->m);
    nucleo_->cola.emplace_back([estado, trabajo = std::move(trabajo)] {
      bool valor = false;
      std::exception_ptr error;
      // An exception that left a worker thread would end the process; it is kept here for
      // `resultado` to rethrow.
      try {
        valor = trabajo();
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> guardia(estado->nucleo->m);
        estado->valor = valor;
        estado->error = error;
        estado->listo = true;
      }
      estado->nucleo->termino_uno.notify_all();
    });
  }
  nucleo_->hay_trabajo.notify_one();
  return TrabajoDescarga(estado);
}

void esperar_en_orden_de_fin(const std::vector<TrabajoDescarga>& trabajos,
                             const std::function<void(const TrabajoDescarga&)>& al_terminar) {
  std::vector<bool> informado(trabajos.size(), false);
  for (std::size_t faltan = trabajos.size(); faltan > 0;) {
    std::size_t siguiente = trabajos.size();
    // The jobs of one walk all come from its one pool.
    Nucleo& nucleo = *trabajos.front().estado_->nucleo;
    {
      std::unique_lock<std::mutex> lock(nucleo.m);
      nucleo.termino_uno.wait(lock, [&] {
        for (std::size_t i = 0; i < trabajos.size(); ++i) {
          // When several have finished by now, the lowest index is reported first.
          if (!informado[i] && trabajos[i].estado_->listo) {
            siguiente = i;
            return true;
          }
        }
        return false;
      });
    }
    informado[siguiente] = true;
    --faltan;
    // Called without the lock, so the callback may call `resultado`, which takes the same mutex.
    al_terminar(trabajos[siguiente]);
  }
}

void PoolDescargas::cerrar() { nucleo_->cerrar(); }

void esperar_descargas_en_segundo_plano() { Recolector::instancia().esperar_todos(); }

}  // namespace tramelio
