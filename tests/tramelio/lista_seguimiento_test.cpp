#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "soporte/eventos_progreso.h"
#include "soporte/guion.h"
#include "tramelio/acceso.h"
#include "tramelio/descarga.h"
#include "tramelio/reportes.h"
#include "tramelio/seguimiento.h"

namespace {

using comun::Registro;

// Fixture whose helpers reach the list file directly, without going through the operations under
// test. That lets a case plant content no operation would write, and see exactly what an operation
// left behind.
class ListaSeguimiento : public ::testing::Test {
 protected:
  // The data folder has to exist before the list is written into it. Starting from "[]" rather
  // than from no file gives every case a valid list with no causes carried over from the previous
  // one.
  void SetUp() override {
    comun::crear_carpetas(comun::rutas().DATA_DIR);
    escribir("[]");
  }
  // Takes text, not a parsed list, so that hand-made layouts, missing keys and invalid JSON reach
  // the file exactly as given.
  static void escribir(const std::string& texto) {
    comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, texto);
  }
  // Raw text shows changes in layout and key order that a comparison of parsed values could miss,
  // so the cases that expect no write compare this.
  static std::string leer() { return comun::leer_archivo(comun::rutas().LISTA_SEGUIMIENTO_FILE); }
  // The entries as the file stores them.
  static Registro guardada() { return comun::leer_json(comun::rutas().LISTA_SEGUIMIENTO_FILE); }
};

// Adding trims the fields and upper-cases the court before storing them: " ccc " becomes "CCC" and
// " 16351 " becomes "16351". The order of the keys is part of what is checked, hence the
// comparison of a vector of names and not of a set.
TEST_F(ListaSeguimiento, AgregarGuardaLaEntradaCompletaEnSuOrden) {
  pruebas::Guion guion({});
  EXPECT_TRUE(tramelio::agregar_causa_lista_seguimiento({.causa = {" ccc ", " 16351 ", "2025 ", "  Pérez  "}}));
  EXPECT_EQ(guion.lineas(), std::vector<std::string>{"Causa agregada a la lista de seguimiento."});
  const Registro lista = guardada();
  ASSERT_EQ(lista.size(), 1u);
  const Registro& e = lista[0];
  std::vector<std::string> claves;
  for (const auto& [k, v] : e.items()) claves.push_back(k);
  EXPECT_EQ(claves, (std::vector<std::string>{
                        "jurisdiccion", "numero", "anio", "referencia", "fecha_alta", "modo_alta", "activa",
                        "ultimo_chequeo", "ultima_referencia_tipo", "ultima_actuacion_fecha",
                        "ultima_actuacion_firma", "resultado_opcion", "resultado_fila_index", "resultado_texto",
                        "expediente_pendiente_seleccion", "carpeta_causa", "seguimiento_inicializado"}));
  EXPECT_EQ(e["jurisdiccion"], "CCC");
  EXPECT_EQ(e["numero"], "16351");
  EXPECT_EQ(e["referencia"], "Pérez");
  EXPECT_EQ(e["modo_alta"], "manual");
  EXPECT_EQ(e["ultima_referencia_tipo"], "sin_inicializar");
  EXPECT_TRUE(e["ultimo_chequeo"].is_null());
  // With no folder given, one is derived from the cause and also created on disk. The court is
  // written "Ccc", and the reference follows the year after two underscores.
  EXPECT_EQ(e["carpeta_causa"], comun::rutas().SEGUIMIENTO_DIR + "/Ccc_16351_2025__Pérez");
  EXPECT_TRUE(comun::existe(e["carpeta_causa"].get<std::string>()));
  EXPECT_EQ(e["seguimiento_inicializado"], false);
  EXPECT_NE(leer().find("Pérez"), std::string::npos);  // non-ASCII written as it is
}

// A duplicate is the same cause with the same result text. The court matches whatever its case,
// and an empty result text counts as none, so the two refused adds both collide with the first
// entry. A non-empty text makes the third add a separate entry for the same cause.
TEST_F(ListaSeguimiento, DuplicadosSegunCausaYResultado) {
  pruebas::Guion guion({});
  ASSERT_TRUE(tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "1", "2025"}}));
  const std::string antes = leer();
  EXPECT_FALSE(tramelio::agregar_causa_lista_seguimiento({.causa = {"ccc", "1", "2025"}}));
  EXPECT_FALSE(tramelio::agregar_causa_lista_seguimiento(
      {.causa = {"CCC", "1", "2025"}, .resultado = tramelio::ResultadoSeleccionado{.texto_resultado = ""}}));
  // A refused add must leave the file byte for byte as it was, besides returning false.
  EXPECT_EQ(leer(), antes);
  EXPECT_EQ(guion.lineas().back(), "La causa ya está en la lista de seguimiento.");
  EXPECT_TRUE(tramelio::agregar_causa_lista_seguimiento(
      {.causa = {"CCC", "1", "2025"},
       .resultado = tramelio::ResultadoSeleccionado{.opcion_elegida = 2, .fila_index = 7,
                                                    .texto_resultado = "CCC 000001/2025 otra"}}));
  const Registro lista = guardada();
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1]["resultado_opcion"], 2);
  EXPECT_EQ(lista[1]["resultado_fila_index"], 7);
  EXPECT_EQ(lista[1]["resultado_texto"], "CCC 000001/2025 otra");
}

// The same court and number in another year is another cause: adding it is
// no duplicate, and an update of one never lands on the other's entry, also
// after the list moved under the one loaded, nor for one never loaded.
TEST_F(ListaSeguimiento, OtroAnioEsOtraCausa) {
  pruebas::Guion guion({});
  ASSERT_TRUE(tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "1", "2025"}}));
  EXPECT_TRUE(tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "1", "2024"}}));
  EXPECT_EQ(guion.lineas().back(), "Causa agregada a la lista de seguimiento.");
  EXPECT_EQ(guardada().size(), 2u);

  const std::string dos_anios = R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025"},
                                    {"jurisdiccion": "CCC", "numero": "1", "anio": "2024"}])";
  escribir(dos_anios);
  // Loaded from index 1. After the rewrite below, index 1 holds CIV 9/2020 and the 2024 cause
  // stands at index 2, so an update that trusted the loaded position would overwrite the wrong
  // cause.
  tramelio::EntradaSeguimiento de_2024 = tramelio::cargar_lista_seguimiento()[1];
  // Another writer put a cause before it meanwhile.
  escribir(R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025"},
              {"jurisdiccion": "CIV", "numero": "9", "anio": "2020"},
              {"jurisdiccion": "CCC", "numero": "1", "anio": "2024"}])");
  de_2024.ultimo_chequeo = "ahora";
  EXPECT_TRUE(tramelio::actualizar_causa_en_lista(de_2024));
  Registro lista = guardada();
  // Compared as a whole entry: the update must neither land here nor fill in missing keys of an
  // entry it was not asked to change.
  EXPECT_EQ(lista[0], comun::desde_texto_json(R"({"jurisdiccion": "CCC", "numero": "1", "anio": "2025"})"));
  EXPECT_EQ(lista[2]["ultimo_chequeo"], "ahora");

  escribir(dos_anios);
  // Built by hand, so it carries no position or stored content from a load. The cause alone has to
  // identify it, and the year decides: matching on court and number would stop at index 0, the
  // 2025 entry.
  tramelio::EntradaSeguimiento sin_cargar;
  sin_cargar.causa = {"CCC", "1", "2024"};
  sin_cargar.ultimo_chequeo = "después";
  EXPECT_TRUE(tramelio::actualizar_causa_en_lista(sin_cargar));
  lista = guardada();
  EXPECT_EQ(lista[0], comun::desde_texto_json(R"({"jurisdiccion": "CCC", "numero": "1", "anio": "2025"})"));
  EXPECT_EQ(lista[1]["ultimo_chequeo"], "después");
}

// Values given by the caller are stored instead of the defaults. A signature without a date is
// enough for the reference type to be "ultima_actuacion", and the missing date is stored as null,
// not as an empty string.
TEST_F(ListaSeguimiento, ReferenciaYCarpetaDadas) {
  pruebas::Guion guion({});
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CIV", "9", "2024"},
                                             .modo_alta = "descarga_completa",
                                             .ultima_actuacion = {.firma = "f"},
                                             .carpeta_causa = "/donde/esta",
                                             .seguimiento_inicializado = true});
  const Registro e = guardada()[0];
  EXPECT_EQ(e["ultima_referencia_tipo"], "ultima_actuacion");
  EXPECT_EQ(e["carpeta_causa"], "/donde/esta");
  EXPECT_EQ(e["seguimiento_inicializado"], true);
  EXPECT_TRUE(e["ultima_actuacion_fecha"].is_null());
}

// The two entries cover both ways of completing. The first has just its cause, so the rest gets
// defaults. The second already has a signature, from which the reference type and the initialised
// flag are derived; its empty folder is filled in, while its null "activa" stays null.
TEST_F(ListaSeguimiento, NormalizarCompletaSinTocarLoPresente) {
  escribir(R"([{"jurisdiccion": "CCC", "numero": "5", "anio": "2020"},
              {"jurisdiccion": "CIV", "numero": "6", "anio": "2021", "ultima_actuacion_firma": "x", "carpeta_causa": "",
               "activa": null}])");
  tramelio::normalizar_lista_seguimiento();
  const Registro lista = guardada();
  const Registro& a = lista[0];
  std::vector<std::string> claves;
  for (const auto& [k, v] : a.items()) claves.push_back(k);
  // Keys already present keep their place and the missing ones are appended after them, so this
  // order differs from that of a new entry. "fecha_alta" is not among them: completing does not
  // make up a date of addition, which leaves 16 keys against the 17 that an add writes.
  EXPECT_EQ(claves, (std::vector<std::string>{"jurisdiccion", "numero", "anio", "referencia", "modo_alta", "activa",
                                              "ultimo_chequeo", "ultima_actuacion_fecha", "ultima_actuacion_firma",
                                              "ultima_referencia_tipo", "resultado_opcion", "resultado_fila_index",
                                              "resultado_texto", "expediente_pendiente_seleccion", "carpeta_causa",
                                              "seguimiento_inicializado"}));
  EXPECT_EQ(a["ultima_referencia_tipo"], "sin_inicializar");
  EXPECT_EQ(a["seguimiento_inicializado"], false);
  EXPECT_EQ(a["carpeta_causa"], comun::rutas().SEGUIMIENTO_DIR + "/Ccc_5_2020");
  const Registro& b = lista[1];
  EXPECT_EQ(b["ultima_referencia_tipo"], "ultima_actuacion");
  EXPECT_EQ(b["seguimiento_inicializado"], true);
  EXPECT_TRUE(b["activa"].is_null());  // present keys are never changed
  EXPECT_EQ(b["carpeta_causa"], comun::rutas().SEGUIMIENTO_DIR + "/Civ_6_2021");

  // A complete list is not written again.
  const auto escrito = std::filesystem::last_write_time(comun::ruta(comun::rutas().LISTA_SEGUIMIENTO_FILE));
  const std::string antes = leer();
  tramelio::normalizar_lista_seguimiento();
  EXPECT_EQ(leer(), antes);
  // The write time catches a rewrite with identical bytes, which the text comparison above cannot
  // see.
  EXPECT_EQ(std::filesystem::last_write_time(comun::ruta(comun::rutas().LISTA_SEGUIMIENTO_FILE)), escrito);
}

// Both entries are the same cause and differ in their result text. The update changes that very
// text, so the entry has to be found by what was loaded and not by its new value.
TEST_F(ListaSeguimiento, ActualizarReemplazaLaEntradaCargadaYNoOtra) {
  escribir(R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "resultado_texto": "primero"},
              {"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "resultado_texto": "segundo",
               "nota": "a mano"}])");
  // Not const, because a successful update also refreshes what the entry remembers as stored. The
  // later update in this case depends on that.
  tramelio::EntradaSeguimiento segunda = tramelio::cargar_lista_seguimiento()[1];
  segunda.resultado_texto = "segundo, reabierto";
  EXPECT_TRUE(tramelio::actualizar_causa_en_lista(segunda));
  Registro lista = guardada();
  EXPECT_EQ(lista[0]["resultado_texto"], "primero");
  EXPECT_EQ(lista[1], tramelio::a_registro(segunda));
  // The saved entry has the keys it was loaded with and no others: the unknown key "nota"
  // survives, and no defaults are added for the absent ones. The order of the keys is kept too.
  EXPECT_EQ(comun::a_texto_json_linea(lista[1]), R"({"jurisdiccion": "CCC", "numero": "1", "anio": "2025", )"
                                                 R"("resultado_texto": "segundo, reabierto", "nota": "a mano"})");

  // The first entry was removed meanwhile: the loaded one (which the update
  // above made the stored one) is still found by its text.
  escribir("[" + lista[1].dump() + "]");
  segunda.ultimo_chequeo = "ahora";
  EXPECT_TRUE(tramelio::actualizar_causa_en_lista(segunda));
  EXPECT_EQ(guardada()[0]["ultimo_chequeo"], "ahora");

  // Removed: nothing is written.
  escribir("[]");
  EXPECT_FALSE(tramelio::actualizar_causa_en_lista(segunda));
  EXPECT_EQ(leer(), "[]");
}

// Entries of one cause without a result text (hand-made, or from older
// versions) are told apart by what never changes after the add: an update of
// one that was removed meanwhile never lands on its twin.
TEST_F(ListaSeguimiento, UnaEntradaQuitadaNoVuelveEnElLugarDeOtraDeLaMismaCausa) {
  // Alvarez is loaded from index 0, and after the rewrite Benitez stands at that index with the
  // same court, number and year. Position and cause both match, so the reference is what shows
  // that the loaded entry is gone.
  escribir(R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "referencia": "Alvarez"},
              {"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "referencia": "Benitez"}])");
  tramelio::EntradaSeguimiento alvarez = tramelio::cargar_lista_seguimiento()[0];
  escribir(R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "referencia": "Benitez"}])");
  const std::string antes = leer();
  alvarez.ultimo_chequeo = "ahora";
  EXPECT_FALSE(tramelio::actualizar_causa_en_lista(alvarez));
  EXPECT_EQ(leer(), antes);
}

// The console's removal takes out the entry the lawyer saw listed and
// confirmed, wherever it stands when the list is saved, and keeps what
// others wrote meanwhile: here the desktop removed the first entry and a
// check updated the third while the lawyer was answering.
TEST_F(ListaSeguimiento, QuitarSacaLaEntradaListadaYConservaLoQueCambioMientrasTanto) {
  escribir(R"([{"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "fecha_alta": "2025-03-01 09:00:00"},
              {"jurisdiccion": "CCC", "numero": "2", "anio": "2025", "fecha_alta": "2025-03-01 09:00:01"},
              {"jurisdiccion": "CCC", "numero": "3", "anio": "2025", "fecha_alta": "2025-03-01 09:00:02"}])");
  // In this state the second place holds cause 3. Applying the option "2" to the list as it is at
  // saving time would remove the wrong cause.
  const std::string mientras_tanto =
      R"([{"jurisdiccion": "CCC", "numero": "2", "anio": "2025", "fecha_alta": "2025-03-01 09:00:01"},)"
      R"({"jurisdiccion": "CCC", "numero": "3", "anio": "2025", "fecha_alta": "2025-03-01 09:00:02",)"
      R"("ultimo_chequeo": "2025-03-14 08:00:00"}])";
  pruebas::Guion salida({});
  std::vector<std::string> preguntas;
  // Replaces the scripted input with a function, because the file has to change between the second
  // question and its answer. The previous input is kept so that it can be put back.
  const comun::Entrada del_guion = comun::instalar_entrada_visible([&](const std::string& pregunta) {
    preguntas.push_back(pregunta);
    if (preguntas.size() == 1) return std::string("2");
    // The first question asks for the option and returned above; this is the confirmation. By now
    // the entry has been chosen from the old list, and the file changes before the removal is
    // saved.
    escribir(mientras_tanto);  // while the lawyer reads the question
    return std::string("s");
  });
  tramelio::quitar_causa_lista_seguimiento();
  // The function holds references to locals of this case, so it must not stay installed after they
  // are gone.
  comun::instalar_entrada_visible(del_guion);
  ASSERT_EQ(preguntas.size(), 2u);
  EXPECT_EQ(preguntas[1], "¿Seguro que querés quitar CCC 2/2025 de la lista de seguimiento? (s/n): ");
  const Registro lista = guardada();
  ASSERT_EQ(lista.size(), 1u) << lista.dump();
  // Cause 3 is left with the check date the other writer gave it, so the removal worked on the
  // current file and did not save back the list it had shown.
  EXPECT_EQ(lista[0]["numero"], "3");
  EXPECT_EQ(lista[0]["ultimo_chequeo"], "2025-03-14 08:00:00");
  EXPECT_NE(salida.salida().find("Causa quitada de la lista de seguimiento."), std::string::npos);

  // Already gone: nothing is written, and the lawyer is told.
  const tramelio::EntradaSeguimiento segunda = tramelio::cargar_lista_seguimiento()[0];
  // The entry was loaded while it was still in the file, so the removal below gets a valid entry
  // that no longer has a counterpart.
  escribir("[]");
  EXPECT_FALSE(tramelio::quitar_causa_de_lista(segunda));
  EXPECT_EQ(leer(), "[]");
}

// Every operation refuses a broken list with one message that names the
// file and the way out, and none of them writes over it.
TEST_F(ListaSeguimiento, UnaListaIlegibleSeNombraYNuncaSeSobrescribe) {
  const std::string ruta = comun::rutas().LISTA_SEGUIMIENTO_FILE;
  const std::string salida = ". La dejé como estaba. Corregila, o movela a otra carpeta y Quelvo arma una lista "
                             "nueva, vacía, la próxima vez que arranque.";
  // Each kind of broken content with the reason the message must give. Columns count from 1: in
  // the first text the bare word starts at character 22, and in the fifth the number 1e400, beyond
  // the range of a double, starts at character 23. The message gives the place and not the
  // offending text.
  const struct {
    const char* etiqueta;
    std::string contenido;
    std::string problema;
  } kArchivos[] = {
      {"no es JSON", "[{\"numero\": \"16351\", clave-del-archivo}]", "no es JSON válido (línea 1, columna 22)"},
      {"no es una lista", R"({"jurisdiccion": "CCC"})", "no contiene una lista de causas"},
      {"vacío", "", "está vacío"},
      {"cien mil listas anidadas", std::string(100000, '[') + std::string(100000, ']'),
       "tiene listas u objetos anidados a más de 64 niveles"},
      {"un número que no cabe en un double", R"([{"resultado_opcion": 1e400}])",
       "tiene un número demasiado grande (línea 1, columna 23)"},
      {"bytes que no son texto", "\xff\xff\xff\xff", "no es JSON válido (línea 1, columna 1)"},
  };
  // The operations that read the list, as functions of one shape so that every broken file is run
  // against every one of them: 6 files by 4 operations, 24 combinations.
  const struct {
    const char* etiqueta;
    std::function<void()> operacion;
  } kOperaciones[] = {
      {"cargar", [] { tramelio::cargar_lista_seguimiento(); }},
      {"normalizar", [] { tramelio::normalizar_lista_seguimiento(); }},
      {"agregar", [] { tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "1", "2025"}}); }},
      {"actualizar",
       [] {
         // An incomplete entry is enough here, since the broken list must be reported before any
         // search for a match.
         tramelio::EntradaSeguimiento entrada{.causa = {"CCC"}};
         tramelio::actualizar_causa_en_lista(entrada);
       }},
  };
  pruebas::Guion silencio({});
  for (const auto& a : kArchivos) {
    escribir(a.contenido);
    for (const auto& o : kOperaciones) {
      SCOPED_TRACE(std::string(a.etiqueta) + ", " + o.etiqueta);
      try {
        o.operacion();
        // Reached when the operation returns without throwing. The failure is not fatal, so the
        // remaining combinations still run.
        ADD_FAILURE() << "debía fallar";
      } catch (const tramelio::ArchivoEstadoIlegible& e) {
        EXPECT_EQ(std::string(e.what()), "No pude leer la lista de seguimiento (" + ruta + "): " + a.problema + salida);
      }
      // Checked after each operation and not once at the end. The content is planted once per
      // file, so this also guarantees that the next operation meets the same broken text.
      EXPECT_EQ(leer(), a.contenido);
    }
  }
}

// Entries that are no causes (a hand edit, another program's file): named by
// their place and why, passed over by every operation, never given a folder,
// and written back as they were, where they were, when a save happens.
TEST_F(ListaSeguimiento, LasEntradasQueNoSonCausasSeNombranSeSalteanYSeConservan) {
  const std::string ruta = comun::rutas().LISTA_SEGUIMIENTO_FILE;
  // The folder listing further down has to show what this case created, not what earlier cases
  // left there.
  std::filesystem::remove_all(comun::ruta(comun::rutas().SEGUIMIENTO_DIR));
  escribir(R"([1, {"jurisdiccion": "CCC", "numero": "1", "anio": "2025"}, "CCC 2/2025", null, [1, 2], true,
              {"numero": "3", "anio": "2025"}, {"jurisdiccion": 5, "numero": "4", "anio": "2025"},
              {"jurisdiccion": "CIV", "numero": "  ", "anio": "2025"}, {"jurisdiccion": "CIV", "numero": "6"},
              {"jurisdiccion": "CIV", "numero": "7", "anio": "2024"}])");
  // Places count from 1, as the lawyer would count them in the file. The eleven entries hold two
  // causes, at places 2 and 11, which is why those numbers are absent here. A field that is
  // missing, one of another type and one with just blanks get different reasons.
  const std::vector<std::pair<std::size_t, std::string>> kIlegibles = {
      {1, "es un número, no una causa"},
      {3, "es un texto, no una causa"},
      {4, "es un valor vacío (null), no una causa"},
      {5, "es una lista, no una causa"},
      {6, "es un valor verdadero o falso, no una causa"},
      {7, "le falta la jurisdicción"},
      {8, "la jurisdicción no es un texto"},
      {9, "el número está vacío"},
      {10, "le falta el año"},
  };
  const Registro original = guardada();
  // The junk of the file, by position, as it must stay.
  const auto basura_de = [&](const Registro& lista, std::size_t desde) {
    std::vector<Registro> basura;
    for (std::size_t i = desde; i < lista.size(); ++i) {
      if (tramelio::por_que_no_es_causa(lista[i])) basura.push_back(lista[i]);
    }
    return basura;
  };
  const std::vector<Registro> basura = basura_de(original, 0);
  // Ties the predicate used to collect the junk to the expected list, so that the comparison at
  // the end cannot pass with an incomplete collection.
  ASSERT_EQ(basura.size(), kIlegibles.size());

  std::vector<std::pair<std::size_t, std::string>> ilegibles;
  for (const tramelio::EntradaIlegible& e : tramelio::entradas_ilegibles_lista_seguimiento()) {
    ilegibles.emplace_back(e.posicion, e.motivo);
  }
  EXPECT_EQ(ilegibles, kIlegibles);
  EXPECT_EQ(tramelio::aviso_entrada_ilegible({8, "la jurisdicción no es un texto"}),
            "No pude leer la entrada 8 de la lista de seguimiento (" + ruta +
                "): la jurisdicción no es un texto. La dejé como estaba y la salteo; corregila o quitala a mano.");

  const std::vector<tramelio::EntradaSeguimiento> causas = tramelio::cargar_lista_seguimiento();
  ASSERT_EQ(causas.size(), 2u);
  EXPECT_EQ(causas[0].causa.numero, "1");
  // Unlike the places in the notices, this position counts from 0 and refers to the whole file,
  // junk included: the second cause loaded is at index 10, not 1.
  EXPECT_EQ(causas[0].posicion, 1u);
  EXPECT_EQ(causas[1].causa.numero, "7");
  EXPECT_EQ(causas[1].posicion, 10u);

  // Normalising completes the two causes only; the junk keeps its values and places.
  tramelio::normalizar_lista_seguimiento();
  Registro lista = guardada();
  ASSERT_EQ(lista.size(), original.size());
  for (std::size_t i = 0; i < lista.size(); ++i) {
    // The indexes of the two causes, the entries that completing is allowed to change.
    if (i == 1 || i == 10) continue;
    EXPECT_EQ(lista[i], original[i]) << i;
  }
  std::set<std::string> carpetas;
  for (const auto& c : std::filesystem::directory_iterator(comun::ruta(comun::rutas().SEGUIMIENTO_DIR))) {
    carpetas.insert(c.path().filename().string());
  }
  // An exact set, so a folder made for any junk entry would show up here as an extra name.
  EXPECT_EQ(carpetas, (std::set<std::string>{"Ccc_1_2025", "Civ_7_2024"}));

  // Nothing left to complete: nothing is written.
  const std::string antes = leer();
  tramelio::normalizar_lista_seguimiento();
  EXPECT_EQ(leer(), antes);

  // An add compares with the causes only and keeps the junk; an update and a
  // removal find their entry among the causes, never in the junk.
  pruebas::Guion silencio({});
  // The file has a CIV 6 entry with no year, which is junk, so it does not make this add a
  // duplicate. The new cause goes to the end, at index 11.
  EXPECT_TRUE(tramelio::agregar_causa_lista_seguimiento({.causa = {"CIV", "6", "2025"}, .carpeta_causa = "/x"}));
  // Indexes here are among the causes: 0 is CCC 1/2025, 1 is CIV 7/2024 and 2 is the cause just
  // added.
  tramelio::EntradaSeguimiento siete = tramelio::cargar_lista_seguimiento()[1];
  siete.ultimo_chequeo = "ahora";
  EXPECT_TRUE(tramelio::actualizar_causa_en_lista(siete));
  EXPECT_TRUE(tramelio::quitar_causa_de_lista(tramelio::cargar_lista_seguimiento()[0]));
  lista = guardada();
  EXPECT_EQ(basura_de(lista, 0), basura);
  EXPECT_EQ(lista[0], original[0]);
  ASSERT_EQ(lista.size(), original.size());
  // Removing CCC 1/2025 from index 1 moved the later entries up one place: CIV 7/2024 went from 10
  // to 9 and the added CIV 6/2025 from 11 to 10. The size is again 11, after one add and one
  // removal.
  EXPECT_EQ(lista[9]["ultimo_chequeo"], "ahora");
  EXPECT_EQ(lista[10]["numero"], "6");
}

// The console's screens number the causes among themselves and name the junk;
// an option number never reaches an entry that is no cause.
TEST_F(ListaSeguimiento, LaConsolaListaYQuitaSoloCausas) {
  const std::string ruta = comun::rutas().LISTA_SEGUIMIENTO_FILE;
  // The one cause is the second entry of the file but number 1 on the screen. The notices keep
  // using the place in the file, 1 and 3.
  escribir(R"([1, {"jurisdiccion": "CCC", "numero": "1", "anio": "2025", "carpeta_causa": "/x"},
              {"jurisdiccion": "", "numero": "", "anio": ""}])");
  const std::string aviso_1 = "No pude leer la entrada 1 de la lista de seguimiento (" + ruta +
                              "): es un número, no una causa. La dejé como estaba y la salteo; corregila o quitala a "
                              "mano.";
  const std::string aviso_3 = "No pude leer la entrada 3 de la lista de seguimiento (" + ruta +
                              "): la jurisdicción está vacía. La dejé como estaba y la salteo; corregila o quitala a "
                              "mano.";
  {
    pruebas::Guion guion({});
    tramelio::ver_lista_seguimiento();
    // The notices come after the numbered causes, so they do not interrupt the numbering the
    // lawyer chooses from.
    EXPECT_EQ(guion.lineas(), (std::vector<std::string>{"", "=== LISTA DE SEGUIMIENTO ===",
                                                        "1. CCC 1/2025 | alta: manual | seguimiento: sin inicializar | "
                                                        "expediente: definido | ACTIVA",
                                                        aviso_1, aviso_3}));
  }
  const std::string antes = leer();
  {
    // "2" is the place of the cause in the file, yet just one cause is listed, so the option is
    // out of range. The script holds no confirmation because none should be asked for.
    pruebas::Guion guion({"2"});
    tramelio::quitar_causa_lista_seguimiento();
    EXPECT_EQ(guion.lineas().back(), "Opción inválida.");
  }
  EXPECT_EQ(leer(), antes);
  {
    pruebas::Guion guion({"1", "s"});
    tramelio::quitar_causa_lista_seguimiento();
    EXPECT_EQ(guion.lineas().back(), "Causa quitada de la lista de seguimiento.");
  }
  EXPECT_EQ(guardada(), comun::desde_texto_json(R"([1, {"jurisdiccion": "", "numero": "", "anio": ""}])"));
  {
    pruebas::Guion guion({});
    tramelio::ver_lista_seguimiento();
    tramelio::chequear_causas_lista_seguimiento();
    // With the cause removed, the entry with empty fields moved from place 3 to place 2, and its
    // notice has to follow.
    const std::string sin_causas = "No pude leer la entrada 2 de la lista de seguimiento (" + ruta +
                                   "): la jurisdicción está vacía. La dejé como estaba y la salteo; corregila o "
                                   "quitala a mano.";
    EXPECT_EQ(guion.lineas(),
              (std::vector<std::string>{"", "No hay causas en la lista de seguimiento.", aviso_1, sin_causas, "",
                                        "No hay causas activas en la lista de seguimiento.", aviso_1, sin_causas}));
  }
  // No folder may appear under the name made of placeholders for the three empty fields of the
  // last entry.
  EXPECT_FALSE(comun::existe(comun::unir_ruta(comun::rutas().SEGUIMIENTO_DIR, "SIN_TEXTO_SIN_TEXTO_SIN_TEXTO")));
}

// A check with nothing to check writes no report: it says so, and what the
// window shows after it is that, never the report an earlier run left.
TEST_F(ListaSeguimiento, UnChequeoSinNadaQueRevisarNoDevuelveElReporteDeOtraCorrida) {
  // A finished report of the same kind has to exist first; without it, returning no report would
  // prove nothing about older ones being passed off as new.
  tramelio::asegurar_estructura();
  tramelio::Reporte anterior = tramelio::iniciar_reporte(tramelio::kReporteSeguimiento);
  pruebas::Guion guion({});
  tramelio::terminar_reporte(anterior, tramelio::a_registro(tramelio::ResumenSeguimiento{.causas_totales = 4}));
  // Confirms that the earlier report can be found by its title, which is what makes the checks
  // below meaningful.
  ASSERT_TRUE(tramelio::obtener_ultimo_reporte("Chequear causas en seguimiento"));
  tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", "1", "2025"}});
  Registro lista = guardada();
  // Pauses the only cause by editing the file, so the list is not empty but has nothing active to
  // check.
  lista[0]["activa"] = false;
  comun::guardar_json(comun::rutas().LISTA_SEGUIMIENTO_FILE, lista);

  const struct {
    const char* caso;
    std::function<tramelio::ReporteDeCorrida()> chequear;
    const char* motivo;
  } casos[] = {
      {"toda la lista, con la única causa pausada", [] { return tramelio::chequear_causas_lista_seguimiento(); },
       "no hay causas activas"},
      {"una causa, sin causa", [] { return tramelio::chequear_una_causa_lista_seguimiento(std::nullopt); },
       "no se recibió ninguna causa"},
  };
  for (const auto& c : casos) {
    // Created anew in each round, before the check runs, so that it catches the closing event of
    // this run and the count below does not include the previous round.
    const pruebas::EventosDeProgreso eventos;
    const tramelio::ReporteDeCorrida corrida = c.chequear();
    EXPECT_FALSE(corrida.ruta_json) << c.caso;
    EXPECT_EQ(corrida.sin_reporte, c.motivo) << c.caso;
    // Asking for the report of this run yields nothing, even though the earlier one is still on
    // disk.
    EXPECT_FALSE(tramelio::leer_reporte_de_corrida(corrida)) << c.caso;
    const auto fin = eventos.de_tipo<tramelio::progreso::TareaTerminada>();
    ASSERT_EQ(fin.size(), 1u) << c.caso;
    // Having nothing to check is a completed task and not a failed one; the reason travels as its
    // message.
    EXPECT_EQ(fin[0].fin, tramelio::progreso::FinTarea::completa) << c.caso;
    EXPECT_EQ(fin[0].mensaje, c.motivo) << c.caso;
  }
}

// Two processes, each with two threads, add causes at once: none is lost.
TEST_F(ListaSeguimiento, EscritoresConcurrentesNoPierdenCambios) {
  // With two processes of two threads each, 4 × 25 = 100 adds compete for one file. The prefixes
  // ("hijoa", "hijob", "padrea", "padreb") make every number different, so none is refused as a
  // duplicate and any shortfall is a lost write.
  constexpr int kPorHilo = 25;
  pruebas::Guion silencio({});
  const auto agregar = [](const std::string& prefijo) {
    for (int i = 0; i < kPorHilo; ++i) {
      tramelio::agregar_causa_lista_seguimiento(
          {.causa = {"CCC", prefijo + std::to_string(i), "2025"}, .carpeta_causa = "/x"});
    }
  };
  const auto dos_hilos = [&](const std::string& proceso) {
    std::thread a(agregar, proceso + "a");
    std::thread b(agregar, proceso + "b");
    a.join();
    b.join();
  };
  // The fork comes before either process starts its threads. A fork copies only the calling
  // thread, so a lock held by another thread at that moment would stay locked in the child.
  const pid_t hijo = ::fork();
  // The child leaves through _exit, so it does not go on to run the rest of the tests or the
  // parent's cleanup.
  if (hijo == 0) {
    dos_hilos("hijo");
    ::_exit(0);
  }
  dos_hilos("padre");
  // The parent waits for the child before counting; otherwise the child could still be adding
  // causes when the list is read.
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  EXPECT_EQ(tramelio::cargar_lista_seguimiento().size(), 4u * kPorHilo);
}

// The tabs of a check store their causes at once, each the entry it loaded,
// over and over: every entry ends with its own last change and none of
// another thread's, and the list is whole.
TEST_F(ListaSeguimiento, PestanasQueGuardanASuVezNoSePisan) {
  constexpr int kHilos = 4;
  constexpr int kPorHilo = 3;
  constexpr int kVueltas = 10;
  pruebas::Guion silencio({});
  for (int i = 0; i < kHilos * kPorHilo; ++i) {
    tramelio::agregar_causa_lista_seguimiento({.causa = {"CCC", std::to_string(100 + i), "2025"}, .carpeta_causa = "/x"});
  }
  // One vector for all the threads, without a lock: each thread touches its own three elements,
  // and the vector does not change size while they run.
  std::vector<tramelio::EntradaSeguimiento> cargadas = tramelio::cargar_lista_seguimiento();
  {
    // The inner block matters: destroying the jthreads joins them, so every save has finished
    // before the list is read again.
    std::vector<std::jthread> pestanas;
    for (int h = 0; h < kHilos; ++h) {
      // The thread number is captured by value because the loop goes on changing it while the
      // threads run.
      pestanas.emplace_back([&cargadas, h] {
        for (int v = 1; v <= kVueltas; ++v) {
          // Thread h owns the entries from h × 3 up to, but not including, (h + 1) × 3; thread 1,
          // for example, updates entries 3, 4 and 5.
          for (int j = h * kPorHilo; j < (h + 1) * kPorHilo; ++j) {
            tramelio::EntradaSeguimiento& e = cargadas[static_cast<std::size_t>(j)];
            // The signature names both the entry and the round, so a value saved by another thread
            // or left from an earlier round can be recognised. Entry 4 must end with "firma 4/10".
            e.ultima_actuacion = {"2025-03-" + std::to_string(v), "firma " + std::to_string(j) + "/" + std::to_string(v)};
            // The same object is saved ten times without loading it again, so each update has to
            // find the entry as the previous one stored it, while other threads rewrite the file
            // in between.
            EXPECT_TRUE(tramelio::actualizar_causa_en_lista(e));
          }
        }
      });
    }
  }
  const std::vector<tramelio::EntradaSeguimiento> guardadas = tramelio::cargar_lista_seguimiento();
  ASSERT_EQ(guardadas.size(), static_cast<std::size_t>(kHilos * kPorHilo));
  for (std::size_t j = 0; j < guardadas.size(); ++j) {
    // The order of the adds must survive the 120 competing saves: index j still holds the cause
    // numbered 100 + j.
    EXPECT_EQ(guardadas[j].causa.numero, std::to_string(100 + j));
    EXPECT_EQ(guardadas[j].ultima_actuacion.firma,
              "firma " + std::to_string(j) + "/" + std::to_string(kVueltas));
  }
}

}  // namespace
