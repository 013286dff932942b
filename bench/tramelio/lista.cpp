// bench_lista: the watch-list store on a list of 10 000 entries: the add of
// one more cause, the update of one entry that a check loaded, the
// normalisation of a list that needs nothing and of one that lacks a key,
// and the peak memory of the process. Every operation reads the whole file
// under its lock and writes it whole, as every writer of the list does.
//
// Measured twice: in a program that has read the list already (as the
// console and the desktop have, by normalising it at start), and as the
// first operation after another writer changed the file, which parses it
// whole. The whole file's write, with its flush to the disk and without it,
// is measured apart: the flush is the part no store can skip.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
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

// Another writer: the file replaced behind the store's back.
void escribir_lista(const Registro& lista) { comun::guardar_json(comun::rutas().LISTA_SEGUIMIENTO_FILE, lista); }

// The atomic replace without its flush: what the write costs the disk aside.
void escribir_sin_vaciar(const std::string& ruta, const std::string& texto) {
  const std::string temporal = ruta + ".sin_vaciar";
  const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const bool escrito = fd >= 0 && ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
  if (fd >= 0) ::close(fd);
  if (!escrito) throw std::runtime_error("no pude escribir " + temporal);
  std::rename(temporal.c_str(), ruta.c_str());
}

double ms_de(const std::function<void()>& operacion) {
  const auto inicio = bench_tramelio::Reloj::now();
  operacion();
  return bench_tramelio::ms_entre(inicio, bench_tramelio::Reloj::now());
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor&) {
  const bench_tramelio::EntornoMotor entorno("1");
  tramelio::asegurar_estructura();
  Registro completa = Registro::array();
  for (int i = 0; i < kEntradas; ++i) completa.push_back(entrada(i));
  Registro incompleta = completa;
  incompleta[kEntradas / 2].erase("expediente_pendiente_seleccion");

  const std::string& ruta = comun::rutas().LISTA_SEGUIMIENTO_FILE;
  const auto agregar_una = [](const std::string& numero) {
    tramelio::agregar_causa_lista_seguimiento(
        {.causa = {"CIV", numero, "2024", ""}, .carpeta_causa = std::string("/tmp/no-se-crea")});
  };
  std::vector<double> agregar, actualizar, normalizar_nada, agregar_frio, actualizar_frio, normalizar_nada_frio,
      normalizar_una, cargar, con_vaciado, sin_vaciado;
  for (int r = 0; r < repeticiones; ++r) {
    // The first operation after another writer.
    escribir_lista(completa);
    agregar_frio.push_back(ms_de([&] { agregar_una(std::to_string(800000 + r)); }));
    escribir_lista(completa);
    normalizar_nada_frio.push_back(ms_de([] { tramelio::normalizar_lista_seguimiento(); }));
    escribir_lista(incompleta);
    normalizar_una.push_back(ms_de([] { tramelio::normalizar_lista_seguimiento(); }));

    // A program that has read the list: the start's normalisation, then the check's load.
    escribir_lista(completa);
    tramelio::normalizar_lista_seguimiento();
    std::vector<tramelio::EntradaSeguimiento> lista;
    cargar.push_back(ms_de([&] { lista = tramelio::cargar_lista_seguimiento(); }));
    // The check holds what it loaded while it updates entries.
    tramelio::EntradaSeguimiento del_medio = lista[kEntradas / 2];
    tramelio::EntradaSeguimiento otra = lista[kEntradas / 3];
    del_medio.ultimo_chequeo = "2025-03-15 08:00:0" + std::to_string(r);
    actualizar.push_back(ms_de([&] { tramelio::actualizar_causa_en_lista(del_medio); }));
    agregar.push_back(ms_de([&] { agregar_una(std::to_string(900000 + r)); }));
    normalizar_nada.push_back(ms_de([] { tramelio::normalizar_lista_seguimiento(); }));
    // Freeing the loaded list leaves the allocator to gather its pieces at the
    // next allocation: done here, not inside the next figure.
    lista.clear();
    lista.shrink_to_fit();
    ::malloc_trim(0);

    // An update after another writer: the check's load, then a change behind its back.
    const std::string escrito = comun::leer_archivo(ruta);
    escribir_lista(completa);
    otra.ultimo_chequeo = "2025-03-15 09:00:0" + std::to_string(r);
    actualizar_frio.push_back(ms_de([&] { tramelio::actualizar_causa_en_lista(otra); }));

    // The whole file's write alone, with the flush and without it, one after the other.
    con_vaciado.push_back(ms_de([&] { comun::escribir_archivo_atomico(ruta, escrito); }));
    sin_vaciado.push_back(ms_de([&] { escribir_sin_vaciar(ruta, escrito); }));
    bench_tramelio::avisar_avance("ronda", r + 1, repeticiones, bench_tramelio::cifra(actualizar.back(), "ms la actualización"));
  }
  const double mib = static_cast<double>(comun::leer_archivo(comun::rutas().LISTA_SEGUIMIENTO_FILE).size()) / (1024.0 * 1024.0);
  const bench_tramelio::Memoria memoria = bench_tramelio::memoria_del_proceso();

  std::printf("\nbench_lista: lista de seguimiento de %d entradas (%.1f MiB), %d rondas; cada operación lee el\n"
              "archivo entero bajo su bloqueo y, si cambia algo, lo escribe entero (temporal, vaciado al disco,\n"
              "renombre).\n\n",
              kEntradas, mib, repeticiones);
  const auto objetivo = [](const std::vector<double>& v) {
    char texto[64];
    std::snprintf(texto, sizeof texto, "objetivo: < %.0f ms → %s", kObjetivoMs,
                  bench_tramelio::veredicto(bench_tramelio::mediana(v) < kObjetivoMs).c_str());
    return std::string(texto);
  };
  std::printf("En un programa que ya leyó la lista (al arrancar la normaliza):\n");
  bench_tramelio::imprimir_cifra("agregar una causa", agregar, "ms", objetivo(agregar));
  bench_tramelio::imprimir_cifra("actualizar la entrada que cargó un chequeo", actualizar, "ms", objetivo(actualizar));
  bench_tramelio::imprimir_cifra("normalizar una lista completa (sólo la lee)", normalizar_nada, "ms",
                                 objetivo(normalizar_nada));
  bench_tramelio::imprimir_cifra("cargar la lista entera (al empezar un chequeo)", cargar, "ms", "referencia");
  std::printf("La primera operación después de que otro escribió el archivo (lo interpreta entero):\n");
  bench_tramelio::imprimir_cifra("agregar una causa", agregar_frio, "ms", objetivo(agregar_frio));
  bench_tramelio::imprimir_cifra("actualizar la entrada que cargó un chequeo", actualizar_frio, "ms",
                                 objetivo(actualizar_frio));
  bench_tramelio::imprimir_cifra("normalizar una lista completa (sólo la lee)", normalizar_nada_frio, "ms",
                                 objetivo(normalizar_nada_frio));
  bench_tramelio::imprimir_cifra("normalizar una lista a la que le falta una clave", normalizar_una, "ms",
                                 objetivo(normalizar_una));
  std::printf("Escribir el archivo entero, solo (parte de cada operación que cambia algo):\n");
  bench_tramelio::imprimir_cifra("con el vaciado al disco (como escribe la lista)", con_vaciado, "ms", "referencia");
  bench_tramelio::imprimir_cifra("sin el vaciado al disco", sin_vaciado, "ms", "referencia");
  std::printf("  pico de memoria (VmHWM): %.1f MiB, residente al final %.1f MiB\n", memoria.pico_mib,
              memoria.residente_mib);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {}, correr);
}
