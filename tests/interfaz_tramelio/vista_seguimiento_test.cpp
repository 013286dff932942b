// The watch-list view while the file changes under it: a row stands for its
// entry (jurisdiction, number, year, result text) whatever moves around it,
// an action whose entry is gone says so and touches no other cause, the view
// follows the file as other programs replace it, and it sorts and filters.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "entorno_qt.h"
#include "tramelio/descarga.h"
#include "tramelio/seguimiento.h"
#include "ventana_prueba.h"

namespace {

using interfaz_tramelio::AppTramelio;
using interfaz_tramelio::RespondedorDeCajas;
using pruebas_ventana::esperar_que;
using interfaz_tramelio::ModeloSeguimiento;
using tramelio::EntradaSeguimiento;

// One watched cause with its own folder and the result row it was opened from.
EntradaSeguimiento entrada(const tramelio::Causa& c, const std::string& caratula) {
  EntradaSeguimiento e;
  e.causa = c;
  e.resultado_texto = c.jurisdiccion + " " + c.numero + "/" + c.anio + " | " + caratula;
  e.carpeta_causa = tramelio::obtener_o_crear_carpeta_causa(c);
  return e;
}

std::vector<std::string> numeros_guardados() {
  std::vector<std::string> numeros;
  for (const EntradaSeguimiento& e : tramelio::cargar_lista_seguimiento()) numeros.push_back(e.causa.numero);
  return numeros;
}

class VistaDeLaLista : public pruebas_ventana::VentanaConMotorFalso {
 protected:
  void SetUp() override {
    VentanaConMotorFalso::SetUp();
    // Their folders are made in the profile that SetUp has just emptied.
    uno_ = entrada({"CCC", "1", "2025", "Uno"}, "PEREZ, JUAN s/ ROBO");
    dos_ = entrada({"CIV", "2", "2024", "Dos"}, "GOMEZ c/ LOPEZ s/ DAÑOS");
    tres_ = entrada({"COM", "3", "2023", "Tres"}, "ACME SA s/ QUIEBRA");
    QDesktopServices::setUrlHandler("file", &receptor_, "abrir");
    chequeo_una_causa = [this](const EntradaSeguimiento& e) {
      chequeadas_.push_back(e.causa.numero);
      return interfaz_tramelio::ReporteDeLaCorrida();
    };
    revision_carpeta = [this](const std::string& carpeta) {
      revisadas_.push_back(carpeta);
      return tramelio::revisar_carpeta_causa(carpeta);
    };
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    VentanaConMotorFalso::TearDown();
  }

  // The causes the view shows, top to bottom, as "CCC 1/2025".
  std::vector<std::string> causas_vistas() const { return pruebas_ventana::causas_de_la_vista(*ventana); }

  EntradaSeguimiento uno_;
  EntradaSeguimiento dos_;
  EntradaSeguimiento tres_;
  pruebas_ventana::ReceptorDeDirecciones receptor_;
  std::vector<std::string> chequeadas_;
  std::vector<std::string> revisadas_;
};

// ---- A row whose entry is gone -------------------------------------------------

struct AccionSobreLaFila {
  const char* nombre;
  std::function<void(AppTramelio&)> accionar;
};

void PrintTo(const AccionSobreLaFila& a, std::ostream* os) { *os << a.nombre; }

class FilaDeUnaCausaQuitada : public VistaDeLaLista, public ::testing::WithParamInterface<AccionSobreLaFila> {};

// The console removes the second cause after the view was filled and before
// the lawyer presses the button on its row: the third cause now stands at
// that position in the file, and nothing may happen to it.
TEST_P(FilaDeUnaCausaQuitada, LoDiceYNoActuaSobreLaVecina) {
  tramelio::guardar_lista_seguimiento({uno_, dos_, tres_});
  abrir();
  completar_campos();
  pruebas_ventana::seleccionar_fila(*ventana, 1);
  std::vector<EntradaSeguimiento> lista = tramelio::cargar_lista_seguimiento();
  lista.erase(lista.begin() + 1);
  tramelio::guardar_lista_seguimiento(lista);

  RespondedorDeCajas cajas(QMessageBox::Yes);
  GetParam().accionar(*ventana);
  ASSERT_EQ(cajas.vistas().size(), 1u) << testing::PrintToString(cajas.titulos());
  EXPECT_EQ(cajas.vistas()[0].texto,
            "La causa CIV 2/2024 | Dos ya no está en la lista de seguimiento; actualicé la lista.");
  EXPECT_EQ(cajas.vistas()[0].icono, QMessageBox::Warning);
  EXPECT_FALSE(ventana->en_ejecucion());
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(numeros_guardados(), (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(chequeadas_.empty());
  EXPECT_TRUE(revisadas_.empty());
  EXPECT_TRUE(receptor_.abiertas.empty());
  EXPECT_EQ(causas_vistas(), (std::vector<std::string>{"CCC 1/2025", "COM 3/2023"}));
}

const AccionSobreLaFila kAcciones[] = {
    {"quitar", [](AppTramelio& v) { v.accion_quitar_causa(); }},
    {"abrir_carpeta", [](AppTramelio& v) { v.accion_abrir_carpeta_causa(); }},
    {"revisar_carpeta", [](AppTramelio& v) { v.accion_revisar_carpeta_causa(); }},
    {"chequear", [](AppTramelio& v) { v.accion_chequear_causa_seleccionada(); }},
};

INSTANTIATE_TEST_SUITE_P(Acciones, FilaDeUnaCausaQuitada, ::testing::ValuesIn(kAcciones),
                         [](const ::testing::TestParamInfo<AccionSobreLaFila>& a) { return std::string(a.param.nombre); });

// With the entry still there, wherever it moved, each action reaches it.
TEST_F(VistaDeLaLista, UnaFilaSigueASuCausaAunqueOtraEntreAntesEnElArchivo) {
  tramelio::guardar_lista_seguimiento({uno_, dos_, tres_});
  abrir();
  completar_campos();
  pruebas_ventana::seleccionar_fila(*ventana, 1);
  const EntradaSeguimiento nueva = entrada({"CSS", "9", "2022", ""}, "OTRA");
  tramelio::guardar_lista_seguimiento({nueva, uno_, dos_, tres_});

  RespondedorDeCajas cajas;
  ventana->accion_abrir_carpeta_causa();
  EXPECT_TRUE(cajas.vistas().empty()) << testing::PrintToString(cajas.titulos());
  ASSERT_EQ(receptor_.abiertas.size(), 1u);
  EXPECT_EQ(receptor_.abiertas[0], QUrl::fromLocalFile(QString::fromStdString(dos_.carpeta_causa)));
  ASSERT_TRUE(ventana->accion_chequear_causa_seleccionada());
  ASSERT_TRUE(esperar_fin_de_tarea());
  EXPECT_EQ(chequeadas_, std::vector<std::string>{"2"});
}

// ---- Following the file -----------------------------------------------------------

// Another program replaces the file (a temporary renamed over it, as every
// writer of the list does, so the file is a new one each time): the view
// shows what it holds, and the selected cause stays selected.
TEST_F(VistaDeLaLista, SigueAlArchivoCuandoOtroProgramaLoReemplaza) {
  tramelio::guardar_lista_seguimiento({uno_, dos_, tres_});
  abrir();
  pruebas_ventana::seleccionar_fila(*ventana, 2);
  tramelio::guardar_lista_seguimiento({uno_, tres_, entrada({"CSS", "4", "2022", ""}, "OTRA")});
  EXPECT_TRUE(esperar_que([&] { return causas_vistas() == std::vector<std::string>{"CCC 1/2025", "COM 3/2023", "CSS 4/2022"}; }))
      << testing::PrintToString(causas_vistas());
  ASSERT_TRUE(ventana->vista_seguimiento().seleccionada());
  EXPECT_EQ(ventana->vista_seguimiento().seleccionada()->causa.numero, "3");

  // Written by hand this time, by a program that knows nothing of Quelvo.
  comun::Registro registros = comun::Registro::array();
  registros.push_back(tramelio::a_registro(tres_));
  comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, comun::a_texto_json(registros));
  EXPECT_TRUE(esperar_que([&] { return causas_vistas() == std::vector<std::string>{"COM 3/2023"}; }))
      << testing::PrintToString(causas_vistas());
  ASSERT_TRUE(ventana->vista_seguimiento().seleccionada());
  EXPECT_EQ(ventana->vista_seguimiento().seleccionada()->causa.numero, "3");
}

// ---- Entries that are no causes -----------------------------------------------------

TEST_F(VistaDeLaLista, LasEntradasQueNoSonCausasSiguenSalteadasYQuedanDondeEstaban) {
  comun::Registro registros = comun::Registro::array();
  registros.push_back(tramelio::a_registro(uno_));
  registros.push_back(42);
  registros.push_back({{"numero", "5"}});
  registros.push_back(tramelio::a_registro(tres_));
  comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, comun::a_texto_json(registros));
  abrir();
  EXPECT_EQ(causas_vistas(), (std::vector<std::string>{"CCC 1/2025", "COM 3/2023"}));
  pruebas_ventana::seleccionar_fila(*ventana, 1);
  RespondedorDeCajas cajas(QMessageBox::Yes);
  ventana->accion_quitar_causa();
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Confirmar"});
  const comun::Registro quedo = comun::desde_texto_json(comun::leer_archivo(comun::rutas().LISTA_SEGUIMIENTO_FILE));
  ASSERT_EQ(quedo.size(), 3u);
  EXPECT_EQ(quedo[0]["numero"], "1");
  EXPECT_EQ(quedo[1], 42);
  EXPECT_EQ(quedo[2], (comun::Registro{{"numero", "5"}}));
  EXPECT_TRUE(esperar_que([&] { return causas_vistas() == std::vector<std::string>{"CCC 1/2025"}; }));
}

// ---- Sorting and filtering -------------------------------------------------------------

// Three causes whose columns each sort differently from the file's order.
class OrdenYFiltro : public VistaDeLaLista {
 protected:
  void SetUp() override {
    VistaDeLaLista::SetUp();
    EntradaSeguimiento diez = entrada({"CCC", "10", "2025", "Pérez c/ Gómez"}, "PÉREZ, ANA c/ GÓMEZ s/ DAÑOS");
    diez.ultimo_chequeo = "2025-03-01 10:00:00";
    diez.seguimiento_inicializado = true;
    diez.ultima_actuacion.fecha = "2025-02-20";
    EntradaSeguimiento dos = entrada({"CCC", "2", "2025", ""}, "LOPEZ s/ ROBO");
    dos.activa = false;
    EntradaSeguimiento siete = entrada({"CIV", "7", "2024", "alquileres"}, "SUAREZ c/ CONSORCIO s/ COBRO");
    siete.ultimo_chequeo = "2025-04-02 08:00:00";
    siete.seguimiento_inicializado = true;
    siete.ultima_actuacion.fecha = "2025-04-01";
    tramelio::guardar_lista_seguimiento({diez, dos, siete});
    abrir();
  }

  std::vector<std::string> numeros_vistos() const {
    std::vector<std::string> numeros;
    for (const std::string& causa : causas_vistas()) numeros.push_back(causa.substr(4, causa.find('/') - 4));
    return numeros;
  }

  // As the lawyer sorts: clicks on the column's heading.
  void clic_en_columna(int columna) {
    QHeaderView* titulos = ventana->vista_seguimiento().vista()->header();
    const QPoint centro(titulos->sectionViewportPosition(columna) + titulos->sectionSize(columna) / 2,
                        titulos->height() / 2);
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, centro);
  }
};

TEST_F(OrdenYFiltro, CadaColumnaMuestraLoQueGuardaLaEntradaYLaAyudaNombraElExpediente) {
  EXPECT_EQ(pruebas_ventana::columna_de_la_vista(*ventana, ModeloSeguimiento::kUltimoChequeo),
            (std::vector<std::string>{"2025-03-01 10:00:00", "Nunca", "2025-04-02 08:00:00"}));
  EXPECT_EQ(pruebas_ventana::columna_de_la_vista(*ventana, ModeloSeguimiento::kUltimaActuacion),
            (std::vector<std::string>{"2025-02-20", "Sin inicializar", "2025-04-01"}));
  EXPECT_EQ(pruebas_ventana::columna_de_la_vista(*ventana, ModeloSeguimiento::kEstado),
            (std::vector<std::string>{"ACTIVA", "PAUSADA", "ACTIVA"}));
  const QAbstractItemModel* filas = ventana->vista_seguimiento().vista()->model();
  for (int c = 0; c < filas->columnCount(); ++c) {
    EXPECT_EQ(filas->index(0, c).data(Qt::ToolTipRole).toString().toStdString(),
              "CCC 10/2025 | Pérez c/ Gómez\nExpediente: CCC 10/2025 | PÉREZ, ANA c/ GÓMEZ s/ DAÑOS");
  }
}

struct CasoOrden {
  const char* nombre;
  int columna;
  int clics;  // one: ascending; two: descending; three: the file's order again
  std::vector<std::string> numeros;
};

void PrintTo(const CasoOrden& c, std::ostream* os) { *os << c.nombre; }

class OrdenPorColumna : public OrdenYFiltro, public ::testing::WithParamInterface<CasoOrden> {};

// And the row on top, once sorted, is the cause an action reaches.
TEST_P(OrdenPorColumna, OrdenaYLaFilaElegidaEsLaQueSeVe) {
  const CasoOrden& caso = GetParam();
  EXPECT_EQ(numeros_vistos(), (std::vector<std::string>{"10", "2", "7"}));
  for (int i = 0; i < caso.clics; ++i) clic_en_columna(caso.columna);
  EXPECT_EQ(numeros_vistos(), caso.numeros);
  pruebas_ventana::seleccionar_fila(*ventana, 0);
  const std::optional<EntradaSeguimiento> elegida = ventana->vista_seguimiento().seleccionada();
  ASSERT_TRUE(elegida);
  EXPECT_EQ(elegida->causa.numero, caso.numeros[0]);
}

const CasoOrden kOrdenes[] = {
    // By number, not by text: "2" before "10".
    {"causa", ModeloSeguimiento::kCausa, 1, {"2", "10", "7"}},
    {"causa_al_reves", ModeloSeguimiento::kCausa, 2, {"7", "10", "2"}},
    {"de_nuevo_el_archivo", ModeloSeguimiento::kCausa, 3, {"10", "2", "7"}},
    // Without case or accents: "alquileres" before "Pérez".
    {"referencia", ModeloSeguimiento::kReferencia, 1, {"2", "7", "10"}},
    {"ultimo_chequeo_nunca_primero", ModeloSeguimiento::kUltimoChequeo, 1, {"2", "10", "7"}},
    {"ultimo_chequeo_al_reves", ModeloSeguimiento::kUltimoChequeo, 2, {"7", "10", "2"}},
    {"ultima_actuacion", ModeloSeguimiento::kUltimaActuacion, 1, {"2", "10", "7"}},
    // Equal states keep the file's order.
    {"estado", ModeloSeguimiento::kEstado, 1, {"10", "7", "2"}},
    {"estado_al_reves", ModeloSeguimiento::kEstado, 2, {"2", "10", "7"}},
};

INSTANTIATE_TEST_SUITE_P(Columnas, OrdenPorColumna, ::testing::ValuesIn(kOrdenes),
                         [](const ::testing::TestParamInfo<CasoOrden>& c) { return std::string(c.param.nombre); });

struct CasoFiltro {
  const char* nombre;
  const char* texto;
  std::vector<std::string> numeros;
};

void PrintTo(const CasoFiltro& c, std::ostream* os) { *os << c.nombre; }

class FiltroDeLaLista : public OrdenYFiltro, public ::testing::WithParamInterface<CasoFiltro> {};

TEST_P(FiltroDeLaLista, DejaLasCausasQueLoNombran) {
  ventana->vista_seguimiento().filtro()->setText(GetParam().texto);
  EXPECT_EQ(numeros_vistos(), GetParam().numeros);
  ventana->vista_seguimiento().filtro()->clear();
  EXPECT_EQ(numeros_vistos(), (std::vector<std::string>{"10", "2", "7"}));
}

const CasoFiltro kFiltros[] = {
    {"vacio", "", {"10", "2", "7"}},
    {"jurisdiccion_en_minusculas", "civ", {"7"}},
    {"sin_acentos", "perez", {"10"}},
    {"con_acentos_y_mayusculas", "GÓMEZ", {"10"}},
    // Only the result row names the parties.
    {"caratula", "consorcio", {"7"}},
    {"anio", "/2025", {"10", "2"}},
    {"pausadas", "pausada", {"2"}},
    {"nunca_chequeadas", "nunca", {"2"}},
    {"blancos_alrededor", "  alquileres ", {"7"}},
    {"nada", "ninguna causa así", {}},
};

INSTANTIATE_TEST_SUITE_P(Textos, FiltroDeLaLista, ::testing::ValuesIn(kFiltros),
                         [](const ::testing::TestParamInfo<CasoFiltro>& c) { return std::string(c.param.nombre); });

// A row the filter hides is never what an action reaches: the one the view
// shows selected is, and with every row hidden there is none.
TEST_F(OrdenYFiltro, UnaAccionNoAlcanzaLaFilaQueElFiltroEsconde) {
  pruebas_ventana::seleccionar_fila(*ventana, 1);
  ventana->vista_seguimiento().filtro()->setText("civ");
  RespondedorDeCajas cajas;
  ventana->accion_abrir_carpeta_causa();
  const QModelIndexList vistas = ventana->vista_seguimiento().vista()->selectionModel()->selectedRows();
  ASSERT_EQ(vistas.size(), 1);
  EXPECT_EQ(vistas[0].data().toString(), "CIV 7/2024");
  ASSERT_EQ(receptor_.abiertas.size(), 1u);
  EXPECT_EQ(receptor_.abiertas[0],
            QUrl::fromLocalFile(QString::fromStdString(tramelio::cargar_lista_seguimiento()[2].carpeta_causa)));
  ventana->vista_seguimiento().filtro()->setText("ninguna causa así");
  ventana->accion_abrir_carpeta_causa();
  EXPECT_EQ(cajas.titulos(), std::vector<std::string>{"Sin selección"});
  EXPECT_EQ(receptor_.abiertas.size(), 1u);
}

}  // namespace
