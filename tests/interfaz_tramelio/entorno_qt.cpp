#include "entorno_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "comun/ajustes.h"
#include "soporte/perfil_temporal.h"

namespace pruebas_ventana {
namespace {

class EntornoQt : public ::testing::Environment {
 public:
  void SetUp() override {
    // Never the user's desktop session: neither its keep-awake nor its secret
    // store nor its screen. A desktop of the test's own (a bus from
    // dbus-run-session, a screen from xvfb-run, which ctest says) stays.
    if (std::getenv("QUELVO_ESCRITORIO_DE_PRUEBA") == nullptr) {
      comun::definir_variable_entorno("QT_QPA_PLATFORM", "offscreen");
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string ejecucion = pruebas::carpeta_temporal_nueva("xdg");
    std::filesystem::permissions(ejecucion, std::filesystem::perms::owner_all);
    comun::definir_variable_entorno("XDG_RUNTIME_DIR", ejecucion);
    aplicacion_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { aplicacion_.reset(); }

 private:
  int argc_ = 1;
  char nombre_[16] = "pruebas_ventana";
  char* argv_[2] = {nombre_, nullptr};
  std::unique_ptr<QApplication> aplicacion_;
};

[[maybe_unused]] ::testing::Environment* const kEntorno = ::testing::AddGlobalTestEnvironment(new EntornoQt);

}  // namespace

bool esperar_que(const std::function<bool()>& condicion, std::chrono::milliseconds tiempo) {
  return QTest::qWaitFor(condicion, static_cast<int>(tiempo.count()));
}

void dejar_correr(std::chrono::milliseconds tiempo) { QTest::qWait(static_cast<int>(tiempo.count())); }

QWidget* ventana_visible(const QString& titulo) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == titulo) return w;
  }
  return nullptr;
}

}  // namespace pruebas_ventana
