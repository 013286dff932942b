// The automation tests' settings and state files: the all-on settings changed
// by a JSON merge patch, the two last starts, and times of a known week.
#pragma once

#include <chrono>

#include <gtest/gtest.h>

#include "automation_manager/automation_manager.h"
#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/tiempo.h"

namespace pruebas_automatizacion {

namespace am = automation_manager;
using comun::Registro;

// 2026-03-02 is a Monday, 2026-03-07 a Saturday, 2026-03-08 a Sunday.
inline comun::Instante a_las(const char* marca, std::chrono::milliseconds mas = std::chrono::milliseconds(0)) {
  return *comun::leer_marca_local(marca) + mas;
}

// Both checks on, the default window and days.
inline const char* const kTodoActivo = R"({
  "automatizacion_activa": true,
  "cedulas": {"activo": true, "cada_minutos": 30, "hora_inicio": "07:30", "hora_fin": "13:30",
              "dias": ["lunes", "martes", "miercoles", "jueves", "viernes"]},
  "causas": {"activo": true, "hora_diaria": "08:00", "dias": ["lunes", "martes", "miercoles", "jueves", "viernes"]},
  "resumen_al_iniciar": true,
  "notificar_solo_si_hay_novedades": true
})";

class Automatizacion : public ::testing::Test {
 protected:
  void SetUp() override {
    comun::crear_carpetas(r_.DATA_DIR);
    comun::borrar_archivo(r_.CONFIG_PATH);
    comun::borrar_archivo(r_.STATE_PATH);
  }

  // The all-on settings changed by a JSON merge patch, and the two last starts.
  void preparar(const char* cambios, const Registro& ultimo_cedulas = nullptr, const Registro& ultimo_causas = nullptr) {
    Registro config = comun::desde_texto_json(kTodoActivo);
    config.merge_patch(comun::desde_texto_json(cambios));
    am::save_config(config);
    Registro state = am::DEFAULT_STATE();
    state["ultimo_chequeo_cedulas"] = ultimo_cedulas;
    state["ultimo_chequeo_causas"] = ultimo_causas;
    am::save_state(state);
  }

  const comun::RutasQuelvo& r_ = comun::rutas();
};

}  // namespace pruebas_automatizacion
