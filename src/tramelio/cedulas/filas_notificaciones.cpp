// A row of the notifications list as a notice record: its identifier, and
// the caption, court and date from its cells or, when the row has fewer
// cells, from its text.
#include "comun/texto.h"
#include "tramelio/cedulas.h"

namespace tramelio {
namespace {

// Where the portal's row keeps them: six cells or more give all three, four
// or five the caption and the court.
constexpr std::size_t kCeldasConFecha = 6;
constexpr std::size_t kCeldasConCaratula = 4;

std::string fecha_en_texto(const std::string& texto) {
  static const comun::Expresion dia_y_palabra(R"(\b\d{1,2}\s+[A-Za-zÁÉÍÓÚáéíóú]{3,}\b)");
  static const comun::Expresion dia_mes_anio(R"(\b\d{1,2}/\d{1,2}/\d{4}\b)");
  static const comun::Expresion hora(R"(\b\d{1,2}:\d{2}\b)");
  for (const comun::Expresion* e : {&dia_y_palabra, &dia_mes_anio, &hora}) {
    if (const auto m = e->buscar(texto)) return m->grupo(0);
  }
  return "";
}

std::string caratula_en_texto(const std::string& texto) {
  static const comun::Expresion caratula(
      R"((?:CCC|CFP|CIV|COM)\s+\d+/\d{4}.*?(?=CAMARA|CÁMARA|TRIBUNAL|JUZGADO|DRA\.|DR\.|$))", true);
  const auto m = caratula.buscar(texto);
  return m ? comun::recortar(m->grupo(0)) : "";
}

std::string tribunal_en_texto(const std::string& texto) {
  static const comun::Expresion tribunal(R"((?:CAMARA|CÁMARA|TRIBUNAL|JUZGADO)[^|]*)", true);
  const auto m = tribunal.buscar(texto);
  return m ? comun::recortar(m->grupo(0)) : "";
}

}  // namespace

std::string id_cedula_en_texto(const std::string& texto_fila) {
  static const comun::Expresion id(R"(\b\d{10,20}\b)");
  const auto m = id.buscar(texto_fila);
  return m ? m->grupo(0) : "";
}

std::optional<Cedula> leer_fila_notificacion(int fila_index, const std::string& texto,
                                             const std::vector<std::string>& celdas, const std::string& anio_base) {
  Cedula c;
  c.fila_index = fila_index;
  c.texto_fila = comun::normalizar_espacios(texto);
  c.id_cedula = id_cedula_en_texto(c.texto_fila);
  if (c.id_cedula.empty()) return std::nullopt;
  std::vector<std::string> limpias;
  for (const std::string& celda : celdas) limpias.push_back(comun::normalizar_espacios(celda));
  if (limpias.size() >= kCeldasConCaratula) {
    c.expediente = limpias[2];
    c.autor = limpias[3];
  }
  if (limpias.size() >= kCeldasConFecha) c.fecha_txt = limpias[5];
  if (c.fecha_txt.empty()) c.fecha_txt = fecha_en_texto(c.texto_fila);
  c.fecha_iso = normalizar_fecha_notificacion(c.fecha_txt, anio_base);
  if (c.expediente.empty()) c.expediente = caratula_en_texto(c.texto_fila);
  if (c.autor.empty()) c.autor = tribunal_en_texto(c.texto_fila);
  return c;
}

}  // namespace tramelio
