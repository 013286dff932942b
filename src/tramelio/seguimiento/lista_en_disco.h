// The watch-list file as this process last read or wrote it.
//
// A list of thousands of entries takes far longer to parse and write back
// whole than to read as bytes, and one operation changes one entry. So the
// process keeps each entry's text as the list's text writes it, and what
// entries are told apart by, as long as the file's bytes are the ones it
// read or wrote last: every operation first reads the file and compares it
// whole with that copy (no date or size stands in for the content, so a
// change by another process is always seen), and parses it again only when
// they differ. A write joins the entries' texts: the same bytes as writing
// the whole list anew.
//
// Threads: one copy per process behind its own mutex (con_lista_en_disco);
// writers take the list's lock before it, readers only the mutex.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comun/json.h"
#include "tramelio/seguimiento.h"

namespace tramelio {

// Each entry inside the list's text sits one level in; the list's text
// joins them. Both as comun::a_texto_json writes the whole list.
std::string texto_en_la_lista(const comun::Registro& entrada);
std::string texto_de_la_lista(const std::vector<std::string>& textos_de_entradas);
// The same into `texto`, reusing its buffer.
void texto_de_la_lista(const std::vector<std::string>& textos_de_entradas, std::string& texto);

// Whether normalising would change a stored entry (a key missing, no
// case-file folder), and the change itself: the missing keys added after the
// entry's own; true when something was added.
bool le_falta_algo(const comun::Registro& entrada);
bool completar_entrada(comun::Registro& entrada);

class ListaEnDisco {
 public:
  // Brings the copy up to the file; throws ArchivoEstadoIlegible as reading
  // the list does, leaving the copy to be read again.
  void al_dia();

  std::size_t cantidad() const { return textos_.size(); }
  // The entry as stored, typed (without its record: `guardada` is null and
  // `posicion` empty).
  const std::vector<EntradaSeguimiento>& entradas() const { return entradas_; }
  // Why the entry is no cause (por_que_no_es_causa); nothing for a cause.
  const std::optional<std::string>& ilegible(std::size_t i) const { return ilegibles_[i]; }
  // A cause that normalising would complete.
  bool incompleta(std::size_t i) const { return incompletas_[i]; }
  // The stored record of one entry.
  comun::Registro registro(std::size_t i) const;

  // Changes to the copy, written by guardar(); until then the copy no longer
  // stands for the file, so a failed write makes the next al_dia() read it.
  void poner(std::size_t i, const comun::Registro& registro);
  void agregar(const comun::Registro& registro);
  void quitar(std::size_t i);
  void reemplazar_todo(const comun::Registro& registros);
  // Writes the whole file atomically (temporary, flush, rename).
  void guardar();

 private:
  void anotar(std::size_t i, const comun::Registro& registro);

  std::string archivo_;                    // the file's bytes as last read or written
  bool al_dia_ = false;                    // archivo_ is the file and the rest is what it holds
  std::vector<std::string> textos_;        // each entry as the list's text writes it
  std::vector<EntradaSeguimiento> entradas_;
  std::vector<std::optional<std::string>> ilegibles_;
  std::vector<bool> incompletas_;
};

namespace detalle_lista {
ListaEnDisco& copia_del_proceso();
std::mutex& mutex_de_la_copia();
}  // namespace detalle_lista

// Runs `operacion` on the process's copy, brought up to the file, under its mutex.
template <typename Operacion>
auto con_lista_en_disco(Operacion&& operacion) {
  const std::lock_guard<std::mutex> guardia(detalle_lista::mutex_de_la_copia());
  ListaEnDisco& lista = detalle_lista::copia_del_proceso();
  lista.al_dia();
  return operacion(lista);
}

}  // namespace tramelio
