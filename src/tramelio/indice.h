// The case file's index in its cause folder: a manifest of every proceeding
// row a download or a check met, with what became of it (the document saved,
// with its size and SHA-256; pending, with the pending log's reason; a notice
// left out on request; no document attached), the same as a page the lawyer
// opens in any browser, and the check that tells whether the folder still
// holds exactly what was saved.
//
// The manifest is a state file of the folder: replaced whole and atomically,
// and read, merged and written under the folder's own lock, so the console
// and the desktop writing one cause at once lose nothing of each other. A
// row met again updates its entry; a row a later run did not reach keeps it.
//
// Threads: the index of a walk is filled on the walk's thread; the fetches
// on the pool's threads hand their outcome over through a DesenlaceEnCurso.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "tramelio/descarga.h"

namespace tramelio {

inline constexpr const char* kManifiestoExpediente = "indice_expediente.json";
inline constexpr const char* kIndiceExpedienteHtml = "indice_expediente.html";
inline constexpr const char* kTipoManifiesto = "indice_expediente";

// ---- The manifest ------------------------------------------------------------------

enum class EstadoActuacion { guardada, pendiente, excluida, sin_documento };

// As stored: "guardada", "pendiente", "excluida", "sin_documento".
const char* nombre_de_estado(EstadoActuacion estado);

// One proceeding row and its outcome.
struct EntradaIndice {
  std::string firma;  // as the proceedings reader computes it
  std::string fecha;
  std::string detalle;
  EstadoActuacion estado = EstadoActuacion::sin_documento;
  // A saved document: its name in the folder, size, digest and when it was saved.
  std::string archivo;
  std::uint64_t tamano = 0;
  std::string sha256;
  std::string guardado;
  std::string motivo;     // pending: the pending log's reason; left out: why
  std::string direccion;  // the document's address, without any session value
  std::string vista;      // when a run last met the row

  bool operator==(const EntradaIndice&) const = default;
};

struct ManifiestoExpediente {
  std::string causa;  // as the lawyer reads it ("CCC 16351/2025"); the folder's name when unknown
  std::string actualizado;
  std::vector<EntradaIndice> actuaciones;  // newest first
};

// Whether `archivo` can be a document's name in the index: one name of a file
// inside the cause folder, as Quelvo writes them. A path (absolute, with a
// separator, "." or ".."), a drive ("C:foo"), a network share, a Windows
// device ("NUL", "con.pdf") or a control character is none: a manifest is
// outside input, and such an entry leads out of the folder.
bool es_nombre_en_la_carpeta(const std::string& archivo);

// `tipo`, `causa`, `actualizado`, `actuaciones`; each entry `firma`, `fecha`,
// `detalle`, `estado` and then only what its outcome has: `archivo`,
// `tamano_bytes`, `sha256`, `guardado` (saved), `motivo` (pending, left out),
// `direccion`, then `vista`.
comun::Registro a_registro(const ManifiestoExpediente& manifiesto);
ManifiestoExpediente manifiesto_desde_registro(const comun::Registro& registro);

// The row's signature, date and description, as the reader gives them.
EntradaIndice entrada_de_fila(const std::string& texto_fila, EstadoActuacion estado, const std::string& href = "",
                              const std::string& motivo = "");
// The row whose document was fetched (saved or pending), met at `momento`.
EntradaIndice entrada_de_documento(const std::string& texto_fila, const std::string& href,
                                   const DesenlaceDocumento& desenlace, const std::string& momento);

// Rows met again update their entry; new ones join; none is dropped. A row
// met as pending, left out or without document keeps a document saved
// earlier (that file is still the court's document); a document saved again
// with the same bytes keeps its first saved time. Newest first, by date.
void combinar_en_manifiesto(ManifiestoExpediente& manifiesto, const std::vector<EntradaIndice>& vistas);

struct TotalesIndice {
  int guardadas = 0;
  int pendientes = 0;
  int excluidas = 0;
  int sin_documento = 0;
};
TotalesIndice totales_de(const ManifiestoExpediente& manifiesto);

// The index page: one HTML file with no script and nothing from outside,
// totals first, then the proceedings newest first, each saved one linking to
// its document beside it. Every text is escaped and every link encoded.
std::string html_del_indice(const ManifiestoExpediente& manifiesto);

// The folder's manifest as stored; an empty one when there is none. Throws
// ErrorTramelio naming the file when it cannot be read or is no manifest.
ManifiestoExpediente leer_manifiesto(const std::string& carpeta_causa);

// Under the folder's lock: reads the manifest, merges the rows, writes the
// manifest and the index page. `causa` "" keeps the one stored. Throws on a
// file that cannot be read or written.
void anotar_en_indice(const std::string& carpeta_causa, const std::string& causa,
                      const std::vector<EntradaIndice>& vistas);
// The same, a soft failure: prints one line and answers false.
bool anotar_en_indice_sin_detener(const std::string& carpeta_causa, const std::string& causa,
                                  const std::vector<EntradaIndice>& vistas);

// ---- What a check did with one proceeding ---------------------------------------------
//
// Soft failures: a line printed, the check goes on.

void anotar_documento_en_indice(const std::string& carpeta_causa, const Actuacion& actuacion,
                                const DesenlaceDocumento& desenlace);
void anotar_excluida_en_indice(const std::string& carpeta_causa, const Actuacion& actuacion,
                               const std::string& motivo);
// A document found in the folder already and not fetched: hashed now, since
// no fetch streamed it. Nothing when it cannot be read.
std::optional<DesenlaceDocumento> desenlace_de_archivo_presente(const std::string& carpeta_causa,
                                                                const std::string& nombre);

// ---- The index of one walk -----------------------------------------------------------

// A fetch's outcome on its way from a pool thread to the walk.
class DesenlaceEnCurso {
 public:
  void fijar(const DesenlaceDocumento& desenlace);
  std::optional<DesenlaceDocumento> leer() const;

 private:
  mutable std::mutex m_;
  std::optional<DesenlaceDocumento> desenlace_;
};

// The rows one whole download meets, written to the folder's index as their
// outcome becomes known. The walk offers a write at every page, and one
// happens when some seconds passed since the last: a write costs in
// proportion to the whole case file, a page does not, so the index's share
// of a long walk stays small. A download cut short resumes from the first
// page whose rows the index does not have yet (see primera_pagina_sin_escribir).
class IndiceDelRecorrido {
 public:
  IndiceDelRecorrido(std::string carpeta_causa, std::string causa);

  // The rows met since the last call were on page `pagina`.
  void fueron_de_la_pagina(int pagina);
  // The first page with a row not in the index yet; `actual` when none.
  int primera_pagina_sin_escribir(int actual) const;
  // volcar() when the last write is some seconds old (or there was none).
  void volcar_si_toca();

  // A row with a date and no document link: a proceeding without a document.
  // Rows without a date (headers, notes, paging bars) are no proceeding.
  void fila_sin_documento(const std::string& texto_fila);
  void fila_excluida(const std::string& texto_fila, const std::string& href, const std::string& motivo);
  void fila_pendiente(const std::string& texto_fila, const std::string& href, const std::string& motivo);
  void fila_con_documento(const std::string& texto_fila, const std::string& href,
                          std::shared_ptr<const DesenlaceEnCurso> desenlace);

  // Writes every row whose outcome is known and not written yet. Never
  // throws: a failure prints one line (once) and the rows wait for the next.
  void volcar();

  // Each proceeding once, by the outcome the index keeps for it. A resumed
  // walk that passed over pages (their rows settled in the run that
  // stopped) counts those rows from the folder's index.
  CompletitudDescarga completitud(bool hasta_el_final, bool paso_por_paginas_ya_bajadas) const;

  // The documents the folder's index lists as saved for rows this walk did
  // not meet (the pages a resumed walk passed over), that are in the folder.
  // 0 when the index cannot be read.
  int documentos_de_filas_no_vistas() const;

 private:
  struct Fila {
    std::string texto;
    std::string href;
    std::optional<EntradaIndice> fija;                 // known when met
    std::shared_ptr<const DesenlaceEnCurso> desenlace;  // known when the fetch ends
    bool escrita = false;
    int pagina = 0;  // 0 until the walk says which
  };
  std::optional<EntradaIndice> entrada(const Fila& f, const std::string& momento) const;

  std::string carpeta_;
  std::string causa_;
  std::vector<Fila> filas_;
  bool aviso_dado_ = false;
  std::optional<std::chrono::steady_clock::time_point> ultima_escritura_;
};

// ---- The check of a folder -------------------------------------------------------------

struct RevisionCarpeta {
  bool hay_manifiesto = false;
  int archivos_revisados = 0;
  std::uint64_t bytes_leidos = 0;
  std::vector<std::string> faltantes;     // listed, not in the folder
  std::vector<std::string> cambiados;     // listed, other bytes than saved
  std::vector<std::string> desconocidos;  // in the folder, not listed
  std::vector<std::string> invalidos;     // listed under a name that leads out of the folder: never opened

  bool integra() const {
    return hay_manifiesto && faltantes.empty() && cambiados.empty() && desconocidos.empty() && invalidos.empty();
  }
};

// Re-reads every file the manifest lists and looks for files it does not
// list (the manifest, the index page, the pending logs and hidden files in
// progress aside). Changes nothing on disk. Throws ErrorTramelio when the
// manifest cannot be read.
RevisionCarpeta revisar_carpeta_causa(const std::string& carpeta_causa);

// What the check found, as the lawyer reads it: one line per file that is
// missing, changed or unknown, then the verdict.
std::vector<std::string> lineas_de_revision(const RevisionCarpeta& revision);

// The console's check: lists the cause folders, asks which, prints the findings.
void revisar_carpeta_consola();

}  // namespace tramelio
