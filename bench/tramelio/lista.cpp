// bench_lista: the watch-list store on a list of 10 000 entries: the add of
// one more cause, the update of one entry that a check loaded, the
// normalisation of a list that needs nothing and of one that lacks a key,
// and the peak memory of the process. Every operation reads and rewrites the
// whole file under its lock, as every writer of the list does.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/json.h"
#include "comun/rutas.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/seguimiento.h"

namespace {

using comun::Registro;

constexpr int kRepeticionesPorDefecto = 5;
constexpr int kEntradas = 10000;
constexpr double kObjetivoMs = 50;

// An entry as a check leaves it: every key, a reference and a result text
// of the portal's length.
Registro entrada(int i) {
  // Gives 10000 to 19999, so no two entries share a number.
  const std::string numero = std::to_string(10000 + i);
  return Registro{
      {"jurisdiccion", "CCC"},
      {"numero", numero},
      {"anio", "2025"},
      {"referencia", "Pérez c/ Gómez s/ daños " + numero},
      {"fecha_alta", "2025-03-01 09:00:00"},
      {"modo_alta", "manual"},
      {"activa", true},
      {"ultimo_chequeo", "2025-03-14 08:00:01"},
      {"ultima_referencia_tipo", "ultima_actuacion"},
      {"ultima_actuacion_fecha", "2025-03-05"},
      {"ultima_actuacion_firma", "2025-03-05|AUTOS A SENTENCIA|VER DESCARGAR 05/03/2025 SECRETARIA N. 23 DESPACHO "
                                 "DETALLE: AUTOS A SENTENCIA FIRMADO POR: DRA. MARIANA ROSSI"},
      {"resultado_opcion", 1},
      {"resultado_fila_index", 5},
      {"resultado_texto", "CCC 0" + numero + "/2025\tJUZGADO NACIONAL EN LO CRIMINAL Y CORRECCIONAL NRO. 12\tPEREZ, "
                                             "JUAN CARLOS s/ ROBO\tEN TRAMITE\t05/03/2025"},
      {"expediente_pendiente_seleccion", false},
      {"carpeta_causa", "/home/abogada/Documents/Quelvo/descargas/seguimiento/Ccc_" + numero + "_2025__Pérez C Gómez"},
      {"seguimiento_inicializado", true}};
}

// Writes the file directly, outside the timings. Adding the entries one by one would rewrite the
// whole list 10 000 times.
void escribir_lista(const Registro& lista) { comun::guardar_json(comun::rutas().LISTA_SEGUIMIENTO_FILE, lista); }

// Wall time, so waits for the disk and for the file's lock count as well as the work.
double ms_de(const std::function<void()>& operacion) {
  const auto inicio = bench_tramelio::Reloj::now();
  operacion();
  return bench_tramelio::ms_entre(inicio, bench_tramelio::Reloj::now());
}

// Each round puts a known list on disk before the operations it times, so the rounds measure the
// same work and the list does not grow from one to the next.
void correr(int repeticiones, bench_tramelio::SalidaDelMotor&) {
  const bench_tramelio::EntornoMotor entorno("1");
  tramelio::asegurar_estructura();
  Registro completa = Registro::array();
  for (int i = 0; i < kEntradas; ++i) completa.push_back(entrada(i));
  Registro incompleta = completa;
  // One key missing from entry 5000, halfway down, is all that tells this list from the complete
  // one.
  incompleta[kEntradas / 2].erase("expediente_pendiente_seleccion");

  std::vector<double> agregar, actualizar, normalizar_nada, normalizar_una, cargar;
  for (int r = 0; r < repeticiones; ++r) {
    escribir_lista(completa);
    agregar.push_back(ms_de([&] {
      // The entries are all CCC with five-digit numbers, so CIV 900000 and up is a new cause each
      // time and not a duplicate.
      tramelio::agregar_causa_lista_seguimiento({.causa = {"CIV", std::to_string(900000 + r), "2024", ""},
                                                 .carpeta_causa = std::string("/tmp/no-se-crea")});
    }));
    // Drops the cause just added, so the load and the update work on exactly 10 000 entries.
    escribir_lista(completa);
    std::vector<tramelio::EntradaSeguimiento> lista;
    cargar.push_back(ms_de([&] { lista = tramelio::cargar_lista_seguimiento(); }));
    // A copy, not a reference, because the list it comes from is emptied on the next line. The
    // update receives this entry alone.
    tramelio::EntradaSeguimiento del_medio = lista[kEntradas / 2];
    lista.clear();
    // Differs from the 2025-03-14 date in the file, so the update has a changed value to store;
    // round 3 writes 08:00:03.
    del_medio.ultimo_chequeo = "2025-03-15 08:00:0" + std::to_string(r);
    actualizar.push_back(ms_de([&] { tramelio::actualizar_causa_en_lista(del_medio); }));
    // Has to run before the incomplete list is written below, while the file still has every key
    // in every entry.
    normalizar_nada.push_back(ms_de([] { tramelio::normalizar_lista_seguimiento(); }));
    // The update and the normalisation above need the complete list, so the swap comes last; the
    // next round writes the complete one again.
    escribir_lista(incompleta);
    normalizar_una.push_back(ms_de([] { tramelio::normalizar_lista_seguimiento(); }));
    bench_tramelio::avisar_avance("ronda", r + 1, repeticiones, bench_tramelio::cifra(actualizar.back(), "ms la actualización"));
  }
  // Measured on the file the last normalisation left, and divided by 1 048 576 to give MiB.
  const double mib = static_cast<double>(comun::leer_archivo(comun::rutas().LISTA_SEGUIMIENTO_FILE).size()) / (1024.0 * 1024.0);
  // The figures are for the whole process, so they include the two full lists this function keeps
  // in memory throughout, besides what the store itself uses.
  const bench_tramelio::Memoria memoria = bench_tramelio::memoria_del_proceso();

  std::printf("\nbench_lista: lista de seguimiento de %d entradas (%.1f MiB), %d rondas; cada operación lee y\n"
              "reescribe el archivo entero bajo su bloqueo.\n\n",
              kEntradas, mib, repeticiones);
  // Judges the median of the rounds, so one slow round does not decide the verdict. The text is
  // returned as a string because the buffer ends with the call.
  const auto objetivo = [](const std::vector<double>& v) {
    char texto[64];
    std::snprintf(texto, sizeof texto, "objetivo: < %.0f ms → %s", kObjetivoMs,
                  bench_tramelio::veredicto(bench_tramelio::mediana(v) < kObjetivoMs).c_str());
    return std::string(texto);
  };
  bench_tramelio::imprimir_cifra("agregar una causa", agregar, "ms", objetivo(agregar));
  bench_tramelio::imprimir_cifra("actualizar la entrada que cargó un chequeo", actualizar, "ms", objetivo(actualizar));
  bench_tramelio::imprimir_cifra("normalizar una lista completa (sólo la lee)", normalizar_nada, "ms",
                                 objetivo(normalizar_nada));
  bench_tramelio::imprimir_cifra("normalizar una lista a la que le falta una clave", normalizar_una, "ms",
                                 objetivo(normalizar_una));
  // Shown for reference only; the target applies to the four operations above.
  bench_tramelio::imprimir_cifra("cargar la lista entera (al empezar un chequeo)", cargar, "ms", "referencia");
  std::printf("  pico de memoria (VmHWM): %.1f MiB, residente al final %.1f MiB\n", memoria.pico_mib,
              memoria.residente_mib);
}

}  // namespace

int main(int argc, char** argv) {
  // No texts to mark: the times here are taken around the calls, not from the engine's output.
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {}, correr);
}
