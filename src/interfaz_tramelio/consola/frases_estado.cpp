#include "interfaz_tramelio/consola/frases_estado.h"

#include <array>

#include "comun/texto.h"

namespace interfaz_tramelio {
namespace {

enum class Detalle {
  fijo,          // the rule's own text
  el_texto,      // the text itself, its case unchanged
  primeros_180,  // the text cut to its first 180 characters
};

// A rule holds when the lower-cased text contains `frase`, or `o_bien` when
// given, and also `y_ademas` when given.
struct Regla {
  std::string_view frase;
  std::string_view estado;
  Detalle detalle = Detalle::fijo;
  std::string_view detalle_fijo = {};
  std::string_view o_bien = {};
  std::string_view y_ademas = {};
};

constexpr std::string_view kFinTarea = "El proceso terminó. Revisá el resumen emergente.";

// The window's own lines.
constexpr std::array kReglasPropias = {
    Regla{"chequear cédulas", "Revisando cédulas", Detalle::fijo, "Ingresando al módulo de notificaciones."},
    Regla{"página de notificaciones", "Revisando notificaciones", Detalle::el_texto},
    Regla{"descargando cédula nueva", "Descargando cédula nueva", Detalle::el_texto},
    Regla{"revisando", "Revisando causas en seguimiento", Detalle::el_texto, {}, {}, "/"},
    Regla{"descargando", "Descargando archivo", Detalle::el_texto},
    Regla{"fin:", "Tarea finalizada", Detalle::fijo, kFinTarea},
};

// Everything the console receives. Order matters: a queued-file line also
// says "descarga paralela", and must not read as a download.
constexpr std::array kReglasRecibidas = {
    Regla{"abriendo sistema", "Abriendo Lex", Detalle::fijo, "Iniciando navegador e ingresando al sistema."},
    Regla{"login ok", "Login realizado", Detalle::fijo, "Ingreso correcto. Abriendo módulo de consultas."},
    Regla{"intentando abrir consultas", "Abriendo consultas", Detalle::fijo, "Ingresando al módulo de expedientes."},
    Regla{"esperando formulario", "Buscando causa", Detalle::fijo, "Esperando que cargue el formulario de búsqueda."},
    Regla{"jurisdicción seleccionada", "Buscando causa", Detalle::el_texto},
    Regla{"click en consultar realizado", "Consultando expediente", Detalle::fijo,
          "La búsqueda fue enviada. Esperando resultados."},
    Regla{"expediente abierto", "Expediente abierto", Detalle::fijo,
          "Ya estoy dentro del expediente. Preparando descarga.", "ingreso directo al expediente"},
    Regla{"iniciando descarga de todas las páginas", "Descargando expediente", Detalle::fijo,
          "Iniciando recorrido completo de actuaciones."},
    Regla{"página de actuaciones", "Recorriendo expediente", Detalle::el_texto},
    Regla{"cantidad total de filas", "Analizando página", Detalle::el_texto},
    Regla{"archivo encolado para descarga paralela", "Detectando archivos", Detalle::fijo,
          "Archivo detectado y agregado a la cola de descarga."},
    Regla{"descarga paralela", "Descargando archivo", Detalle::primeros_180, {}, "intentando descargar"},
    Regla{"guardado en:", "Archivo guardado", Detalle::primeros_180},
    Regla{"intentando ir a la página", "Avanzando de página", Detalle::el_texto},
    Regla{"recorrido terminado", "Recorrido terminado", Detalle::fijo,
          "Esperando que terminen las descargas pendientes."},
    Regla{"descargas multimedia paralelas terminadas", "Descargas finalizadas", Detalle::fijo,
          "Terminó la descarga de archivos pendientes."},
    Regla{"fin:", "Tarea finalizada", Detalle::fijo, kFinTarea},
};

bool se_cumple(const Regla& regla, std::string_view minusculas) {
  const bool frase = comun::contiene(minusculas, regla.frase) ||
                     (!regla.o_bien.empty() && comun::contiene(minusculas, regla.o_bien));
  return frase && (regla.y_ademas.empty() || comun::contiene(minusculas, regla.y_ademas));
}

std::string detalle_de(const Regla& regla, std::string_view texto) {
  switch (regla.detalle) {
    case Detalle::fijo:
      return std::string(regla.detalle_fijo);
    case Detalle::el_texto:
      return std::string(texto);
    case Detalle::primeros_180:
      return comun::primeros_caracteres(texto, 180);
  }
  return {};
}

template <std::size_t N>
std::optional<EstadoTarea> aplicar(const std::array<Regla, N>& reglas, std::string_view texto) {
  const std::string minusculas = comun::a_minusculas(texto);
  for (const Regla& regla : reglas) {
    if (se_cumple(regla, minusculas)) return EstadoTarea{std::string(regla.estado), detalle_de(regla, texto)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<EstadoTarea> estado_por_linea_propia(std::string_view mensaje) {
  return aplicar(kReglasPropias, mensaje);
}

std::optional<EstadoTarea> estado_por_texto_recibido(std::string_view texto) {
  const std::string linea = comun::normalizar_espacios(texto);
  if (linea.empty()) return std::nullopt;
  return aplicar(kReglasRecibidas, linea);
}

}  // namespace interfaz_tramelio
