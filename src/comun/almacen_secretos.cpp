#include "comun/almacen_secretos.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace comun {
namespace {

// A store that asks the user to unlock it waits for them; one that does not
// answer at all must not hold the program for longer than this.
constexpr int kEsperaAlmacenMs = 30000;

struct Resultado {
  QKeychain::Error error = QKeychain::OtherError;
  std::string texto_error;
  std::string datos;
};

// Runs the job to its end in a local event loop, on the store's thread.
Resultado ejecutar_aqui(std::unique_ptr<QKeychain::Job> trabajo) {
  Resultado resultado;
  bool terminado = false;
  QEventLoop bucle;
  // Connected to the loop, so nothing of this frame is touched after it is gone.
  QObject::connect(trabajo.get(), &QKeychain::Job::finished, &bucle, [&](QKeychain::Job* hecho) {
    resultado.error = hecho->error();
    resultado.texto_error = hecho->errorString().toStdString();
    if (const auto* lectura = qobject_cast<QKeychain::ReadPasswordJob*>(hecho)) {
      const QByteArray bytes = lectura->textData().toUtf8();
      resultado.datos.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    terminado = true;
    bucle.quit();
  });
  QTimer::singleShot(kEsperaAlmacenMs, &bucle, &QEventLoop::quit);
  trabajo->setAutoDelete(false);
  trabajo->start();
  bucle.exec();
  if (!terminado) {
    // Still running: it deletes itself once it ends, whenever that is.
    trabajo->setAutoDelete(true);
    trabajo.release();
    throw SinAlmacenSecretos("el almacén de claves del sistema no respondió a tiempo");
  }
  return resultado;
}

// QtKeychain runs its jobs one at a time and starts the next one from the
// event loop of the thread the first one ran on: every job runs on one thread
// of the store's own, alive as long as the program's application object,
// whichever thread asks. The asking thread waits without running anything.
class HiloDelAlmacen {
 public:
  // Null when there is no application object.
  QObject* contexto() {
    std::lock_guard<std::mutex> bloqueo(m_);
    QCoreApplication* aplicacion = QCoreApplication::instance();
    if (aplicacion == nullptr) return nullptr;
    if (aplicacion != aplicacion_) {
      aplicacion_ = aplicacion;
      // Never deleted: a thread that outlives a job that never answered
      // must not be destroyed under it. It stops with the application.
      auto* hilo = new QThread;
      hilo->setObjectName("almacen_secretos");
      hilo->start();
      contexto_ = new QObject;
      contexto_->moveToThread(hilo);
      QObject::connect(hilo, &QThread::finished, contexto_, &QObject::deleteLater);
      QObject::connect(aplicacion, &QObject::destroyed, hilo, [hilo] {
        hilo->quit();
        hilo->wait(kEsperaAlmacenMs);
      }, Qt::DirectConnection);
    }
    return contexto_;
  }

 private:
  std::mutex m_;
  QCoreApplication* aplicacion_ = nullptr;
  QObject* contexto_ = nullptr;
};

Resultado ejecutar(std::function<std::unique_ptr<QKeychain::Job>()> crear) {
  static HiloDelAlmacen hilo;
  QObject* contexto = hilo.contexto();
  if (contexto == nullptr) throw SinAlmacenSecretos("el programa no tiene cómo hablar con el almacén de claves");
  auto promesa = std::make_shared<std::promise<Resultado>>();
  std::future<Resultado> resultado = promesa->get_future();
  QMetaObject::invokeMethod(
      contexto,
      [promesa, crear = std::move(crear)] {
        try {
          promesa->set_value(ejecutar_aqui(crear()));
        } catch (...) {
          promesa->set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  try {
    return resultado.get();
  } catch (const std::future_error&) {
    throw SinAlmacenSecretos("el almacén de claves del sistema se cerró antes de responder");
  }
}

}  // namespace

std::optional<std::string> leer_secreto(const std::string& servicio, const std::string& nombre) {
  const Resultado r = ejecutar([&servicio, &nombre] {
    auto trabajo = std::make_unique<QKeychain::ReadPasswordJob>(QString::fromStdString(servicio));
    trabajo->setKey(QString::fromStdString(nombre));
    return std::unique_ptr<QKeychain::Job>(std::move(trabajo));
  });
  if (r.error == QKeychain::EntryNotFound) return std::nullopt;
  if (r.error != QKeychain::NoError) throw SinAlmacenSecretos(r.texto_error);
  return r.datos;
}

void guardar_secreto(const std::string& servicio, const std::string& nombre, const std::string& valor) {
  const Resultado r = ejecutar([&servicio, &nombre, &valor] {
    auto trabajo = std::make_unique<QKeychain::WritePasswordJob>(QString::fromStdString(servicio));
    trabajo->setKey(QString::fromStdString(nombre));
    trabajo->setTextData(QString::fromStdString(valor));
    return std::unique_ptr<QKeychain::Job>(std::move(trabajo));
  });
  if (r.error != QKeychain::NoError) throw SinAlmacenSecretos(r.texto_error);
}

}  // namespace comun
