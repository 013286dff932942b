// One window per data folder. Two windows over the same files would both run
// the automation (two checks at once on one watch list) and write the same
// state files; a second start on another data folder is another lawyer's (or
// a test's) and goes ahead.
//
// The data folder's lock file decides who is first, with no race between two
// starts at the same moment; the first also listens on a local socket named
// after the folder, so that a later start can ask it to come to the front.
// The lock of a window that died goes with its process.
//
// Threads: UI thread only.
#pragma once

#include <QObject>

#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

namespace interfaz_tramelio {

class InstanciaUnica : public QObject {
  Q_OBJECT

 public:
  // Takes the folder's lock; when another window holds it, asks that one to
  // come to the front (and waits a moment for it to answer).
  explicit InstanciaUnica(const std::string& carpeta_datos, QObject* padre = nullptr);
  ~InstanciaUnica() override;

  // False when another window of this data folder was already open.
  bool es_la_primera() const { return primera_; }

 signals:
  // A later start on the same folder asked for this window.
  void traer_al_frente();

 private:
  void escuchar(const QString& nombre);
  static void avisar_a_la_primera(const QString& nombre);

  std::unique_ptr<QLockFile> candado_;
  QLocalServer* servidor_ = nullptr;
  bool primera_ = true;
};

// The main window shown, restored from minimised, raised and active.
void mostrar_al_frente(QWidget* ventana);

}  // namespace interfaz_tramelio
