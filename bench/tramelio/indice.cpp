// bench_indice: the cause folder's index on a case file of 2 000 proceedings.
//
// 1. What writing the manifest and its page adds to the end of a walk: the
//    walk's last write merges the rows that settled after the last page into
//    a manifest that already holds the rest (read, merge, write both files
//    under the folder's lock); beside it, all 2 000 rows into an empty
//    folder at once.
// 2. The check of a folder of 2 000 documents, in MB/s, beside `sha256sum`
//    on the same files in the same run (both with the files in the page
//    cache, each run twice and alternated): the check is meant to be bound
//    by reading the files, as sha256sum is.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "comun/archivos.h"
#include "comun/cripto.h"
#include "soporte.h"
#include "tramelio/acceso.h"
#include "tramelio/indice.h"

namespace {

constexpr int kRepeticionesPorDefecto = 5;
constexpr int kActuaciones = 2000;
constexpr int kUltimasDelRecorrido = 30;  // rows whose documents settle after the last page
constexpr double kObjetivoMs = 50;
constexpr std::size_t kTamanoDocumento = 96 * 1024;  // a few pages of a scanned PDF

// A row as the portal renders it, a date a day apart going back.
std::string texto_fila(int i) {
  const int dia = 1 + i % 28;
  const int mes = 1 + (i / 28) % 12;
  const int anio = 2025 - i / 336;
  char fecha[32];
  std::snprintf(fecha, sizeof fecha, "%02d/%02d/%d", dia, mes, anio);
  return std::string("Ver Descargar\t") + fecha + "\tSECRETARIA N. 23\tDESPACHO\nDetalle:\nSe agrega escrito de la defensa " +
         "número " + std::to_string(i) + "\nFirmado por: DRA. MARIANA ROSSI";
}

std::string href(int i) {
  return "https://scw.pjn.gov.ar/scw/viewer.seam;jsessionid=0A1B2C3D?id=" + std::to_string(4800000 + i) +
         "&tipoDoc=actuacion&cid=4411&download=true";
}

tramelio::EntradaIndice guardada(int i, const std::string& momento) {
  const std::string sha = comun::a_hexadecimal(comun::resumen_sha256(std::to_string(i)));
  const tramelio::DesenlaceDocumento d{.guardado = true,
                                       .archivo = "2025-03-05 Se Agrega Escrito De La Defensa " + std::to_string(i) + ".pdf",
                                       .tamano = kTamanoDocumento,
                                       .sha256 = sha};
  return tramelio::entrada_de_documento(texto_fila(i), href(i), d, momento);
}

std::vector<tramelio::EntradaIndice> filas(int desde, int hasta) {
  std::vector<tramelio::EntradaIndice> v;
  for (int i = desde; i < hasta; ++i) v.push_back(guardada(i, "2025-03-15 10:00:00"));
  return v;
}

double ms_de(const std::function<void()>& operacion) {
  const auto inicio = bench_tramelio::Reloj::now();
  operacion();
  return bench_tramelio::ms_entre(inicio, bench_tramelio::Reloj::now());
}

// ---- The folder check against sha256sum ----------------------------------------------------

void preparar_carpeta_de_documentos(const std::string& carpeta) {
  comun::crear_carpetas(carpeta);
  comun::crear_carpetas(carpeta);
  std::string bytes(kTamanoDocumento, '\0');
  std::vector<tramelio::EntradaIndice> entradas;
  for (int i = 0; i < kActuaciones; ++i) {
    for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>((j * 31 + static_cast<std::size_t>(i)) % 251);
    const std::string nombre = "2025-03-05 Documento " + std::to_string(i) + ".pdf";
    comun::escribir_archivo_atomico(comun::unir_ruta(carpeta, nombre), bytes);
    const tramelio::DesenlaceDocumento d{.guardado = true, .archivo = nombre, .tamano = bytes.size(),
                                         .sha256 = comun::a_hexadecimal(comun::resumen_sha256(bytes))};
    entradas.push_back(tramelio::entrada_de_documento(texto_fila(i), href(i), d, "2025-03-15 10:00:00"));
  }
  tramelio::anotar_en_indice(carpeta, "CCC 16351/2025", entradas);
}

double ms_de_sha256sum(const std::string& carpeta) {
  // The documents only, as the check reads them; the names carry blanks.
  const std::string orden = "cd '" + carpeta + "' && find . -maxdepth 1 -name '*.pdf' -print0 | xargs -0 sha256sum > /dev/null";
  return ms_de([&] {
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("sha256sum falló");
  });
}

void correr(int repeticiones, bench_tramelio::SalidaDelMotor&) {
  const bench_tramelio::EntornoMotor entorno("1");
  tramelio::asegurar_estructura();
  const bench_tramelio::CarpetaTemporal trabajo("bench_indice");

  std::vector<double> al_final, al_final_cpu, todo_de_una;
  std::size_t bytes_manifiesto = 0, bytes_pagina = 0;
  for (int r = 0; r < repeticiones; ++r) {
    const std::string carpeta = comun::unir_ruta(trabajo.ruta(), "causa_" + std::to_string(r));
    todo_de_una.push_back(ms_de([&] { tramelio::anotar_en_indice(carpeta, "CCC 16351/2025", filas(0, kActuaciones)); }));
    const std::string otra = comun::unir_ruta(trabajo.ruta(), "recorrido_" + std::to_string(r));
    tramelio::anotar_en_indice(otra, "CCC 16351/2025", filas(0, kActuaciones - kUltimasDelRecorrido));
    const std::vector<tramelio::EntradaIndice> ultimas = filas(kActuaciones - kUltimasDelRecorrido, kActuaciones);
    const double cpu_antes = bench_tramelio::ms_de_cpu_de_este_hilo();
    al_final.push_back(ms_de([&] { tramelio::anotar_en_indice(otra, "CCC 16351/2025", ultimas); }));
    al_final_cpu.push_back(bench_tramelio::ms_de_cpu_de_este_hilo() - cpu_antes);
    bytes_manifiesto = comun::leer_archivo(comun::unir_ruta(otra, tramelio::kManifiestoExpediente)).size();
    bytes_pagina = comun::leer_archivo(comun::unir_ruta(otra, tramelio::kIndiceExpedienteHtml)).size();
    bench_tramelio::avisar_avance("ronda", r + 1, repeticiones, bench_tramelio::cifra(al_final.back(), "ms al final"));
  }

  const std::string documentos = comun::unir_ruta(trabajo.ruta(), "documentos");
  preparar_carpeta_de_documentos(documentos);
  const double mb = static_cast<double>(kActuaciones) * static_cast<double>(kTamanoDocumento) / 1e6;
  std::vector<double> nuestra, suya;
  ms_de_sha256sum(documentos);  // both runs then find the files in the page cache
  for (int r = 0; r < repeticiones; ++r) {
    suya.push_back(mb / (ms_de_sha256sum(documentos) / 1000.0));
    tramelio::RevisionCarpeta revision;
    const double ms = ms_de([&] { revision = tramelio::revisar_carpeta_causa(documentos); });
    if (!revision.integra() || revision.archivos_revisados != kActuaciones) throw std::runtime_error("revisión no íntegra");
    nuestra.push_back(mb / (ms / 1000.0));
    bench_tramelio::avisar_avance("revisión", r + 1, repeticiones, bench_tramelio::cifra(nuestra.back(), "MB/s"));
  }

  std::printf("\nbench_indice: índice de un expediente de %d actuaciones (manifiesto %.0f KiB, página %.0f KiB), %d "
              "rondas.\n\n",
              kActuaciones, static_cast<double>(bytes_manifiesto) / 1024.0, static_cast<double>(bytes_pagina) / 1024.0,
              repeticiones);
  char objetivo[96];
  std::snprintf(objetivo, sizeof objetivo, "objetivo: < %.0f ms → %s", kObjetivoMs,
                bench_tramelio::veredicto(bench_tramelio::mediana(al_final) < kObjetivoMs).c_str());
  bench_tramelio::imprimir_cifra("al final del recorrido: " + std::to_string(kUltimasDelRecorrido) +
                                     " filas sobre un manifiesto de " +
                                     std::to_string(kActuaciones - kUltimasDelRecorrido),
                                 al_final, "ms", objetivo);
  // The rest of the wall time is the wait for the disk to take the two flushed files.
  bench_tramelio::imprimir_cifra("  de eso, tiempo de CPU de este hilo", al_final_cpu, "ms", "el resto es el disco");
  bench_tramelio::imprimir_cifra("las " + std::to_string(kActuaciones) + " filas de una vez, carpeta vacía", todo_de_una,
                                 "ms", "referencia");
  std::printf("\n  revisión de una carpeta de %d documentos de %zu KiB (%.0f MB), archivos en caché:\n", kActuaciones,
              kTamanoDocumento / 1024, mb);
  bench_tramelio::imprimir_cifra("revisar_carpeta_causa", nuestra, "MB/s", "");
  bench_tramelio::imprimir_cifra("sha256sum (los mismos archivos)", suya, "MB/s", "");
  std::printf("  proporción (revisión / sha256sum, medianas): %.2f\n",
              bench_tramelio::mediana(nuestra) / bench_tramelio::mediana(suya));
}

}  // namespace

int main(int argc, char** argv) {
  return bench_tramelio::ejecutar_benchmark(argc, argv, kRepeticionesPorDefecto, {}, correr);
}
