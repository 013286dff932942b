// The progress the window reads from the engine's events: the note under the
// status, the bar (a measure only where the total is known) and what the task
// did (and whether it was stopped), with the Spanish plurals written out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaz_tramelio/tareas/avance.h"

namespace {

namespace p = tramelio::progreso;
using interfaz_tramelio::AvanceTarea;
using interfaz_tramelio::Barra;

// One row of the table: the events given to a fresh AvanceTarea and what it must report
// afterwards. Rows are filled by position, so a new field goes at the end with a default, as
// detenida does, or every row has to change.
struct Caso {
  const char* caso;
  // Order matters: the later event can replace what an earlier one left. In
  // la_pagina_es_de_su_causa the second cause drops the "Página 4" of the first.
  std::vector<p::Evento> eventos;
  std::string linea;
  // Total first, then what is done; {0, 0} stands for no measure. "Página 8 de 30" gives {30, 8},
  // but causes and cédulas count only the finished ones: cause 3 of 40 with terminadas = 2 gives
  // {40, 2}, and cédula 4 of 7 gives {7, 3}.
  Barra barra;
  std::string cierre;
  bool detenida = false;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Caso; without
// it a failure would show the struct as raw bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.caso; }

// A part whose count is zero is left out: 17 saved of 17 queued shows no pending part, while 1 of
// 2 shows "1 pendiente". In the closing text the task's type decides what guardados is called:
// documentos, archivos or cédulas.
const Caso kCasos[] = {
    {"nada_todavia", {}, "", {0, 0}, ""},
    {"descarga_retomada_antes_de_su_primera_pagina",
     {p::TareaIniciada{.descripcion = "CCC 16351/2025", .retomada_desde = 5}},
     "Retomada desde la página 5",
     {0, 0},
     ""},
    {"pagina_con_su_total", {p::PaginaEnCurso{8, 30}}, "Página 8 de 30", {30, 8}, ""},
    {"pagina_sin_total_no_mide", {p::PaginaEnCurso{8, std::nullopt}}, "Página 8", {0, 0}, ""},
    {"un_documento_en_singular",
     {p::DocumentoTerminado{.guardados = 1, .encolados = 2}},
     "1 documento guardado · 1 pendiente",
     {0, 0},
     ""},
    {"todo_guardado_sin_pendientes",
     {p::DocumentoTerminado{.guardados = 17, .encolados = 17}},
     "17 documentos guardados",
     {0, 0},
     ""},
    {"causas_de_un_chequeo",
     {p::TareaIniciada{.tipo = p::TipoTarea::chequeo_causas},
      p::CausaEnCurso{.indice = 3, .total = 40, .causa = "CCC 16351/2025", .terminadas = 2}},
     "Causa 3 de 40 · CCC 16351/2025",
     {40, 2},
     ""},
    {"la_pagina_es_de_su_causa",
     {p::CausaEnCurso{.indice = 1, .total = 2, .causa = "CCC 1/2025"}, p::PaginaEnCurso{4, std::nullopt},
      p::CausaEnCurso{.indice = 2, .total = 2, .causa = "CIV 2/2024", .terminadas = 1}},
     "Causa 2 de 2 · CIV 2/2024",
     {2, 1},
     ""},
    {"cedulas_con_su_total",
     {p::TareaIniciada{.tipo = p::TipoTarea::chequeo_cedulas}, p::PaginaEnCurso{2, std::nullopt},
      p::CedulaEnCurso{.indice = 4, .total = 7, .id_cedula = "20250105000151"}},
     "Página 2 · Cédula 4 de 7",
     {7, 3},
     ""},
    {"cedula_sin_total", {p::CedulaEnCurso{.indice = 4}}, "Cédula 4", {0, 0}, ""},
    {"una_nueva_tarea_borra_lo_de_la_anterior",
     {p::PaginaEnCurso{9, 9}, p::TareaTerminada{.guardados = 3}, p::TareaIniciada{}},
     "",
     {0, 0},
     ""},
    {"descarga_terminada",
     {p::TareaTerminada{.tipo = p::TipoTarea::descarga_expediente, .guardados = 1, .fallidos = 2, .de_antes = 20}},
     "",
     {0, 0},
     "1 documento guardado · 20 documentos de páginas anteriores · 2 con error"},
    {"chequeo_con_una_causa_con_novedades",
     {p::TareaTerminada{.tipo = p::TipoTarea::chequeo_causas, .guardados = 7, .con_novedades = 1}},
     "",
     {0, 0},
     "1 causa con novedades · 7 archivos descargados"},
    {"cedulas_una_nueva",
     {p::TareaTerminada{.tipo = p::TipoTarea::chequeo_cedulas, .guardados = 1}},
     "",
     {0, 0},
     "1 cédula nueva"},
    {"cedulas_detenidas",
     {p::TareaTerminada{.tipo = p::TipoTarea::chequeo_cedulas, .fin = p::FinTarea::detenida, .guardados = 7, .fallidos = 1}},
     "",
     {0, 0},
     "Se detuvo a pedido: 7 cédulas nuevas · 1 cédula con error",
     true},
    {"descarga_incompleta",
     {p::TareaTerminada{.fin = p::FinTarea::incompleta, .guardados = 15, .fallidos = 2}},
     "",
     {0, 0},
     "Quedó incompleta: 15 documentos guardados · 2 con error"},
    {"un_alta_no_cuenta_nada", {p::TareaTerminada{.tipo = p::TipoTarea::alta_manual}}, "", {0, 0}, ""},
};

class Avance : public ::testing::TestWithParam<Caso> {};

TEST_P(Avance, LineaBarraYCierre) {
  AvanceTarea avance;
  // Only the state after the last event is checked, so an intermediate state needs a row of its
  // own that stops there.
  for (const p::Evento& e : GetParam().eventos) avance.aplicar(e);
  EXPECT_EQ(avance.linea(), GetParam().linea);
  EXPECT_EQ(avance.barra(), GetParam().barra);
  EXPECT_EQ(avance.cierre(), GetParam().cierre);
  EXPECT_EQ(avance.detenida(), GetParam().detenida);
}

// The row's caso becomes the test's name, so it has to be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Eventos, Avance, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& fila) { return std::string(fila.param.caso); });

}  // namespace
