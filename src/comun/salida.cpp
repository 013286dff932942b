/*
 * Sends printed lines and prompts to an installed function, or to the console when none is
 * installed. A printed line is made visible, then either kept by the thread's current
 * LineasRetenidas or written under the one output mutex. A prompt runs that holder's hook first,
 * so kept lines can come out before the question. Holders nest per thread, each restoring the one
 * before it, so they must end in reverse order on the thread that made them.
 */
#include "comun/salida.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <utility>

#include "comun/consola.h"
#include "comun/texto.h"

namespace comun {
namespace {

std::mutex& mutex_salida() {
  static std::mutex m;
  return m;
}

Sumidero& sumidero_actual() {
  static Sumidero s;
  return s;
}

void escribir(std::string_view pieza) {
  std::lock_guard<std::mutex> lock(mutex_salida());
  // The sink runs with the mutex held, so its calls never overlap; it must not write or install a
  // sink from inside, because the mutex is not recursive.
  if (sumidero_actual()) {
    sumidero_actual()(pieza);
    return;
  }
  // The flush shows a prompt at once, since it has no line end.
  std::fwrite(pieza.data(), 1, pieza.size(), stdout);
  std::fflush(stdout);
}

std::string leer_linea_consola() {
  std::string linea;
  if (!std::getline(std::cin, linea)) throw FinDeEntrada();
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return linea;
}

std::string visible_consola(const std::string& prompt) {
  escribir(prompt);
  return leer_linea_consola();
}

std::string oculta_consola(const std::string& prompt) {
  // Echo goes off before the prompt shows, so nothing typed after the prompt
  // can be echoed (and nothing typed before it is kept).
  const EcoApagado sin_eco;
  escribir(prompt);
  std::string linea = leer_linea_consola();
  // The terminal did not echo the line end either.
  if (sin_eco.activo()) escribir("\n");
  return linea;
}

thread_local LineasRetenidas* retenidas_del_hilo = nullptr;

Entrada& entrada_visible() {
  static Entrada e;
  return e;
}

Entrada& entrada_oculta() {
  static Entrada e;
  return e;
}

Entrada reemplazar(Entrada& destino, Entrada nueva) {
  Entrada anterior = std::move(destino);
  destino = std::move(nueva);
  return anterior;
}

}  // namespace

// Lines carry the portal's texts (rows, links, addresses): whatever control or
// direction characters they hold are shown, never sent to the terminal as such.
void imprimir(std::string_view linea) {
  std::string pieza = texto_visible(linea);
  pieza += '\n';
  // After `soltar` the holder is still the current one, so lines go straight out even if an outer
  // holder is keeping its own.
  if (retenidas_del_hilo && retenidas_del_hilo->reteniendo_) {
    retenidas_del_hilo->piezas_.push_back(std::move(pieza));
    return;
  }
  escribir(pieza);
}

LineasRetenidas::LineasRetenidas(AlPreguntar al_preguntar)
    : al_preguntar_(std::move(al_preguntar)), anterior_(retenidas_del_hilo) {
  retenidas_del_hilo = this;
}

LineasRetenidas::~LineasRetenidas() { retenidas_del_hilo = anterior_; }

std::vector<std::string> LineasRetenidas::tomar() { return std::exchange(piezas_, {}); }

void LineasRetenidas::soltar() {
  reteniendo_ = false;
  escribir_retenidas(tomar());
}

// The pieces already have their line end, so they skip `imprimir`. The lock is taken per piece:
// another thread's line can fall between two of them.
void escribir_retenidas(const std::vector<std::string>& piezas) {
  for (const std::string& pieza : piezas) escribir(pieza);
}

void antes_de_preguntar() {
  LineasRetenidas* r = retenidas_del_hilo;
  if (r && r->reteniendo_ && r->al_preguntar_) r->al_preguntar_(*r);
}

Sumidero instalar_sumidero(Sumidero sumidero) {
  std::lock_guard<std::mutex> lock(mutex_salida());
  // Taking the lock waits for a piece being written; the old sink gets none afterwards.
  Sumidero anterior = std::move(sumidero_actual());
  sumidero_actual() = std::move(sumidero);
  return anterior;
}

std::string pedir_linea(const std::string& prompt) {
  antes_de_preguntar();
  return entrada_visible() ? entrada_visible()(prompt) : visible_consola(prompt);
}

std::string pedir_linea_oculta(const std::string& prompt) {
  antes_de_preguntar();
  return entrada_oculta() ? entrada_oculta()(prompt) : oculta_consola(prompt);
}

Entrada instalar_entrada_visible(Entrada entrada) { return reemplazar(entrada_visible(), std::move(entrada)); }
Entrada instalar_entrada_oculta(Entrada entrada) { return reemplazar(entrada_oculta(), std::move(entrada)); }

}  // namespace comun
