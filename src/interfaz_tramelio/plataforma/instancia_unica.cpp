#include "interfaz_tramelio/plataforma/instancia_unica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>

namespace interfaz_tramelio {
namespace {

constexpr const char* kArchivoCandado = "ventana.lock";
// A first window that took the lock a moment ago may not listen yet.
constexpr int kEsperaConexionMs = 2000;
constexpr int kPausaReintentoMs = 50;
constexpr int kHuellaCaracteres = 16;

// The same folder written another way ("datos/./", a link) is the same folder.
QString nombre_del_canal(const QString& carpeta) {
  QString canonica = QDir(carpeta).canonicalPath();
  if (canonica.isEmpty()) canonica = QDir(carpeta).absolutePath();
  const QByteArray huella = QCryptographicHash::hash(canonica.toUtf8(), QCryptographicHash::Sha256).toHex();
  return "quelvo-" + QString::fromLatin1(huella.left(kHuellaCaracteres));
}

}  // namespace

InstanciaUnica::InstanciaUnica(const std::string& carpeta_datos, QObject* padre) : QObject(padre) {
  const QString carpeta = QString::fromStdString(carpeta_datos);
  candado_ = std::make_unique<QLockFile>(QDir(carpeta).filePath(kArchivoCandado));
  // Never taken for stale by its age: only the death of the window that holds it frees it.
  candado_->setStaleLockTime(0);
  const QString nombre = nombre_del_canal(carpeta);
  if (candado_->tryLock(0)) {
    escuchar(nombre);
    return;
  }
  // A lock that cannot be written at all (a read-only folder) stops no one:
  // the folder's own failures are said when the window uses it.
  primera_ = candado_->error() != QLockFile::LockFailedError;
  if (!primera_) avisar_a_la_primera(nombre);
}

InstanciaUnica::~InstanciaUnica() = default;

void InstanciaUnica::escuchar(const QString& nombre) {
  servidor_ = new QLocalServer(this);
  servidor_->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock is ours, so a socket left by a window that died is no one's.
  QLocalServer::removeServer(nombre);
  servidor_->listen(nombre);
  connect(servidor_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* otra = servidor_->nextPendingConnection()) {
      connect(otra, &QLocalSocket::disconnected, otra, &QObject::deleteLater);
      otra->disconnectFromServer();
      emit traer_al_frente();
    }
  });
}

void InstanciaUnica::avisar_a_la_primera(const QString& nombre) {
  QElapsedTimer reloj;
  reloj.start();
  QLocalSocket canal;
  do {
    canal.connectToServer(nombre);
    // The connection is the whole request: the first window sees it even
    // once this process has gone.
    if (canal.waitForConnected(kPausaReintentoMs)) return canal.disconnectFromServer();
    QThread::msleep(kPausaReintentoMs);
  } while (reloj.elapsed() < kEsperaConexionMs);
}

void mostrar_al_frente(QWidget* ventana) {
  ventana->show();
  ventana->setWindowState((ventana->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  ventana->raise();
  ventana->activateWindow();
}

}  // namespace interfaz_tramelio
