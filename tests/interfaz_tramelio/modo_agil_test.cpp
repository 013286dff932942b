// The agile mode's box of the automation window: kept in the window's own
// preferences and never in the automation's settings, back when the window
// opens again, over QUELVO_AGIL for the tasks the window starts (from the
// next one on) and for nothing else. These tests run once without
// QUELVO_AGIL and once with QUELVO_AGIL=1 ("agil:…"): the box must win both ways.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>

#include <atomic>
#include <optional>
#include <string>

#include "comun/ajustes.h"
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "interfaz_tramelio/ventana/preferencias_ventana.h"
#include "tramelio/acceso.h"
#include "ventana_prueba.h"

namespace pruebas_ventana {
namespace {

using interfaz_tramelio::RespondedorDeCajas;

const QString kCasilla = "Usar el modo ágil (esperar lo que hace la página en vez de pausas fijas)";

// What QUELVO_AGIL says in this run.
bool de_la_variable() { return comun::ajustes().agil; }

std::optional<bool> guardado_en_preferencias() {
  return interfaz_tramelio::leer_preferencias_ventana([](std::string_view l) { ADD_FAILURE() << l; }).modo_agil;
}

void preferir(std::optional<bool> agil) {
  interfaz_tramelio::guardar_preferencias_ventana({.modo_agil = agil}, [](std::string_view l) { ADD_FAILURE() << l; });
}

class ModoAgilVentana : public VentanaConMotorFalso {
 protected:
  void SetUp() override {
    VentanaConMotorFalso::SetUp();
    descarga_que_anota_el_modo();
  }

  void descarga_que_anota_el_modo() {
    descarga = [this](const PedidoDescarga&) {
      visto_en_la_tarea = tramelio::modo_agil() ? 1 : 0;
      return metadatos_de_ejemplo();
    };
  }

  QDialog* abrir_ajustes() {
    ventana->automatizacion().abrir_ventana_automatizacion();
    return qobject_cast<QDialog*>(ventana_visible("Automatización"));
  }

  static QCheckBox* casilla_agil(QDialog* d) {
    for (QCheckBox* c : d->findChildren<QCheckBox*>()) {
      if (c->text() == kCasilla) return c;
    }
    return nullptr;
  }

  // Opens the automation window, marks the box so and saves; answers
  // whether the window saved and closed.
  bool guardar_con_la_casilla(bool marcada) {
    QDialog* d = abrir_ajustes();
    if (d == nullptr || casilla_agil(d) == nullptr) return false;
    casilla_agil(d)->setChecked(marcada);
    RespondedorDeCajas cajas;
    boton_de(d, "Guardar")->click();
    return cajas.titulos() == std::vector<std::string>{"Guardado"} &&
           esperar_que([] { return ventana_visible("Automatización") == nullptr; });
  }

  // The mode a download started from the window ran in.
  std::optional<bool> modo_de_una_descarga() {
    visto_en_la_tarea = -1;
    completar_campos();
    RespondedorDeCajas cajas(QMessageBox::No);
    if (!ventana->accion_descargar_expediente() || !esperar_fin_de_tarea()) return std::nullopt;
    dejar_correr(std::chrono::milliseconds(50));
    if (visto_en_la_tarea < 0) return std::nullopt;
    return visto_en_la_tarea == 1;
  }

  std::atomic<int> visto_en_la_tarea{-1};
};

TEST_F(ModoAgilVentana, LaCasillaAbreConLaVariableMientrasNoSeLaToco) {
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  QCheckBox* c = casilla_agil(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->isChecked(), de_la_variable());
  EXPECT_TRUE(c->toolTip().contains("Es seguro")) << c->toolTip().toStdString();
  EXPECT_TRUE(c->toolTip().contains("QUELVO_AGIL")) << c->toolTip().toStdString();
  // Saving the other settings leaves the mode to the variable.
  RespondedorDeCajas cajas;
  boton_de(d, "Guardar")->click();
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Guardado"});
  EXPECT_EQ(guardado_en_preferencias(), std::nullopt);
  cerrar();
  EXPECT_EQ(guardado_en_preferencias(), std::nullopt);
}

// Marked against the variable and back: each save lands in the window's
// preferences at once, the automation's settings stay byte for byte what a
// save without the box writes, and a window opened anew shows the choice.
TEST_F(ModoAgilVentana, LaCasillaSeGuardaEnLasPreferenciasYNoEnLaConfiguracion) {
  abrir();
  ASSERT_TRUE(guardar_con_la_casilla(de_la_variable()));
  const std::string configuracion = leer_si_existe(comun::rutas().CONFIG_PATH);
  ASSERT_NE(configuracion, "");
  for (const bool marcada : {!de_la_variable(), de_la_variable()}) {
    SCOPED_TRACE(marcada);
    ASSERT_TRUE(guardar_con_la_casilla(marcada));
    EXPECT_EQ(guardado_en_preferencias(), marcada);
    EXPECT_EQ(leer_si_existe(comun::rutas().CONFIG_PATH), configuracion);
    EXPECT_EQ(configuracion.find("agil"), std::string::npos);
    cerrar();
    EXPECT_EQ(guardado_en_preferencias(), marcada);
    abrir();
    QDialog* d = abrir_ajustes();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(casilla_agil(d)->isChecked(), marcada);
    boton_de(d, "Cerrar")->click();
    ASSERT_TRUE(esperar_que([] { return ventana_visible("Automatización") == nullptr; }));
  }
}

// "Cerrar" keeps nothing of the box.
TEST_F(ModoAgilVentana, CerrarSinGuardarNoCambiaElModo) {
  abrir();
  QDialog* d = abrir_ajustes();
  ASSERT_NE(d, nullptr);
  casilla_agil(d)->setChecked(!de_la_variable());
  boton_de(d, "Cerrar")->click();
  ASSERT_TRUE(esperar_que([] { return ventana_visible("Automatización") == nullptr; }));
  EXPECT_EQ(guardado_en_preferencias(), std::nullopt);
  EXPECT_EQ(modo_de_una_descarga(), de_la_variable());
}

TEST_F(ModoAgilVentana, LasTareasDeLaVentanaCorrenEnElModoGuardado) {
  struct Caso {
    std::optional<bool> guardado;
    bool esperado;
  };
  const Caso casos[] = {{std::nullopt, de_la_variable()}, {true, true}, {false, false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.guardado ? (*caso.guardado ? "prendida" : "apagada") : "sin tocar");
    preferir(caso.guardado);
    abrir();
    EXPECT_EQ(modo_de_una_descarga(), caso.esperado);
    cerrar();
  }
}

// A task runs in one mode from its start to its end: the box changed while
// it runs is for the next one.
TEST_F(ModoAgilVentana, CambiarLaCasillaDuranteUnaTareaValeDesdeLaSiguiente) {
  DescargaRetenida retenida;
  std::atomic<int> al_empezar{-1};
  std::atomic<int> al_terminar{-1};
  descarga = [&](const PedidoDescarga& p) {
    al_empezar = tramelio::modo_agil() ? 1 : 0;
    retenida.funcion()(p);
    al_terminar = tramelio::modo_agil() ? 1 : 0;
    return metadatos_de_ejemplo();
  };
  abrir();
  completar_campos();
  ASSERT_TRUE(ventana->accion_descargar_expediente());
  ASSERT_TRUE(esperar_que([&] { return retenida.empezo(); }));
  ASSERT_TRUE(guardar_con_la_casilla(!de_la_variable()));
  {
    RespondedorDeCajas cajas(QMessageBox::No);
    retenida.soltar();
    ASSERT_TRUE(esperar_fin_de_tarea());
    dejar_correr(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(al_empezar, de_la_variable() ? 1 : 0);
  EXPECT_EQ(al_terminar, de_la_variable() ? 1 : 0);
  descarga_que_anota_el_modo();
  EXPECT_EQ(modo_de_una_descarga(), !de_la_variable());
}

// The engine never reads the window's preferences: without a window (as the
// console runs it) and once the window is gone, QUELVO_AGIL alone decides.
TEST_F(ModoAgilVentana, FueraDeLaVentanaSoloCuentaLaVariable) {
  preferir(!de_la_variable());
  EXPECT_EQ(tramelio::modo_agil(), de_la_variable());
  abrir();
  EXPECT_EQ(modo_de_una_descarga(), !de_la_variable());
  cerrar();
  EXPECT_EQ(tramelio::modo_agil(), de_la_variable());
}

// A hand-edited member that is no true or false is no choice.
TEST_F(ModoAgilVentana, UnValorQueNoEsSiONoEnLasPreferenciasNoEsUnaEleccion) {
  struct Caso {
    const char* texto;
    std::optional<bool> leido;
  };
  const Caso casos[] = {{R"({"modo_agil": true})", true},
                        {R"({"modo_agil": false})", false},
                        {R"({"modo_agil": "si"})", std::nullopt},
                        {R"({"modo_agil": 1})", std::nullopt},
                        {R"({"modo_agil": null})", std::nullopt},
                        {R"({"maximizada": true})", std::nullopt}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    comun::escribir_archivo_atomico(interfaz_tramelio::ruta_preferencias_ventana(), caso.texto);
    EXPECT_EQ(guardado_en_preferencias(), caso.leido);
  }
}

}  // namespace
}  // namespace pruebas_ventana
