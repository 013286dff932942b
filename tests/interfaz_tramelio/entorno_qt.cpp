#include "entorno_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "soporte/perfil_temporal.h"

namespace pruebas_ventana {
namespace {

// Sizes in logical pixels: the one at 150 % is 1920×1080 on the device. The
// platform takes the first name in alphabetical order as the primary screen:
// the monitor, where the window opens at its design's size.
constexpr const char* kPantallas = R"({"screens": [
  {"name": "monitor", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 1},
  {"name": "portatil", "x": 1600, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "dpr": 1},
  {"name": "portatil_escalado", "x": 2966, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "dpr": 1.5}]})";

class EntornoQt : public ::testing::Environment {
 public:
  void SetUp() override {
    // Never the user's desktop session: neither its keep-awake nor its secret
    // store nor its screen. A desktop of the test's own (a bus from
    // dbus-run-session, a screen from xvfb-run, which ctest says) stays.
    if (std::getenv("QUELVO_ESCRITORIO_DE_PRUEBA") == nullptr) {
      // The screens the window must fit, side by side: a 1600×1000 monitor, a
      // 1366×768 laptop and a 1920×1080 one at 150 %.
      const std::string pantallas = pruebas::carpeta_temporal_nueva("pantallas") + "/pantallas.json";
      comun::escribir_archivo_atomico(pantallas, kPantallas);
      comun::definir_variable_entorno("QT_QPA_PLATFORM", "offscreen:configfile=" + pantallas);
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string ejecucion = pruebas::carpeta_temporal_nueva("xdg");
    std::filesystem::permissions(ejecucion, std::filesystem::perms::owner_all);
    comun::definir_variable_entorno("XDG_RUNTIME_DIR", ejecucion);
    aplicacion_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { aplicacion_.reset(); }

 private:
  // QApplication keeps references to these, so they are declared before it and destroyed after it.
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
