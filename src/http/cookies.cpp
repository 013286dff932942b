/*
 * Turns a cookie into one tab-separated line for curl, after refusing characters that would split
 * the line or its fields.
 */
#include "http/cookies.h"

#include "comun/texto.h"

namespace http::detalle {

void validar_texto_de_cabecera(const std::string& texto, bool tab_prohibido) {
  for (const char c : texto) {
    if (c == '\r' || c == '\n' || c == '\0' || (tab_prohibido && c == '\t')) {
      throw Error("Solicitud inválida: una cabecera o cookie contiene un salto de línea o un carácter de control");
    }
  }
}

std::string linea_netscape(const CookieConAlcance& c) {
  for (const std::string* campo : {&c.nombre, &c.valor, &c.dominio, &c.ruta}) validar_texto_de_cabecera(*campo, true);
  const bool con_subdominios = comun::empieza_con(c.dominio, ".");
  // With domain ".example.org", an empty path and no secure flag, the fields start ".example.org",
  // TRUE, "/", FALSE, 0.
  return c.dominio + "\t" + (con_subdominios ? "TRUE" : "FALSE") + "\t" + (c.ruta.empty() ? "/" : c.ruta) + "\t" +
         (c.segura ? "TRUE" : "FALSE") + "\t0\t" + c.nombre + "\t" + c.valor;
}

}  // namespace http::detalle
