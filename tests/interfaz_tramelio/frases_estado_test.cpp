// The status line follows the text by fixed phrases: the engine's printed
// lines and the window's own, each table in its order.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interfaz_tramelio/consola/frases_estado.h"

namespace {

using interfaz_tramelio::EstadoTarea;

// A text and the status it must produce. An empty `esperado` means that no phrase matched, so the
// text yields no new status.
struct Caso {
  const char* nombre;
  std::string texto;
  std::optional<EstadoTarea> esperado;
};

// gtest finds this by argument-dependent lookup and uses it in failure messages, which then show
// the row's name instead of a dump of its strings.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

// The prefix has 26 characters, so the whole comes to 300. In bytes it is 302, as ✅ takes three in
// UTF-8.
const std::string kLargo300 = "  ✅ Guardado en: /carpeta/" + std::string(300 - 26, 'x');

// Matching ignores case, accented letters included, and the detail is trimmed with its inner
// blanks collapsed. Order matters: the "encolado" line also contains "descarga paralela" but must
// give the queue's status. The cut to 180 characters isn't general, as the 300 nines stay whole.
// For the saved file the expected detail is 180 + 2 = 182 bytes: 26 of prefix once its two leading
// spaces are trimmed, then 156 letters x, making 24 + 156 = 180 characters. Two lines in one text
// still give a single status.
const Caso kRecibidos[] = {
    {"abriendo_sistema", "Abriendo sistema...\n",
     EstadoTarea{"Abriendo Lex", "Iniciando navegador e ingresando al sistema."}},
    {"login_en_mayusculas", "LOGIN OK\n", EstadoTarea{"Login realizado", "Ingreso correcto. Abriendo módulo de consultas."}},
    {"consultas", "Intentando abrir Consultas...\n",
     EstadoTarea{"Abriendo consultas", "Ingresando al módulo de expedientes."}},
    {"formulario", "Esperando formulario de búsqueda\n",
     EstadoTarea{"Buscando causa", "Esperando que cargue el formulario de búsqueda."}},
    {"jurisdiccion_con_la_linea", "  Jurisdicción seleccionada:   CCC\n",
     EstadoTarea{"Buscando causa", "Jurisdicción seleccionada: CCC"}},
    {"consultar", "Click en CONSULTAR realizado.\n",
     EstadoTarea{"Consultando expediente", "La búsqueda fue enviada. Esperando resultados."}},
    {"expediente_abierto", "Expediente abierto correctamente.\n",
     EstadoTarea{"Expediente abierto", "Ya estoy dentro del expediente. Preparando descarga."}},
    {"ingreso_directo", "Ingreso directo al expediente detectado.\n",
     EstadoTarea{"Expediente abierto", "Ya estoy dentro del expediente. Preparando descarga."}},
    {"inicio_descarga", "Iniciando descarga de todas las páginas del expediente...\n",
     EstadoTarea{"Descargando expediente", "Iniciando recorrido completo de actuaciones."}},
    {"banner_de_pagina", "\n=== Página de actuaciones 3 ===\n",
     EstadoTarea{"Recorriendo expediente", "=== Página de actuaciones 3 ==="}},
    {"banner_en_mayusculas", "=== PÁGINA DE ACTUACIONES 7 ===\n",
     EstadoTarea{"Recorriendo expediente", "=== PÁGINA DE ACTUACIONES 7 ==="}},
    {"filas_larga_queda_entera", "Cantidad total de filas: " + std::string(300, '9') + "\n",
     EstadoTarea{"Analizando página", "Cantidad total de filas: " + std::string(300, '9')}},
    {"encolado_no_es_descarga", "    → Archivo encolado para descarga paralela.\n",
     EstadoTarea{"Detectando archivos", "Archivo detectado y agregado a la cola de descarga."}},
    {"descarga_paralela", "  → Descarga paralela: 2025-03-05 Autos.pdf\n",
     EstadoTarea{"Descargando archivo", "→ Descarga paralela: 2025-03-05 Autos.pdf"}},
    {"intentando_descargar", "Intentando descargar fila 4\n",
     EstadoTarea{"Descargando archivo", "Intentando descargar fila 4"}},
    {"guardado_largo_se_corta_en_180", kLargo300 + "\n",
     EstadoTarea{"Archivo guardado", ("✅ Guardado en: /carpeta/" + std::string(300, 'x')).substr(0, 180 + 2)}},
    {"avance", "Intentando ir a la página 2\n", EstadoTarea{"Avanzando de página", "Intentando ir a la página 2"}},
    {"recorrido_terminado", "\nRecorrido terminado.\n",
     EstadoTarea{"Recorrido terminado", "Esperando que terminen las descargas pendientes."}},
    {"descargas_terminadas", "Descargas multimedia paralelas terminadas: 17 ok\n",
     EstadoTarea{"Descargas finalizadas", "Terminó la descarga de archivos pendientes."}},
    {"fin", "FIN: todo listo\n", EstadoTarea{"Tarea finalizada", "El proceso terminó. Revisá el resumen emergente."}},
    {"varias_lineas_una_sola", "Login OK\nRecorrido terminado.\n",
     EstadoTarea{"Login realizado", "Ingreso correcto. Abriendo módulo de consultas."}},
    {"blancos_y_fines_de_linea", " \n\t\n", std::nullopt},
    {"fin_de_linea_solo", "\n", std::nullopt},
    {"ninguna_frase", "Firma de página actual: abc\n", std::nullopt},
};

// Runs the table of lines printed by the engine; LineaPropia does the same for the window's own,
// through a different function.
class TextoRecibido : public ::testing::TestWithParam<Caso> {};

TEST_P(TextoRecibido, FijaEstadoYDetalle) {
  // Compares optionals, so a row without a status fails if one is returned, and the reverse; with
  // both present, title and detail must agree.
  EXPECT_EQ(interfaz_tramelio::estado_por_texto_recibido(GetParam().texto), GetParam().esperado);
}

// The prefix Frases is used again below. The two sets stay apart by their fixture's name, so a row
// called "fin" can appear in both tables.
INSTANTIATE_TEST_SUITE_P(Frases, TextoRecibido, ::testing::ValuesIn(kRecibidos),
                         [](const ::testing::TestParamInfo<Caso>& fila) { return std::string(fila.param.nombre); });

// Unlike the received lines, a detail taken from the message keeps it exactly, leading spaces
// included. More specific phrases must win: "Descargando cédula nueva 123" has its own status
// although it also begins with "Descargando". "Revisando" counts when the text has a slash, as in
// "CCC 1/2025", and "Revisando la lista" gives nothing. A manual start changes the status for
// cédulas but not for downloading an expediente.
const Caso kPropias[] = {
    {"inicio_chequear_cedulas", "INICIO MANUAL: Chequear cédulas",
     EstadoTarea{"Revisando cédulas", "Ingresando al módulo de notificaciones."}},
    {"notificaciones_el_mensaje_tal_cual", "  Página de Notificaciones 2",
     EstadoTarea{"Revisando notificaciones", "  Página de Notificaciones 2"}},
    {"cedula_nueva", "Descargando cédula nueva 123", EstadoTarea{"Descargando cédula nueva", "Descargando cédula nueva 123"}},
    {"revisando_con_barra", "Revisando CCC 1/2025", EstadoTarea{"Revisando causas en seguimiento", "Revisando CCC 1/2025"}},
    {"revisando_sin_barra_no", "Revisando la lista", std::nullopt},
    {"descargando", "DESCARGANDO algo", EstadoTarea{"Descargando archivo", "DESCARGANDO algo"}},
    {"fin", "Fin: listo", EstadoTarea{"Tarea finalizada", "El proceso terminó. Revisá el resumen emergente."}},
    {"mayuscula_acentuada", "CHEQUEAR CÉDULAS", EstadoTarea{"Revisando cédulas", "Ingresando al módulo de notificaciones."}},
    {"inicio_manual_de_descarga_no_cambia", "INICIO MANUAL: Descargar expediente", std::nullopt},
};

class LineaPropia : public ::testing::TestWithParam<Caso> {};

TEST_P(LineaPropia, FijaEstadoYDetalle) {
  // Calls the function for the window's own lines. Swapping it with the received one would trim
  // the detail of "  Página de Notificaciones 2".
  EXPECT_EQ(interfaz_tramelio::estado_por_linea_propia(GetParam().texto), GetParam().esperado);
}

// Row names become test names, so a new row needs one that is unique in this table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frases, LineaPropia, ::testing::ValuesIn(kPropias),
                         [](const ::testing::TestParamInfo<Caso>& fila) { return std::string(fila.param.nombre); });

}  // namespace
