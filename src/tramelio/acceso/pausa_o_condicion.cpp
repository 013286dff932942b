// The engine's one way to let the page do something: a fixed pause by
// default, a wait for what the pause guards in the agile mode.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "comun/ajustes.h"
#include "comun/detencion.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

// A stop of the task is looked for at least this often during a long wait,
// as a pause of comun::esperar_ms meets it at once.
constexpr std::chrono::milliseconds kTramo{1000};

// What fijar_modo_agil set: -1 none, else 0 or 1. The window sets it on its
// thread while the tasks' threads read it.
std::atomic<int> modo_fijado{-1};

}  // namespace

bool modo_agil() {
  const int fijado = modo_fijado.load();
  return fijado < 0 ? comun::ajustes().agil : fijado == 1;
}

void fijar_modo_agil(std::optional<bool> agil) { modo_fijado.store(agil ? int{*agil} : -1); }

void marcar_pedido_de_pagina(navegador::Pagina& page) {
  if (modo_agil()) page.contexto().espaciar_pedidos(navegador::Milisegundos(comun::ajustes().cortesia_ms), &page);
  page.marcar_red();
}

Guarda a_la_vista(const std::string& css, int indice) {
  return {.condicion = {.predicado = R"js((css, i) => {
    const el = document.querySelectorAll(css)[i];
    if (!el) return true;
    const r = el.getBoundingClientRect();
    return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
  })js",
                        .argumentos = navegador::Json::array({css, indice})}};
}

Guarda pagina_asentada() {
  return {.condicion = {.predicado = "() => document.readyState === 'complete'", .quietud = kQuietudPagina}};
}

navegador::Espera pausa_o_condicion(navegador::Pagina& page, int pausa_ms, const Guarda& guarda) {
  if (!modo_agil() || guarda.condicion.predicado.empty()) {
    comun::esperar_ms(pausa_ms);
    return navegador::Espera::vencida;
  }
  const int pausa_escalada = comun::ms_escalados(pausa_ms);
  const int plazo_ms = std::max(pausa_escalada, guarda.respuesta_del_portal ? plazo_red_ms() : 0);
  const auto desde = std::chrono::steady_clock::now();
  const auto limite = desde + std::chrono::milliseconds(plazo_ms);
  // Only a deadline past the pause lets the wait outlast it.
  const auto fin = [&](navegador::Espera e) {
    if (plazo_ms > pausa_escalada && std::chrono::steady_clock::now() - desde > std::chrono::milliseconds(pausa_escalada)) {
      anotar_espera_mas_larga_que_su_pausa();
    }
    return e;
  };
  try {
    for (;;) {
      comun::detener_si_se_pidio();
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      if (resta.count() <= 0) return fin(navegador::Espera::vencida);
      if (page.esperar_condicion(guarda.condicion, std::min(resta, kTramo)) == navegador::Espera::cumplida) {
        return fin(navegador::Espera::cumplida);
      }
    }
  } catch (const navegador::NavegadorCerrado&) {
    throw;
  } catch (const navegador::PaginaCaida&) {
    throw;
  } catch (const navegador::Error&) {
    // The page could not tell (its script failed there): the pause then, as
    // the default mode has it.
    comun::esperar_ms(pausa_ms);
    return navegador::Espera::vencida;
  }
}

}  // namespace tramelio
