// The window's log: the console queue, the log file and the status rules of
// its own lines, from any thread; and the password, which never shows.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/consola/bitacora.h"

namespace {

using interfaz_tramelio::Bitacora;
using interfaz_tramelio::EntregaUi;
using interfaz_tramelio::EstadoTarea;

// Each test logs through log, log_archivo or the writer from cola_writer, then looks where a line
// can end up: the console queue joined by cola(), the file read back by archivo(), and the states
// gathered in estados_. SetUp removes the log file first, so archivo() holds just what the test
// wrote. States come through EntregaUi, which is given destino_: a line logged on the window's
// thread changes the state at once, one from another thread has to wait for that thread.
class BitacoraVentana : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an error_code a failed removal does not throw, and a file that is not there counts as
    // no failure.
    std::error_code ec;
    std::filesystem::remove(comun::ruta(interfaz_tramelio::ruta_log_app()), ec);
    ui_ = std::make_shared<EntregaUi>(&destino_);
    // Keeps each state in order of arrival; en_hilo_ui_ is overwritten each time, so it speaks of
    // the last one alone.
    bitacora_ = std::make_shared<Bitacora>(ui_, [this](const EstadoTarea& e) {
      estados_.push_back(e);
      en_hilo_ui_ = QThread::currentThread() == destino_.thread();
    });
  }

  // A missing file reads as empty text, so a test can expect "" whether or not the file was
  // created.
  std::string archivo() const {
    const std::string ruta = interfaz_tramelio::ruta_log_app();
    return comun::existe(ruta) ? comun::leer_archivo(ruta) : "";
  }

  // Joining loses the borders between pieces; a test that cares about them calls tomar_todo()
  // itself.
  std::string cola() {
    std::string todo;
    for (const std::string& t : bitacora_->tomar_todo()) todo += t;
    return todo;
  }

  // Declared before ui_, which is given its address, so it is destroyed after the members that use
  // it.
  QObject destino_;
  std::shared_ptr<EntregaUi> ui_;
  std::shared_ptr<Bitacora> bitacora_;
  std::vector<EstadoTarea> estados_;
  bool en_hilo_ui_ = false;
};

TEST_F(BitacoraVentana, UnaLineaVaALaConsolaAlArchivoConSuHoraYAlEstado) {
  bitacora_->log("INICIO MANUAL: Chequear cédulas");
  EXPECT_EQ(cola(), "INICIO MANUAL: Chequear cédulas\n");
  // The date and time must open the line, and \r? takes either line ending.
  const comun::Expresion registro(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| INICIO MANUAL: Chequear cédulas\r?\n$)");
  EXPECT_TRUE(registro.hay_coincidencia(archivo())) << archivo();
  // On the UI thread the status changes at once.
  ASSERT_EQ(estados_.size(), 1u);
  EXPECT_EQ(estados_[0], (EstadoTarea{"Revisando cédulas", "Ingresando al módulo de notificaciones."}));
}

TEST_F(BitacoraVentana, DesdeOtroHiloElEstadoCambiaEnElHiloDeLaVentana) {
  // join() makes sure log() has returned, so the empty estados_ that follows means the state is
  // still waiting, not that the line was not logged yet.
  std::thread([this] { bitacora_->log("Fin: listo"); }).join();
  EXPECT_TRUE(estados_.empty());
  ASSERT_TRUE(pruebas_ventana::esperar_que([this] { return !estados_.empty(); }));
  EXPECT_TRUE(en_hilo_ui_);
  EXPECT_EQ(estados_[0].estado, "Tarea finalizada");
}

TEST_F(BitacoraVentana, LoQueElMotorImprimeVaSoloALaConsolaTalCualYSinLosVacios) {
  const comun::Sumidero escritor = bitacora_->cola_writer();
  escritor("  ✅ Guardado en: a.pdf\n");
  // The empty piece is dropped, but the bare line break after it is kept: three writes give two
  // pieces.
  escritor("");
  escritor("\n");
  EXPECT_EQ(bitacora_->tomar_todo(), (std::vector<std::string>{"  ✅ Guardado en: a.pdf\n", "\n"}));
  EXPECT_EQ(archivo(), "");
}

TEST_F(BitacoraVentana, UnMensajeDeVariasLineasLlevaLaHoraSoloEnLaPrimera) {
  // Two calls give three lines: the time goes once per call, so the line after the inner break has
  // none.
  bitacora_->log_archivo("ERROR NO CONTROLADO");
  bitacora_->log_archivo("ErrorTramelio: uno\nCausado por runtime_error: dos");
  const std::vector<std::string> lineas = comun::separar_lineas(archivo());
  ASSERT_EQ(lineas.size(), 3u) << archivo();
  EXPECT_TRUE(comun::termina_con(lineas[0], " | ERROR NO CONTROLADO"));
  EXPECT_TRUE(comun::termina_con(lineas[1], " | ErrorTramelio: uno"));
  EXPECT_EQ(lineas[2], "Causado por runtime_error: dos");
}

// It holds what the portal showed and the causes' data: the owner's alone.
TEST_F(BitacoraVentana, ElArchivoSoloLoLeeElDueno) {
  // SetUp removed the file, so a line has to be logged before there are permissions to look at.
  bitacora_->log("Expediente abierto correctamente");
  struct stat st {};
  ASSERT_EQ(::stat(interfaz_tramelio::ruta_log_app().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode; 0600 is read and write for the owner and
  // nothing for the rest.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BitacoraVentana, SinCarpetaDeReportesEscribibleLaLineaIgualLlegaALaConsola) {
  const std::string carpeta = comun::rutas().REPORTES_DIR;
  std::filesystem::create_directories(comun::ruta(carpeta));
  const std::string ruta = interfaz_tramelio::ruta_log_app();
  // A directory at that path makes opening the file fail even for root, which permission bits
  // would not.
  std::filesystem::create_directory(comun::ruta(ruta));  // a folder where the file should be
  bitacora_->log("Descargando algo");
  // Removed before the checks, so that a failed one does not leave the directory to the next test.
  std::filesystem::remove(comun::ruta(ruta));
  EXPECT_EQ(cola(), "Descargando algo\n");
  ASSERT_EQ(estados_.size(), 1u);
  EXPECT_EQ(estados_[0].estado, "Descargando archivo");
}

TEST_F(BitacoraVentana, LaContrasenaNoLlegaNiALaConsolaNiAlArchivo) {
  const std::string contrasena = "Clave$Secreta9";
  bitacora_->ocultar(contrasena);
  // The password appears twice in one line, so replacing just the first would fail the test.
  bitacora_->log("Probé con " + contrasena + " y con " + contrasena + "!");
  bitacora_->cola_writer()("fill('#password', '" + contrasena + "')\n");
  bitacora_->log_archivo("Traza: " + contrasena);
  const std::string en_cola = cola();
  const std::string en_archivo = archivo();
  EXPECT_EQ(en_cola.find(contrasena), std::string::npos) << en_cola;
  EXPECT_EQ(en_archivo.find(contrasena), std::string::npos) << en_archivo;
  // The mark is looked for as well, since a line that was lost altogether would also lack the
  // password.
  EXPECT_NE(en_cola.find("Probé con [contraseña oculta] y con [contraseña oculta]!"), std::string::npos) << en_cola;
  EXPECT_NE(en_archivo.find("Traza: [contraseña oculta]"), std::string::npos) << en_archivo;
}

TEST_F(BitacoraVentana, UnaContrasenaQueContieneOtraSeOcultaEntera) {
  // The shorter one is registered first on purpose: replaced in that order, "xabcx" would become
  // "x[contraseña oculta]x" and show its outer letters.
  bitacora_->ocultar("abc");
  bitacora_->ocultar("xabcx");
  bitacora_->log("xabcx abc");
  EXPECT_EQ(cola(), "[contraseña oculta] [contraseña oculta]\n");
}

}  // namespace
