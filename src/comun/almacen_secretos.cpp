#include "comun/almacen_secretos.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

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

// Runs the job to its end in a local event loop.
Resultado ejecutar(std::unique_ptr<QKeychain::Job> trabajo) {
  const QCoreApplication* aplicacion = QCoreApplication::instance();
  if (!aplicacion || QThread::currentThread() != aplicacion->thread()) {
    throw SinAlmacenSecretos("el almacén de claves del sistema sólo se usa desde el hilo principal del programa");
  }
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

}  // namespace

std::optional<std::string> leer_secreto(const std::string& servicio, const std::string& nombre) {
  auto trabajo = std::make_unique<QKeychain::ReadPasswordJob>(QString::fromStdString(servicio));
  trabajo->setKey(QString::fromStdString(nombre));
  const Resultado r = ejecutar(std::move(trabajo));
  if (r.error == QKeychain::EntryNotFound) return std::nullopt;
  if (r.error != QKeychain::NoError) throw SinAlmacenSecretos(r.texto_error);
  return r.datos;
}

void guardar_secreto(const std::string& servicio, const std::string& nombre, const std::string& valor) {
  auto trabajo = std::make_unique<QKeychain::WritePasswordJob>(QString::fromStdString(servicio));
  trabajo->setKey(QString::fromStdString(nombre));
  trabajo->setTextData(QString::fromStdString(valor));
  const Resultado r = ejecutar(std::move(trabajo));
  if (r.error != QKeychain::NoError) throw SinAlmacenSecretos(r.texto_error);
}

}  // namespace comun
