/*
 * Keeps one login on disk between runs, encrypted under a key that is recomputed whenever it is
 * needed. Saving trims both texts, builds a JSON record, encrypts it and replaces the file
 * atomically with owner-only permissions. Loading runs the same steps backwards and turns a
 * missing file, a thrown error or an incomplete record into no credentials.
 */
#include "comun/archivos.h"
#include "comun/ajustes.h"
#include "comun/cripto.h"
#include "comun/rutas.h"
#include "comun/texto.h"
#include "tramelio/acceso.h"

namespace tramelio {

std::string obtener_clave_credenciales() {
  // Order and content of the three parts matter: if the personal folder, platform identifier or
  // label changes, the key differs and a file saved earlier no longer decrypts, so the user has to
  // enter the login again.
  const std::string material =
      comun::carpeta_personal() + comun::identificador_plataforma() + comun::ajustes().etiqueta_credenciales;
  return comun::base64url(comun::resumen_sha256(material));
}

std::string encriptar_credenciales(const comun::Registro& data) {
  return comun::fernet_cifrar(obtener_clave_credenciales(), comun::a_texto_json_linea(data));
}

comun::Registro desencriptar_credenciales(const std::string& contenido) {
  return comun::desde_texto_json(comun::fernet_descifrar(obtener_clave_credenciales(), contenido));
}

void guardar_credenciales_en_env(const std::string& usuario, const std::string& contrasena) {
  const comun::RutasQuelvo& r = comun::rutas();
  comun::crear_carpetas(r.DATA_DIR);
  comun::Registro registro = comun::Registro::object();
  registro["usuario"] = comun::recortar(usuario);
  registro["contrasena"] = comun::recortar(contrasena);
  registro["recordar"] = true;
  comun::escribir_archivo_atomico(r.CREDENCIALES_GUI_FILE, encriptar_credenciales(registro),
                                  comun::Permisos::solo_propietario);
}

std::optional<Credenciales> cargar_credenciales_guardadas() {
  const std::string& archivo = comun::rutas().CREDENCIALES_GUI_FILE;
  try {
    if (!comun::existe(archivo)) return std::nullopt;
    const comun::Registro registro = desencriptar_credenciales(comun::leer_archivo(archivo));
    Credenciales c{comun::texto_de(registro, "usuario"), comun::texto_de(registro, "contrasena")};
    // Saving doesn't reject blank texts, so a record can decrypt well and still lack one half of
    // the login.
    if (c.usuario.empty() || c.contrasena.empty()) return std::nullopt;
    return c;
  } catch (const std::exception&) {
    // A foreign, damaged or unreadable cache counts as no stored credentials.
    return std::nullopt;
  }
}

}  // namespace tramelio
