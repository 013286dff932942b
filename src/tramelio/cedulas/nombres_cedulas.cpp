// Where a notice's PDF goes and under which name: a folder per notification
// date, and the date, short cause, person and subject of its caption.
#include "comun/archivos.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "tramelio/cedulas.h"
#include "tramelio/descarga.h"

namespace tramelio {
namespace {

constexpr std::size_t kLargoFecha = 10;
constexpr std::size_t kLargoCausa = 40;
constexpr std::size_t kLargoPersona = 50;
constexpr std::size_t kLargoDelito = 60;

std::string persona_de(const std::string& caratula) {
  static const std::vector<comun::Expresion> etiquetas = [] {
    std::vector<comun::Expresion> e;
    for (const char* etiqueta : {"IMPUTADO:", "DENUNCIADO:", "QUERELLADO:", "CAUSANTE:"}) {
      e.emplace_back(std::string(etiqueta) + R"(\s*(.*?)\s+s/)", true);
    }
    return e;
  }();
  for (const comun::Expresion& etiqueta : etiquetas) {
    if (const auto m = etiqueta.buscar(caratula)) return comun::recortar(m->grupo(1));
  }
  return "SIN_NOMBRE";
}

std::string delito_de(const std::string& caratula) {
  static const comun::Expresion delito(R"((?:^|[^\w])s/(.*)$)", true);
  const auto m = delito.buscar(caratula);
  return m ? comun::recortar(m->grupo(1)) : "SIN_DELITO";
}

// Cleaned for a file name; `si_nada` when cleaning removes every character.
std::string parte(const std::string& texto, std::size_t largo, const char* si_nada) {
  const std::string limpia = limpiar_texto_nombre(texto, largo);
  return limpia.empty() ? si_nada : limpia;
}

}  // namespace

std::string extraer_causa_corta_desde_expediente(const std::string& texto_expediente) {
  static const comun::Expresion causa(R"(\b([A-Z]{2,5})\s+(\d{1,6})/(\d{4}))");
  if (texto_expediente.empty()) return "SIN_CAUSA";
  const auto m = causa.buscar(comun::a_mayusculas(texto_expediente));
  return m ? m->grupo(1) + " " + m->grupo(2) + "-" + m->grupo(3) : "SIN_CAUSA";
}

std::string construir_nombre_cedula(const Cedula& cedula) {
  // On one line: the labels' and the subject's patterns stop at a line end,
  // and a control character is no part of a name.
  const std::string caratula = comun::recortar(comun::colapsar_espacios(comun::quitar_controles(cedula.expediente)));
  return parte(cedula.fecha_iso, kLargoFecha, "SIN_FECHA") + " - " +
         parte(extraer_causa_corta_desde_expediente(caratula), kLargoCausa, "SIN_CAUSA") + " - " +
         parte(persona_de(caratula), kLargoPersona, "SIN_NOMBRE") + " - " +
         parte(delito_de(caratula), kLargoDelito, "SIN_DELITO") + ".pdf";
}

std::string obtener_carpeta_cedula(const std::string& fecha_iso) {
  const std::string nombre = fecha_iso.empty() || fecha_iso == "SIN_FECHA" ? "SIN_FECHA" : fecha_iso;
  const std::string carpeta = comun::unir_ruta(comun::rutas().CEDULAS_DIR, nombre);
  comun::crear_carpetas(carpeta);
  // What a run cut short left half written here is swept before new files come.
  comun::borrar_temporales_abandonados(carpeta);
  return carpeta;
}

}  // namespace tramelio
