// Automation in the window, on a fixed clock and a fake engine: the review
// that announces or starts a check, the pause without credentials (blank
// ones too) that records nothing, the wait while a task runs (which leaves
// the task's status alone), its own panel, and the automation window with its
// save handler.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <string>
#include <vector>

#include "automation_manager/automation_manager.h"
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "ventana_prueba.h"

namespace {

namespace am = automation_manager;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::boton_de;
using pruebas_ventana::esperar_que;
using pruebas_ventana::resumenes_abiertos;
using pruebas_ventana::ventana_visible;

// Monday 10:00, inside the notices' window.
const comun::Instante kLunes = *comun::leer_marca_local("2026-03-02 10:00:00");

// Automation on in real mode with the notices check due (never made) and the
// causes check off.
const char* const kRealConCedulas = R"({
  "automatizacion_activa": true, "modo_informativo": false,
  "cedulas": {"activo": true, "cada_minutos": 30, "hora_inicio": "07:30", "hora_fin": "13:30",
              "dias": ["lunes", "martes", "miercoles", "jueves", "viernes"]},
  "causas": {"activo": false, "hora_diaria": "08:00", "dias": ["lunes"]},
  "resumen_al_iniciar": true, "notificar_solo_si_hay_novedades": true})";

class AutomatizacionVentana : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  void SetUp() override {
    VentanaConMotorFalso::SetUp();
    agenda.ahora = [] { return kLunes; };
    chequeo_cedulas = [this] {
      ++chequeos_cedulas;
      pruebas_ventana::preguntar_credenciales();
      return interfaz_tramelio::ReporteDeLaCorrida();
    };
  }

  static void ajustes(const char* texto) { am::save_config(comun::desde_texto_json(texto)); }

  // Read through load_state() on each call, so it shows what the window has recorded so far. A
  // null value means that no check was ever recorded.
  static comun::Registro ultimo_cedulas() { return am::load_state()["ultimo_chequeo_cedulas"]; }

  // What the automation's panel says of its last review or start.
  std::vector<std::string> estado() const {
    const interfaz_tramelio::PanelAutomatizacion::Lineas& l = ventana->panel_automatizacion().lineas();
    return {l.revision->text().toStdString(), l.revision_detalle->text().toStdString(),
            l.revision_nota->text().toStdString()};
  }

  bool revision_visible() const {
    const interfaz_tramelio::PanelAutomatizacion& panel = ventana->panel_automatizacion();
    return panel.lineas().revision->isVisibleTo(&panel);
  }

  // The task's status and its detail.
  std::vector<std::string> estado_tarea() const {
    return {ventana->progreso().estado().toStdString(), ventana->progreso().detalle().toStdString()};
  }

  int chequeos_cedulas = 0;
};

// With the settings of a first start automation is off: the panel says
// "desactivada" and nothing of the review, which says it is informative and
// active; the task's status stays idle. Switched on, the panel shows what the
// review says.
TEST_F(AutomatizacionVentana, EnUnPrimerInicioElPanelDiceDesactivadaYSoloEncendidaMuestraLaRevision) {
  agenda.primera_revision = std::chrono::milliseconds(0);
  abrir();
  ASSERT_TRUE(esperar_que([&] { return estado()[0] == "Automatización informativa activa"; }));
  EXPECT_EQ(estado(), (std::vector<std::string>{
                          "Automatización informativa activa", "Última revisión automática realizada correctamente.",
                          "Cédulas: La automatización general está desactivada. | Causas: La automatización general "
                          "está desactivada."}));
  EXPECT_FALSE(revision_visible());
  EXPECT_EQ(estado_tarea(), (std::vector<std::string>{"Listo para ejecutar una tarea.", "Esperando acción del usuario."}));
  std::vector<std::string> panel;
  for (const QLabel* l : ventana->panel_automatizacion().findChildren<QLabel*>()) {
    if (l->isVisibleTo(&ventana->panel_automatizacion())) panel.push_back(l->text().toStdString());
  }
  EXPECT_EQ(panel, (std::vector<std::string>{"Automatización: desactivada", "Modo: informativo", "Cédulas: desactivadas",
                                             "Causas: desactivadas",
                                             "Últ. cédulas: sin registro\nÚlt. causas: sin registro"}));
  EXPECT_EQ(chequeos_cedulas, 0);

  ajustes(R"({"automatizacion_activa": true, "modo_informativo": true})");
  ventana->automatizacion().revisar_automatizacion_modo_informativo();
  EXPECT_EQ(ventana->panel_automatizacion().lineas().estado->text(), "Automatización: activa");
  EXPECT_EQ(estado(), (std::vector<std::string>{"Automatización informativa activa",
                                                "Última revisión automática realizada correctamente.",
                                                "Cédulas: " + am::corresponde_chequear_cedulas(kLunes).motivo +
                                                    " | Causas: " + am::corresponde_chequear_causas(kLunes).motivo}));
  EXPECT_TRUE(revision_visible());
  EXPECT_EQ(estado_tarea(), (std::vector<std::string>{"Listo para ejecutar una tarea.", "Esperando acción del usuario."}));
}

TEST_F(AutomatizacionVentana, EnModoRealElChequeoDebidoArrancaSoloConSuMotivoYQuedaRegistrado) {
  ajustes(kRealConCedulas);
  agenda.primera_revision = std::chrono::milliseconds(0);
  abrir();
  completar_campos();
  ASSERT_TRUE(esperar_que([&] { return chequeos_cedulas == 1; }));
  ASSERT_TRUE(esperar_fin_de_tarea());
  ASSERT_TRUE(esperar_que([] { return !resumenes_abiertos().empty(); }));
  const std::string texto = consola();
  EXPECT_NE(texto.find("Automatización: iniciando chequeo automático de cédulas.\n\n" + std::string(80, '=') +
                       "\nINICIO AUTOMÁTICO: Chequear cédulas\nMotivo automático: Nunca se hizo un chequeo "
                       "automático de cédulas.\n" +
                       std::string(80, '=') + "\n"),
            std::string::npos)
      << texto;
  EXPECT_EQ(ultimo_cedulas(), "2026-03-02T10:00:00");
  // The reason was that start's: the button's next start is a manual one.
  for (QWidget* r : resumenes_abiertos()) r->close();
  ASSERT_TRUE(ventana->accion_chequear_cedulas());
  ASSERT_TRUE(esperar_fin_de_tarea());
  const std::string despues = consola().substr(texto.size());
  EXPECT_NE(despues.find("INICIO MANUAL: Chequear cédulas\n"), std::string::npos) << despues;
  EXPECT_EQ(despues.find("INICIO AUTOMÁTICO"), std::string::npos) << despues;
}

// A password of blanks shows as asterisks like a real one; the start pauses
// as without credentials, records nothing, opens no box, and tries again at
// the next review.
TEST_F(AutomatizacionVentana, ConCredencialesVaciasOEnBlancoSePausaSinRegistrarYReintenta) {
  ajustes(kRealConCedulas);
  agenda.primera_revision = std::chrono::milliseconds(0);
  agenda.cada_revision = std::chrono::milliseconds(50);
  abrir();
  RespondedorDeCajas cajas;
  const std::vector<std::string> pausada{
      "Automatización pausada", "No se ejecuta chequeo automático de cédulas porque faltan credenciales Lex.", ""};
  for (const char* contrasena : {"", "   ", "\t\u00a0\u2003"}) {
    SCOPED_TRACE(testing::PrintToString(contrasena));
    ventana->campos().usuario->setText("demo");
    ventana->campos().contrasena->setText(contrasena);
    const std::size_t antes = consola().size();
    ASSERT_TRUE(esperar_que([&] {
      return consola().find("Automatización: faltan credenciales para chequear cédulas automáticamente.", antes) !=
             std::string::npos;
    }));
    EXPECT_EQ(estado(), pausada);
    // Its lines say "chequear cédulas", which is no task's status.
    EXPECT_EQ(estado_tarea(), (std::vector<std::string>{"Listo para ejecutar una tarea.", "Esperando acción del usuario."}));
  }
  EXPECT_TRUE(cajas.vistas().empty());
  EXPECT_FALSE(ventana->en_ejecucion());
  EXPECT_EQ(chequeos_cedulas, 0);
  EXPECT_EQ(ultimo_cedulas(), nullptr);
  ventana->campos().contrasena->setText("Clave-Secreta-1");
  ASSERT_TRUE(esperar_que([&] { return chequeos_cedulas == 1; }));
  EXPECT_EQ(ultimo_cedulas(), "2026-03-02T10:00:00");
}

// The review waits, and says so in its own panel: the task's status stays the task's.
TEST_F(AutomatizacionVentana, MientrasCorreUnaTareaLaRevisionEsperaSinTocarElEstadoDeLaTarea) {
  ajustes(kRealConCedulas);
  pruebas_ventana::DescargaRetenida retenida;
  descarga = retenida.funcion();
  abrir();
  completar_campos();
  RespondedorDeCajas cajas(QMessageBox::No);
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  ventana->automatizacion().revisar_automatizacion_modo_informativo();
  EXPECT_EQ(estado(),
            (std::vector<std::string>{"Automatización en espera",
                                      "Hay otra tarea en ejecución. No se inicia un chequeo automático.", ""}));
  EXPECT_TRUE(revision_visible());
  EXPECT_EQ(estado_tarea(), (std::vector<std::string>{"Ejecutando: Descargar expediente", "Iniciando tarea..."}));
  EXPECT_EQ(chequeos_cedulas, 0);
  EXPECT_EQ(ultimo_cedulas(), nullptr);
  retenida.soltar();
}

// ---- The automation window ------------------------------------------------------------

class VentanaDeAjustes : public AutomatizacionVentana {
 protected:
  QDialog* abrir_ajustes() {
    ventana->automatizacion().abrir_ventana_automatizacion();
    return qobject_cast<QDialog*>(ventana_visible("Automatización"));
  }

  // The editor a caption names (the `cual`-th caption that reads so).
  template <typename Editor>
  static Editor* editor_junto_a(QDialog* d, const QString& rotulo, int cual = 0) {
    int vistos = 0;
    for (QLabel* l : d->findChildren<QLabel*>()) {
      if (l->text() != rotulo) continue;
      if (vistos++ < cual) continue;
      return qobject_cast<Editor*>(l->buddy());
    }
    return nullptr;
  }
  static QSpinBox* cada_minutos(QDialog* d) { return editor_junto_a<QSpinBox>(d, "Cada (minutos)"); }
  static QTimeEdit* hora(QDialog* d, const QString& rotulo) { return editor_junto_a<QTimeEdit>(d, rotulo); }

  // The seven day boxes of a section ("cédulas", "causas"), Monday first.
  static std::vector<QCheckBox*> dias(QDialog* d, const QString& seccion) {
    for (QGroupBox* g : d->findChildren<QGroupBox*>()) {
      if (g->title() != "Chequeo automático de " + seccion) continue;
      std::vector<QCheckBox*> casillas;
      for (QCheckBox* c : g->findChildren<QCheckBox*>()) {
        if (!c->text().startsWith("Activar")) casillas.push_back(c);
      }
      return casillas;
    }
    return {};
  }
  static std::string marcados(QDialog* d, const QString& seccion) {
    std::string texto;
    for (const QCheckBox* c : dias(d, seccion)) texto += c->isChecked() ? 'x' : '.';
    return texto;
  }

  // The boxes of the window that are not days.
  static std::vector<std::string> casillas_de_ajustes(QDialog* d) {
    std::vector<std::string> casillas;
    for (const QCheckBox* c : d->findChildren<QCheckBox*>()) {
      if (c->text().startsWith("Activar") || c->text().startsWith("Modo")) {
        casillas.push_back(c->text().toStdString() + (c->isChecked() ? " [x]" : " [ ]"));
      }
    }
    return casillas;
  }
};

TEST_F(VentanaDeAjustes, AbreModalConLosValoresYElEstadoGuardados) {
  ajustes(kRealConCedulas);
  am::registrar_chequeo_causas(kLunes);
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->size(), QSize(760, 700));
  EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(cada_minutos(d)->value(), 30);
  EXPECT_EQ(hora(d, "Hora inicio")->time(), QTime(7, 30));
  EXPECT_EQ(hora(d, "Hora fin")->time(), QTime(13, 30));
  EXPECT_EQ(hora(d, "Hora diaria")->time(), QTime(8, 0));
  EXPECT_EQ(marcados(d, "cédulas"), "xxxxx..");
  EXPECT_EQ(marcados(d, "causas"), "x......");
  EXPECT_EQ(casillas_de_ajustes(d), (std::vector<std::string>{
                          "Activar automatización [x]", "Modo informativo (no ejecuta chequeos reales) [ ]",
                          "Activar chequeo automático de cédulas [x]", "Activar chequeo automático de causas [ ]"}));
  std::vector<std::string> textos = pruebas_ventana::textos_de(d);
  EXPECT_NE(std::find(textos.begin(), textos.end(), "Último chequeo de causas: 2026-03-02T10:00:00"), textos.end());
  EXPECT_NE(std::find(textos.begin(), textos.end(), "Último chequeo de cédulas: sin registro"), textos.end());
  boton_de(d, "Cerrar")->click();
  EXPECT_TRUE(esperar_que([] { return ventana_visible("Automatización") == nullptr; }));
}

// Minutes are a whole number from 0 (every review) to a day: nothing else
// can be typed, so "Guardar" never meets one.
TEST_F(VentanaDeAjustes, CadaMinutosSoloTomaEnterosDe0AUnDia) {
  ajustes(kRealConCedulas);
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  QSpinBox* cada = cada_minutos(d);
  ASSERT_NE(cada, nullptr);
  EXPECT_EQ(cada->minimum(), 0);
  EXPECT_EQ(cada->maximum(), 1440);
  struct Caso {
    const char* tecleado;
    int valor;
  };
  const Caso casos[] = {{"media hora", 30}, {"-5", 5}, {"0", 0}, {"1440", 1440}, {"99999", 999}, {"15", 15}};
  for (const Caso& c : casos) {
    cada->selectAll();
    QTest::keyClicks(cada, c.tecleado);
    cada->interpretText();
    EXPECT_EQ(cada->value(), c.valor) << c.tecleado;
  }
  RespondedorDeCajas cajas;
  boton_de(d, "Guardar")->click();
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Guardado"});
  EXPECT_EQ(am::load_config()["cedulas"]["cada_minutos"], 15);
}

TEST_F(VentanaDeAjustes, GuardarEscribeLosAjustesActualizaElPanelLoDiceYCierra) {
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  for (QCheckBox* c : d->findChildren<QCheckBox*>()) {
    if (c->text().startsWith("Activar") || c->text().startsWith("Modo")) {
      c->setChecked(c->text() != "Activar chequeo automático de causas");
    }
  }
  cada_minutos(d)->setValue(15);
  const std::vector<QCheckBox*> de_cedulas = dias(d, "cédulas");
  for (std::size_t i = 0; i < de_cedulas.size(); ++i) de_cedulas[i]->setChecked(i < 2);
  RespondedorDeCajas cajas;
  boton_de(d, "Guardar")->click();
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Guardado");
  EXPECT_EQ(cajas.vistas()[0].texto, "La configuración de automatización fue guardada correctamente.");
  const comun::Registro guardada = am::load_config();
  EXPECT_EQ(guardada["cedulas"]["cada_minutos"], 15);
  EXPECT_EQ(guardada["cedulas"]["dias"], comun::Registro({"lunes", "martes"}));
  EXPECT_EQ(guardada["modo_informativo"], true);
  EXPECT_EQ(ventana->panel_automatizacion().lineas().cedulas->text(), "Cédulas: cada 15 min, 07:30 a 13:30");
  EXPECT_NE(consola().find("Configuración de automatización actualizada.\n"), std::string::npos);
  EXPECT_TRUE(esperar_que([] { return ventana_visible("Automatización") == nullptr; }));
}

// The box opens with the minutes the rules go by, however the file wrote
// them: a save that only changed a day must not change how often notices
// are checked.
TEST_F(VentanaDeAjustes, CadaMinutosAbreConLoQueUsanLasReglas) {
  struct Caso {
    const char* guardado;
    int valor;
  };
  const Caso casos[] = {{"45", 45}, {"\"45\"", 45}, {"45.0", 45}, {"45.7", 45}, {"1441", 30}, {"-5", 30}};
  abrir();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.guardado);
    ajustes((std::string(R"({"cedulas": {"activo": true, "cada_minutos": )") + c.guardado + "}}").c_str());
    QDialog* d = abrir_ajustes();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(cada_minutos(d)->value(), c.valor);
    boton_de(d, "Cerrar")->click();
    ASSERT_TRUE(esperar_que([] { return ventana_visible("Automatización") == nullptr; }));
  }
}

// Files that cannot be read open the window with the defaults, and its save
// replaces them only once the lawyer said yes to the question that names them.
TEST_F(VentanaDeAjustes, ConArchivosIlegiblesAbreYGuardarPreguntaAntesDeReemplazarlos) {
  const comun::RutasQuelvo& r = comun::rutas();
  comun::escribir_archivo_atomico(r.CONFIG_PATH, R"({"cedulas": {"cada_minutos": 1e400}})");
  comun::escribir_archivo_atomico(r.STATE_PATH, "[1,2,3]");
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cada_minutos(d)->value(), 30);
  RespondedorDeCajas cajas(QMessageBox::No);
  boton_de(d, "Guardar")->click();
  ASSERT_EQ(cajas.titulos(), std::vector<std::string>{"Confirmar"});
  const QString pregunta = cajas.vistas()[0].texto;
  for (const std::string& aviso : am::archivos_ilegibles_automatizacion()) {
    EXPECT_TRUE(pregunta.contains(QString::fromStdString(aviso))) << pregunta.toStdString();
  }
  EXPECT_TRUE(pregunta.endsWith("Si guardás, reemplazo lo que no pude leer por lo de esta ventana. ¿Querés guardar?"));
  EXPECT_EQ(comun::leer_archivo(r.CONFIG_PATH), R"({"cedulas": {"cada_minutos": 1e400}})");
  EXPECT_EQ(comun::leer_archivo(r.STATE_PATH), "[1,2,3]");
  EXPECT_EQ(ventana_visible("Automatización"), d);

  cajas.responder_con(QMessageBox::Yes);
  boton_de(d, "Guardar")->click();
  EXPECT_EQ(cajas.titulos(), (std::vector<std::string>{"Confirmar", "Confirmar", "Guardado"}));
  EXPECT_TRUE(am::archivos_ilegibles_automatizacion().empty());
  EXPECT_EQ(am::load_config()["cedulas"]["cada_minutos"], 30);
  EXPECT_EQ(am::load_state(), am::DEFAULT_STATE());
  // The console named each file once, when the window opened.
  const std::string texto = consola();
  const std::string config = "No pude leer la configuración de automatización (" + r.CONFIG_PATH + ")";
  const std::size_t primera = texto.find(config);
  EXPECT_NE(primera, std::string::npos) << texto;
  EXPECT_EQ(texto.find(config, primera + 1), std::string::npos) << texto;
}

TEST_F(VentanaDeAjustes, AjustesIlegiblesLoDicenYNoAbrenNada) {
  ajustes(R"({"cedulas": 5})");
  abrir();
  RespondedorDeCajas cajas;
  ventana->automatizacion().abrir_ventana_automatizacion();
  ASSERT_EQ(cajas.vistas().size(), 1u);
  EXPECT_EQ(cajas.vistas()[0].titulo, "Error");
  EXPECT_TRUE(cajas.vistas()[0].texto.startsWith("No pude leer la configuración de automatización:\n"));
  EXPECT_EQ(ventana_visible("Automatización"), nullptr);
}

// The days as they may stand in a settings file (written by hand or by an
// older window) open as the boxes of the days they name.
TEST_F(VentanaDeAjustes, LosDiasGuardadosAbrenComoSusCasillas) {
  struct Caso {
    const char* caso;
    const char* dias;  // JSON
    const char* marcados;
  };
  const Caso casos[] = {
      {"los de siempre", R"(["lunes", "martes", "miercoles", "jueves", "viernes"])", "xxxxx.."},
      {"con acento", R"(["miércoles", "sábado"])", "..x..x."},
      {"con mayúscula", R"(["Lunes", "MIÉRCOLES", "Domingo"])", "x.x...x"},
      {"con blancos", R"([" jueves ", "viernes  "])", "...xx.."},
      {"repetidos", R"(["lunes", "Lunes", "lúnes"])", "x......"},
      {"uno que no es un día", R"(["feriado", "martes", "mon"])", ".x....."},
      {"ninguno", "[]", "......."},
      {"sin lista", "null", "......."},
      {"algo que no es texto", R"([1, true, "viernes"])", "....x.."},
  };
  abrir();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    ajustes((std::string(R"({"cedulas": {"activo": true, "dias": )") + c.dias + R"(}, "causas": {"dias": )" + c.dias +
             "}}")
                .c_str());
    QDialog* d = abrir_ajustes();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dias(d, "cédulas").size(), 7u);
    EXPECT_EQ(marcados(d, "cédulas"), c.marcados);
    EXPECT_EQ(marcados(d, "causas"), c.marcados);
    std::vector<std::string> nombres;
    for (const QCheckBox* b : dias(d, "causas")) nombres.push_back(b->text().toStdString());
    EXPECT_EQ(nombres, (std::vector<std::string>{"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado",
                                                 "Domingo"}));
    boton_de(d, "Cerrar")->click();
    ASSERT_TRUE(esperar_que([] { return ventana_visible("Automatización") == nullptr; }));
  }
}

// What the window saves keeps the file's format: times as "HH:MM", the
// minutes a number, the days in lower case without accents, Monday first,
// whatever the file held before.
TEST_F(VentanaDeAjustes, LoGuardadoTrasEditarTieneElFormatoDeSiempre) {
  ajustes(R"({"automatizacion_activa": true, "modo_informativo": false,
    "cedulas": {"activo": true, "cada_minutos": 45, "hora_inicio": "7:05", "hora_fin": "13:30",
                "dias": ["Sábado", "miércoles"]},
    "causas": {"activo": true, "hora_diaria": "08:00", "dias": ["Domingo"]},
    "resumen_al_iniciar": false, "notificar_solo_si_hay_novedades": true})");
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(hora(d, "Hora inicio")->time(), QTime(7, 5));
  hora(d, "Hora fin")->setTime(QTime(18, 0));
  hora(d, "Hora diaria")->setTime(QTime(9, 15));
  dias(d, "cédulas")[0]->setChecked(true);
  RespondedorDeCajas cajas;
  boton_de(d, "Guardar")->click();
  ASSERT_EQ(cajas.titulos(), std::vector<std::string>{"Guardado"});
  EXPECT_EQ(comun::leer_json(comun::rutas().CONFIG_PATH), comun::desde_texto_json(R"({
    "automatizacion_activa": true, "modo_informativo": false,
    "cedulas": {"activo": true, "cada_minutos": 45, "hora_inicio": "07:05", "hora_fin": "18:00",
                "dias": ["lunes", "miercoles", "sabado"]},
    "causas": {"activo": true, "hora_diaria": "09:15", "dias": ["domingo"]},
    "resumen_al_iniciar": false, "notificar_solo_si_hay_novedades": true})"));
  // And the rules read it back as the window showed it.
  EXPECT_TRUE(am::ahora_esta_en_dia_permitido(am::load_config()["cedulas"]["dias"], kLunes));
}

// A time the rules can never meet cannot be typed, and one already stored
// opens as its default, so "25:99" is never saved.
TEST_F(VentanaDeAjustes, UnaHoraImposibleNoSePuedeGuardar) {
  ajustes(R"({"cedulas": {"activo": true, "hora_inicio": "25:99", "hora_fin": "13:61", "dias": ["lunes"]},
              "causas": {"hora_diaria": "ocho"}})");
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(hora(d, "Hora inicio")->time(), QTime(7, 30));
  EXPECT_EQ(hora(d, "Hora fin")->time(), QTime(13, 30));
  EXPECT_EQ(hora(d, "Hora diaria")->time(), QTime(8, 0));
  QTimeEdit* fin = hora(d, "Hora fin");
  fin->setFocus();
  fin->setSelectedSection(QDateTimeEdit::HourSection);
  QTest::keyClicks(fin, "25");
  fin->setSelectedSection(QDateTimeEdit::MinuteSection);
  QTest::keyClicks(fin, "99");
  RespondedorDeCajas cajas;
  boton_de(d, "Guardar")->click();
  ASSERT_EQ(cajas.titulos(), std::vector<std::string>{"Guardado"});
  const comun::Registro cedulas = am::load_config()["cedulas"];
  for (const char* clave : {"hora_inicio", "hora_fin"}) {
    SCOPED_TRACE(clave);
    EXPECT_TRUE(am::parse_hora(cedulas[clave]).has_value()) << cedulas[clave];
    EXPECT_NE(cedulas[clave], "25:99");
  }
  EXPECT_EQ(cedulas["hora_inicio"], "07:30");
  EXPECT_TRUE(am::parse_hora(am::load_config()["causas"]["hora_diaria"]).has_value());
}

}  // namespace
