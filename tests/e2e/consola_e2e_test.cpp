// The console program as a lawyer runs it: the menu, the prompts, the whole
// download, the add to the watch list, and a download cut by SIGKILL that
// resumes on the next run without a truncated file under any document name.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "entorno_e2e.h"
#include "portal_simulado/documentos.h"
#include "soporte/perfil_temporal.h"
#include "soporte/proceso.h"

namespace fs = std::filesystem;

namespace {

using comun::Registro;

// The answers of a console download of CCC 16351/2025 with the demo account.
std::string respuestas_descarga(const std::string& al_final) {
  return "1\ndemo\ndemo\nn\nccc\n 16351 \n2025\nn\n" + al_final + "0\n";
}

class Consola : public ::testing::Test {
 protected:
  void SetUp() override {
    perfil_ = pruebas::carpeta_temporal_nueva("consola");
    opciones_.entorno = {{"HOME", perfil_}, {"LOCALAPPDATA", perfil_ + "/Local"}};
    opciones_.directorio = perfil_;
    opciones_.tiempo_limite_s = 240;
  }
  pruebas::Ejecucion correr(const std::string& entrada) {
    return pruebas::ejecutar({QUELVO_PROGRAMA_CONSOLA}, entrada, opciones_);
  }
  std::string carpeta(const std::string& nombre) const {
    return perfil_ + "/Documents/Quelvo/descargas/seguimiento/" + nombre;
  }
  std::string datos(const std::string& archivo) const { return perfil_ + "/Local/Quelvo/data/" + archivo; }

  // Every file under a final document name holds the whole document.
  std::size_t verificar_documentos(const std::string& carpeta_causa) const {
    const portal_simulado::Escenario e = e2e::portal().escenario();
    std::size_t completos = 0;
    for (const auto& entrada : fs::directory_iterator(carpeta_causa)) {
      const std::string nombre = entrada.path().filename().string();
      if (nombre[0] == '.' || comun::termina_con(nombre, ".txt")) continue;
      bool coincide = false;
      for (const auto& [id, doc] : e.documentos) coincide = coincide || portal_simulado::archivo_coincide(doc, entrada.path().string());
      EXPECT_TRUE(coincide) << "archivo incompleto o ajeno: " << nombre;
      ++completos;
    }
    return completos;
  }

  std::string perfil_;
  pruebas::OpcionesEjecucion opciones_;
};

TEST_F(Consola, DescargaCompletaYAltaEnSeguimiento) {
  e2e::usar_escenario("demo");
  const auto e = correr(respuestas_descarga("s\n  Pérez c/ Gómez \n"));
  ASSERT_EQ(e.codigo, 0) << e.salida;
  EXPECT_NE(e.salida.find("¿Querés excluir las cédulas de la descarga? (s/n): "), std::string::npos);
  EXPECT_NE(e.salida.find("Recorrido terminado."), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Causa agregada a la lista de seguimiento."), std::string::npos) << e.salida;
  EXPECT_NE(e.salida.find("Saliendo de Quelvo."), std::string::npos);
  EXPECT_EQ(e.salida.find("demo\n"), std::string::npos);  // nothing echoes the password through a pipe

  const std::string documentos = carpeta("Ccc_16351_2025");
  EXPECT_EQ(verificar_documentos(documentos), 17u);
  EXPECT_FALSE(comun::existe(datos("checkpoint.json")));

  const Registro lista = comun::leer_json(datos("lista_seguimiento.json"));
  ASSERT_EQ(lista.size(), 1u);
  const Registro& entrada = lista[0];
  EXPECT_EQ(entrada["jurisdiccion"], "CCC");
  EXPECT_EQ(entrada["numero"], "16351");
  EXPECT_EQ(entrada["referencia"], "Pérez c/ Gómez");
  EXPECT_EQ(entrada["modo_alta"], "descarga_completa");
  EXPECT_EQ(entrada["ultima_referencia_tipo"], "sin_inicializar");
  EXPECT_TRUE(entrada["ultima_actuacion_firma"].is_null());
  EXPECT_EQ(entrada["resultado_opcion"], 1);
  EXPECT_TRUE(entrada["resultado_fila_index"].is_number());
  EXPECT_TRUE(comun::empieza_con(entrada["resultado_texto"].get<std::string>(), "CCC 016351/2025"));
  EXPECT_EQ(entrada["expediente_pendiente_seleccion"], false);
  EXPECT_EQ(entrada["seguimiento_inicializado"], false);
  // The entry points at the folder that holds the documents; no empty folder
  // named with the reference is made beside it.
  EXPECT_EQ(entrada["carpeta_causa"], documentos);
  EXPECT_FALSE(comun::existe(carpeta("Ccc_16351_2025__Pérez C Gómez")));
}

TEST_F(Consola, CortadaConSigkillRetomaSinArchivosTruncados) {
  e2e::usar_escenario("demo");
  // Slow documents, so the cut comes while several are on their way.
  e2e::portal().modificar_escenario([](portal_simulado::Escenario& e) {
    for (auto& [id, doc] : e.documentos) {
      doc.tamano = 400 * 1024;
      doc.bytes_por_segundo = 200 * 1024;
    }
  });
  opciones_.matar_si = [](const std::string&) {
    int vistas = 0;
    for (const auto& s : e2e::portal().solicitudes()) vistas += s.descarga ? 1 : 0;
    return vistas >= 5;
  };
  const auto cortada = correr(respuestas_descarga("n\n"));
  EXPECT_EQ(cortada.codigo, -9) << cortada.salida;
  const std::string documentos = carpeta("Ccc_16351_2025");
  ASSERT_TRUE(comun::existe(datos("checkpoint.json")));
  const std::size_t antes = verificar_documentos(documentos);
  EXPECT_LT(antes, 17u);

  opciones_.matar_si = nullptr;
  const auto retomada = correr(respuestas_descarga("n\n"));
  ASSERT_EQ(retomada.codigo, 0) << retomada.salida;
  EXPECT_NE(retomada.salida.find("Se detectó una descarga anterior incompleta."), std::string::npos)
      << retomada.salida;
  EXPECT_EQ(verificar_documentos(documentos), 17u);
  EXPECT_FALSE(comun::existe(datos("checkpoint.json")));
  // Nothing half written is left beside the documents either.
  for (const auto& entrada : fs::directory_iterator(documentos)) {
    EXPECT_NE(entrada.path().filename().string()[0], '.') << entrada.path();
  }
}

}  // namespace
