#include "tramelio/seguimiento/lista_en_disco.h"

#include "comun/archivos.h"
#include "comun/rutas.h"
#include "tramelio/acceso.h"

namespace tramelio {

using comun::Registro;

std::string texto_en_la_lista(const Registro& entrada) {
  // The writer breaks lines only between items (a line end inside text is
  // written as "\n"), and indents each of them by the depth it stands at.
  const std::string propio = comun::a_texto_json(entrada);
  std::string texto = "  ";
  texto.reserve(propio.size() + propio.size() / 16);
  std::size_t desde = 0;
  for (std::size_t fin; (fin = propio.find('\n', desde)) != std::string::npos; desde = fin + 1) {
    texto.append(propio, desde, fin + 1 - desde);
    texto += "  ";
  }
  texto.append(propio, desde);
  return texto;
}

std::string texto_de_la_lista(const std::vector<std::string>& textos_de_entradas) {
  std::string texto;
  texto_de_la_lista(textos_de_entradas, texto);
  return texto;
}

void texto_de_la_lista(const std::vector<std::string>& textos_de_entradas, std::string& texto) {
  texto.clear();
  if (textos_de_entradas.empty()) {
    texto = "[]";
    return;
  }
  std::size_t largo = 4;
  for (const std::string& t : textos_de_entradas) largo += t.size() + 2;
  texto.reserve(largo);
  texto += "[\n";
  for (std::size_t i = 0; i < textos_de_entradas.size(); ++i) {
    if (i > 0) texto += ",\n";
    texto += textos_de_entradas[i];
  }
  texto += "\n]";
}

void ListaEnDisco::al_dia() {
  if (al_dia_ && comun::archivo_contiene(comun::rutas().LISTA_SEGUIMIENTO_FILE, archivo_)) return;
  al_dia_ = false;
  std::string leido = leer_texto_archivo_estado(ArchivoEstado::lista_seguimiento);
  const Registro lista = interpretar_archivo_estado(ArchivoEstado::lista_seguimiento, leido);
  if (!lista.is_array()) rechazar_archivo_estado(ArchivoEstado::lista_seguimiento, "no contiene una lista de causas");
  textos_.clear();
  entradas_.clear();
  ilegibles_.clear();
  incompletas_.clear();
  for (const Registro& entrada : lista) agregar(entrada);
  // A file written by hand in another layout is not what joining the texts
  // writes; it still stands for its own bytes, which is all al_dia() compares.
  archivo_ = std::move(leido);
  al_dia_ = true;
}

Registro ListaEnDisco::registro(std::size_t i) const { return comun::desde_texto_json(textos_[i]); }

void ListaEnDisco::anotar(std::size_t i, const Registro& registro) {
  al_dia_ = false;
  textos_[i] = texto_en_la_lista(registro);
  entradas_[i] = entrada_desde_registro(registro);
  entradas_[i].guardada = nullptr;
  ilegibles_[i] = por_que_no_es_causa(registro);
  incompletas_[i] = !ilegibles_[i] && le_falta_algo(registro);
}

void ListaEnDisco::poner(std::size_t i, const Registro& registro) { anotar(i, registro); }

void ListaEnDisco::agregar(const Registro& registro) {
  textos_.emplace_back();
  entradas_.emplace_back();
  ilegibles_.emplace_back();
  incompletas_.push_back(false);
  anotar(textos_.size() - 1, registro);
}

void ListaEnDisco::quitar(std::size_t i) {
  al_dia_ = false;
  const auto desde = static_cast<std::ptrdiff_t>(i);
  textos_.erase(textos_.begin() + desde);
  entradas_.erase(entradas_.begin() + desde);
  ilegibles_.erase(ilegibles_.begin() + desde);
  incompletas_.erase(incompletas_.begin() + desde);
}

void ListaEnDisco::reemplazar_todo(const Registro& registros) {
  textos_.clear();
  entradas_.clear();
  ilegibles_.clear();
  incompletas_.clear();
  al_dia_ = false;
  for (const Registro& entrada : registros) agregar(entrada);
}

void ListaEnDisco::guardar() {
  // Joined into the buffer of the last text, which keeps its pages: a list of
  // megabytes is not allocated and faulted in anew at every write.
  texto_de_la_lista(textos_, archivo_);
  comun::escribir_archivo_atomico(comun::rutas().LISTA_SEGUIMIENTO_FILE, archivo_);
  al_dia_ = true;
}

namespace detalle_lista {

ListaEnDisco& copia_del_proceso() {
  static ListaEnDisco copia;
  return copia;
}

std::mutex& mutex_de_la_copia() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace detalle_lista
}  // namespace tramelio
