#include "comun/archivo_entorno.h"
#include "comun/ajustes.h"
#include "comun/salida.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"

namespace tramelio {
namespace {

Credenciales credenciales_del_entorno_o_cache() {
  Credenciales entorno{comun::variable_entorno("LEX_USUARIO"), comun::variable_entorno("LEX_PASSWORD")};
  // The environment counts only as a full pair. A user name without its password is dropped and
  // the cache is read, so the two sources are not mixed.
  if (!entorno.usuario.empty() && !entorno.contrasena.empty()) return entorno;
  return cargar_credenciales_guardadas().value_or(Credenciales{});
}

// The password is taken as typed (the prompt already took its line end off):
// blanks around it are part of it, as they are in LEX_PASSWORD. One of
// blanks only still counts as none.
Credenciales pedir_credenciales_tipeadas() {
  Credenciales c;
  c.usuario = comun::recortar(comun::pedir_linea("Usuario Lex: "));
  c.contrasena = comun::pedir_linea_oculta("Contraseña Lex: ");
  if (c.usuario.empty()) throw ErrorTramelio("El usuario no puede estar vacío");
  if (comun::recortar(c.contrasena).empty()) throw ErrorTramelio("La contraseña no puede estar vacía");
  return c;
}

}  // namespace

// " S " is a yes; "si", an empty line and anything else are a no.
bool es_respuesta_si(const std::string& respuesta) { return comun::a_minusculas(comun::recortar(respuesta)) == "s"; }

Credenciales pedir_credenciales() {
  // Only the Lex login comes from a .env: a file in whatever folder the
  // program was started from must not choose the portal the password is sent
  // to, nor the program that is run as Chrome.
  comun::cargar_archivo_entorno(".env", {"LEX_USUARIO", "LEX_PASSWORD"});
  if (ejecutando_desde_interfaz()) return pedir_credenciales_tipeadas();

  const Credenciales guardadas = credenciales_del_entorno_o_cache();
  if (!guardadas.usuario.empty()) {
    if (es_respuesta_si(comun::pedir_linea("Se encontraron credenciales guardadas. ¿Querés usarlas? (s/n): "))) {
      comun::imprimir("Usando credenciales guardadas.");
      return guardadas;
    }
  }
  Credenciales tipeadas = pedir_credenciales_tipeadas();
  // Stored by the login, once the portal has accepted them (ingresar_al_portal).
  tipeadas.recordar =
      es_respuesta_si(comun::pedir_linea("¿Querés guardar estas credenciales para la próxima? (s/n): "));
  return tipeadas;
}

Causa pedir_datos_causa() {
  Causa d;
  d.jurisdiccion = comun::a_mayusculas(comun::recortar(comun::pedir_linea("Ingresá jurisdicción (ej. CCC, CFP, CIV, COM): ")));
  d.numero = comun::recortar(comun::pedir_linea("Ingresá número de causa: "));
  d.anio = comun::recortar(comun::pedir_linea("Ingresá año de la causa: "));
  if (d.jurisdiccion.empty()) throw ErrorTramelio("La jurisdicción no puede estar vacía");
  if (d.numero.empty()) throw ErrorTramelio("El número no puede estar vacío");
  if (d.anio.empty()) throw ErrorTramelio("El año no puede estar vacío");
  return d;
}

}  // namespace tramelio
