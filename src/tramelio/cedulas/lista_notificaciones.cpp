// The notifications list: opening its module from the start page and reading
// the notices it shows, with the patience a list that draws its rows late
// needs. Each read takes every row and cell in one script call, so a table
// the page redraws meanwhile gives one state or the other, never a mix.
#include <chrono>

#include "comun/archivos.h"
#include "comun/detencion.h"
#include "comun/errores.h"
#include "comun/rutas.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "comun/tiempo.h"
#include "tramelio/acceso.h"
#include "tramelio/cedulas.h"
#include "tramelio/cedulas/internos.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

using navegador::Milisegundos;
using navegador::Pagina;

// Reads of the list: one every 2 s, 20 in all (the last at 38 s).
constexpr int kLecturas = 20;
constexpr int kEntreLecturasMs = 2000;

constexpr const char* kLeerFilas = R"js(function () {
  return Array.from(document.querySelectorAll('tr'), function (tr) {
    return { texto: tr.innerText || '',
             celdas: Array.from(tr.querySelectorAll('td'), function (td) { return td.innerText || ''; }) };
  });
})js";

std::vector<Cedula> cedulas_de_filas(const navegador::Json& filas, const std::string& anio_base) {
  std::vector<Cedula> cedulas;
  for (std::size_t i = 0; i < filas.size(); ++i) {
    try {
      std::vector<std::string> celdas;
      for (const auto& celda : filas[i].value("celdas", navegador::Json::array())) {
        celdas.push_back(celda.is_string() ? celda.get<std::string>() : "");
      }
      if (auto c = leer_fila_notificacion(static_cast<int>(i), filas[i].value("texto", ""), celdas, anio_base)) {
        cedulas.push_back(std::move(*c));
      }
    } catch (const std::exception&) {
      // A row that cannot be read is left out; the others still count.
    }
  }
  return cedulas;
}

void diagnosticar_lista_sin_cedulas(Pagina& page) {
  try {
    const std::string cuerpo = comun::recortar(page.localizar("body").texto_interno(tiempo_navegador()));
    if (cuerpo.empty()) {
      comun::imprimir("AVISO: la página de notificaciones sigue vacía o no terminó de cargar.");
      return;
    }
    comun::imprimir(
        "AVISO: la página de notificaciones cargó contenido, pero no pude reconocer cédulas luego de "
        "esperar bastante tiempo.");
    const std::string ruta = cedulas_internos::guardar_html_diagnostico(page, "debug_notificaciones_");
    comun::imprimir("Se guardó copia HTML para revisión en: " + ruta);
  } catch (const std::exception& e) {
    comun::imprimir(std::string("AVISO: no pude generar el diagnóstico extra de notificaciones: ") + e.what());
  }
}

}  // namespace

namespace cedulas_internos {

std::string guardar_html_diagnostico(Pagina& page, const std::string& prefijo) {
  const std::string html = page.html();
  const std::string& carpeta = comun::rutas().REPORTES_CEDULAS_DIR;
  comun::crear_carpetas(carpeta);
  const std::string deseada = comun::unir_ruta(carpeta, prefijo + comun::marca_archivo() + ".html");
  for (;;) {
    const std::string ruta = asegurar_nombre_unico(deseada);
    // The lawyer's notices are in it: the owner's alone, as the log.
    if (comun::crear_archivo_si_no_existe(ruta, html, comun::Permisos::solo_propietario)) return ruta;
  }
}

std::string visible(const std::string& texto) { return comun::texto_visible(texto); }

std::vector<Cedula> cedulas_en_pantalla(Pagina& page, const std::string& anio_base) {
  return cedulas_de_filas(page.leer_con_funcion(kLeerFilas), anio_base);
}

std::optional<std::string> huella_de_filas(Pagina& page) {
  try {
    return page.leer_con_funcion(std::string("() => JSON.stringify((") + kLeerFilas + ")())").get<std::string>();
  } catch (const navegador::Error&) {
    return std::nullopt;  // the wait that would use it keeps its pause
  }
}

navegador::Condicion filas_distintas_de(const std::optional<std::string>& huella) {
  if (!huella) return {};
  return {.predicado = std::string("(antes) => JSON.stringify((") + kLeerFilas + ")()) !== antes",
          .argumentos = navegador::Json::array({*huella})};
}

}  // namespace cedulas_internos

Pagina abrir_notificaciones(Pagina& page) {
  comun::imprimir("Esperando pantalla principal...");
  comun::esperar_ms(5000);
  comun::imprimir("Intentando abrir Notificaciones...");
  const std::string antes = page.url();
  const auto pulsar = [&] { page.por_texto("Notificaciones").click({.forzado = false, .tiempo = tiempo_navegador()}); };
  try {
    Pagina nueva = page.contexto().esperar_pagina_nueva(pulsar, Milisegundos(comun::tiempo_limite_navegador_ms(4000)));
    nueva.esperar_carga(navegador::Carga::domcontentloaded, tiempo_navegador(navegador::kTiempoNavegacion));
    comun::esperar_ms(5000);
    comun::imprimir("Notificaciones abiertas en nueva pestaña");
    comun::imprimir("URL nueva pestaña: " + nueva.url());
    return nueva;
  } catch (const navegador::Error&) {
    // No tab of its own: the module may have opened in this one.
  }
  try {
    pulsar();
  } catch (const navegador::Error&) {
    page.click_texto("Notificaciones", tiempo_navegador());
  }
  comun::esperar_ms(5000);
  const std::string url = page.url();
  if (url != antes || comun::contiene(url, "notif")) {
    comun::imprimir("Notificaciones abiertas en la misma pestaña");
    comun::imprimir("URL notificaciones: " + url);
    return page;
  }
  throw ErrorTramelio("No pude abrir Notificaciones");
}

std::string obtener_anio_notificaciones(Pagina& page) {
  try {
    return anio_de_filtro_notificaciones(page.localizar("body").texto_interno(tiempo_navegador()));
  } catch (const std::exception&) {
    return anio_de_filtro_notificaciones("");
  }
}

std::vector<Cedula> obtener_cedulas_visibles(Pagina& page, RespuestaPortal* como_termino) {
  const auto contar = [&](RespuestaPortal r) {
    if (como_termino) *como_termino = r;
  };
  const std::string anio_base = obtener_anio_notificaciones(page);
  const auto leer = [&] {
    try {
      return cedulas_internos::cedulas_en_pantalla(page, anio_base);
    } catch (const std::exception&) {
      return std::vector<Cedula>();  // a read that fails finds nothing; the next one tries again
    }
  };
  const auto detectadas = [](const std::vector<Cedula>& cedulas, const std::string& espera) {
    comun::imprimir("Se detectaron " + std::to_string(cedulas.size()) + " cédula(s) visibles tras esperar " + espera +
                    " segundo(s).");
    return cedulas;
  };
  std::optional<std::string> huella;
  for (int lectura = 0; lectura < kLecturas; ++lectura) {
    if (lectura > 0) pausa_o_condicion(page, kEntreLecturasMs, {.condicion = cedulas_internos::filas_distintas_de(huella)});
    huella = cedulas_internos::huella_de_filas(page);
    const std::vector<Cedula> cedulas = leer();
    if (!cedulas.empty()) {
      contar(RespuestaPortal::cumplida);
      return detectadas(cedulas, std::to_string(lectura * kEntreLecturasMs / 1000));
    }
  }
  // A list still on its way is no empty list.
  std::vector<Cedula> cedulas;
  try {
    const auto desde = std::chrono::steady_clock::now();
    const RespuestaPortal r = esperar_respuesta_del_portal(
        page, [&] { return !(cedulas = leer()).empty(); }, kEntreLecturasMs, 0);
    const auto extra = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - desde);
    const int nominal = (kLecturas - 1) * kEntreLecturasMs / 1000;
    contar(r);
    if (r == RespuestaPortal::cumplida) return detectadas(cedulas, std::to_string(nominal + extra.count()));
  } catch (const std::exception&) {
    // The page or the browser went away: nothing more to see, and no list that ended.
    comun::detener_si_se_pidio();
    contar(RespuestaPortal::sin_respuesta);
  }
  diagnosticar_lista_sin_cedulas(page);
  return {};
}

}  // namespace tramelio
